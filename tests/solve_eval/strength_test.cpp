#include <gtest/gtest.h>

#include <cmath>

#include "flop_turn_river.hpp"
#include "reference.hpp"
#include "test_util.hpp"

namespace quarro::solve {
namespace {

using testing::array_of;
using testing::random_cards;

TEST(RiverHandStrength, BoardThatPlaysForEveryoneTiesEveryPair) {
  EXPECT_EQ(river_hand_strength(array_of<5>("As Ks Qs Js Ts"), array_of<2>("2h 3d")), 0.5);
  // Four aces and a king on board: nobody can improve, every pair ties.
  EXPECT_EQ(river_hand_strength(array_of<5>("Ah Ad As Ac Kd"), array_of<2>("2h 3d")), 0.5);
}

TEST(RiverHandStrength, UnbeatableHandIsExactlyOne) {
  EXPECT_EQ(river_hand_strength(array_of<5>("Qs Js Ts 4d 2c"), array_of<2>("As Ks")), 1.0);
  EXPECT_EQ(river_hand_strength(array_of<5>("Qs Js Ts 4d 2c"), array_of<2>("Ks As")), 1.0);
}

TEST(RiverHandStrength, CountsTheBeatingPairsExactly) {
  // Top set on a rainbow A-K-8-5-2: only the sixteen 3-4 pairs (the wheel) beat it, nothing ties.
  EXPECT_EQ(river_hand_strength(array_of<5>("Ah Kd 8c 5s 2h"), array_of<2>("Ac Ad")), 974.0 / 990.0);
  // The wheel there: nothing beats it, and the nine other 3-4 pairs tie.
  EXPECT_EQ(river_hand_strength(array_of<5>("Ah Kd 8c 5s 2h"), array_of<2>("3c 4d")), 985.5 / 990.0);
}

TEST(StreetStrengths, EqualTheStepByStepFormsBitForBit) {
  std::uint64_t state = 77;
  for (int i = 0; i < 300; ++i) {
    const auto cards = random_cards<7>(state);
    const std::array<Card, 5> board{cards[0], cards[1], cards[2], cards[3], cards[4]};
    const std::array<Card, 2> hole{cards[5], cards[6]};
    const double r = river_hand_strength(board, hole);
    ASSERT_EQ(r, reference::river_hand_strength(board, hole)) << i;
    ASSERT_TRUE(testing::is_mean_of_halves(r, 990)) << r;
  }
  for (int i = 0; i < 40; ++i) {
    const auto cards = random_cards<6>(state);
    const std::array<Card, 4> board{cards[0], cards[1], cards[2], cards[3]};
    const std::array<Card, 2> hole{cards[4], cards[5]};
    const double t = turn_hand_strength(board, hole);
    ASSERT_EQ(t, reference::turn_hand_strength(board, hole)) << i;
    ASSERT_TRUE(testing::is_mean_of_halves(t, 45540)) << t;
  }
  for (int i = 0; i < 100; ++i) {
    const auto cards = random_cards<5>(state);
    const std::array<Card, 3> board{cards[0], cards[1], cards[2]};
    const std::array<Card, 2> hole{cards[3], cards[4]};
    const std::uint64_t samples = 1 + splitmix64_next(state) % 30;
    std::uint64_t mine = splitmix64_next(state), theirs = mine;
    ASSERT_EQ(flop_hand_strength(board, hole, samples, mine),
              reference::flop_hand_strength(board, hole, samples, theirs))
        << i;
    ASSERT_EQ(mine, theirs);
  }
}

TEST(TurnHandStrength, IsTheMeanOfTheRiverStrengths) {
  const auto board = array_of<4>("Kd 9c 5h 2s");
  const auto hole = array_of<2>("Ks Qh");
  const CardMask dead = testing::mask_of(board) | testing::mask_of(hole);
  double sum = 0;
  int rivers = 0;
  for (int c = 0; c < 52; ++c) {
    if (dead & card_bit(Card(c))) continue;
    sum += river_hand_strength({board[0], board[1], board[2], board[3], Card(c)}, hole);
    ++rivers;
  }
  ASSERT_EQ(rivers, 46);
  EXPECT_NEAR(turn_hand_strength(board, hole), sum / 46, 1e-12);
}

TEST(FlopHandStrength, AdvancesTheCallersGeneratorTwoStepsPerSample) {
  const auto board = array_of<3>("Kd 9c 5h");
  const auto hole = array_of<2>("Ks Qh");
  std::uint64_t a = 42, b = 42;
  const double first = flop_hand_strength(board, hole, 24, a);
  EXPECT_EQ(flop_hand_strength(board, hole, 24, b), first);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, splitmix64_jump(42, 48));
  EXPECT_TRUE(testing::is_mean_of_halves(first, 990 * 24)) << first;

  // The board order does not matter: the live deck is built in ascending order.
  std::uint64_t c = 42;
  EXPECT_EQ(flop_hand_strength(array_of<3>("5h Kd 9c"), hole, 24, c), first);
  // A second call continues from where the first left the generator.
  const double second = flop_hand_strength(board, hole, 24, a);
  std::uint64_t d = 42;
  reference::flop_hand_strength(board, hole, 24, d);
  EXPECT_EQ(second, reference::flop_hand_strength(board, hole, 24, d));
}

TEST(StreetStrengths, CardOrderChangesNothingOnTurnAndRiver) {
  const auto board = array_of<5>("Kd 9c 5h 2s 7d");
  EXPECT_EQ(river_hand_strength(board, array_of<2>("Ks Qh")), river_hand_strength(board, array_of<2>("Qh Ks")));
  EXPECT_EQ(river_hand_strength(board, array_of<2>("Ks Qh")),
            river_hand_strength(array_of<5>("7d 2s 5h 9c Kd"), array_of<2>("Ks Qh")));
  EXPECT_EQ(turn_hand_strength(array_of<4>("Kd 9c 5h 2s"), array_of<2>("Ks Qh")),
            turn_hand_strength(array_of<4>("2s 5h Kd 9c"), array_of<2>("Qh Ks")));
}

TEST(StreetStrengths, OutsideTheContractGiveOneHalf) {
  std::uint64_t state = 9;
  // No samples: no division by zero, and the generator is left alone.
  EXPECT_EQ(flop_hand_strength(array_of<3>("Kd 9c 5h"), array_of<2>("Ks Qh"), 0, state), 0.5);
  EXPECT_EQ(state, 9u);
  // A hole card that is also on the board, and a byte that is no card.
  EXPECT_EQ(river_hand_strength(array_of<5>("Kd 9c 5h 2s 7d"), array_of<2>("Kd Qh")), 0.5);
  EXPECT_EQ(turn_hand_strength(array_of<4>("Kd 9c 5h 2s"), {Card(60), Card(3)}), 0.5);
  const Card kd = make_card(11, 2);
  EXPECT_EQ(flop_hand_strength({kd, kd, make_card(3, 1)}, array_of<2>("Ks Qh"), 3, state), 0.5);
  EXPECT_EQ(state, 9u);
}

}  // namespace
}  // namespace quarro::solve
