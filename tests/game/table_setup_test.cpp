// A new game's seats and button, the position labels of each hand, and the shared short texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "event_builders.hpp"
#include "game/labels.hpp"
#include "game/table.hpp"

namespace quarro {
namespace {

using namespace quarro::testing;

std::vector<std::string> names_of(const TableState& t) {
  std::vector<std::string> v;
  for (const auto& s : t.seats) v.push_back(s.name);
  return v;
}

// Seat 0 is the user and opponents fill the seats after it in a fixed name order. Positions stay
// empty until a hand starts, since they depend on that hand's button.
TEST(ResetTable, SeatsNamesStacksAndFirstButton) {
  TableState t;
  reset_table(t, 6);
  EXPECT_EQ(t.size, 6u);
  EXPECT_EQ(t.hands_target, 20u);
  EXPECT_EQ(t.button, 4u);
  EXPECT_EQ(names_of(t), (std::vector<std::string>{"你", "老周", "K仔", "石头姐", "鱼哥", "阿豹"}));
  for (std::size_t i = 0; i < t.seats.size(); ++i) {
    const SeatState& s = t.seats[i];
    EXPECT_EQ(s.stack, 2000u);
    EXPECT_EQ(s.bet, 0u);
    EXPECT_EQ(s.invested, 0u);
    EXPECT_EQ(s.is_hero, i == 0);
    EXPECT_TRUE(s.pos.empty());
    EXPECT_TRUE(s.act.empty());
    // This tests whether a card is present, not its value: card 0 is a real card, 2♠.
    EXPECT_FALSE(s.hole[0] || s.hole[1]);
    EXPECT_FALSE(s.folded || s.all_in || s.shown || s.winner);
  }
  EXPECT_EQ(t.hand_no, 0u);

  struct ButtonCase {
    std::uint64_t seats, button;
  };
  // The expected buttons equal two thirds of the seat count, rounded down: 8 seats give 16 / 3, so
  // seat 5.
  for (const auto& c : std::vector<ButtonCase>{{2, 1}, {3, 2}, {6, 4}, {8, 5}, {9, 6}}) {
    TableState u;
    reset_table(u, c.seats);
    EXPECT_EQ(u.button, c.button) << c.seats << " seats";
    EXPECT_EQ(u.seats.size(), c.seats);
  }
  TableState nine;
  reset_table(nine, 9);
  EXPECT_EQ(nine.seats[8].name, "阿肥");
  // Nicknames repeat after eight opponents.
  EXPECT_EQ(build_seats(10)[9].name, "老周");
}

struct PositionCase {
  std::uint64_t seats;
  std::uint8_t button;
  std::vector<std::string> labels;  // by seat number
};

// A seat's label is found by its distance clockwise from the button, wrapping at the table size.
// With 6 seats and button 4, seat 4 is BTN, seat 5 SB and seat 0 BB. Two seats are special: the
// button's opponent is BB and no seat is labelled SB.
TEST(AssignPositions, LabelsCountFromTheButton) {
  const std::vector<PositionCase> cases = {
      {2, 0, {"BTN", "BB"}},
      {2, 1, {"BB", "BTN"}},
      {6, 4, {"BB", "UTG", "MP", "CO", "BTN", "SB"}},
      {8, 5, {"UTG", "MP1", "MP2", "HJ", "CO", "BTN", "SB", "BB"}},
      {9, 6, {"UTG", "MP1", "MP2", "MP3", "HJ", "CO", "BTN", "SB", "BB"}},
      {9, 0, {"BTN", "SB", "BB", "UTG", "MP1", "MP2", "MP3", "HJ", "CO"}},
      // Sizes without a list of their own take the first labels of the nine-seat list, so every
      // seat keeps a distinct label and the blinds stay SB and BB.
      {3, 0, {"BTN", "SB", "BB"}},
      {4, 2, {"BB", "UTG", "BTN", "SB"}},
      {7, 0, {"BTN", "SB", "BB", "UTG", "MP1", "MP2", "MP3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.seats) + " seats, button " + std::to_string(c.button));
    TableState t;
    reset_table(t, c.seats);
    // The seats must exist before the hand starts, so reset_table comes first. An empty return
    // value means the event was accepted; the button then comes from the event and replaces the
    // one chosen by the reset.
    ASSERT_FALSE(apply_game_event(t, hand_started(1, c.button, {})).has_value());
    EXPECT_EQ(t.button, c.button);
    std::vector<std::string> got;
    for (const auto& s : t.seats) got.push_back(s.pos);
    EXPECT_EQ(got, c.labels);
  }
}

// Card numbers run through the four suits ♠♥♦♣ within each rank, from 2 up to the ace: 33 is
// 8*4+1, so 10♥. A rank above 14 falls back to plain digits.
TEST(Labels, RanksAndCards) {
  EXPECT_EQ(rank_label(2), "2");
  EXPECT_EQ(rank_label(9), "9");
  EXPECT_EQ(rank_label(10), "10");
  EXPECT_EQ(rank_label(11), "J");
  EXPECT_EQ(rank_label(14), "A");
  EXPECT_EQ(rank_label(15), "15");
  EXPECT_EQ(card_text(0), "2♠");
  EXPECT_EQ(card_text(51), "A♣");
  EXPECT_EQ(card_text(33), "10♥");
  EXPECT_EQ(card_text(38), "J♦");
  EXPECT_EQ(join_card_texts({}), "");
  EXPECT_EQ(join_card_texts({33, 38, 3}), "10♥ J♦ 2♣");

  SeatState s;
  EXPECT_EQ(seat_cards_text(s), "");
  // Only the second slot is filled first, to show that an empty slot leaves no stray space. Adding
  // card 0 to the first slot then puts it in front, so text order follows the slots, not the order
  // of filling.
  s.hole[1] = 51;
  EXPECT_EQ(seat_cards_text(s), "A♣");
  s.hole[0] = 0;
  EXPECT_EQ(seat_cards_text(s), "2♠ A♣");
  EXPECT_EQ(cards_to_texts(s.hole), (std::vector<std::string>{"2♠", "A♣"}));
}

// Keys match in lower case only, and anything unknown or empty falls back to preflop rather than
// failing. Showdown shares the river's label and index 3.
TEST(Labels, Streets) {
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"flop", "翻牌"}, {"turn", "转牌"}, {"river", "河牌"}, {"showdown", "河牌"},
      {"preflop", "翻前"}, {"", "翻前"}, {"Flop", "翻前"},
  };
  for (const auto& [key, label] : keys) EXPECT_EQ(street_label(key), label) << key;
  EXPECT_EQ(street_index("showdown"), 3u);
  EXPECT_EQ(street_index("RIVER"), 0u);
  EXPECT_EQ(street_display_name(0), "翻前");
  EXPECT_EQ(street_display_name(2), "转牌");
}

// A key is an optional street prefix followed by a tag, each translated separately. An unknown tag
// after a known street keeps the street, as in turn_xyz; without a known prefix the whole key is
// looked up as a tag. A bare street such as preflop has no tag and gets the general fallback.
TEST(Labels, LeakKeysAndTags) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"river_passive_line", "河牌·被动跟注"},
      {"flop_over_call", "翻牌·跟注过多"},
      {"preflop_over_fold", "翻前·弃牌过多"},
      {"turn_over_aggression", "转牌·过度进攻"},
      {"turn_xyz", "转牌·决策偏离"},
      {"missed_value", "错失价值"},
      {"over_call", "跟注过多"},
      {"preflop", "决策偏离"},
      {"pre_flop_x", "决策偏离"},
      {"", "决策偏离"},
  };
  for (const auto& [key, label] : cases) EXPECT_EQ(leak_key_label(key), label) << key;
  EXPECT_EQ(leak_tag_label("over_fold"), "弃牌过多");
  EXPECT_EQ(leak_tag_label("OVER_FOLD"), "决策偏离");
}

}  // namespace
}  // namespace quarro
