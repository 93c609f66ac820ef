// The insights page's computations: the curve, the heat bands, the rating card, the ages of the
// eliminated leaks and the leak map's labels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "api/answers.hpp"
#include "ui/pages/insights/insights_logic.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {
namespace {

// The range runs from the smaller of 0 and the lowest value up to the highest value, with an upper
// end of at least 0.01 in the cases without negatives. That floor leaves an all-zero curve a
// height to scale by, and {0.004} gets 0 to 0.01.
TEST(InsightsCurve, RangeIgnoresNanAndAlwaysSpansZero) {
  struct Case {
    std::vector<double> values;
    CurveRange want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {{2.0, 1.2, 0.8}, {0.0, 2.0}},
      {{0.0, 0.0, 0.0}, {0.0, 0.01}},
      {{-0.5, 0.3}, {-0.5, 0.3}},
      {{nan, 0.4, nan}, {0.0, 0.4}},
      {{0.004}, {0.0, 0.01}},
  };
  for (const auto& c : cases) EXPECT_EQ(curve_range(c.values), c.want);
}

TEST(InsightsCurve, PointsSpreadAcrossTheAreaWithLargerLossesHigher) {
  // Area: left 10, bottom 100, 200 wide, 90 high.
  auto pts = curve_points({2.0, 1.0, 0.0}, 10, 100, 200, 90);
  // Three points leave two gaps of 200 / 2 = 100. The range is 0 to 2, so the value 1 sits halfway
  // up, at 100 - 90 * 0.5 = 55; y grows downwards. The size is asserted first because the lines
  // below index the vector.
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_FLOAT_EQ(pts[0].x, 10);
  EXPECT_FLOAT_EQ(pts[1].x, 110);
  EXPECT_FLOAT_EQ(pts[2].x, 210);
  EXPECT_FLOAT_EQ(pts[0].y, 10);   // the largest value at the top edge
  EXPECT_FLOAT_EQ(pts[1].y, 55);
  EXPECT_FLOAT_EQ(pts[2].y, 100);  // zero on the bottom line
  // All zero: the range is 0..0.01 and every point lies on the bottom line.
  for (const CurvePoint& p : curve_points({0.0, 0.0, 0.0, 0.0}, 0, 90, 300, 90)) EXPECT_FLOAT_EQ(p.y, 90);
  // One point is no curve.
  EXPECT_TRUE(curve_points({1.5}, 0, 90, 300, 90).empty());
}

// Green needs a last value strictly below the first. Equal ends are red, and so is 0.5, 0.9, 0.7,
// where the fall from the middle peak does not count.
TEST(InsightsCurve, ColourAndVerdictFollowFirstAgainstLast) {
  struct Case {
    std::vector<double> values;
    std::uint32_t colour;
    std::string footer;
  };
  const Case cases[] = {
      {{2.0, 1.2, 0.8}, colour::green, "起点 2.00 → 最新 0.80bb/决策 · 在改善,保持处方"},
      {{0.8, 0.8}, colour::red, "起点 0.80 → 最新 0.80bb/决策 · 未改善,考虑换练法"},
      {{0.5, 0.9, 0.7}, colour::red, "起点 0.50 → 最新 0.70bb/决策 · 未改善,考虑换练法"},
      // Two decimals, halves away from zero.
      {{1.125, 0.125}, colour::green, "起点 1.13 → 最新 0.13bb/决策 · 在改善,保持处方"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(curve_colour(c.values), c.colour);
    EXPECT_EQ(curve_footer(c.values), c.footer);
  }
}

TEST(InsightsCurve, CaptionLeavesOutAnUnknownPosition) {
  // A position of "-" is treated as unknown and dropped, whereas a real one is shown with 位 after
  // it.
  EXPECT_EQ(curve_caption({"river", "-", "over_aggression"}), "「河牌 过度进攻」平均 EV 损失/决策 · 按日");
  EXPECT_EQ(curve_caption({"flop", "BTN", "over_fold"}), "「翻牌 BTN位 弃牌过多」平均 EV 损失/决策 · 按日");
  // Missing members: no street, no tag.
  EXPECT_EQ(curve_caption(api::LeakTrendBucket{}), "「未知街 决策偏离」平均 EV 损失/决策 · 按日");
}

TEST(InsightsOverview, FiveItemsWithGreyForZeroCounts) {
  auto items = overview_items({148, 96, 0, 0, 0.42});
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0], (OverviewItem{"148", "总决策", colour::strong_text}));
  EXPECT_EQ(items[1], (OverviewItem{"96", "稳健", colour::green}));
  EXPECT_EQ(items[2], (OverviewItem{"0", "可优化", colour::secondary_text}));
  EXPECT_EQ(items[3], (OverviewItem{"0", "显著偏离", colour::secondary_text}));
  EXPECT_EQ(items[4], (OverviewItem{"0.42", "平均EV损失", colour::strong_text}));
  // Once the counts are above zero, the third and fourth items take their warning colours instead
  // of grey.
  EXPECT_EQ(overview_items({1, 0, 1, 1, 2.0})[2].colour, colour::amber);
  EXPECT_EQ(overview_items({1, 0, 1, 1, 2.0})[3].colour, colour::red);
  // The average loses its trailing zeros, so 2.0 is shown as "2" while 0.42 above keeps both
  // decimals.
  EXPECT_EQ(overview_items({1, 0, 1, 1, 2.0})[4].value, "2");
}

// The bands change at 0.5, 1.0 and 1.8, and a negative loss falls into the lowest one.
TEST(InsightsHeat, EachBoundBelongsToTheBandAbove) {
  struct Case {
    double loss;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {-0.3, 0x2E6B4F}, {0.0, 0x2E6B4F}, {0.49, 0x2E6B4F}, {0.5, 0x8A7A2F}, {0.99, 0x8A7A2F},
      {1.0, 0xB06A2A},  {1.79, 0xB06A2A}, {1.8, 0xA83A3A}, {7.5, 0xA83A3A},
  };
  for (const auto& c : cases) EXPECT_EQ(heat_colour(c.loss), c.colour) << c.loss;
}

TEST(InsightsHeat, StreetNamesSamplesAndTooltip) {
  EXPECT_EQ(heat_street_name("flop"), "翻牌");
  EXPECT_EQ(heat_street_name("turn"), "转牌");
  EXPECT_EQ(heat_street_name("preflop"), "翻前");
  EXPECT_EQ(heat_street_name("river"), "河牌");
  // An unknown street reads as the river here, unlike leak_cell_street, which answers 未知街 for the
  // same word.
  EXPECT_EQ(heat_street_name("showdown"), "河牌");
  EXPECT_EQ(heat_samples_text(13, true), "样本不足(13)");
  EXPECT_EQ(heat_samples_text(48, false), "48 个决策");
  // The double nearest to 0.725 lies slightly below it, so printing it directly with two decimals
  // would give 0.72. Getting 0.73 takes rounding that treats it as a half, for instance scaling to
  // 72.5 first.
  EXPECT_EQ(heat_tooltip("翻牌", 0.725),
            "热图格:翻牌平均 EV 损失 0.73bb/决策——颜色越红损失越大;EV 损失 = 你的动作与基准最优动作的期望值差距。");
}

// The progress bar is the effective count over 500, capped at 1: 148 gives 0.296 and 750 gives 1.
// A missing kind reads as calibrating, "active" shows the dan or a dash, and the other kinds
// tried, even the unknown "x", show the dormant text.
TEST(InsightsRating, StatusTextsAndDefaults) {
  struct Case {
    api::RatingSummary summary;
    RatingCardView want;
  };
  auto summary = [](std::optional<double> rating, std::optional<double> rd, std::optional<std::uint64_t> effective,
                    std::optional<std::string> kind, std::optional<std::uint64_t> remaining,
                    std::optional<std::string> dan) {
    return api::RatingSummary{rating, rd, effective, kind, remaining, dan};
  };
  const Case cases[] = {
      // Nothing at all: 1500, ±350, calibrating with 0 remaining.
      {api::RatingSummary{}, {"Glicko 1500", "有效决策 0 个 · 不确定度 ±350", 0.0f, "评级校准中 · 还需 0 个有效决策"}},
      {summary(1523.5, 87.5, 148, "calibrating", 352, std::nullopt),
       {"Glicko 1524", "有效决策 148 个 · 不确定度 ±88", 0.296f, "评级校准中 · 还需 352 个有效决策"}},
      {summary(1490.4, 60.0, 750, "active", 0, "黄金 II"),
       {"Glicko 1490", "有效决策 750 个 · 不确定度 ±60", 1.0f, "段位:黄金 II"}},
      {summary(1490.0, 60.0, 500, "active", 0, std::nullopt), {"Glicko 1490", "有效决策 500 个 · 不确定度 ±60", 1.0f, "段位:—"}},
      {summary(1490.0, 60.0, 20, "dormant", 0, "黄金 II"),
       {"Glicko 1490", "有效决策 20 个 · 不确定度 ±60", 0.04f, "休眠中:持续练习保持评级"}},
      // Halves go away from zero, also below zero.
      {summary(-2.5, 0.5, 0, "x", 0, std::nullopt), {"Glicko -3", "有效决策 0 个 · 不确定度 ±1", 0.0f, "休眠中:持续练习保持评级"}},
  };
  for (const auto& c : cases) {
    RatingCardView v = rating_card_view(c.summary);
    EXPECT_EQ(v.rating, c.want.rating);
    EXPECT_EQ(v.detail, c.want.detail);
    // The bar is a float, so it is compared with a tolerance; the texts must match exactly.
    EXPECT_NEAR(v.progress, c.want.progress, 1e-6);
    EXPECT_EQ(v.status, c.want.status);
  }
}

// The unit changes at 60, 3600 and 86400 seconds, and the division rounds down: 86399 seconds is
// still 23 hours. A missing time reads as this week.
TEST(InsightsLeaks, AgesAtTheirBounds) {
  const std::int64_t now = 1'800'000'000;
  struct Case {
    std::optional<std::uint64_t> at;
    std::int64_t now;
    const char* want;
  };
  // A negative d gives a time in the future. The stored time is unsigned, so subtracting it
  // without going through a signed type would wrap to a huge age instead of giving 刚刚.
  auto ago = [&](std::int64_t d) { return std::optional<std::uint64_t>(static_cast<std::uint64_t>(now - d)); };
  const Case cases[] = {
      {std::nullopt, now, "本周"},  {ago(0), now, "刚刚"},          {ago(59), now, "刚刚"},
      {ago(60), now, "1 分钟前"},   {ago(3599), now, "59 分钟前"},  {ago(3600), now, "1 小时前"},
      {ago(86399), now, "23 小时前"}, {ago(86400), now, "1 天前"}, {ago(10 * 86400 + 5), now, "10 天前"},
      {ago(-3600), now, "刚刚"},    // an hour in the future
      {ago(0), -5, "刚刚"},         // a clock before 1970
  };
  for (const auto& c : cases) EXPECT_EQ(resolved_age(c.at, c.now), c.want);
}

// A missing value gives a dash, while a value that is present but unknown gives the general label.
// Text that is already Chinese, such as 多跟, is no known tag either.
TEST(InsightsLeaks, MapLabelsFallBack) {
  EXPECT_EQ(leak_cell_street(std::nullopt), "—");
  EXPECT_EQ(leak_cell_street(std::string("showdown")), "未知街");
  EXPECT_EQ(leak_cell_street(std::string("turn")), "转牌");
  EXPECT_EQ(leak_cell_attribution(std::nullopt), "—");
  EXPECT_EQ(leak_cell_attribution(std::string("over_call")), "跟注过多");
  EXPECT_EQ(leak_cell_attribution(std::string("多跟")), "决策偏离");
}

TEST(InsightsLeaks, LossChipUsesTheMagnitudeAndKeepsTheSignInItsTooltip) {
  api::LeakCell cell;
  // The magnitude 2.4 lies above 1.8 and so gets the colour of the top heat band. Coloured by its
  // sign, it would land in the lowest.
  cell.ev_loss_bb100 = -2.4;
  cell.n = 31;
  LeakChip chip = leak_chip(cell);
  EXPECT_EQ(chip.colour, 0xA83A3Au);
  EXPECT_EQ(chip.text, "2.4");
  EXPECT_EQ(chip.tooltip, "|-2.4| bb/百手 · 样本 31 个决策——颜色=损失绝对值;点「去练这个弱项」从训练中心处方进入");
  cell.ev_loss_bb100 = 0.5;
  EXPECT_EQ(leak_chip(cell).colour, 0x8A7A2Fu);
  // Nothing known: 0 and 0 samples.
  chip = leak_chip(api::LeakCell{});
  EXPECT_EQ(chip.colour, 0x2E6B4Fu);
  EXPECT_EQ(chip.text, "0.0");
  // rfind with start position 0 can match at the very beginning only, so this checks the prefix
  // and leaves the rest of the tooltip open.
  EXPECT_EQ(chip.tooltip.rfind("|0| bb/百手 · 样本 0 个决策", 0), 0u);
}

}  // namespace
}  // namespace quarro::ui
