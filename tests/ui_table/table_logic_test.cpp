/*
 * Checks the table page's calculations and texts as plain functions: values go in, and an amount,
 * label, colour or rectangle comes back, with no app, session or drawing context. Most tests walk
 * a table of cases and print the inputs or a case name on failure. They follow the page from raise
 * amounts and action buttons through the countdown, header and control panel to seat geometry,
 * hand results and automatic continuation. Several functions feed one another, so a rule such as
 * treating a range with max below min as the single amount min must hold in both raise_presets and
 * clamp_raise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ui/pages/table/table_logic.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {
namespace {

// Builds the expected list in the order given, which matters because the comparison with
// raise_presets checks order and labels as well as amounts.
std::vector<RaisePreset> presets(std::initializer_list<std::pair<const char*, std::uint64_t>> list) {
  std::vector<RaisePreset> out;
  for (auto& [l, a] : list) out.push_back({l, a});
  return out;
}

TEST(RaisePresets, SizesRoundClampAndMerge) {
  struct Case {
    std::uint64_t facing, call, pot, min_to, max;
    std::vector<RaisePreset> want;
  };
  // The largest 64-bit value, so that a plain sum of call and pot would wrap to a small number.
  const std::uint64_t big = std::numeric_limits<std::uint64_t>::max();
  // Amounts are rounded to tens. In the second case call plus pot is 10 + 30 = 40: half gives 20 +
  // 20 = 40 and merges into the minimum, 0.66 gives 20 + 26.4 = 46.4 and so 50, and the full pot
  // gives 20 + 40 = 60.
  const Case cases[] = {
      // Nothing to call: every sized preset falls below the minimum.
      {0, 0, 30, 40, 2000, presets({{"最小", 40}, {"全下", 2000}})},
      // Facing a bet: "最小" is the facing amount, the others add a share of call plus pot.
      {20, 10, 30, 40, 1990, presets({{"最小", 40}, {"⅔池", 50}, {"满池", 60}, {"全下", 1990}})},
      // 25 rounds half away from zero to 30; 33 rounds to 30 and merges into the earlier chip.
      {0, 0, 50, 0, 1000, presets({{"最小", 0}, {"½池", 30}, {"满池", 50}, {"全下", 1000}})},
      // Factor 0.66, not two thirds: 0.66 x 1000 = 660, two thirds would round to 670.
      {0, 0, 1000, 20, 5000, presets({{"最小", 20}, {"½池", 500}, {"⅔池", 660}, {"满池", 1000}, {"全下", 5000}})},
      // Every preset above the stack collapses into the all-in.
      {0, 0, 4000, 40, 500, presets({{"最小", 40}, {"½池", 500}})},
      // A range the server got wrong (max below min) is taken as the single amount min.
      {0, 0, 100, 300, 200, presets({{"最小", 300}})},
      // Huge figures saturate instead of wrapping round.
      {big, big, big, 0, big, presets({{"最小", big}})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raise_presets(c.facing, c.call, c.pot, c.min_to, c.max), c.want)
        << c.facing << " " << c.call << " " << c.pot << " " << c.min_to << " " << c.max;
  }
}

// Checks the rules over a grid of pots and bets instead of exact lists. With pot 95, facing 60 and
// call 30, the full-pot size is 60 + 125 = 185, which rounds to 190.
TEST(RaisePresets, AmountsStrictlyAscendAndStayInRange) {
  for (std::uint64_t pot : {0u, 15u, 30u, 95u, 400u, 2500u}) {
    for (std::uint64_t facing : {0u, 20u, 60u}) {
      auto list = raise_presets(facing, facing / 2, pot, 40, 1980);
      ASSERT_FALSE(list.empty());
      // The all-in is always offered, under the first label that reached it.
      EXPECT_EQ(list.back().amount, 1980u);
      for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_GE(list[i].amount, 40u);
        EXPECT_LE(list[i].amount, 1980u);
        // The comparison is strict, so two chips with the same amount fail here: presets that land
        // on one figure must have been merged.
        if (i > 0) {
          EXPECT_LT(list[i - 1].amount, list[i].amount);
        }
      }
    }
  }
}

// Both ends belong to the range: 40 and 2000 come back unchanged, while 2001 comes back as 2000.
TEST(RaiseSizing, ClampAtTheRangeEdges) {
  struct Case {
    std::uint64_t raise_to, min_to, max_to, want;
  };
  const Case cases[] = {
      {10, 40, 2000, 40},   {40, 40, 2000, 40},     {41, 40, 2000, 41},
      {2000, 40, 2000, 2000}, {2001, 40, 2000, 2000}, {0, 40, 2000, 40},
      // max_to below min_to: the range is min_to alone.
      {10, 300, 200, 300},  {250, 300, 200, 300},   {900, 300, 200, 300},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(clamp_raise(c.raise_to, BetRange{c.min_to, c.max_to}), c.want) << c.raise_to;
  }
}

// A facing amount of 0 words the move as a bet, above 0 as a raise, and reaching max turns either
// into the all-in. The slider adds the size at 20 chips to the big blind, so 250 reads 12.5bb. It
// does not clamp: 2100 against a max of 2000 still reads 105bb.
TEST(RaiseSizing, ButtonAndSliderLabels) {
  struct Case {
    std::uint64_t raise_to, max, facing;
    std::string button, slider;
  };
  const Case cases[] = {
      {250, 2000, 0, "下注 250", "下注 250 (12.5bb)"},
      {240, 2000, 20, "加注至 240", "加注至 240 (12bb)"},
      {2000, 2000, 20, "全下", "全下 (100bb)"},
      {2100, 2000, 0, "全下", "全下 (105bb)"},
      // 255 x 0.5 = 127.5 rounds away from zero.
      {255, 2000, 0, "下注 255", "下注 255 (12.8bb)"},
      {0, 2000, 0, "下注 0", "下注 0 (0bb)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raise_button_label(c.raise_to, c.max, c.facing), c.button);
    EXPECT_EQ(raise_slider_label(c.raise_to, c.max, c.facing), c.slider);
  }
}

// Call and facing are optional so that cases can tell "not given" from an explicit 0; both occur
// in the tables below.
LegalSet legal_set(bool fold, bool check, std::optional<std::uint64_t> call, std::optional<BetRange> range,
                   std::optional<std::uint64_t> facing) {
  LegalSet l;
  l.can_fold = fold;
  l.can_check = check;
  l.call_amt = call;
  l.range = range;
  l.facing = facing;
  return l;
}

// The middle button is a call when there is an amount to call and a check otherwise. Its text is
// capped at the stack: a call of 500 with 120 chips left reads 120.
TEST(ActionBar, ButtonsFollowTheLegalSet) {
  struct Case {
    const char* what;
    LegalSet legal;
    std::uint64_t stack;
    bool fold;
    HeroMove middle;
    std::string text;
    bool middle_enabled;
    bool raise;
  };
  const BetRange r{40, 2000};
  // Two cases go against a plain reading of the legal set. A call amount of 0 enables the check
  // although can_check is false, and an empty stack hides the raise area although a range is
  // present.
  const Case cases[] = {
      {"facing a bet", legal_set(true, false, 20, r, 20), 1980, true, HeroMove::Call, "跟注 20", true, true},
      {"free check", legal_set(false, true, std::nullopt, r, std::nullopt), 1980, false, HeroMove::Check, "过牌", true,
       true},
      {"call of 0 means check", legal_set(false, false, 0, r, 0), 1980, false, HeroMove::Check, "过牌", true, true},
      {"call above the stack", legal_set(true, false, 500, std::nullopt, 500), 120, true, HeroMove::Call, "跟注 120",
       true, false},
      {"no check, nothing to call", legal_set(true, false, std::nullopt, std::nullopt, std::nullopt), 1980, true,
       HeroMove::Check, "过牌", false, false},
      {"no chips left", legal_set(true, false, 20, r, 20), 0, true, HeroMove::Call, "跟注 0", true, false},
  };
  for (const Case& c : cases) {
    BarButtons b = bar_buttons(c.legal, c.stack);
    EXPECT_EQ(b.fold_enabled, c.fold) << c.what;
    EXPECT_EQ(b.check_or_call, c.middle) << c.what;
    EXPECT_EQ(b.check_or_call_text, c.text) << c.what;
    EXPECT_EQ(b.check_or_call_enabled, c.middle_enabled) << c.what;
    EXPECT_EQ(b.raise_area, c.raise) << c.what;
  }
}

// hero_action is the gate between a click and the wire: it returns no action for a move the legal
// set does not offer. Raise amounts outside the range are not refused but pulled to its nearest
// end, so 5 becomes 40 and 9000 becomes 2000.
TEST(ActionBar, MovesSendOnlyWhatTheLegalSetAllows) {
  struct Case {
    const char* what;
    LegalSet legal;
    HeroMove move;
    std::uint64_t raise_to;
    std::optional<Action> want;
  };
  const BetRange r{40, 2000};
  const Case cases[] = {
      {"fold allowed", legal_set(true, false, 20, r, 20), HeroMove::Fold, 0, Action::fold()},
      {"fold refused", legal_set(false, true, std::nullopt, r, std::nullopt), HeroMove::Fold, 0, std::nullopt},
      {"check allowed", legal_set(false, true, std::nullopt, r, std::nullopt), HeroMove::Check, 0, Action::check()},
      {"check while facing a bet", legal_set(true, false, 20, r, 20), HeroMove::Check, 0, std::nullopt},
      {"call of 0 checks", legal_set(false, false, 0, r, 0), HeroMove::Check, 0, Action::check()},
      {"call", legal_set(true, false, 20, r, 20), HeroMove::Call, 0, Action::call()},
      {"call with nothing to call", legal_set(false, true, 0, r, 0), HeroMove::Call, 0, std::nullopt},
      {"raise facing a bet", legal_set(true, false, 20, r, 20), HeroMove::BetOrRaise, 100, Action::raise_to(100)},
      {"bet without facing", legal_set(false, true, std::nullopt, r, std::nullopt), HeroMove::BetOrRaise, 100,
       Action::bet_to(100)},
      {"facing 0 is a bet", legal_set(false, true, 0, r, 0), HeroMove::BetOrRaise, 100, Action::bet_to(100)},
      {"raise below the range", legal_set(true, false, 20, r, 20), HeroMove::BetOrRaise, 5, Action::raise_to(40)},
      {"raise above the range", legal_set(true, false, 20, r, 20), HeroMove::BetOrRaise, 9000,
       Action::raise_to(2000)},
      {"all-in at max", legal_set(true, false, 20, r, 20), HeroMove::BetOrRaise, 2000, Action::raise_to(2000)},
      {"no range", legal_set(true, false, 20, std::nullopt, 20), HeroMove::BetOrRaise, 100, std::nullopt},
  };
  for (const Case& c : cases) {
    // The stack passed is 1980, yet the case at 2000 expects the full 2000: the range bounds the
    // raise, not the stack.
    EXPECT_EQ(hero_action(c.legal, c.move, c.raise_to, 1980), c.want) << c.what;
  }
}

// The text rounds to the nearest second: 0.38 of 30 s is 11.4 and shows 11, while 0.6 shows 1. The
// bar turns red before the text becomes urgent, and its drawn fraction never falls below 0.02 in
// these cases, even when no time is left.
TEST(Countdown, FractionTextAndColours) {
  struct Case {
    double elapsed;
    std::uint64_t timeout;
    double left;
    std::string text;
    bool urgent;
    std::uint32_t bar;
    double fraction;
  };
  const Case cases[] = {
      {0, 30000, 1.0, "剩余 30 秒", false, colour::green, 1.0},
      {15000, 30000, 0.5, "剩余 15 秒", false, colour::green, 0.5},
      // Between a third and 0.4 only the bar has turned red.
      {18600, 30000, 0.38, "剩余 11 秒", false, colour::red, 0.38},
      {21000, 30000, 0.3, "剩余 9 秒", true, colour::red, 0.3},
      // 29400 ms gone leaves 0.6 s, shown as 1; the bar keeps its sliver.
      {29400, 30000, 0.02, "剩余 1 秒", true, colour::red, 0.02},
      {45000, 30000, 0.0, "剩余 0 秒", true, colour::red, 0.02},
      // A clock set back never shows more than the whole time.
      {-500, 30000, 1.0, "剩余 30 秒", false, colour::green, 1.0},
      // No time at all: full red, nothing left.
      {0, 0, 0.0, "剩余 0 秒", true, colour::red, 0.02},
  };
  for (const Case& c : cases) {
    // The unrounded fraction goes into the text, urgency and bar functions, so a wrong value here
    // shows up in several of the checks below.
    double left = countdown_left(c.elapsed, c.timeout);
    EXPECT_NEAR(left, c.left, 1e-9) << c.elapsed;
    EXPECT_EQ(countdown_text(c.timeout, left), c.text) << c.elapsed;
    EXPECT_EQ(countdown_urgent(left), c.urgent) << c.elapsed;
    EXPECT_EQ(countdown_bar_colour(left), c.bar) << c.elapsed;
    EXPECT_NEAR(countdown_bar_fraction(left), c.fraction, 1e-9) << c.elapsed;
  }
}

TEST(HandHeader, Texts) {
  // Hand number 0 means no hand has begun, and the street is then ignored: 2 would otherwise read
  // as the turn.
  EXPECT_EQ(hand_title(0, 20, 2), "准备中");
  EXPECT_EQ(hand_title(3, 20, 0), "第 3/20 手 · 翻前");
  EXPECT_EQ(hand_title(3, 20, 1), "第 3/20 手 · 翻牌");
  EXPECT_EQ(hand_title(3, 20, 2), "第 3/20 手 · 转牌");
  EXPECT_EQ(hand_title(20, 20, 3), "第 20/20 手 · 河牌");
  // A street number past the river is shown as the river instead of reading beyond the list of
  // names.
  EXPECT_EQ(hand_title(20, 20, 7), "第 20/20 手 · 河牌");

  // Without a level code there is no text at all, even if a label is given; without a label just
  // the separator and label are dropped.
  EXPECT_EQ(ai_level_text("", "稳健"), std::nullopt);
  EXPECT_EQ(ai_level_text("L2", ""), "AI L2");
  EXPECT_EQ(ai_level_text("L2", "稳健"), "AI L2·稳健");

  EXPECT_EQ(match_id_text(""), std::nullopt);
  EXPECT_EQ(match_id_text("abc"), "· 局号 abc");
  // The id is cut to its first 13 characters.
  EXPECT_EQ(match_id_text("0123456789abcdef"), "· 局号 0123456789abc");
  // Characters, not bytes: a multi-byte id is never cut inside a character.
  EXPECT_EQ(match_id_text("局局局局局局局局局局局局局局局"), "· 局号 局局局局局局局局局局局局局");
}

// Bets still in front of the seats are added to the collected pot: 60 + 40 + 120 = 220.
TEST(HandHeader, PotIncludesOpenStreetBets) {
  TableState t;
  t.pot = 60;
  t.seats.resize(3);
  t.seats[0].bet = 40;
  t.seats[2].bet = 120;
  EXPECT_EQ(pot_figure(t), 220u);
  // One bet at the 64-bit maximum makes the sum overflow; the figure must stay at the maximum
  // rather than wrap to a small pot.
  t.seats[1].bet = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(pot_figure(t), std::numeric_limits<std::uint64_t>::max());
}

// The same table is filled step by step, so the order of precedence shows: a legal set replaces
// the status line, and a hand result replaces the bar even though the legal set is still there.
TEST(ControlPanel, ModeStatusAndExit) {
  TableState t;
  EXPECT_EQ(control_mode(t), ControlMode::Status);
  t.legal = LegalSet{};
  EXPECT_EQ(control_mode(t), ControlMode::ActionBar);
  t.hand_result = HandResult{};
  EXPECT_EQ(control_mode(t), ControlMode::Result);

  EXPECT_EQ(status_line_text(""), "对局进行中…");
  EXPECT_EQ(status_line_text("请求发牌…"), "请求发牌…");

  struct Conn {
    std::optional<ConnState> state;
    bool line;
  };
  // Reconnecting is the one state that shows the line. A Closed connection does not, and neither
  // does a state that was never set.
  const Conn conns[] = {{std::nullopt, false},          {ConnState::Connecting, false}, {ConnState::Connected, false},
                        {ConnState::Reconnecting, true}, {ConnState::Resumed, false},    {ConnState::Closed, false}};
  for (const Conn& c : conns) EXPECT_EQ(shows_reconnect_line(c.state), c.line);

  // Either a first argument of 0 or a true second argument is enough to finish at once; 5 with
  // false is not.
  EXPECT_TRUE(exit_finishes_at_once(0, false));
  EXPECT_TRUE(exit_finishes_at_once(5, true));
  EXPECT_FALSE(exit_finishes_at_once(5, false));
}

// The rectangle is moved, never resized, and each axis is handled separately. The third case is 30
// by 20 and sticks out by 20 and 15, so it shifts to 70, 80.
TEST(FeltGeometry, KeepRectInside) {
  struct Case {
    Rect r, c, want;
  };
  const Rect c{0, 0, 100, 100};
  const Case cases[] = {
      {{10, 10, 30, 30}, c, {10, 10, 30, 30}},
      {{-5, 10, 15, 30}, c, {0, 10, 20, 30}},
      {{90, 95, 120, 115}, c, {70, 80, 100, 100}},
      // Larger than the container: pinned to its left and top edges.
      {{-20, -20, 130, 140}, c, {0, 0, 150, 160}},
      {{50, 50, 200, 60}, c, {0, 50, 150, 60}},
  };
  for (const Case& k : cases) EXPECT_EQ(keep_rect_inside(k.r, k.c), k.want);
}

// The felt is inset by 24 px on each side and needs at least 200 by 160 after that. A width of 248
// leaves exactly 200; 247.5 leaves 199.5 and yields no felt.
TEST(FeltGeometry, FeltNeedsRoom) {
  EXPECT_EQ(felt_rect({0, 0, 248, 208}), (Rect{24, 24, 224, 184}));
  EXPECT_EQ(felt_rect({0, 0, 247.5f, 400}), std::nullopt);
  EXPECT_EQ(felt_rect({0, 0, 400, 207}), std::nullopt);
  EXPECT_FLOAT_EQ(felt_radius({0, 0, 800, 500}), 90.0f);
  EXPECT_FLOAT_EQ(felt_radius({0, 0, 400, 176}), 80.0f);
}

TEST(SeatLayout, PlacementForEveryTableSize) {
  const Rect felt{0, 0, 1000, 600};
  // Plates may reach 4 px past the felt on each side, which is why the hero's lower edge is
  // expected at 604 on a felt 600 high.
  const Rect bounds{-4, -4, 1004, 604};
  for (std::uint64_t size = 0; size <= 9; ++size) {
    // This list is shorter than the table for sizes above 1, so seats without an entry must count
    // as not the hero.
    std::vector<bool> hero{true};
    std::vector<Rect> plates = seat_plates(felt, size, hero);
    // Sizes 0 and 1 are laid out as a table of two, so callers can index the hero and one opponent
    // without a check.
    ASSERT_EQ(plates.size(), std::max<std::uint64_t>(size, 2)) << size;
    float s = seat_scale(size, felt.width());
    // The hero sits at the bottom centre with the big plate.
    EXPECT_NEAR(plates[0].cx(), 500.0f, 0.01f) << size;
    EXPECT_NEAR(plates[0].width(), 196.0f * s, 0.01f) << size;
    EXPECT_NEAR(plates[0].y1, 604.0f, 0.01f) << size;
    for (std::size_t i = 0; i < plates.size(); ++i) {
      const Rect& p = plates[i];
      EXPECT_GE(p.x0, bounds.x0 - 0.01f);
      EXPECT_LE(p.x1, bounds.x1 + 0.01f);
      EXPECT_GE(p.y0, bounds.y0 - 0.01f);
      EXPECT_LE(p.y1, bounds.y1 + 0.01f);
      if (i > 0) {
        EXPECT_NEAR(p.width(), 168.0f * s, 0.01f);
      }
    }
    if (plates.size() == 2) {
      // Heads-up: the opponent faces the hero from the top.
      EXPECT_NEAR(plates[1].cx(), 500.0f, 0.01f);
      EXPECT_NEAR(plates[1].y0, -4.0f, 0.01f);
    } else {
      // Clockwise on screen: the next seat is left of the hero, the last one right of it.
      EXPECT_LT(plates[1].cx(), 500.0f) << size;
      EXPECT_GT(plates.back().cx(), 500.0f) << size;
    }
  }
}

// Up to six seats the scale stays 1, however narrow the felt. From seven on it is the width over
// 82 px per seat, held between 0.7 and 1: nine seats need 738 px, so 700 gives 700/738, while 500
// would give about 0.68 and stops at 0.7.
TEST(SeatLayout, ScaleShrinksOnlyLargeTables) {
  struct Case {
    std::uint64_t size;
    float width, scale;
  };
  const Case cases[] = {{2, 100, 1.0f},   {6, 300, 1.0f},  {7, 1000, 1.0f},  {7, 500, 500.0f / 574.0f},
                        {9, 300, 0.7f},   {9, 500, 0.7f},   {9, 700, 700.0f / 738.0f},  {9, 738, 1.0f},   {8, 600, 600.0f / 656.0f},
                        {0, 100, 1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(seat_scale(c.size, c.width), c.scale, 1e-5f) << c.size << " " << c.width;
}

TEST(SeatPainting, ChipTextPlacementAndFaces) {
  // The action's own text is used when present and the bare amount when it is empty. An all-in
  // shows its amount instead of its word.
  EXPECT_EQ(bet_chip_text("跟注 40", 40), "跟注 40 ●");
  EXPECT_EQ(bet_chip_text("", 10), "10 ●");
  EXPECT_EQ(bet_chip_text("全下", 1990), "1990 ●");

  // A plate above the felt centre puts its chip below the plate.
  Rect top{400, 0, 568, 92};
  Point chip = bet_chip_centre(top, 484, 300);
  EXPECT_NEAR(chip.x, 484.0f, 0.01f);
  // The chip's centre moves 58 px from the plate's centre at 46 to 104, which puts it 12 px below
  // the plate's lower edge at 92.
  EXPECT_NEAR(chip.y, 46.0f + 58.0f, 0.01f);
  // A plate on the centre keeps the chip on it instead of dividing by zero.
  Point same = bet_chip_centre({0, 0, 100, 100}, 50, 50);
  EXPECT_FLOAT_EQ(same.x, 50.0f);
  EXPECT_FLOAT_EQ(same.y, 50.0f);

  // In both plate_fill and plate_border the first flag wins when the two are set together.
  EXPECT_EQ(plate_fill(true, true), (Fill{colour::card, 140}));
  EXPECT_EQ(plate_fill(false, true), (Fill{colour::dark_button, 255}));
  EXPECT_EQ(plate_border(true, true), (Stroke{colour::amber, 2.2f}));
  EXPECT_EQ(plate_border(false, true), (Stroke{colour::green, 2.2f}));
  EXPECT_EQ(plate_border(false, false), (Stroke{colour::border, 1.0f}));
  EXPECT_EQ(seat_label("BTN", "你"), "BTN · 你");
  EXPECT_EQ(seat_label("", "AI 3"), "AI 3");
  EXPECT_FLOAT_EQ(acting_label_bottom({0, 100, 10, 200}, 14, true), 73.0f);
  EXPECT_FLOAT_EQ(acting_label_bottom({0, 100, 10, 200}, 14, false), 91.0f);
  // The label would end at 10 - 9 = 1, above the top of the area. It is held at 14, its own
  // height, so that its upper edge stays at 0.
  EXPECT_FLOAT_EQ(acting_label_bottom({0, 10, 10, 200}, 14, false), 14.0f);

  struct Case {
    bool hero, folded, shown, face_down, present;
    CardFace want;
  };
  // The order of the tests matters. Face down wins over the rest, even over a shown card or a
  // missing one; next a missing card is Empty; then shown gives a full face even after folding.
  // What remains depends on whose seat it is, and folding dims it.
  const Case cases[] = {
      {true, false, false, false, true, CardFace::Face},
      {true, true, false, false, true, CardFace::FaceDimmed},
      {true, true, true, false, true, CardFace::Face},
      {false, false, false, false, true, CardFace::Back},
      {false, true, false, false, true, CardFace::BackDimmed},
      {false, false, true, false, true, CardFace::Face},
      {false, false, false, false, false, CardFace::Empty},
      {true, false, false, true, false, CardFace::Back},
      {true, false, true, true, true, CardFace::Back},
  };
  for (const Case& c : cases) {
    SeatView v;
    v.hero = c.hero;
    v.folded = c.folded;
    v.shown = c.shown;
    v.face_down = c.face_down;
    EXPECT_EQ(hole_card_face(v, c.present), c.want) << c.hero << c.folded << c.shown << c.face_down << c.present;
  }
}

TEST(HandResultTexts, LinesAndColours) {
  EXPECT_EQ(pot_line_text(true, 4, 20), "摊牌结算 · 第 4/20 手");
  EXPECT_EQ(pot_line_text(false, 4, 20), "底池归属 · 第 4/20 手");

  struct Res {
    double bb;
    std::string text;
    std::uint32_t colour;
  };
  // Zero counts as a result that is not a loss: it is green with a plus sign. Negative zero must
  // read the same, or the line would show "-0bb".
  const Res results[] = {{2.5, "本手结果:+2.5bb", colour::green},
                         {0.0, "本手结果:+0bb", colour::green},
                         {-0.0, "本手结果:+0bb", colour::green},
                         {-1.0, "本手结果:-1bb", colour::red},
                         {12.0, "本手结果:+12bb", colour::green}};
  for (const Res& r : results) {
    EXPECT_EQ(hand_result_text(r.bb), r.text);
    EXPECT_EQ(hand_result_colour(r.bb), r.colour);
  }

  // The user's own name is green whatever the flag says; for the other names the flag chooses
  // amber or the secondary colour.
  EXPECT_EQ(award_name_colour("你", false), colour::green);
  EXPECT_EQ(award_name_colour("AI 2", true), colour::amber);
  EXPECT_EQ(award_name_colour("AI 2", false), colour::secondary_text);
  // A zero award gives no text, so the row shows a name without a "+0".
  EXPECT_EQ(award_amount_text(0), std::nullopt);
  EXPECT_EQ(award_amount_text(340), "+340");

  EXPECT_EQ(key_decision_line(std::nullopt), (ColouredText{"本手决策稳定", colour::green}));
  struct Key {
    std::optional<char32_t> verdict;
    std::string grade;
    std::uint32_t colour;
  };
  // Just g and y have grades of their own. Any other verdict here, and a missing one, falls
  // through to C in red, so a new verdict letter would be graded C until it is handled.
  const Key keys[] = {{U'g', "A · 符合基线", colour::green},
                      {U'y', "B · 可优化", colour::amber},
                      {U'r', "C · 显著偏离", colour::red},
                      {U'n', "C · 显著偏离", colour::red},
                      {std::nullopt, "C · 显著偏离", colour::red}};
  for (const Key& k : keys) {
    DecisionRec d;
    d.street_name = "转牌";
    d.act_text = "跟注 80";
    d.verdict = k.verdict;
    EXPECT_EQ(key_decision_line(d), (ColouredText{"转牌 关键决策:跟注 80 · " + k.grade, k.colour}));
  }

  EXPECT_EQ(continue_label(false), "继续");
  EXPECT_EQ(continue_label(true), "查看会话小结");
  // Hand numbers start at 1 and indexes at 0. Hand 0 has no index, since subtracting 1 from an
  // unsigned zero would wrap to a huge one.
  EXPECT_EQ(review_hand_index(0), std::nullopt);
  EXPECT_EQ(review_hand_index(1), 0u);
  EXPECT_EQ(review_hand_index(7), 6u);
}

// The delay is 3500 ms, and the remaining time stops at 0 instead of wrapping when a late frame
// reports 9000. Rounding up means 3001 ms still reads 4 seconds and the last millisecond reads 1,
// so 0 appears just when the time is up.
TEST(AutoContinue, CountsDownInWholeSecondsRoundedUp) {
  struct Case {
    std::uint64_t elapsed, remaining;
    std::string next, summary;
  };
  const Case cases[] = {
      {0, 3500, "4 秒后自动开始下一手", "4 秒后进入会话小结"},
      {499, 3001, "4 秒后自动开始下一手", "4 秒后进入会话小结"},
      {500, 3000, "3 秒后自动开始下一手", "3 秒后进入会话小结"},
      {3499, 1, "1 秒后自动开始下一手", "1 秒后进入会话小结"},
      {3500, 0, "0 秒后自动开始下一手", "0 秒后进入会话小结"},
      {9000, 0, "0 秒后自动开始下一手", "0 秒后进入会话小结"},
  };
  for (const Case& c : cases) {
    std::uint64_t rem = auto_continue_remaining(c.elapsed);
    EXPECT_EQ(rem, c.remaining) << c.elapsed;
    EXPECT_EQ(auto_continue_text(rem, false), c.next);
    EXPECT_EQ(auto_continue_text(rem, true), c.summary);
  }
}

}  // namespace
}  // namespace quarro::ui

namespace quarro::ui {
namespace {

// A seat keeps its last action along with the street it was made on, and seat_view blanks the text
// when that street is not the one asked for. The stored action itself is left alone, so nothing
// has to clear the seats when a new street begins.
TEST(SeatViewStreet, ShowsOnlyTheCurrentStreetsAction) {
  SeatState s;
  s.name = "老周";
  s.act = "跟注 40";
  s.act_street = 0;
  EXPECT_EQ(seat_view(s, 0).action_text, "跟注 40");
  EXPECT_EQ(seat_view(s, 1).action_text, "") << "the flop shows no preflop action";
  // Moving the action to street 1 makes the same text visible there, which shows that the match of
  // streets decides and not the street number.
  s.act_street = 1;
  EXPECT_EQ(seat_view(s, 1).action_text, "跟注 40");
}

}  // namespace
}  // namespace quarro::ui
