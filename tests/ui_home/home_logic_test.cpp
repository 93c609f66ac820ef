/*
 * Checks the home page's decision functions, which turn a configured size, a server answer or a
 * top leak into seats, texts, a drill, a start choice and an insight card. The larger tests walk a
 * table of cases holding the input beside the wanted result, and print the case's name or input on
 * a mismatch. Where the input is a server answer, its JSON text goes through parse and then the
 * api reader, so those cases also fix how missing and mistyped members are read. The tests share
 * no state and need no order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "ui/pages/home/home_logic.hpp"

namespace quarro::ui {
namespace {

using api::TodayAction;
using api::TodayFocus;
using api::TodayJson;

// EXPECT is used because gtest's ASSERT macros need a function returning void. Bad text marks the
// test as failed, and the default Value returned instead keeps the failed result from being
// dereferenced.
json::Value parse(const std::string& text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

TEST(HomeSeats, ConfiguredSizeMapsToPlayedSeats) {
  struct Case {
    // Held as unsigned so that a failure prints a number; a std::uint8_t streamed into the message
    // would come out as a character.
    unsigned configured;
    unsigned seats;
  };
  // The sizes 2, 8 and 9 play as themselves and the other values tried become 6. 255 is the
  // largest value the std::uint8_t parameter can hold, so the cast in the loop cuts nothing off.
  const Case cases[] = {{2, 2}, {3, 6}, {4, 6}, {5, 6}, {6, 6}, {7, 6}, {8, 8}, {9, 9},
                        {0, 6}, {1, 6}, {10, 6}, {255, 6}};
  for (const Case& c : cases) {
    EXPECT_EQ(home_seat_count(static_cast<std::uint8_t>(c.configured)), c.seats) << c.configured;
  }
}

TEST(HomeSeats, PickerOffersOnlyPlayableSizesSoAHandEditedFourSelectsNothing) {
  std::vector<unsigned> offered;
  for (const auto& o : home_table_size_options()) {
    offered.push_back(o.seats);
    // Every offered size must start a game of exactly that size.
    EXPECT_EQ(home_seat_count(o.seats), o.seats) << o.label;
  }
  // A saved size of 4 matches none of these options, although home_seat_count plays it as 6.
  EXPECT_EQ(offered, (std::vector<unsigned>{2, 6, 8, 9}));
  EXPECT_STREQ(home_table_size_options().front().label, "单挑");
}

TEST(HomeAiLevels, KeysAndLabelsInOrder) {
  // Copying keys and labels into strings compares them by content, and the vector comparison also
  // fixes the order of the levels.
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& o : home_ai_level_options()) got.emplace_back(o.key, o.label);
  const std::vector<std::pair<std::string, std::string>> want{{"novice", "青铜·新手"},
                                                              {"skilled", "白银·熟手"},
                                                              {"semipro", "黄金·半职业"},
                                                              {"pro", "铂金·职业"},
                                                              {"elite", "钻石·顶尖高手"}};
  EXPECT_EQ(got, want);
}

TEST(HomeToday, FocusCountsOnlyWhenCachedNotFallbackAndPresent) {
  TodayJson with_focus;
  // A focus with no members filled in still counts as present; what matters is that the optional
  // is set.
  with_focus.focus = TodayFocus{};
  TodayJson fallback = with_focus;
  fallback.fallback = true;
  TodayJson explicit_false = with_focus;
  explicit_false.fallback = false;
  TodayJson no_focus;

  EXPECT_FALSE(today_focus_present(std::nullopt));
  EXPECT_TRUE(today_focus_present(with_focus));
  EXPECT_TRUE(today_focus_present(explicit_false));
  EXPECT_FALSE(today_focus_present(fallback));
  EXPECT_FALSE(today_focus_present(no_focus));
}

// The headline wins over the label, and the label over the placeholder. The label stays set when
// the headline is added, so the last check proves the precedence.
TEST(HomeToday, FocusTitleFallsBackFromHeadlineToLabelToPlaceholder) {
  TodayFocus f;
  EXPECT_EQ(focus_title(f), "今天练:这个漏项");
  f.label = "被动跟注";
  EXPECT_EQ(focus_title(f), "今天练:被动跟注");
  f.headline = "先把河牌价值下注补上";
  EXPECT_EQ(focus_title(f), "先把河牌价值下注补上");
}

TEST(HomeToday, PlanLineJoinsEveryItem) {
  // An empty plan gives no line at all, which differs from an empty string.
  EXPECT_EQ(plan_line({}), std::nullopt);
  // The second action has no count and is printed as 10 questions. The street of the first one
  // does not appear in the text.
  std::vector<TodayAction> actions{{std::string("drill"), std::string("turn"), 5},
                                   {std::string("drill"), std::nullopt, std::nullopt}};
  EXPECT_EQ(plan_line(actions), "今天安排:专项 5 题 + 专项 10 题");
}

// The first action of kind drill supplies count and street. A missing count becomes 10; a missing
// street is taken from the focus key up to its first underscore, and becomes flop if that part is
// no street. So "turn_over_call" gives turn, while "over_fold" yields "over" and ends at flop.
TEST(HomeToday, DrillCountAndStreetFromPlanAndFocusKey) {
  struct Case {
    const char* name;
    std::vector<TodayAction> actions;
    std::optional<std::string> key;
    std::uint64_t count;
    std::string street;
  };
  // Its river and 3 differ from the defaults flop and 10, so a match action wrongly read as a
  // drill would show in the result.
  const TodayAction match{std::string("match"), std::string("river"), 3};
  const Case cases[] = {
      {"no plan, no focus key", {}, std::nullopt, 10, "flop"},
      {"street from the focus key prefix", {}, std::string("turn_over_call"), 10, "turn"},
      {"key without underscore that is a street", {}, std::string("river"), 10, "river"},
      {"key prefix that is no street", {}, std::string("over_fold"), 10, "flop"},
      {"key starting with underscore", {}, std::string("_turn"), 10, "flop"},
      {"drill with count and street wins over the key",
       {{std::string("drill"), std::string("preflop"), 5}},
       std::string("turn_x"),
       5,
       "preflop"},
      {"drill without count offers ten, street from key",
       {{std::string("drill"), std::nullopt, std::nullopt}},
       std::string("turn_x"),
       10,
       "turn"},
      {"match actions are not drills", {match}, std::nullopt, 10, "flop"},
      {"the first drill decides", {match, {std::string("drill"), std::string("turn"), 7}, {std::string("drill"), std::string("river"), 2}},
       std::nullopt, 7, "turn"},
      {"action without kind is not a drill", {{std::nullopt, std::string("river"), 3}}, std::nullopt, 10, "flop"},
  };
  for (const Case& c : cases) {
    TodayFocus focus;
    focus.key = c.key;
    PlanDrill d = plan_drill(c.actions, focus);
    EXPECT_EQ(d.count, c.count) << c.name;
    EXPECT_EQ(d.street, c.street) << c.name;
  }
  // The loop passes a focus in each case, if perhaps one without a key; this covers having no
  // focus at all.
  EXPECT_EQ(plan_drill({}, std::nullopt).street, "flop");
  EXPECT_EQ(drill_button_label(5), "去专项 · 5 题");
}

TEST(HomeToday, FocusTileFromTopLeak) {
  FocusTile none = focus_tile(std::nullopt);
  EXPECT_EQ(none.value, "待定位");
  EXPECT_EQ(none.note, "完成对局后自动定位");
  FocusTile counted = focus_tile(TopLeak{"missed_value", 7});
  EXPECT_EQ(counted.value, "错失价值");
  EXPECT_EQ(counted.note, "近窗口出现 7 次");
  // An unknown leak tag gets the general label, and a missing count is printed as 0 rather than
  // left out.
  FocusTile uncounted = focus_tile(TopLeak{"something_new", std::nullopt});
  EXPECT_EQ(uncounted.value, "决策偏离");
  EXPECT_EQ(uncounted.note, "近窗口出现 0 次");
}

// The order is: a running session, then the first top3 entry if its n is a whole number of at
// least 5, then the general label. In that last case the connecting note appears while the account
// is unknown.
TEST(HomeStart, FirstMatchingCaseDecides) {
  using Go = StartChoice::Go;
  // Five is the smallest sample that passes, one above the failing case of four. The loss 12.34 is
  // printed with one decimal, as 12.3.
  const std::string good = R"({"top3":[{"street":"river","label":"价值下注偏薄","ev_loss_bb100":12.34,"n":5}]})";
  struct Case {
    const char* name;
    bool session;
    std::optional<std::string> diagnosis;
    bool me;
    std::string label;
    std::optional<std::string> note;
    Go go;
  };
  const Case cases[] = {
      {"running session beats the diagnosis", true, good, true, "回到进行中的对局",
       std::string("检测到未结束的练习局,先打完这一节"), Go::BackToTable},
      {"diagnosis with five samples", false, good, true, "今天练:河牌 价值下注偏薄",
       std::string("诊断开方 · 这一项约值 12.3bb/百手 · 样本 5 个决策"), Go::StartGame},
      {"diagnosis used even before the account", false, good, false, "今天练:河牌 价值下注偏薄",
       std::string("诊断开方 · 这一项约值 12.3bb/百手 · 样本 5 个决策"), Go::StartGame},
      {"four samples are too few", false, R"({"top3":[{"street":"river","label":"x","n":4}]})", true,
       "开始今天的训练", std::nullopt, Go::StartGame},
      {"fractional n is no count", false, R"({"top3":[{"street":"river","label":"x","n":5.5}]})", true,
       "开始今天的训练", std::nullopt, Go::StartGame},
      {"negative n is no count", false, R"({"top3":[{"street":"river","label":"x","n":-9}]})", true,
       "开始今天的训练", std::nullopt, Go::StartGame},
      {"text n is no count", false, R"({"top3":[{"n":"9"}]})", false, "开始今天的训练",
       std::string("正在连接服务端…"), Go::StartGame},
      {"only the first entry counts", false, R"({"top3":[{"n":1},{"street":"flop","label":"y","n":50}]})", true,
       "开始今天的训练", std::nullopt, Go::StartGame},
      {"mistyped street and label, missing loss", false, R"({"top3":[{"street":3,"label":null,"n":6}]})", true,
       "今天练:未知街 ", std::string("诊断开方 · 这一项约值 0.0bb/百手 · 样本 6 个决策"), Go::StartGame},
      {"empty top3", false, R"({"top3":[]})", true, "开始今天的训练", std::nullopt, Go::StartGame},
      {"top3 not an array", false, R"({"top3":{"n":9}})", true, "开始今天的训练", std::nullopt, Go::StartGame},
      {"diagnosis not an object", false, R"([1,2])", true, "开始今天的训练", std::nullopt, Go::StartGame},
      {"entry not an object", false, R"({"top3":[7]})", true, "开始今天的训练", std::nullopt, Go::StartGame},
      {"no diagnosis, no account", false, std::nullopt, false, "开始今天的训练", std::string("正在连接服务端…"),
       Go::StartGame},
      {"no diagnosis, account known", false, std::nullopt, true, "开始今天的训练", std::nullopt, Go::StartGame},
  };
  for (const Case& c : cases) {
    std::optional<api::Diagnosis> diagnosis;
    // Without a text the optional stays empty, which keeps "no diagnosis yet" apart from a
    // diagnosis that was read but holds nothing usable.
    if (c.diagnosis) diagnosis = api::read_diagnosis(parse(*c.diagnosis));
    StartChoice got = start_choice(c.session, diagnosis, c.me);
    EXPECT_EQ(got.label, c.label) << c.name;
    // Both sides are optionals, so a missing note and an empty note would not compare equal.
    EXPECT_EQ(got.note, c.note) << c.name;
    EXPECT_EQ(got.go, c.go) << c.name;
  }
}

// No overview means Loading, and an overview without a whole, non-negative total means NoData. A
// total of 0 is valid and still gives a Summary.
TEST(HomeInsight, BranchesOfTheCard) {
  TodayJson focus_on_passive;
  focus_on_passive.focus = TodayFocus{};
  focus_on_passive.focus->label = "被动跟注";
  // Differs from the plan above in the fallback flag alone, so the last case shows that this flag
  // by itself stops the leak from counting as planned.
  TodayJson fallback_on_passive = focus_on_passive;
  fallback_on_passive.fallback = true;
  // This tag is displayed as 被动跟注, the same text as the focus label set above. The focus is given
  // no key here, so the match with today's plan rests on the label.
  const TopLeak passive{"passive_line", 3};

  struct Case {
    const char* name;
    std::optional<std::string> overview;
    std::optional<TopLeak> leak;
    std::optional<TodayJson> today;
    InsightView::Kind kind;
    std::string summary;
    std::optional<std::string> leak_line;
    bool in_plan;
  };
  using K = InsightView::Kind;
  const Case cases[] = {
      {"nothing cached", std::nullopt, std::nullopt, std::nullopt, K::Loading, "", std::nullopt, false},
      {"no total", R"({"avg_ev_loss_bb":3})", std::nullopt, std::nullopt, K::NoData, "", std::nullopt, false},
      {"negative total", R"({"total":-1})", std::nullopt, std::nullopt, K::NoData, "", std::nullopt, false},
      {"text total", R"({"total":"12"})", std::nullopt, std::nullopt, K::NoData, "", std::nullopt, false},
      {"fractional total", R"({"total":12.5})", std::nullopt, std::nullopt, K::NoData, "", std::nullopt, false},
      {"overview not an object", R"([12])", std::nullopt, std::nullopt, K::NoData, "", std::nullopt, false},
      {"total without top leak", R"({"total":120,"avg_ev_loss_bb":12.5})", std::nullopt, std::nullopt, K::Summary,
       "最近 120 个决策 · 平均 EV 损失 12.5bb/百手", std::nullopt, false},
      {"whole loss prints without fraction, missing loss is 0", R"({"total":0})", std::nullopt, std::nullopt,
       K::Summary, "最近 0 个决策 · 平均 EV 损失 0bb/百手", std::nullopt, false},
      {"mistyped loss is 0", R"({"total":8,"avg_ev_loss_bb":"9"})", std::nullopt, std::nullopt, K::Summary,
       "最近 8 个决策 · 平均 EV 损失 0bb/百手", std::nullopt, false},
      {"main leak line", R"({"total":40,"avg_ev_loss_bb":20})", passive, std::nullopt, K::Summary,
       "最近 40 个决策 · 平均 EV 损失 20bb/百手", std::string("主要漏项:被动跟注(出现 3 次)"), false},
      {"main leak without count", R"({"total":40,"avg_ev_loss_bb":20})", TopLeak{"over_fold", std::nullopt},
       focus_on_passive, K::Summary, "最近 40 个决策 · 平均 EV 损失 20bb/百手",
       std::string("主要漏项:弃牌过多(出现 0 次)"), false},
      {"leak already in today's plan", R"({"total":40,"avg_ev_loss_bb":20})", passive, focus_on_passive, K::Summary,
       "最近 40 个决策 · 平均 EV 损失 20bb/百手", std::string("「被动跟注」已在今天的练习里,其余漏项见「数据洞察」"),
       true},
      {"a fallback plan is no plan", R"({"total":40,"avg_ev_loss_bb":20})", passive, fallback_on_passive,
       K::Summary, "最近 40 个决策 · 平均 EV 损失 20bb/百手", std::string("主要漏项:被动跟注(出现 3 次)"), false},
  };
  for (const Case& c : cases) {
    std::optional<api::OverviewAnswer> overview;
    if (c.overview) overview = api::read_overview_answer(parse(*c.overview));
    InsightView v = insight_view(overview, c.leak, c.today);
    EXPECT_EQ(v.kind, c.kind) << c.name;
    EXPECT_EQ(v.summary, c.summary) << c.name;
    EXPECT_EQ(v.leak_line, c.leak_line) << c.name;
    EXPECT_EQ(v.leak_in_plan, c.in_plan) << c.name;
  }
}

}  // namespace
}  // namespace quarro::ui
