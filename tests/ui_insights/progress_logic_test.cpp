// The progress page's computations: signed figures, the tier card, the rating reasons, local
// times and the weekly share text byte for byte.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "api/answers.hpp"
#include "api/config.hpp"
#include "ui/pages/progress/progress_logic.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {
namespace {

// Runs the body with the TZ variable set, and restores the old value afterwards.
class TimeZone {
 public:
  // The old value is copied into a std::string before setenv runs, because the pointer getenv
  // returns may no longer hold it afterwards. The tzset call makes the C library's local-time
  // functions take up the new zone.
  explicit TimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    if (old) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  // A variable that was not set is removed again rather than set to an empty string, since an
  // empty TZ is still a setting. Without the second tzset the library would keep the test's zone
  // for later tests.
  ~TimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  // Empty when TZ was not set at all, which differs from a TZ set to "".
  std::optional<std::string> old_;
};

// The sign is judged after rounding, so 0.04 at one decimal is neither plus nor minus and reads
// "±0", with no decimals even when one was asked for. Nonzero results keep theirs, as in "-1.0".
TEST(SignedNumber, OneSignAndPlusMinusZero) {
  struct Case {
    double v;
    int decimals;
    const char* want;
  };
  // Halves go away from zero: 2.5 gives "+3" and -2.5 gives "-3", where plain printf rounding to
  // even would give 2.
  const Case cases[] = {
      {12.4, 0, "+12"}, {-3.26, 1, "-3.3"}, {0.0, 0, "±0"},   {-0.4, 0, "±0"},  {0.04, 1, "±0"},
      {-0.04, 1, "±0"}, {-0.0, 1, "±0"},    {4.56, 1, "+4.6"}, {2.5, 0, "+3"},  {-2.5, 0, "-3"},
      {0.05, 1, "+0.1"}, {-1.0, 1, "-1.0"}, {1500, 0, "+1500"},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_signed_number(c.v, c.decimals), c.want) << c.v << " " << c.decimals;
}

TEST(TierCard, HistoryFirstThenTheSummaryThenNothing) {
  api::RatingHistoryJson history;
  history.current = api::RatingCurrent{1512.4, 88.0, std::string("白银 II")};
  api::RatingSummary summary{1490.0, 60.0, 10, std::string("active"), 0, std::string("黄金 I")};
  // The history's current rating wins as a whole: rating, deviation and tier name all come from
  // it, and none from the summary.
  EXPECT_EQ(current_tier(history, summary), (TierFigures{1512.4, 88.0, std::string("白银 II")}));
  // A history without `current` falls back on the summary, events or not.
  history.current.reset();
  // An empty event is enough here: the list is no longer empty, yet the figures must still come
  // from the summary.
  history.events.push_back(api::RatingEvent{});
  EXPECT_EQ(current_tier(history, summary), (TierFigures{1490.0, 60.0, std::string("黄金 I")}));
  EXPECT_EQ(current_tier(std::nullopt, std::nullopt), TierFigures{});

  EXPECT_EQ(medal_rating_text(std::nullopt), "—");
  EXPECT_EQ(medal_rating_text(1523.5), "1524");
  api::Config config;
  // A level in the configuration must not show up in the caption; neither text expected below
  // contains it.
  config.level = "some";
  // Without a rating the caption says unrated. With a rating but no tier name it gives a fixed
  // starting tier instead.
  EXPECT_EQ(medal_caption(TierFigures{}, config), "未评级 · 对局后由服务端校准");
  EXPECT_EQ(medal_caption(TierFigures{1500.0, std::nullopt, std::nullopt}, config), "白银 III · 初始评级");
}

// 79.6 is printed as ±80 but still counts as converged, while exactly 80.0 counts as calibrating.
// The same printed figure can therefore carry either text.
TEST(TierCard, RdLineJudgesTheUnroundedValue) {
  EXPECT_EQ(rd_line(79.6), "不确定度 ±80 · 已收敛(±小 = 样本足够,分数可信)");
  EXPECT_EQ(rd_line(80.0), "不确定度 ±80 · 校准中(±大 = 多打有效决策会更准)");
  EXPECT_EQ(rd_line(350.0), "不确定度 ±350 · 校准中(±大 = 多打有效决策会更准)");
}

// The marker and colour follow the raw change, the text follows the rounded one: -0.4 gives a red
// ▼ beside "±0". A missing change gives the neutral marker and also "±0", and a missing rating
// reads 0.
TEST(RatingReasons, MarkersColoursAndChangeTexts) {
  struct Case {
    api::RatingEvent event;
    RatingEventView want;
  };
  // Period and summary are fixed, so the rows differ only in the three optional figures that
  // decide the view.
  auto event = [](std::optional<double> after, std::optional<double> delta, std::optional<std::uint64_t> eff) {
    api::RatingEvent e;
    e.period = "2026-W52";
    e.after = after;
    e.delta = delta;
    e.effective_decisions = eff;
    e.summary = "翻牌防守改善";
    return e;
  };
  const Case cases[] = {
      {event(1512.4, 22.4, 64), {"▲", colour::green, "2026-W52", "+22(→ 1512)", "翻牌防守改善", "有效决策 64 个"}},
      {event(1511.6, -0.4, std::nullopt), {"▼", colour::red, "2026-W52", "±0(→ 1512)", "翻牌防守改善", std::nullopt}},
      {event(1500.0, std::nullopt, 3), {"—", colour::secondary_text, "2026-W52", "±0(→ 1500)", "翻牌防守改善", "有效决策 3 个"}},
      {event(std::nullopt, -6.3, std::nullopt), {"▼", colour::red, "2026-W52", "-6(→ 0)", "翻牌防守改善", std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(rating_event_view(c.event), c.want);
  EXPECT_EQ(rating_event_view(api::RatingEvent{}).period, "—");
  EXPECT_EQ(rating_event_view(api::RatingEvent{}).summary, "");
  // 1512.5 becomes 1513, so a half goes up here as well; rounding to even would give 1512.
  EXPECT_EQ(benchmark_current_line(1512.5), "当前 1513 分");
}

TEST(LocalTime, RfcDateTimesInUtcAndAtUtcPlusEight) {
  struct Case {
    const char* text;
    const char* utc;
    const char* shanghai;
  };
  // Offsets are removed before the local zone is applied: 20:00 at -05:30 is 01:30 UTC on the next
  // day, here also the next year, and 09:30 at UTC+8. Seconds are cut, not rounded, so
  // 12:05:59.123 stays 12:05. A lowercase t or z and a blank between date and time are accepted.
  const Case cases[] = {
      {"2024-05-06T00:00:00Z", "05-06 00:00", "05-06 08:00"},
      {"2024-05-06t23:30:00z", "05-06 23:30", "05-07 07:30"},
      {"2024-05-06 12:05:59.123Z", "05-06 12:05", "05-06 20:05"},
      {"2024-05-06T08:00:00+08:00", "05-06 00:00", "05-06 08:00"},
      {"2024-12-31T20:00:00-05:30", "01-01 01:30", "01-01 09:30"},
      {"2024-02-29T10:00:00Z", "02-29 10:00", "02-29 18:00"},
      // Not a date-time with a zone: unchanged.
      {"2026-12-19", "2026-12-19", "2026-12-19"},
      {"2024-05-06T00:00:00", "2024-05-06T00:00:00", "2024-05-06T00:00:00"},
      {"2024-13-06T00:00:00Z", "2024-13-06T00:00:00Z", "2024-13-06T00:00:00Z"},
      {"2023-02-29T00:00:00Z", "2023-02-29T00:00:00Z", "2023-02-29T00:00:00Z"},
      {"2024-05-06T24:00:00Z", "2024-05-06T24:00:00Z", "2024-05-06T24:00:00Z"},
      {"2024-05-06T00:00:00+0800", "2024-05-06T00:00:00+0800", "2024-05-06T00:00:00+0800"},
      {"2024-05-06T00:00:00Zjunk", "2024-05-06T00:00:00Zjunk", "2024-05-06T00:00:00Zjunk"},
      {"2024-05-06T00:00:00.Z", "2024-05-06T00:00:00.Z", "2024-05-06T00:00:00.Z"},
      {"本周", "本周", "本周"},
      {"", "", ""},
  };
  {
    // Each pass has a block of its own, so the first zone is undone before the second is set.
    TimeZone tz("UTC");
    for (const auto& c : cases) EXPECT_EQ(format_local_time(c.text), c.utc) << c.text;
  }
  {
    TimeZone tz("Asia/Shanghai");
    for (const auto& c : cases) EXPECT_EQ(format_local_time(c.text), c.shanghai) << c.text;
  }
}

// Shared by the share text and the weekly card tests. The figures are chosen to need rounding
// (4.56, 12.3) and to show a leak figure with and without a decimal (-20.5, -12).
api::WeeklyJson example_report() {
  api::WeeklyJson w;
  w.start = "2024-05-06T00:00:00Z";
  w.end = "2024-05-13T00:00:00Z";
  w.hands = 320;
  w.bb100 = 4.56;
  w.rating_delta = 12.3;
  w.leaks_improved = {{std::string("flop_over_fold"), -20.5, -12.0}};
  w.leaks_resolved = {{std::string("river_missed_value"), 1715000000}};
  w.next = {"A", "B"};
  return w;
}

TEST(ShareText, FullReportByteForByte) {
  // The report's times are UTC but the text shows local ones, so the zone must be fixed: midnight
  // UTC reads 08:00 here.
  TimeZone tz("Asia/Shanghai");
  EXPECT_EQ(weekly_share_text(example_report()),
            "【柘岚德扑AI · 我的本周进步报告】\n"
            "05-06 08:00 ~ 05-13 08:00\n"
            "· 练习 320 手 · 结果 +4.6bb/百手(仅参考) · 段位 +12 分\n"
            "· 改善中的弱点:翻牌·弃牌过多(-20.5→-12bb) \n"
            "· 已消灭:河牌·错失价值\n"
            "· 下周计划:A;B\n"
            "(评分只看决策质量,与输赢无关 · 柘岚德扑AI)");
}

TEST(ShareText, PartialReports) {
  TimeZone tz("UTC");
  api::WeeklyJson only_bb;
  // With no hand count the separator before the result stays, so the line starts with a blank.
  // 0.02 rounds to "±0", and the missing window and lists leave no lines.
  only_bb.bb100 = 0.02;
  EXPECT_EQ(weekly_share_text(only_bb),
            "【柘岚德扑AI · 我的本周进步报告】\n"
            " · 结果 ±0bb/百手(仅参考)\n"
            "(评分只看决策质量,与输赢无关 · 柘岚德扑AI)");
  // Nothing at all: the figure line is empty but still there.
  EXPECT_EQ(weekly_share_text(api::WeeklyJson{}),
            "【柘岚德扑AI · 我的本周进步报告】\n\n(评分只看决策质量,与输赢无关 · 柘岚德扑AI)");
  // Missing members of the lists read 0 and an empty key; several items each end with a blank,
  // resolved labels join with 、 and suggestions with ;.
  api::WeeklyJson lists;
  // A start that is not a date-time passes through unchanged, while the end beside it is still
  // converted.
  lists.start = "第 19 周";
  lists.end = "2024-05-13T00:00:00Z";
  // -3.25 keeps both decimals: leak figures are not cut to one decimal as the weekly result is.
  lists.leaks_improved = {{std::nullopt, std::nullopt, -3.25}, {std::string("turn_over_call"), -8.0, -9.5}};
  lists.leaks_resolved = {{std::string("preflop_passive_line"), std::nullopt}, {std::nullopt, std::nullopt}};
  lists.next = {"多练转牌", "复习河牌", "休息"};
  EXPECT_EQ(weekly_share_text(lists),
            "【柘岚德扑AI · 我的本周进步报告】\n"
            "第 19 周 ~ 05-13 00:00\n"
            "\n"
            "· 改善中的弱点:决策偏离(0→-3.25bb) 转牌·跟注过多(-8→-9.5bb) \n"
            "· 已消灭:翻前·被动跟注、决策偏离\n"
            "· 下周计划:多练转牌;复习河牌;休息\n"
            "(评分只看决策质量,与输赢无关 · 柘岚德扑AI)");
}

TEST(WeeklyCard, WindowFiguresAndImprovedLines) {
  TimeZone tz("Asia/Shanghai");
  api::WeeklyJson w = example_report();
  EXPECT_EQ(weekly_window_line(w), "05-06 08:00 ~ 05-13 08:00");
  EXPECT_EQ(weekly_window_tooltip(w), "统计窗口(UTC 原始口径):2024-05-06T00:00:00Z ~ 2024-05-13T00:00:00Z");
  EXPECT_EQ(weekly_figures(w), (std::vector<WeeklyFigure>{{"320", "手数"}, {"+4.6", "bb/100(参考)"}, {"+12", "段位变化"}}));
  api::WeeklyJson none;
  // A start without an end is not half a window: both the line and the tooltip fall back to their
  // general texts.
  none.start = "2024-05-06T00:00:00Z";
  EXPECT_EQ(weekly_window_line(none), "本周");
  EXPECT_EQ(weekly_window_tooltip(none), "本周(近 7 天)");
  EXPECT_EQ(weekly_figures(none), (std::vector<WeeklyFigure>{{"—", "手数"}, {"—", "bb/100(参考)"}, {"—", "段位变化"}}));

  struct Case {
    double before, after;
    ImprovedLine want;
  };
  // Improvement needs a strictly higher figure afterwards: -15 to -12 gets the √, while an
  // unchanged -12 stays under observation.
  const Case cases[] = {
      {-12, -15, {"· 翻牌·弃牌过多:-12bb → -15bb (继续观察)", false}},
      {-15, -12, {"· 翻牌·弃牌过多:-15bb → -12bb √", true}},
      {-12, -12, {"· 翻牌·弃牌过多:-12bb → -12bb (继续观察)", false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(improved_line({std::string("flop_over_fold"), c.before, c.after}), c.want);
  }
  EXPECT_EQ(resolved_labels(w, " · "), "河牌·错失价值");
}

// What counts is whether a member is present, not its value: a hand count of 0 already removes the
// note.
TEST(WeeklyCard, EmptyNoteWhenNothingButResolvedLeaks) {
  api::WeeklyJson w;
  EXPECT_TRUE(weekly_shows_empty_note(w));
  w.leaks_resolved = {{std::string("flop_over_fold"), std::nullopt}};
  EXPECT_TRUE(weekly_shows_empty_note(w)) << "resolved leaks alone still get the note";
  w.next = {"A"};
  EXPECT_FALSE(weekly_shows_empty_note(w));
  api::WeeklyJson hands;
  hands.hands = 0;
  EXPECT_FALSE(weekly_shows_empty_note(hands));
}

}  // namespace
}  // namespace quarro::ui
