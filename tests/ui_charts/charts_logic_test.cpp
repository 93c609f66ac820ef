// The range-chart page without a window: cell verdicts and texts at the three levels, the
// own-play outline, the hand focus, the first-visit level, spot orders and the painting figures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "charts/asset.hpp"
#include "charts/hand_class.hpp"
#include "ui/pages/charts/charts_logic.hpp"

namespace quarro::ui {
namespace {

// Calls the page's logic functions directly with literal hands, cards and JSON, and compares the
// verdicts, texts and figures they return. Teaching frequencies come from the embedded asset
// through short lookups, so a change of that data can fail a test as well as a change of the
// logic. Statistics and matrix configurations are written as small JSON values and go through the
// real readers, which puts their handling of odd values under test too. Many tests walk a table of
// cases, and a test that needs page state makes its own ChartPageState, so their order does not
// matter.
const charts::Asset& A() { return charts::embedded_chart_asset(); }

float rfi(const char* pos, const char* h) { return charts::chart_frequency(A().rfi.at(pos), h); }
// The 3bet and call shares of a defence key are two tables of the same entry. at() throws on an
// unknown key, which fails the test.
float tb(const char* key, const char* h) { return charts::chart_frequency(A().defense.at(key).threebet, h); }
float call(const char* key, const char* h) { return charts::chart_frequency(A().defense.at(key).call, h); }

TEST(TeachingCells, OpeningAtEachLevel) {
  struct Case {
    const char* h;
    // l0 is expected at level 0, l1 at levels 1 and 2. A verdict is an action and its share; here
    // action 0 opens and 3 folds.
    CellVerdict l0, l1;
    const char* text2;
    const char* hover;
  };
  const std::vector<Case> cases = {
      {"AA", {0, 1.0f}, {0, 1.0f}, "AA\n100", "AA\n开池 100%"},
      {"KJo", {0, 1.0f}, {0, 0.7f}, "KJo\n70", "KJo\n开池 70%"},
      {"A4s", {3, 0.0f}, {0, 0.5f}, "A4s\n50", "A4s\n开池 50%"},
      {"22", {3, 0.0f}, {3, 0.0f}, "22\n0", "22\n不进开池范围(弃牌)"},
  };
  for (const Case& c : cases) {
    const float f = rfi("UTG", c.h);
    // Level 0 makes a plain yes or no of the share: KJo at 0.7 becomes a full open {0, 1.0}, A4s
    // at 0.5 a fold {3, 0.0}. The other levels keep 0.7 and 0.5.
    EXPECT_EQ(rfi_cell_verdict(f, 0), c.l0) << c.h;
    EXPECT_EQ(rfi_cell_verdict(f, 1), c.l1) << c.h;
    EXPECT_EQ(rfi_cell_verdict(f, 2), c.l1) << c.h;
    // Levels 1 and 2 share a verdict and differ in the text: KJo has 70 under it at level 2 and
    // stands alone at level 1.
    EXPECT_EQ(teaching_cell_text(c.h, rfi_cell_verdict(f, 2).freq, 2), c.text2) << c.h;
    EXPECT_EQ(teaching_cell_text(c.h, rfi_cell_verdict(f, 1).freq, 1), c.h);
    EXPECT_EQ(rfi_hover_text(c.h, f), c.hover) << c.h;
  }
}

TEST(TeachingCells, DefenceAtEachLevel) {
  struct Case {
    const char* key;
    const char* h;
    // In the defence cells action 1 is a 3bet, 2 a call and 3 a fold.
    CellVerdict l0, l1;
    const char* hover;
    const char* conclusion;
  };
  const std::vector<Case> cases = {
      {"BB-vs-MP", "TT", {3, 0.0f}, {1, 0.5f}, "TT\n3bet 50% · 跟注 50%",
       "混合防守:约 50% 3bet、50% 跟注——两种打法都在平衡策略里。"},
      {"BB-vs-UTG", "KJs", {2, 1.0f}, {2, 0.8f}, "KJs\n跟注 80%", "标准跟注(口径 80%)。"},
      {"HJ-vs-UTG", "AKs", {1, 1.0f}, {1, 0.8f}, "AKs\n3bet 80% · 跟注 20%",
       "混合防守:约 80% 3bet、20% 跟注——两种打法都在平衡策略里。"},
      {"BB-vs-UTG", "AKo", {1, 1.0f}, {1, 1.0f}, "AKo\n3bet 100%", "标准 3bet(口径 100%)。"},
      {"BB-vs-UTG", "72o", {3, 0.0f}, {3, 0.0f}, "72o\n不在防守范围(弃牌)",
       "这手牌不在防守范围里,面对这个开池直接弃牌。"},
  };
  for (const Case& c : cases) {
    const float t = tb(c.key, c.h), k = call(c.key, c.h);
    // TT has 0.5 for each action: neither is enough at level 0, so the cell folds although the
    // hand is always played, and at level 1 the tie goes to the 3bet.
    EXPECT_EQ(defense_cell_verdict(t, k, 0), c.l0) << c.key << " " << c.h;
    EXPECT_EQ(defense_cell_verdict(t, k, 1), c.l1) << c.key << " " << c.h;
    // An action with share 0 is left out of the hover text, and the conclusion speaks of a mix
    // only when both shares are above 0. KJs with 0.8 call and no 3bet is therefore a standard
    // call.
    EXPECT_EQ(defense_hover_text(c.h, t, k), c.hover);
    EXPECT_EQ(defense_conclusion(t, k), c.conclusion);
  }
  // A 0.7 call reaches the simple level's threshold in 32-bit float.
  EXPECT_EQ(defense_cell_verdict(0.0f, 0.7f, 0), (CellVerdict{2, 1.0f}));
}

TEST(TeachingCells, ConclusionsAndScaling) {
  // The wording has three cases: a share of 1 is a standard open, 0 a fold, and a value between
  // them, such as 0.4 for 44, a mix.
  EXPECT_EQ(rfi_conclusion("AA", "UTG", rfi("UTG", "AA")), "AA 在 UTG 是标准开池(口径 100% 加注)。");
  EXPECT_EQ(rfi_conclusion("44", "UTG", rfi("UTG", "44")), "44 在 UTG 是边界混合牌:约 40% 开池、其余弃牌——两手准备都合理。");
  EXPECT_EQ(rfi_conclusion("72o", "UTG", rfi("UTG", "72o")), "72o 在 UTG 不进开池范围,标准动作是弃牌。");
  // KJo reads 70, never 69: the figures are scaled in 32-bit float.
  EXPECT_EQ(rfi_conclusion("KJo", "UTG", 0.7f), "KJo 在 UTG 是边界混合牌:约 70% 开池、其余弃牌——两手准备都合理。");
  // The expected figure is rounded from tenths, so it does not lean on the truncation under test:
  // 0.7f gives lround(7.0) * 10 = 70.
  for (float f : {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}) {
    EXPECT_EQ(percent_truncated(f), std::lround(f * 10.0f) * 10) << f;
    EXPECT_EQ(percent_text(f), std::to_string(std::lround(f * 10.0f) * 10)) << f;
  }
  EXPECT_EQ(rfi_summary(0.7f), "开池 70%");
  // Unlike the hover text, the summary prints both actions even at 0.
  EXPECT_EQ(defense_summary(0.0f, 0.0f), "3bet 0% · 跟注 0%");
  EXPECT_EQ(matchup_label("BB-vs-UTG"), "BB vs UTG");
  EXPECT_EQ(A().rationales.classes.at(A().rationales.hand_class.at("99")).label, "高对（TT+/JJ+/QQ+）");
}

TEST(TeachingView, SortedMatchupsAndSpotKeys) {
  // defense_matchup is an index into this list, so its order decides which chart a stored index
  // opens. It is plain string order, not seat order: BTN comes before UTG.
  const std::vector<std::string> keys = sorted_defense_keys(A());
  EXPECT_EQ(keys, (std::vector<std::string>{"BB-vs-BTN", "BB-vs-CO", "BB-vs-HJ", "BB-vs-MP", "BB-vs-SB", "BB-vs-UTG",
                                            "BTN-vs-MP", "BTN-vs-UTG", "CO-vs-UTG", "HJ-vs-UTG", "SB-vs-BTN",
                                            "SB-vs-CO"}));
  ChartPageState s;
  s.rfi_position = 7;
  // Tab 0 looks at rfi_position and tab 1 at defense_matchup; the index of the other tab is
  // ignored.
  EXPECT_EQ(teaching_spot_key(s, keys), "BTN");
  s.teaching_tab = 1;
  s.defense_matchup = 5;
  EXPECT_EQ(teaching_spot_key(s, keys), "BB-vs-UTG");
  // There are twelve keys, so 12 is the first index past the end and must give an empty key
  // instead of a read outside the list.
  s.defense_matchup = 12;
  EXPECT_EQ(teaching_spot_key(s, keys), "");
  EXPECT_EQ(teaching_rate_text(A(), "UTG"), "UTG 开池率 14.0%");
  EXPECT_EQ(teaching_rate_text(A(), "SB"), "SB 开池率 40.0%");
}

// Statistics of one class: {"charts": {spot: {h: record}}}.
json::Value stats(const char* spot, const char* h, json::Value rec) {
  json::Value v;
  v["charts"][spot][h] = std::move(rec);
  return v;
}

TEST(OwnPlay, OutlineAtAndPastAQuarter) {
  struct Case {
    const char* name;
    json::Value rec;
    bool defence;
    float chart;
    bool deviates;
  };
  // The played share is raise / n, with calls added for a defence spot, and the outline needs a
  // gap of more than 0.25 from the chart. 3 of 8 against 0 is 0.375 and deviates; (1 + 2) / 4
  // against 1.0 is exactly 0.25 and does not. n must be an integer of at least 3, while a raise
  // count given as text reads 0, so 0 of 4 against 0.5 deviates.
  const std::vector<Case> cases = {
      {"exactly 0.25 below", {{"n", 4}, {"raise", 1}}, false, 0.5f, false},
      {"exactly 0.25 above", {{"n", 4}, {"raise", 3}}, false, 0.5f, false},
      {"past 0.25", {{"n", 8}, {"raise", 3}}, false, 0.0f, true},
      {"all in, chart none", {{"n", 3}, {"raise", 3}, {"ev_loss", 2}}, false, 0.0f, true},
      {"defence adds calls", {{"n", 4}, {"raise", 1}, {"call", 1}}, true, 1.0f, true},
      {"defence within", {{"n", 4}, {"raise", 1}, {"call", 2}}, true, 1.0f, false},
      {"decimal counts count", {{"n", 4}, {"raise", 3.5}}, false, 0.0f, true},
      {"two hands are too few", {{"n", 2}, {"raise", 2}}, false, 0.0f, false},
      {"n as a decimal", {{"n", 3.0}, {"raise", 3}}, false, 0.0f, false},
      {"negative n", {{"n", -5}, {"raise", 3}}, false, 0.0f, false},
      {"raise as text", {{"n", 4}, {"raise", "4"}}, false, 0.5f, true},
  };
  for (const Case& c : cases) {
    const api::PreflopStats v = api::read_preflop_stats(stats("UTG", "72o", c.rec));
    EXPECT_EQ(own_play_deviates(&v, "UTG", "72o", c.defence, c.chart), c.deviates) << c.name;
  }
  const api::PreflopStats v = api::read_preflop_stats(stats("UTG", "72o", {{"n", 8}, {"raise", 8}}));
  // No statistics, a spot without records and a hand without a record each mean no outline, even
  // where the chart share is 0 and the one stored hand would deviate.
  EXPECT_FALSE(own_play_deviates(nullptr, "UTG", "72o", false, 0.0f));
  EXPECT_FALSE(own_play_deviates(&v, "MP", "72o", false, 0.0f));
  EXPECT_FALSE(own_play_deviates(&v, "UTG", "AA", false, 0.0f));
  const api::PreflopStats not_object = api::read_preflop_stats(json::Value{{"charts", {{"UTG", 3}}}});
  EXPECT_FALSE(own_play_deviates(&not_object, "UTG", "72o", false, 0.0f));
}

TEST(OwnPlay, RecordLine) {
  const api::PreflopStats v = api::read_preflop_stats(stats("UTG", "72o", {{"n", 3}, {"raise", 3}, {"ev_loss", 2}}));
  auto rec = own_record(&v, "UTG", "72o");
  ASSERT_TRUE(rec);
  // ev_loss is a loss, so a positive 2 is printed as -2.0bb. The second value tells whether the
  // line is shown in red.
  EXPECT_EQ(own_record_line(*rec), std::make_pair(std::string("你的实际:3 手 · 加注 3 · 跟注 0 · 弃牌 0 · 累计 -2.0bb(这格在漏钱)"), true));
  struct Case {
    double ev;
    const char* tail;
    bool red;
  };
  // The leak mark starts at 0.5 and is decided before rounding: 0.49 also prints as -0.5bb but
  // stays unmarked. A negative loss is a gain and gets a plus sign.
  for (const Case& c : {Case{0.5, "累计 -0.5bb(这格在漏钱)", true}, Case{0.49, "累计 -0.5bb", false},
                        Case{0.0, "累计 -0.0bb", false}, Case{-1.0, "累计 +1.0bb", false}}) {
    OwnRecord r{5, 1, 2, 2, c.ev};
    const auto [line, red] = own_record_line(r);
    EXPECT_EQ(line, std::string("你的实际:5 手 · 加注 1 · 跟注 2 · 弃牌 2 · ") + c.tail) << c.ev;
    EXPECT_EQ(red, c.red) << c.ev;
  }
  // Counts that are not non-negative integers read 0; n below 3 gives no line.
  const api::PreflopStats odd = api::read_preflop_stats(stats("UTG", "72o", {{"n", 3}, {"raise", 1.5}, {"call", -1}, {"fold", "2"}, {"ev_loss", "x"}}));
  auto r = own_record(&odd, "UTG", "72o");
  ASSERT_TRUE(r);
  // The counts are unsigned, so a sum of 0 shows that all three are 0. The raise of 1.5 is dropped
  // here, though the outline above does count a decimal raise.
  EXPECT_EQ(r->raise + r->call + r->fold, 0u);
  EXPECT_EQ(r->ev_loss, 0.0);
  const api::PreflopStats two = api::read_preflop_stats(stats("UTG", "72o", {{"n", 2}}));
  EXPECT_FALSE(own_record(&two, "UTG", "72o"));
}

TEST(Outlines, FocusThenSelectionThenOwnPlay) {
  ChartPageState s;
  s.selected_hand = "AKs";
  // The own-play flag is set here too, so this checks that the selection wins over it.
  EXPECT_EQ(teaching_outline(s, 0, 1, "AKs", true), CellOutline::selection);
  EXPECT_EQ(teaching_outline(s, 1, 0, "AKo", true), CellOutline::own_play);
  EXPECT_EQ(teaching_outline(s, 1, 0, "AKo", false), CellOutline::none);
  s.focus_label = "A♠K♠ · AKs";
  // The focus is matched by its place in the grid, while the selection is a hand name. Both point
  // at AKs here, and the focus must win.
  s.focus_row = 0, s.focus_col = 1;
  EXPECT_EQ(teaching_outline(s, 0, 1, "AKs", true), CellOutline::focus);
  s.selected_hand.reset();  // a click on the focused cell clears the selection, not the focus
  EXPECT_EQ(teaching_outline(s, 0, 1, "AKs", false), CellOutline::focus);
}

// Card codes: rank index (0 deuce .. 12 ace) x 4 + suit (0 ♠, 1 ♥, 2 ♦, 3 ♣).
constexpr std::uint8_t card(int rank, int suit) { return static_cast<std::uint8_t>(rank * 4 + suit); }

TEST(Focus, MapsTwoCardsToTheirClassAndCell) {
  struct Case {
    std::uint8_t a, b;
    const char* cls;
    std::uint64_t row, col;
    const char* label;
  };
  // Row and column count down from the ace, so a rank index r sits at 12 - r: a ten (8) is 4 and a
  // nine (7) is 5. Suited hands take the higher card as row, T9s at (4, 5); offsuit hands take the
  // lower one, 32o at (12, 11). The label keeps the cards in the order given and writes 10, while
  // the class puts the higher card first and writes T.
  const std::vector<Case> cases = {
      {card(12, 0), card(11, 0), "AKs", 0, 1, "A♠K♠ · AKs"},
      {card(12, 1), card(11, 0), "AKo", 1, 0, "A♥K♠ · AKo"},
      {card(5, 2), card(5, 3), "77", 7, 7, "7♦7♣ · 77"},
      {card(7, 1), card(8, 1), "T9s", 4, 5, "9♥10♥ · T9s"},
      {card(8, 3), card(7, 3), "T9s", 4, 5, "10♣9♣ · T9s"},
      {card(0, 0), card(1, 2), "32o", 12, 11, "2♠3♦ · 32o"},
  };
  for (const Case& c : cases) {
    ChartPageState s;
    // Values other than the defaults, so that the checks below can tell what the focus resets
    // (calibre and tab) from what it leaves alone (position and level).
    s.calibre = 2;
    s.teaching_tab = 1;
    s.rfi_position = 4;
    s.level = 2;
    focus_chart_on_hand(s, c.a, c.b);
    EXPECT_EQ(s.selected_hand, c.cls);
    EXPECT_EQ(s.focus_label, c.label);
    EXPECT_EQ(s.focus_row, c.row) << c.label;
    EXPECT_EQ(s.focus_col, c.col) << c.label;
    // Checks the table itself: the expected cell must carry the expected class name in the grid.
    EXPECT_EQ(charts::hand_class_name(static_cast<int>(c.row), static_cast<int>(c.col)), c.cls);
    EXPECT_EQ(s.calibre, 0u);
    EXPECT_EQ(s.teaching_tab, 0);
    EXPECT_EQ(s.rfi_position, 4u);
    EXPECT_EQ(s.level, 2);
  }
  ChartPageState s;
  focus_chart_on_hand(s, card(12, 0), card(11, 0));
  s.calibre = 1;
  // One missing card is enough to drop the focus. The selection and the calibre stay, as there is
  // no hand to move to.
  focus_chart_on_hand(s, std::nullopt, card(11, 0));
  EXPECT_FALSE(s.focus_label);
  EXPECT_EQ(s.selected_hand, "AKs");
  EXPECT_EQ(s.calibre, 1u);
}

TEST(PageState, FirstVisitLevelFromTheProfile) {
  struct Case {
    std::optional<std::string> profile;
    ChartLevel want;
  };
  // Only the exact text reg starts at level 1. Other profiles, another letter case and no profile
  // start at 0.
  for (const Case& c : {Case{"reg", 1}, Case{"new", 0}, Case{"some", 0}, Case{std::nullopt, 0}, Case{"REG", 0}}) {
    ChartPageState s;
    init_level_from_profile(s, c.profile);
    EXPECT_EQ(s.level, c.want) << c.profile.value_or("(none)");
    // Set also without a profile, since the flag is what keeps a later call from changing the
    // level.
    EXPECT_TRUE(s.level_initialised);
  }
  ChartPageState s;
  init_level_from_profile(s, std::string("reg"));
  s.level = 2;  // the user's own choice stays for the run
  init_level_from_profile(s, std::string("new"));
  EXPECT_EQ(s.level, 2);
}

TEST(PageState, CalibreNamesAndEntries) {
  ChartPageState s;
  EXPECT_EQ(calibre_name(s), "教学口径 v1");
  s.calibre = 1;
  EXPECT_EQ(calibre_name(s), "—");
  // Calibre 0 is the teaching chart, so the index entries count from 1: calibre 1 names the first
  // one, and 3 is past the two entries here.
  s.matrix_index = charts::MatrixIndex{{{"a", "六人桌", "", 0}, {"b", "带##井号", "S", 0}}};
  EXPECT_EQ(calibre_name(s), "六人桌");
  s.calibre = 3;
  EXPECT_EQ(calibre_name(s), "—");
  // The prefix depends on the third field being exactly S; a small s or a longer SB does not bring
  // it.
  EXPECT_EQ(calibre_entry_text({"x", "L", "S", 0}), "[带straddle] L");
  EXPECT_EQ(calibre_entry_text({"x", "L", "s", 0}), "L");
  EXPECT_EQ(calibre_entry_text({"x", "L", "SB", 0}), "L");
  // Pins the count and both ends of the list, so an entry added, dropped or moved there is
  // noticed.
  EXPECT_EQ(kChartGlossary.size(), 23u);
  EXPECT_STREQ(kChartGlossary.front().term, "3bet");
  EXPECT_STREQ(kChartGlossary.back().term, "按钮位");
}

// Wraps one spot in a configuration and reads it with the real reader. A gtest ASSERT cannot be
// used in a function that returns a value, so a failed read is recorded by EXPECT and an empty
// spot is returned.
charts::MatrixSpot spot_of(const char* json_text) {
  auto cfg = charts::read_matrix_config(std::string(R"({"spots": {"s": )") + json_text + "}}");
  EXPECT_TRUE(cfg.ok()) << cfg.error();
  return cfg.ok() ? cfg->spots.at("s") : charts::MatrixSpot{};
}

TEST(MatrixCells, AtEachLevel) {
  // AA has its all-in share added to the raise, 0.5 + 0.2 = 0.7, which leaves 10% for the fold. KK
  // adds up to 1.3, and its fold stops at 0%. TT, 99 and 88 lack a positive in_range, so their
  // shares do not count; 66 is not listed at all and reads the same. 77 is in range without an
  // action and folds 100%.
  const charts::MatrixSpot spot = spot_of(R"({"hands": {
      "AA": {"in_range": 1, "raise": 0.5, "allin": 0.2, "call": 0.2},
      "KK": {"in_range": 1, "raise": 0.9, "call": 0.4},
      "QQ": {"in_range": 1, "call": 0.7},
      "JJ": {"in_range": 1, "raise": 0.3, "call": 0.3},
      "TT": {"in_range": 0, "raise": 1},
      "99": {"raise": 1},
      "88": {},
      "77": {"in_range": 1}}})");
  struct Case {
    const char* h;
    MatrixCell l0, l1;
    const char* text2;
    const char* hover;
    const char* verdict;
  };
  // Builds the expected action and share only; the text is compared with its own column of the
  // table.
  auto cell = [](bool reach, int action, float f) {
    MatrixCell c;
    c.reachable = reach, c.action = action, c.freq = f;
    return c;
  };
  const std::vector<Case> cases = {
      {"AA", cell(true, 0, 1.0f), cell(true, 0, 0.7f), "AA\n70", "AA\n加注 70%(含全下 20%) · 跟注 20%",
       "加注 70% · 跟注 20% · 弃牌 10%"},
      {"KK", cell(true, 0, 1.0f), cell(true, 0, 0.9f), "KK\n90", "KK\n加注 90% · 跟注 40%", "加注 90% · 跟注 40% · 弃牌 0%"},
      {"QQ", cell(true, 2, 1.0f), cell(true, 2, 0.7f), "QQ\n70", "QQ\n跟注 70%", "加注 0% · 跟注 70% · 弃牌 30%"},
      {"JJ", cell(true, 3, 0.0f), cell(true, 0, 0.3f), "JJ\n30", "JJ\n加注 30% · 跟注 30%", "加注 30% · 跟注 30% · 弃牌 40%"},
      {"TT", cell(false, 3, 0.0f), cell(false, 3, 0.0f), "TT", "TT\n不在到达范围(本口径下已弃)", "不在到达范围(弃牌)"},
      {"99", cell(false, 3, 0.0f), cell(false, 3, 0.0f), "99", "99\n不在到达范围(本口径下已弃)", "不在到达范围(弃牌)"},
      {"88", cell(false, 3, 0.0f), cell(false, 3, 0.0f), "88", "88\n不在到达范围(本口径下已弃)", "不在到达范围(弃牌)"},
      {"77", cell(true, 3, 0.0f), cell(true, 3, 0.0f), "77", "77\n弃牌", "加注 0% · 跟注 0% · 弃牌 100%"},
      {"66", cell(false, 3, 0.0f), cell(false, 3, 0.0f), "66", "66\n不在到达范围(本口径下已弃)", "不在到达范围(弃牌)"},
  };
  for (const Case& c : cases) {
    for (ChartLevel level : {0, 1, 2}) {
      const MatrixCell got = matrix_cell(spot, c.h, level);
      // JJ shows the difference: 0.3 raise and 0.3 call are both too low for level 0, which folds,
      // while levels 1 and 2 give the tie to the raise.
      const MatrixCell& want = level == 0 ? c.l0 : c.l1;
      EXPECT_EQ(got.reachable, want.reachable) << c.h << " " << int(level);
      EXPECT_EQ(got.action, want.action) << c.h << " " << int(level);
      EXPECT_EQ(got.freq, want.freq) << c.h << " " << int(level);
      EXPECT_EQ(got.text, level == 2 ? std::string(c.text2) : std::string(c.h)) << c.h << " " << int(level);
      // Checked at every level, because the hover text must give the real shares even where level
      // 0 has simplified the cell: JJ folds there but still reads 30% and 30%.
      EXPECT_EQ(matrix_hover_text(got, c.h), c.hover) << c.h;
    }
    EXPECT_EQ(matrix_verdict_text(spot, c.h), c.verdict) << c.h;
  }
  // The stacked cell of KK on a 30 px cell: raise 27 px at the floor, call 12 px above it.
  const MatrixCell kk = matrix_cell(spot, "KK", 2);
  EXPECT_EQ(mixed_bar_heights(kk.raise, kk.call, 30.0f), std::make_pair(27, 12));
}

TEST(MatrixSpots, SortOrderAndLabels) {
  auto cfg = charts::read_matrix_config(R"({"spots": {
      "vs_open:SB-vs-BTN": {"hands": {}}, "vs_open:BB-vs-UTG": {"hands": {}}, "vs_open:BB-vs-BTN": {"hands": {}},
      "vs_open:BB": {"hands": {}}, "vs_open:Zed-vs-UTG": {"hands": {}}, "vs_open:BB+UTG": {"hands": {}},
      "vs_open:LJ-vs-UTG": {"hands": {}}, "vs_open:MP1-vs-UTG": {"hands": {}},
      "rfi:CO": {"hands": {}}, "rfi:UTG": {"hands": {}}, "rfi": {"hands": {}}, "rfi_x:UTG": {"hands": {}},
      "open_call:UTG-MP-BB": {"hands": {}}}})");
  ASSERT_TRUE(cfg.ok()) << cfg.error();
  std::vector<std::string> rests, labels;
  for (const SpotEntry& e : family_spots(*cfg, 1)) {
    rests.push_back(e.rest);
    labels.push_back(e.label);
  }
  // Spots are sorted by the acting seat in table order and then by the opener, so BB-vs-UTG
  // precedes BB-vs-BTN, against the alphabet. The unknown seat Zed goes last.
  EXPECT_EQ(rests, (std::vector<std::string>{"LJ-vs-UTG", "MP1-vs-UTG", "SB-vs-BTN", "BB", "BB+UTG", "BB-vs-UTG",
                                             "BB-vs-BTN", "Zed-vs-UTG"}));
  EXPECT_EQ(labels[0], "LJ 防 UTG 开池");
  // A rest that does not fit the pattern of its family is shown as it stands.
  EXPECT_EQ(labels[3], "BB");
  // Only rfi:CO and rfi:UTG belong to family 0: the key needs the whole prefix and a colon, which
  // rules out rfi and rfi_x:UTG.
  ASSERT_EQ(family_spots(*cfg, 0).size(), 2u);
  EXPECT_EQ(family_spots(*cfg, 0)[0].label, "UTG 开池");
  EXPECT_EQ(family_spots(*cfg, 4)[0].label, "UTG开+MP跟 · BB 行动");
  EXPECT_TRUE(family_spots(*cfg, 2).empty());
  EXPECT_EQ(spot_label("vs_3bet", "CO-vs-BTN"), "CO 被 BTN 3bet");
  EXPECT_EQ(spot_label("vs_4bet", "BTN-vs-SB"), "BTN(3bet) 被 SB 4bet");
  EXPECT_EQ(spot_label("open_3bet", "UTG+CO:BTN"), "UTG开+CO 3bet · BTN 行动");
  EXPECT_EQ(spot_label("rfi", "UTG-MP"), "UTG-MP");
  EXPECT_EQ(precision_label("derived_anchored"), "锚定教学口径");
  EXPECT_EQ(precision_label("Base"), "推导口径");
  // The opening rate wins when both rates are given. 14.45 has no exact binary form and lies
  // slightly below, so one decimal gives 14.4.
  EXPECT_EQ(spot_rate_text(spot_of(R"({"hands": {}, "open_pct": 14.45, "continue_pct": 3})")), "开池率 14.4%");
  // 31.25 is exact in binary, a true tie, and goes to the even digit: 31.2.
  EXPECT_EQ(spot_rate_text(spot_of(R"({"hands": {}, "continue_pct": 31.25})")), "继续率 31.2%");
  EXPECT_EQ(spot_rate_text(spot_of(R"({"hands": {}})")), "");
}

TEST(GridFigures, GeometryAlphaAndBars) {
  // Thirteen columns would fit at more than 50 px each in 700 px, but cells stop growing at 40.
  EXPECT_EQ(chart_cell_size(700.0f), 40.0f);
  EXPECT_FALSE(chart_side_by_side(700.0f, chart_cell_size(700.0f)));
  EXPECT_TRUE(chart_side_by_side(1000.0f, chart_cell_size(1000.0f)));
  // 13 * 40 = 520 plus 24 gives 544; with 22 px cells it is 286 plus 24, or 310.
  EXPECT_EQ(chart_grid_width(40.0f), 544.0f);
  // Cells stay at 22 px here even though the resulting grid of 310 px is wider than the 300 px on
  // offer.
  EXPECT_EQ(chart_cell_size(300.0f), 22.0f);
  EXPECT_EQ(chart_grid_width(22.0f), 310.0f);
  EXPECT_EQ(chart_cell_alpha(1.0f), 255);
  EXPECT_EQ(chart_cell_alpha(0.5f), 147);
  // A share just above 0 still gets a visible 40. Zero, negative and NaN shares give 0, and a
  // share above 1 counts as 1.
  EXPECT_EQ(chart_cell_alpha(0.01f), 40);
  EXPECT_EQ(chart_cell_alpha(2.0f), 255);
  EXPECT_EQ(chart_cell_alpha(0.0f), 0);
  EXPECT_EQ(chart_cell_alpha(-1.0f), 0);
  EXPECT_EQ(chart_cell_alpha(std::numeric_limits<float>::quiet_NaN()), 0);
  // 0.6 * 30 = 18 and 0.4 * 30 = 12, which together fill the cell.
  EXPECT_EQ(mixed_bar_heights(0.6f, 0.4f, 30.0f), std::make_pair(18, 12));
  // 0.03 * 30 is 0.9 px and becomes 1, so a rare action still shows.
  EXPECT_EQ(mixed_bar_heights(0.03f, 0.0f, 30.0f).first, 1);
  EXPECT_EQ(charts::hand_class_name(0, 0), "AA");
  EXPECT_EQ(charts::hand_class_name(12, 12), "22");
  // The row comes first: above the diagonal a hand is suited, and its mirror cell below is the
  // offsuit one.
  EXPECT_EQ(charts::hand_class_name(4, 5), "T9s");
  EXPECT_EQ(charts::hand_class_name(5, 4), "T9o");
}

}  // namespace
}  // namespace quarro::ui
