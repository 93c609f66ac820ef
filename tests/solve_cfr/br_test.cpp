#include "ref_br.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace quarro::reference {
namespace {

using testing::make_deal;
using testing::polarised_river_game;
using testing::small_river_game;
using A = TreeAction;

// One deal that player 0 wins; bet1 0.5 (to 2), bet2 1 (to 3), no raises.
BucketGame won_river() { return small_river_game({make_deal({0}, {0}, 1)}); }

TEST(ProfileProb, HowARowIsRead) {
  const StrategyMap p{
      {"full", {{"Check", 1.0}, {"Bet1", 3.0}}},
      {"negative", {{"Check", -1.0}, {"Bet1", 2.0}}},
      {"empty_sum", {{"Check", 2.220446049250313e-16}}},
      {"no_entries", {}},
  };
  struct Case {
    const char* key;
    const char* text;
    double expected;
  };
  const std::vector<Case> cases{
      {"missing", "Check", 1.0 / 3.0},  {"full", "Check", 0.25},     {"full", "Bet1", 0.75},
      {"full", "Bet2", 0.0},            {"negative", "Check", 0.0},  {"negative", "Bet1", 2.0},
      {"empty_sum", "Bet1", 1.0 / 3.0}, {"no_entries", "Fold", 1.0 / 3.0},
  };
  for (const Case& c : cases) EXPECT_EQ(profile_prob(p, c.key, c.text, 3), c.expected) << c.key << " " << c.text;
}

TEST(ProfileValue, EachPlayerPlaysItsOwnProfile) {
  const BucketGame g = won_river();
  const StrategyMap bet_small{{"P0:Rb0", {{"Bet1", 1.0}}}};
  const StrategyMap call_all{{"P1:Rb0:B1", {{"Call", 1.0}}}, {"P1:Rb0:B2", {{"Call", 1.0}}}};
  EXPECT_EQ(profile_value(g, {}, bet_small, call_all), 2.0);
  EXPECT_EQ(profile_value(g, {}, bet_small, {}), 1.5);
  EXPECT_NEAR(profile_value(g, {}, {}, {}), 13.0 / 9.0, 1e-12);
  // The rows of the other player's profile are not read at a player's own nodes.
  EXPECT_EQ(profile_value(g, {}, bet_small, bet_small), 1.5);
}

TEST(BrPassValue, UnchosenNodesPlayTheirFirstActionAndEveryActionIsAccumulated) {
  const BucketGame g = won_river();
  PassAccumulator acc;
  History h{A::deal(0)};
  // No choices: the root plays Check; player 1 (uniform) then meets Check +1 or a bet that player 0
  // folds (-1 each).
  const double v = br_pass_value(g, h, 0, {}, {}, acc, 1.0, 1.0);
  EXPECT_DOUBLE_EQ(v, -1.0 / 3.0);
  EXPECT_EQ(h.size(), 1u);
  ASSERT_EQ(acc.size(), 3u);
  EXPECT_DOUBLE_EQ(acc.at("P0:Rb0").at("Check"), -1.0 / 3.0);
  EXPECT_DOUBLE_EQ(acc.at("P0:Rb0").at("Bet1"), 1.5);
  EXPECT_DOUBLE_EQ(acc.at("P0:Rb0").at("Bet2"), 2.0);
  // Below player 1's bet the values carry player 1's reach of 1/3.
  EXPECT_DOUBLE_EQ(acc.at("P0:Rb0:CB1").at("Fold"), -1.0 / 3.0);
  EXPECT_DOUBLE_EQ(acc.at("P0:Rb0:CB1").at("Call"), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(acc.at("P0:Rb0:CB2").at("Call"), 1.0);

  // A choice that names no action of its node plays the first action too.
  PassAccumulator acc2;
  const ChoiceMap odd{{"P0:Rb0", "Raise7"}, {"P0:Rb0:CB1", "Call"}, {"P0:Rb0:CB2", "Call"}};
  EXPECT_DOUBLE_EQ(br_pass_value(g, h, 0, odd, {}, acc2, 1.0, 1.0), 2.0);  // check, then call any bet

  // Player 1 responds with its payoffs negated.
  PassAccumulator acc1;
  EXPECT_DOUBLE_EQ(br_pass_value(g, h, 1, {}, {}, acc1, 0.5, 1.0), -(1.0 + 1.0 + 1.0) / 3.0);
  EXPECT_DOUBLE_EQ(acc1.at("P1:Rb0:B2").at("Call"), -3.0 * 0.5 / 3.0);
}

TEST(BestResponse, ImprovesPassByPass) {
  const BucketGame g = won_river();
  const ChoiceMap seed{{"P0:Rb0", ""}};
  EXPECT_EQ(best_response(g, 0, {}, seed, 0), seed);

  // Pass 1 sees folds below the check (first actions) and picks Bet2; every later pass calls.
  const ChoiceMap one = best_response(g, 0, {}, {}, 1);
  EXPECT_EQ(one.at("P0:Rb0"), "Bet2");
  EXPECT_EQ(one.at("P0:Rb0:CB1"), "Call");
  const ChoiceMap four = best_response(g, 0, {}, {}, 4);
  EXPECT_EQ(four.at("P0:Rb0:CB2"), "Call");
  EXPECT_NEAR(profile_value(g, {}, choices_to_strategy(four), {}), 2.0, 1e-12);

  const ChoiceMap p1 = best_response(g, 1, {}, {}, 4);
  EXPECT_EQ(p1.at("P1:Rb0"), "Bet1");
  EXPECT_EQ(p1.at("P1:Rb0:B1"), "Fold");
  EXPECT_EQ(p1.at("P1:Rb0:B2"), "Fold");
}

TEST(InitialChoices, LargestValueOfTheRowOrNoChoice) {
  const BucketGame g = won_river();
  const StrategyMap p{{"P0:Rb0", {{"Check", 0.2}, {"Bet1", 0.5}, {"Bet2", 0.3}}}, {"P1:Rb0", {{"Check", 1.0}}}};
  const ChoiceMap c0 = initial_choices(g, p, 0);
  EXPECT_EQ(c0, (ChoiceMap{{"P0:Rb0", "Bet1"}, {"P0:Rb0:CB1", ""}, {"P0:Rb0:CB2", ""}}));
  const ChoiceMap c1 = initial_choices(g, p, 1);
  EXPECT_EQ(c1, (ChoiceMap{{"P1:Rb0", "Check"}, {"P1:Rb0:B1", ""}, {"P1:Rb0:B2", ""}}));
}

TEST(ChoicesToStrategy, OnePureRowPerKey) {
  EXPECT_EQ(choices_to_strategy({{"P0:Rb0", "Bet2"}, {"P0:Rb1", "Check"}}),
            (StrategyMap{{"P0:Rb0", {{"Bet2", 1.0}}}, {"P0:Rb1", {{"Check", 1.0}}}}));
}

TEST(Exploitability, UniformPlayOnAWonRiverByHand) {
  // Uniform play is worth 13/9 to player 0. Player 0 best responds by checking and calling (worth 2,
  // a gain of 5/9); player 1 by betting small after a check and folding to bets (worth 5/6 to
  // player 0, a gain of 11/18). The gains add up to 7/6.
  const BucketGame g = won_river();
  EXPECT_NEAR(exploitability(g, {}, 4), 7.0 / 6.0, 1e-12);
  EXPECT_NEAR(exploitability_one_side(g, 0, {}, 4), 5.0 / 9.0, 1e-12);
  EXPECT_NEAR(exploitability_one_side(g, 1, {}, 4), 11.0 / 18.0, 1e-12);
}

TEST(Exploitability, ZeroAtAnEquilibriumAndNeverNegative) {
  const BucketGame g = polarised_river_game();
  // Nuts bet, half the air bluffs, player 1 calls half and checks behind.
  const StrategyMap eq{
      {"P0:Rb1", {{"Bet1", 1.0}}},
      {"P0:Rb0", {{"Check", 0.5}, {"Bet1", 0.5}}},
      {"P0:Rb0:CB1", {{"Fold", 1.0}}},
      {"P0:Rb0:CB2", {{"Fold", 1.0}}},
      {"P0:Rb1:CB1", {{"Call", 1.0}}},
      {"P0:Rb1:CB2", {{"Call", 1.0}}},
      {"P1:Rb0", {{"Check", 1.0}}},
      {"P1:Rb0:B1", {{"Fold", 0.5}, {"Call", 0.5}}},
      {"P1:Rb0:B2", {{"Fold", 0.5}, {"Call", 0.5}}},
  };
  EXPECT_NEAR(profile_value(g, {}, eq, eq), 0.5, 1e-12);
  EXPECT_NEAR(exploitability(g, eq, 4), 0.0, 1e-12);
  EXPECT_GE(exploitability(g, eq, 4), 0.0);
  EXPECT_GE(exploitability_one_side(g, 0, eq, 4), 0.0);
  EXPECT_GE(exploitability_one_side(g, 1, eq, 4), 0.0);

  // Against a player 1 that folds to the small bet, player 0's profile is worth 0.5 (the nuts win
  // only the blind, half the air bluffs). Betting the nuts big and bluffing all the air small is
  // worth 0.5 * 2 + 0.5 * 1 = 1.5.
  StrategyMap folder = eq;
  folder["P1:Rb0:B1"] = {{"Fold", 1.0}};
  EXPECT_NEAR(profile_value(g, {}, folder, folder), 0.5, 1e-12);
  EXPECT_NEAR(exploitability_one_side(g, 0, folder, 4), 1.0, 1e-12);
}

}  // namespace
}  // namespace quarro::reference
