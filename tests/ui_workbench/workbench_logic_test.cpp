// The workbench's rules without a window: range cells, card entry, the parameter write-backs, the
// iteration exponent, the solve's clamps and lock keys, and the texts of the run line.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "equity.hpp"
#include "range.hpp"
#include "ui/pages/workbench/workbench_logic.hpp"
#include "ui/pages/workbench/workbench_state.hpp"

namespace quarro::ui {
namespace {

// Pins the plain functions behind the workbench page with tables of values, so no app or window is
// built. Slider values go through write_back_bets and write_back_integers into a WorkbenchUiSpec,
// clamped_solve_spec then applies the page's limits, the iteration count and the lock, and
// engine_spec turns the outcome into the solver's own spec. Card text takes another path:
// parse_cards reads it for the equity check and the picker. Each test makes its own data, so their
// order does not matter.
TEST(WorkbenchLayout, ColumnsFollowThePageColumn) {
  // The body is 28 narrower than the page. 46% of 1092 would be 502.32, but the left column is
  // held at 430; the right one gets the rest after a gap of 16: 1092 - 430 - 16 = 646.
  WorkbenchColumns wide = workbench_columns(1120.0f);
  EXPECT_FLOAT_EQ(wide.body, 1092.0f);
  EXPECT_FLOAT_EQ(wide.left, 430.0f);
  EXPECT_FLOAT_EQ(wide.right, 646.0f);
  // Here 212 * 0.46 = 97.52 stays below the cap. Only 98.48 would remain for the right column, so
  // its floor of 240 applies and the two columns together are wider than the body.
  WorkbenchColumns narrow = workbench_columns(240.0f);
  EXPECT_FLOAT_EQ(narrow.body, 212.0f);
  EXPECT_NEAR(narrow.left, 97.52f, 0.01f);
  EXPECT_FLOAT_EQ(narrow.right, 240.0f);
}

TEST(WorkbenchRange, CycleClickStepsByQuartersAndWrapsToEmpty) {
  struct Case {
    double start;
    std::vector<int> steps;  // percent after each click
  };
  const Case cases[] = {
      {0.0, {25, 50, 75, 100, 0}},
      {0.30, {55, 80, 100, 0}},  // 105 is held to 100 by the range, then 125 wraps to 0
  };
  for (const Case& c : cases) {
    solve::RangeWeights r{};
    r[0] = c.start;
    for (int want : c.steps) {
      // Each click starts from the stored weight, not from the value cycle_weight returned, so the
      // setter's limit decides where the next step begins.
      solve::set_range_weight(r, 0, cycle_weight(r[0]));
      EXPECT_NEAR(r[0] * 100.0, want, 1e-9) << "from " << c.start;
    }
  }
}

TEST(WorkbenchRange, CellFillsAndTexts) {
  // The ramp runs from (22, 28, 37) to (52, 211, 153). An empty cell has its own colour, (28, 35,
  // 46), which is not the ramp's start, and not-a-number counts as empty.
  EXPECT_EQ(range_cell_fill(0.0), 0x1C232Eu);
  EXPECT_EQ(range_cell_fill(std::nan("")), 0x1C232Eu);
  EXPECT_EQ(range_cell_fill(1.0), 0x34D399u);
  EXPECT_EQ(range_cell_fill(0.5), (37u << 16) | (119u << 8) | 95u);  // 22+15, 28+91.5, 37+58 cut
  // Both ends have no text; only a partial weight is written out as a percent.
  EXPECT_EQ(range_cell_text(0.0), std::nullopt);
  EXPECT_EQ(range_cell_text(1.0), std::nullopt);
  EXPECT_EQ(range_cell_text(0.25), "25");
  // The float 0.4f widens to a double slightly above 0.4, and the text must still be a whole
  // percent.
  EXPECT_EQ(range_cell_text(0.4f), "40");
}

TEST(WorkbenchRange, PresetCounts) {
  struct Case {
    const char* key;
    const char* text;
  };
  // 1326 is the number of two-card hands in a deck: 52 * 51 / 2.
  for (const Case& c : {Case{"premium", "组合 126/1326"}, Case{"any-two", "组合 1326/1326"}}) {
    auto w = solve::range_preset(c.key);
    ASSERT_TRUE(w) << c.key;
    EXPECT_EQ(combo_count_text(*w), c.text);
  }
  // The page starts on the premium preset.
  WorkbenchPage page;
  // Label and weights are separate fields, so both are checked; a new default for one needs the
  // same change in the other.
  EXPECT_EQ(page.range_label, "premium");
  EXPECT_EQ(combo_count_text(page.range), "组合 126/1326");
}

TEST(WorkbenchCards, ParseCardsTable) {
  using Cards = std::vector<solve::Card>;
  // Ranks count from 0 for the deuce to 12 for the ace, and suits are 0 spades, 1 hearts, 2
  // diamonds, 3 clubs.
  const Cards ah_kd = {solve::make_card(12, 1), solve::make_card(11, 2)};
  struct Case {
    std::string text;
    std::size_t min, max;
    // No value means the text was refused. An empty list is a valid answer, but only when min is
    // 0.
    std::optional<Cards> want;
  };
  const Case cases[] = {
      {"AhKd", 2, 2, ah_kd},
      {"ah kd", 2, 2, ah_kd},
      {"Ah Kd", 2, 2, ah_kd},
      {"Ah\u3000Kd", 2, 2, ah_kd},   // ideographic space
      {"Ah\u00a0Kd", 2, 2, ah_kd},   // no-break space
      {" \tAh\nKd  ", 2, 2, ah_kd},
      {"AhK", 2, 2, std::nullopt},   // odd length
      {"1h2d", 2, 2, std::nullopt},  // no rank 1
      {"AhAh", 2, 2, std::nullopt},  // repeated card
      {"Ax Kd", 2, 2, std::nullopt},
      {"Ah", 2, 2, std::nullopt},
      {"", 0, 5, Cards{}},
      {"   ", 2, 2, std::nullopt},
      {"Ks 7h 2c 3d 4s 5s", 0, 5, std::nullopt},  // six cards
  };
  for (const Case& c : cases) EXPECT_EQ(parse_cards(c.text, c.min, c.max), c.want) << c.text;
}

TEST(WorkbenchCards, EquityCheckErrors) {
  auto range = *solve::range_preset("premium");
  struct Case {
    const char* hand;
    const char* board;
    const char* error;
  };
  // A board may have no cards or three to five, so one or two well-formed cards are still a board
  // error. The overlap error needs a hand and a board that are each readable.
  const Case cases[] = {
      {"AhK", "", kHandError},
      {"", "", kHandError},
      {"AhKdQs", "", kHandError},
      {"AhKd", "Ks 7h", kBoardError},
      {"AhKd", "Ks", kBoardError},
      {"AhKd", "Ks 7h 2c 3d 4s 5c", kBoardError},
      {"AhKd", "Kx 7h 2c", kBoardError},
      {"AhKd", "Ah 7c 2s", kOverlapError},
  };
  for (const Case& c : cases) {
    auto r = check_equity(c.hand, c.board, range);
    ASSERT_FALSE(r) << c.hand << " / " << c.board;
    EXPECT_EQ(r.error(), c.error) << c.hand << " / " << c.board;
  }
  auto ok = check_equity("AhKd", "Ks 7h 2c", range);
  ASSERT_TRUE(ok);
  // Compared exactly, without a tolerance: check_equity has to return the solver's own number
  // unrounded.
  EXPECT_EQ(*ok, solve::equity_vs_range(solve::make_card(12, 1), solve::make_card(11, 2),
                                        std::vector<solve::Card>{solve::make_card(11, 0), solve::make_card(5, 1),
                                                                 solve::make_card(0, 3)},
                                        range));
}

TEST(WorkbenchCards, EquityColourBands) {
  // A bound belongs to the band above it: 0.55 is already green and 0.45 already amber.
  EXPECT_EQ(equity_colour(0.55), 0x34D399u);
  EXPECT_EQ(equity_colour(0.5499), 0xF5B74Eu);
  EXPECT_EQ(equity_colour(0.45), 0xF5B74Eu);
  EXPECT_EQ(equity_colour(0.4499), 0xEF4444u);
  EXPECT_EQ(equity_text(0.6234), "胜率 62.3%");
}

TEST(WorkbenchPicker, BlockedCardsAndSelection) {
  // The result is dereferenced unchecked, so this helper may only be given the text of one valid
  // card.
  auto code = [](const char* t) { return (*parse_cards(t, 1, 1))[0]; };
  // The hand picker greys a readable board of 3 to 5 cards only.
  EXPECT_EQ(picker_blocked(true, "", "Ks 7h 2c"), (std::vector<solve::Card>{code("Ks"), code("7h"), code("2c")}));
  EXPECT_TRUE(picker_blocked(true, "", "Ks 7h").empty());
  EXPECT_EQ(picker_blocked(false, "AhKd", ""), (std::vector<solve::Card>{code("Ah"), code("Kd")}));
  // Half a hand does not read as two cards, so nothing is greyed yet.
  EXPECT_TRUE(picker_blocked(false, "Ah", "").empty());

  std::vector<solve::Card> hand;
  // The last argument picks the limit: true is the hand with two cards, false the board with up to
  // five.
  picker_toggle(hand, code("Ah"), true);
  EXPECT_FALSE(picker_can_confirm(true, hand.size()));
  picker_toggle(hand, code("Kd"), true);
  picker_toggle(hand, code("Qs"), true);  // a third card is ignored
  EXPECT_EQ(hand, (std::vector<solve::Card>{code("Ah"), code("Kd")}));
  EXPECT_TRUE(picker_can_confirm(true, hand.size()));
  // A hand is joined without spaces, a board with them; parse_cards accepts both forms.
  EXPECT_EQ(picker_result_text(true, hand), "AhKd");
  picker_toggle(hand, code("Ah"), true);  // a click on a selected card removes it
  EXPECT_EQ(hand, (std::vector<solve::Card>{code("Kd")}));

  std::vector<solve::Card> board;
  for (const char* c : {"2c", "Ks", "7h"}) picker_toggle(board, code(c), false);
  EXPECT_EQ(picker_result_text(false, board), "2c Ks 7h");  // in the order of the clicks
  EXPECT_EQ(picker_status_text(false, board), "已选 3/3-5 · 2c Ks 7h");
  EXPECT_EQ(picker_status_text(true, {}), "已选 0/2");
  EXPECT_FALSE(picker_can_confirm(false, 2));
  EXPECT_TRUE(picker_can_confirm(false, 5));

  // Spades and clubs share one colour, hearts and diamonds have their own. With the flag set, the
  // grey replaces the suit's colour.
  EXPECT_EQ(picker_card_colour(code("As"), false), 0xE8EDF2u);
  EXPECT_EQ(picker_card_colour(code("Ah"), false), 0xD63C4Au);
  EXPECT_EQ(picker_card_colour(code("Ad"), false), 0xF5B74Eu);
  EXPECT_EQ(picker_card_colour(code("Ac"), false), 0xE8EDF2u);
  EXPECT_EQ(picker_card_colour(code("Ah"), true), 0x5B6674u);
}

TEST(WorkbenchParameters, BetWriteBack) {
  struct Case {
    float b1, b2;
    double want1, want2;
  };
  // Values are rounded to two decimals as doubles: 0.1f widens to about 0.1000000015, which would
  // fail the comparison with 0.1 if it were stored as it is.
  const Case cases[] = {
      {0.5f, 1.0f, 0.5, 1.0},
      {1.5f, 1.0f, 1.5, 1.5},  // the big bet follows the small one up
      {0.333f, 0.5f, 0.33, 0.5},
      {0.1f, 2.0f, 0.1, 2.0},
      {0.5f, std::nanf(""), 0.5, 0.5},  // not a number: the other value is taken
  };
  for (const Case& c : cases) {
    WorkbenchUiSpec spec;
    write_back_bets(spec, c.b1, c.b2);
    EXPECT_DOUBLE_EQ(spec.bet1, c.want1) << c.b1;
    EXPECT_DOUBLE_EQ(spec.bet2, c.want2) << c.b2;
  }
}

TEST(WorkbenchParameters, IntegerWriteBack) {
  struct Case {
    // The inputs are signed and the spec's fields are not, so a negative value must be raised to
    // the lower limit before the conversion; -3 would otherwise become a huge count.
    int raises, buckets, deals;
    std::uint64_t want_raises, want_buckets, want_deals;
  };
  const Case cases[] = {
      {2, 25, 5000, 2, 25, 5000},
      {6, 60, 50, 6, 40, 100},  // a loaded 6 stays until the slider moves; 60 buckets become 40
      {-3, 5, -7, 0, 8, 100},
  };
  for (const Case& c : cases) {
    WorkbenchUiSpec spec;
    write_back_integers(spec, c.raises, c.buckets, c.deals);
    EXPECT_EQ(spec.max_raises, c.want_raises);
    EXPECT_EQ(spec.buckets, c.want_buckets);
    EXPECT_EQ(spec.deals, c.want_deals);
  }
}

TEST(WorkbenchParameters, ExponentSliderAndCounts) {
  // An exponent of 0 means not set yet and is filled from the spec's count: log10(200000) =
  // 5.30103. For 50000000 the logarithm is about 7.7, above the slider's end, so 7.3 is used.
  EXPECT_NEAR(prepared_exponent(0.0f, 200000), 5.30103f, 1e-5f);
  EXPECT_FLOAT_EQ(prepared_exponent(0.0f, 50000000), 7.3f);
  EXPECT_FLOAT_EQ(prepared_exponent(6.0f, 200000), 6.0f);  // set once, then the slider's own

  struct Case {
    float exponent;
    const char* slider;
    const char* count;
  };
  // The slider counts in units of 10000, so 10^6.7, about 5011872, reads 501. The first row goes
  // from a count to an exponent and back; the float may lose a little on the way, and the rounded
  // labels must hide that.
  const Case cases[] = {
      {prepared_exponent(0.0f, 200000), "20 万", "200k"},
      {4.0f, "1 万", "10k"},
      {5.0f, "10 万", "100k"},
      {6.0f, "100 万", "1.0M"},
      {6.7f, "501 万", "5.0M"},
      {7.3f, "1995 万", "20.0M"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iter_slider_text(c.exponent), c.slider) << c.exponent;
    EXPECT_EQ(count_text(exponent_count(c.exponent)), c.count) << c.exponent;
  }
}

TEST(WorkbenchSolve, IterationsFromTheExponent) {
  struct Case {
    float exponent;
    std::uint64_t want;
  };
  // The float nearest 6.7 lies just below it, hence 5011870 and not 5011872. The one for 7.3 lies
  // just above and gives about 19952631.9, whose fraction is cut. Results are held to
  // 10000..20000000, and not-a-number takes the lower limit.
  const Case cases[] = {{5.0f, 100000},   {6.0f, 1000000},  {6.7f, 5011870},
                        {7.3f, 19952631}, {3.0f, 10000},    {8.0f, 20000000},
                        {-std::numeric_limits<float>::infinity(), 10000}, {std::nanf(""), 10000}};
  for (const Case& c : cases) EXPECT_EQ(solve_iterations(c.exponent), c.want) << c.exponent;
  // 10^30 does not fit 64 bits, and converting such a double to an integer is undefined in C++, so
  // the count stops at the largest value. Not-a-number gives 0 here; the lower limit comes from
  // solve_iterations.
  EXPECT_EQ(exponent_count(30.0f), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(exponent_count(std::nanf("")), 0u);
}

TEST(WorkbenchSolve, ClampTable) {
  struct Case {
    double bet1, bet2;
    std::uint64_t raises, buckets;
    double want1, want2;
    std::uint64_t want_raises, want_buckets;
  };
  // The small bet is limited first and the big one then raised to it: 2.5 becomes 2.0, and 0.3
  // follows to 2.0. Raises stop at 8, and buckets stay within 8..40.
  const Case cases[] = {
      {2.5, 0.3, 12, 5, 2.0, 2.0, 8, 8},
      {0.05, 1.0, 2, 60, 0.1, 1.0, 2, 40},
      {0.5, 1.0, 2, 25, 0.5, 1.0, 2, 25},
  };
  for (const Case& c : cases) {
    WorkbenchUiSpec spec;
    spec.bet1 = c.bet1;
    spec.bet2 = c.bet2;
    spec.max_raises = c.raises;
    spec.buckets = c.buckets;
    spec.deals = 0;
    // The call resizes these rows in place. In the first case it leaves 5 rows although the
    // returned spec has 8 buckets.
    std::vector<std::array<double, 3>> rows;
    WorkbenchUiSpec out = clamped_solve_spec(spec, 5.0f, false, 0, rows);
    EXPECT_DOUBLE_EQ(out.bet1, c.want1);
    EXPECT_DOUBLE_EQ(out.bet2, c.want2);
    EXPECT_EQ(out.max_raises, c.want_raises);
    EXPECT_EQ(out.buckets, c.want_buckets);
    EXPECT_EQ(out.iters, 100000u);
    EXPECT_EQ(out.deals, 0u);  // the page keeps what it has; the engine gets at least 1
    EXPECT_EQ(engine_spec(out).deals, 1u);
    EXPECT_EQ(rows.size(), c.buckets) << "the lock rows follow the bucket count before the clamp";
    EXPECT_FALSE(out.nodelock);
  }
  // A file may bring any bucket count; the lock rows never grow past the engine's limit.
  WorkbenchUiSpec huge;
  // A row is three doubles, so this many would need about 96 GB; the limit has to apply before the
  // rows are resized.
  huge.buckets = 4000000000ULL;
  std::vector<std::array<double, 3>> rows;
  EXPECT_EQ(clamped_solve_spec(huge, 5.0f, false, 0, rows).buckets, 40u);
  EXPECT_EQ(rows.size(), solve::kMaxBuckets);
}

TEST(WorkbenchSolve, LockKeysAndWhenTheLockApplies) {
  // A key is the player, the first letter of the street scope and the bucket. Only the scope's
  // first street counts: FlopTurnRiver gives F, TurnRiver gives T.
  EXPECT_EQ(lock_key(1, UiStreet::River, 0), "P1:Rb0");
  EXPECT_EQ(lock_key(0, UiStreet::FlopTurnRiver, 24), "P0:Fb24");
  EXPECT_EQ(lock_key(0, UiStreet::TurnRiver, 3), "P0:Tb3");

  WorkbenchUiSpec spec;
  spec.street = UiStreet::FlopTurnRiver;
  std::vector<std::array<double, 3>> rows;
  // The rows start empty, so the call itself fills them with even thirds for the spec's 25 default
  // buckets, and the lock is built from those.
  WorkbenchUiSpec locked = clamped_solve_spec(spec, 5.0f, true, 1, rows);
  ASSERT_TRUE(locked.nodelock);
  solve::SolveSpec e = engine_spec(locked);
  ASSERT_TRUE(e.nodelock);
  EXPECT_EQ(e.nodelock->player, 1u);
  ASSERT_EQ(e.nodelock->strategies.size(), 25u);
  for (int i = 0; i < 25; ++i) {
    auto it = e.nodelock->strategies.find("P1:Fb" + std::to_string(i));
    ASSERT_NE(it, e.nodelock->strategies.end()) << i;
    EXPECT_EQ(it->second, (std::vector<double>{1.0 / 3, 1.0 / 3, 1.0 / 3}));
  }
  EXPECT_EQ(e.scope, solve::StreetScope::FlopTurnRiver);

  // A lock of the wrong size or player is left out.
  struct Case {
    std::uint64_t buckets, player;
    std::size_t rows;
    bool used;
  };
  // The rows are matched with the engine's bucket count, not the spec's: 0 buckets count as 1 and
  // need one row, 300 are held to 255 and need 255. The player has to be 0 or 1.
  const Case cases[] = {{25, 1, 24, false}, {25, 2, 25, false}, {25, 0, 25, true}, {0, 0, 1, true}, {300, 0, 255, true}};
  for (const Case& c : cases) {
    WorkbenchUiSpec s;
    s.buckets = c.buckets;
    s.nodelock = UiNodelock{c.player, std::vector<std::array<double, 3>>(c.rows, {0.2, 0.3, 0.5})};
    solve::SolveSpec out = engine_spec(s);
    EXPECT_EQ(out.nodelock.has_value(), c.used) << c.buckets << " buckets, " << c.rows << " rows";
    EXPECT_EQ(out.buckets, c.buckets == 0 ? 1u : std::min<std::uint64_t>(c.buckets, 255));
  }
}

TEST(WorkbenchRun, CountAndTimeForms) {
  struct Count {
    std::uint64_t n;
    const char* text;
  };
  // Below 1000 the number is plain, from there it is in thousands, and from a million it has one
  // decimal.
  for (const Count& c : {Count{0, "0"}, Count{999, "999"}, Count{1000, "1k"}, Count{150000, "150k"},
                         Count{1000000, "1.0M"}, Count{19952631, "20.0M"}}) {
    EXPECT_EQ(count_text(c.n), c.text) << c.n;
  }
  struct Time {
    double t;
    const char* text;
  };
  // Seconds are rounded before they are split into minutes: 119.7 becomes 120 and reads 2m0s,
  // where splitting first could give 1m60s. There is no form for hours, and a negative time reads
  // as 0.
  for (const Time& c : {Time{0.0, "0s"}, Time{3.0, "3s"}, Time{59.4, "59s"}, Time{59.6, "1m0s"},
                        Time{75.4, "1m15s"}, Time{119.7, "2m0s"}, Time{3600.0, "60m0s"}, Time{-2.0, "0s"}}) {
    EXPECT_EQ(duration_text(c.t), c.text) << c.t;
  }
}

TEST(WorkbenchRun, ProgressLineAndFraction) {
  // With nothing done there is no rate to work from, so the remaining time is 0 instead of a
  // division by zero.
  EXPECT_EQ(run_progress_line(0, 200000, 3.0), "已完成 0/200k 次迭代 · 已耗时 3s · 预计剩余 0s");
  // The remaining time follows the average rate so far: 75.4 s * 50000 / 150000 = 25.1 s, shown as
  // 25s.
  EXPECT_EQ(run_progress_line(150000, 200000, 75.4), "已完成 150k/200k 次迭代 · 已耗时 1m15s · 预计剩余 25s");
  // More done than planned must not make the remainder negative or wrap the unsigned difference.
  EXPECT_EQ(run_progress_line(250000, 200000, 10.0), "已完成 250k/200k 次迭代 · 已耗时 10s · 预计剩余 0s");
  EXPECT_FLOAT_EQ(progress_fraction(5, 0), 1.0f);  // a total of 0 counts as 1, never above 1
  EXPECT_FLOAT_EQ(progress_fraction(0, 0), 0.0f);
  EXPECT_FLOAT_EQ(progress_fraction(50, 200), 0.25f);
  EXPECT_FLOAT_EQ(progress_fraction(300, 200), 1.0f);
}

}  // namespace
}  // namespace quarro::ui
