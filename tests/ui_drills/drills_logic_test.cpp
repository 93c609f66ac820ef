// The drills page's computations, as tables of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ui/pages/drills/drills_logic.hpp"
#include "ui/pages/table/table_logic.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {
namespace {

TEST(DrillsLogic, LayoutByTheDrillsState) {
  struct Case {
    bool running, scene, legal;
    DrillLayout want;
  } cases[] = {
      {false, false, false, DrillLayout::Catalogue}, {false, true, true, DrillLayout::Catalogue},
      {true, false, false, DrillLayout::Table},      // waiting for the question
      {true, true, false, DrillLayout::Table},       {true, true, true, DrillLayout::Table},
      {true, false, true, DrillLayout::Panel},       // an old server: the legal set only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drill_layout(c.running, c.scene, c.legal), c.want) << c.running << c.scene << c.legal;
  }
}

TEST(DrillsLogic, FiveStarsAtLeastOneFilled) {
  struct Case {
    double difficulty;
    const char* want;
  } cases[] = {
      {0.0, "★☆☆☆☆"}, {0.5, "★★★☆☆"},  // 2.5 rounds away from zero
      {1.0, "★★★★★"}, {0.45, "★★☆☆☆"}, {-3.0, "★☆☆☆☆"}, {7.0, "★★★★★"},
      {std::nan(""), "★☆☆☆☆"},
  };
  for (const Case& c : cases) EXPECT_EQ(difficulty_stars(c.difficulty), c.want) << c.difficulty;
}

TEST(DrillsLogic, CatalogueTextsAndCardWidth) {
  EXPECT_EQ(catalogue_title(3), "课程库 · 3 门课");
  EXPECT_EQ(course_card_subtitle("开局范围", 2), "开局范围 · 2 个场景");
  EXPECT_EQ(course_view_title("翻后要点", 0), "翻后要点 · 0 个场景");
  EXPECT_EQ(course_card_width(901.0f, 10.0f), 445.0f);
  EXPECT_EQ(course_card_width(900.0f, 10.0f), 445.0f);
}

// The four quick-practice tiles keep 170 where they fit and share a narrower row (the page column
// of the smallest window is about 690 wide), so the last tile never leaves the column.
TEST(DrillsLogic, QuickTilesFitTheRow) {
  struct Case {
    float available, want;
  } cases[] = {{1000.0f, 170.0f}, {704.0f, 170.0f}, {703.0f, 169.0f}, {690.0f, 166.0f}, {0.0f, 1.0f}};
  for (const Case& c : cases) {
    const float w = quick_tile_width(c.available, 8.0f);
    EXPECT_EQ(w, c.want) << c.available;
    if (c.available >= 4.0f + 24.0f) {
      EXPECT_LE(4.0f * w + 24.0f, c.available) << c.available;
    }
  }
}

TEST(DrillsLogic, TitlesAndStreetNames) {
  EXPECT_EQ(drill_title(std::string("干燥面持续下注"), "翻牌"), "干燥面持续下注");
  EXPECT_EQ(drill_title(std::nullopt, "转牌"), "转牌 决策题");
  struct Case {
    const char* key;
    const char* panel;
  } cases[] = {{"preflop", "翻前"}, {"flop", "翻牌"}, {"turn", "转牌"},
               {"river", "河牌"},   {"showdown", "河牌"}, {"anything", "河牌"}};
  for (const Case& c : cases) EXPECT_EQ(panel_street_name(c.key), c.panel) << c.key;
}

TEST(DrillsLogic, SituationLines) {
  struct Case {
    std::uint64_t facing, call, pot;
    const char* panel;
    const char* table;
  } cases[] = {
      // Facing 20 with nothing to call: the panel still names the figures, the table says check.
      {20, 0, 300, "面对下注 20 · 跟注 0 · 需胜率约 0%", "面对下注 20 · 可过牌"},
      // Panel pot estimate 200: 100 / 300 = 33 %; the table's pot 300: 100 / 400 = 25 %.
      {100, 100, 300, "面对下注 100 · 跟注 100 · 需胜率约 33%", "面对下注 100 · 跟注 100 · 需胜率约 25%"},
      {90, 90, 270, "面对下注 90 · 跟注 90 · 需胜率约 33%", "面对下注 90 · 跟注 90 · 需胜率约 25%"},
      {0, 0, 270, "无人下注 · 你先行动", "无人下注 · 你先行动"},
      {0, 40, 0, "无人下注 · 你先行动", "无人下注 · 你先行动"},
      // 1 / 8 = 12.5 % rounds away from zero.
      {4, 1, 7, "面对下注 4 · 跟注 1 · 需胜率约 11%", "面对下注 4 · 跟注 1 · 需胜率约 13%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(panel_situation_line(c.facing, c.call), c.panel) << c.facing << "/" << c.call;
    EXPECT_EQ(table_situation_line(c.facing, c.call, c.pot), c.table) << c.facing << "/" << c.call;
  }
  const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(needed_win_rate(huge, huge), 50u);
  EXPECT_EQ(needed_win_rate(0, 0), 0u);
}

TEST(DrillsLogic, PanelBetSizes) {
  const std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t facing, call, lo, hi;
    std::vector<std::uint64_t> want;
  } cases[] = {
      // Nothing faced, nothing to call: the pot sizes fall to 0, are clamped to 40 and merge.
      {0, 0, 40, 2000, {40, 1020}},
      // Facing 100 with 100 to call: 100 + 0.5 x 200 = 200 and 100 + 200 = 300.
      {100, 100, 200, 2000, {200, 300, 1100}},
      // Facing 0 with a call amount: 0.5 x 2 x 60 = 60, 1 x 2 x 60 = 120.
      {0, 60, 40, 1000, {40, 60, 120, 520}},
      // Rounded to tens: 20 + 0.5 x 45 = 42.5 -> 40; 20 + 45 = 65 -> 70.
      {20, 25, 30, 500, {30, 40, 70, 265}},
      // A range of one value leaves no bet button ("全下" alone).
      {100, 100, 500, 500, {}},
      // An inverted range works with hi = lo.
      {0, 0, 800, 300, {}},
      // Sizes beyond the range are clamped to it, then dropped with hi.
      {1000, 1000, 40, 200, {40, 120}},
      // Figures beyond the unsigned range saturate and end at hi.
      {top, top, 100, top, {100, top / 2 + 50}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(panel_bet_sizes(c.facing, c.call, c.lo, c.hi), c.want)
        << "facing " << c.facing << " call " << c.call << " range " << c.lo << ".." << c.hi;
  }
  // "全下" goes to the same top as the bet list, also for an inverted range.
  EXPECT_EQ(panel_all_in(90, 180, 1880), Action::raise_to(1880));
  EXPECT_EQ(panel_all_in(0, 40, 2000), Action::bet_to(2000));
  EXPECT_EQ(panel_all_in(90, 800, 300), Action::raise_to(800));
  EXPECT_EQ(panel_all_in(0, 800, 300), Action::bet_to(800));
  EXPECT_EQ(bet_button_text(20, 60), "加注至 60");
  EXPECT_EQ(bet_button_text(0, 60), "下注 60");
}

TEST(DrillsLogic, GradeTexts) {
  struct Case {
    std::optional<char32_t> verdict;
    bool panel;
    GradeText want;
  } cases[] = {
      {U'g', false, {"回答最佳 · A · 符合基线", colour::green}},
      {U'g', true, {"回答最佳 · A · 符合基线", colour::green}},
      {U'y', false, {"方向可行 · B · 可优化", colour::amber}},
      {U'r', true, {"显著偏离 · C", colour::red}},
      {U'x', false, {"显著偏离 · C", colour::red}},
      {std::nullopt, false, {"基准未覆盖 · 本题暂不评分", 0x8B97A6}},
      {std::nullopt, true, {"基准未覆盖 · 本题暂不评分,答案供练习参考", 0x8B97A6}},
  };
  for (const Case& c : cases) EXPECT_EQ(drill_grade_text(c.verdict, c.panel), c.want) << c.want.text;

  EXPECT_EQ(panel_ev_line(1.0), "EV 损失 1bb(服务端权威)");
  EXPECT_EQ(panel_ev_line(0.05), "EV 损失 0.05bb(服务端权威)");
  EXPECT_EQ(panel_ev_line(std::nullopt), std::nullopt);

  EXPECT_EQ(drill_choice_line(std::string("跟注 90"), 1.0), "你选择了:跟注 90 · EV 损失 1bb");
  EXPECT_EQ(drill_choice_line(std::string("过牌"), std::nullopt), "你选择了:过牌");
  // The server acted for the user: no answer text.
  EXPECT_EQ(drill_choice_line(std::nullopt, 2.6), "等待评价… · EV 损失 2.6bb");
  EXPECT_EQ(drill_choice_line(std::nullopt, std::nullopt), "等待评价…");
}

TEST(DrillsLogic, NextQuestionKeepsTheScenarioOnlyWithItsLabel) {
  struct Case {
    std::optional<std::string> scenario, label;
    NextQuestion want;
  } cases[] = {
      {"s-cbet", "干燥面", {"flop", "s-cbet", "干燥面"}},
      {"s-cbet", std::nullopt, {"flop", std::nullopt, std::nullopt}},
      {std::nullopt, "干燥面", {"flop", std::nullopt, std::nullopt}},
      {std::nullopt, std::nullopt, {"flop", std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(next_question("flop", c.scenario, c.label), c.want);
}

TEST(DrillsLogic, DealClock) {
  struct Case {
    std::size_t board;
    std::optional<std::int64_t> elapsed;
    bool hole;
    std::size_t shown;
    bool finished;
  } cases[] = {
      // Preflop: hole cards at 350, the question at 930.
      {0, 349, false, 0, false}, {0, 350, true, 0, false}, {0, 929, true, 0, false}, {0, 930, true, 0, true},
      // Flop: cards at 650, 930, 1210; the question only at 1490.
      {3, 649, true, 0, false}, {3, 650, true, 1, false}, {3, 930, true, 2, false},
      {3, 1210, true, 3, false}, {3, 1489, true, 3, false}, {3, 1490, true, 3, true},
      // Turn and river.
      {4, 1770, true, 4, true}, {4, 1769, true, 4, false}, {5, 2049, true, 5, false}, {5, 2050, true, 5, true},
      // No time recorded: everything is dealt.
      {5, std::nullopt, true, 5, true},
      // A clock that went backwards shows nothing yet.
      {3, -5, false, 0, false},
      // A board longer than five shows five.
      {7, 100000, true, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "board " << c.board << " at " << c.elapsed.value_or(-1));
    EXPECT_EQ(hole_cards_visible(c.elapsed), c.hole);
    EXPECT_EQ(visible_board_cards(c.board, c.elapsed), c.shown);
    EXPECT_EQ(deal_finished(c.board, c.elapsed), c.finished);
  }
  EXPECT_EQ(deal_reveal_end_ms(0), 930);
  EXPECT_EQ(deal_reveal_end_ms(3), 1490);
  EXPECT_EQ(deal_reveal_end_ms(5), 2050);
}

TEST(DrillsLogic, SeatRotationPutsTheUserAtTheBottom) {
  struct Case {
    std::size_t n, user, seat;
    std::size_t plate;
    double angle;
  } cases[] = {
      {6, 0, 0, 0, 90.0},  {6, 3, 3, 0, 90.0},  {6, 3, 4, 1, 150.0}, {6, 3, 2, 5, 390.0},
      {2, 0, 1, 1, 270.0},  // heads-up: the opponent at the top
      {9, 8, 0, 1, 130.0},
  };
  for (const Case& c : cases) {
    std::size_t r = rotation_seat(c.user, c.n);
    EXPECT_EQ(drill_plate_index(c.n, r, c.seat), c.plate) << c.n << "/" << c.user << "/" << c.seat;
    EXPECT_NEAR(drill_seat_angle(c.n, r, c.seat), c.angle, 1e-9);
  }
  // A user seat beyond the table rotates by its remainder.
  EXPECT_EQ(rotation_seat(8, 6), 2u);
  EXPECT_EQ(rotation_seat(5, 6), 5u);

  // On the table's plate layout, place 0 is at the bottom centre and place 1 to its left on
  // screen, which is the next seat clockwise.
  Rect felt{0, 0, 900, 500};
  std::vector<Rect> plates = seat_plates(felt, 6, {true, false, false, false, false, false});
  EXPECT_NEAR(plates[0].cx(), felt.cx(), 0.5f);
  EXPECT_GT(plates[0].cy(), felt.cy());
  EXPECT_LT(plates[1].cx(), plates[0].cx());
  EXPECT_GT(plates[0].width(), plates[1].width()) << "the user's plate is the large one";
}

}  // namespace
}  // namespace quarro::ui
