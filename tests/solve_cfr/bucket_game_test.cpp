/*
 * Checks the betting tree of the bucketed game against numbers worked out by hand, from the
 * bet-size ladder up to the value of a whole strategy profile. The tree cases build a small game,
 * replay a History through node_at_history and compare the payoff, key or actions found at its
 * end. The helpers terminal and decision do that replay and report a node of the wrong kind. A
 * history is the full path from the deal on, so the cases share no state and need no set order.
 */
#include "bucket_game.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.hpp"
#include "solve_result.hpp"

namespace quarro::solve {
namespace {

using testing::make_deal;
using testing::small_river_game;
using A = TreeAction;

// Player 0 sits in bucket 3 and player 1 in bucket 5, so a key built from the wrong player's hand
// shows up at once. The showdown code is 1 when player 0 wins, 0 when player 1 wins and 2 for a
// tie.
BucketGame river_game(std::uint8_t showdown, double stack = 100.0, std::uint64_t max_raises = 2) {
  BucketGame g = small_river_game({make_deal({3}, {5}, showdown)}, 8, max_raises);
  g.stack = stack;
  return g;
}

// Both players get one bucket per street, in the order flop, turn, river. The six buckets all
// differ, so a bucket in a key names both player and street: b4 can only be player 0 on the turn.
BucketGame three_street_game(double stack, std::uint8_t showdown = 1) {
  BucketGame g = small_river_game({make_deal({3, 4, 6}, {5, 2, 1}, showdown)}, 8, 2);
  g.streets = 3;
  g.stack = stack;
  return g;
}

// A fatal ASSERT cannot be used in a function that returns a value, so a wrong node kind is
// reported by EXPECT_TRUE. The NaN returned then equals nothing, which makes the caller's own
// comparison fail as well instead of matching a payoff of 0 by chance.
double terminal(const BucketGame& g, const History& h) {
  const GameNode node = node_at_history(g, h);
  EXPECT_TRUE(std::holds_alternative<TerminalNode>(node)) << debug_history(h);
  return std::holds_alternative<TerminalNode>(node) ? std::get<TerminalNode>(node).payoff : 0.0 / 0.0;
}

// The empty node returned after a mismatch lets the test go on to its other cases, where std::get
// on the wrong alternative would throw.
DecisionNode decision(const BucketGame& g, const History& h) {
  const GameNode node = node_at_history(g, h);
  EXPECT_TRUE(std::holds_alternative<DecisionNode>(node)) << debug_history(h);
  return std::holds_alternative<DecisionNode>(node) ? std::get<DecisionNode>(node) : DecisionNode{};
}

std::vector<std::string> texts(const std::vector<TreeAction>& actions) {
  std::vector<std::string> out;
  for (const auto& a : actions) out.push_back(fmt_tree_action(a));
  return out;
}

// With a contribution of c the pot is 2c, so a bet of fraction f brings it to c + 2c * f, and
// raise k to c + 2c * f2 * 2^k, f2 being the second bet's fraction. For c = 1 that gives 1 + 1, 1
// + 2, 1 + 4, 1 + 8 and 1 + 16.
TEST(SizeLadder, EveryRaiseDoublesTheIncrementOfTheSecondBet) {
  const SizeLadder l = build_ladder(1.0, 0.5, 1.0, 3);
  ASSERT_EQ(l.count, 5u);
  // Exact comparison is sound here because small whole numbers have exact double values.
  EXPECT_EQ(std::vector<double>(l.levels.begin(), l.levels.begin() + 5), (std::vector<double>{2, 3, 5, 9, 17}));

  const SizeLadder at3 = build_ladder(3.0, 0.5, 1.0, 1);
  ASSERT_EQ(at3.count, 3u);
  EXPECT_EQ(at3.levels[0], 6.0);   // 0.5 * 6 + 3
  EXPECT_EQ(at3.levels[1], 9.0);   // 3 + 6
  EXPECT_EQ(at3.levels[2], 15.0);  // 3 + 12

  // The count includes the two bets: 2 without raises, and 32 + 2 = 34 at the cap.
  EXPECT_EQ(build_ladder(1.0, 0.5, 1.0, 0).count, 2u);
  EXPECT_EQ(build_ladder(1.0, 0.5, 1.0, 99).count, 34u);  // never more than 32 raises
}

// Here k is the number of the raise that would come next. Its level sits at index k + 1, behind
// the two bets, so k = 2 looks at 9. The comparison with the stack is strict: a stack of 9 drops
// Raise2, while 5.0001 still leaves room for Raise1 at 5.
TEST(FacingBetActions, RaiseOnlyBelowStackAndWithinTheRaiseLimit) {
  const SizeLadder l = build_ladder(1.0, 0.5, 1.0, 2);  // 2, 3, 5, 9
  struct Case {
    double stack;
    std::uint64_t k;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {100.0, 1, {"Fold", "Call", "Raise1"}},
      {100.0, 2, {"Fold", "Call", "Raise2"}},
      {100.0, 3, {"Fold", "Call"}},  // the raise limit is reached
      {5.0, 1, {"Fold", "Call"}},    // level 2 is 5: a raise that reaches the stack is not offered
      {5.0001, 1, {"Fold", "Call", "Raise1"}},
      {9.0, 2, {"Fold", "Call"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(facing_bet_actions(l, c.stack, c.k)), c.expected) << "stack " << c.stack << " k " << c.k;
  }
  const SizeLadder none = build_ladder(1.0, 0.5, 1.0, 0);
  EXPECT_EQ(texts(facing_bet_actions(none, 100.0, 1)), (std::vector<std::string>{"Fold", "Call"}));
}

// The deals have equal buckets and differ only in their showdown, so this also pins that deals
// which look alike to the players stay separate outcomes, with outcome k carrying Deal(k).
TEST(NodeAtHistory, RootDealsEveryDealWithEqualProbability) {
  const BucketGame g = small_river_game({make_deal({0}, {0}, 1), make_deal({0}, {0}, 0), make_deal({0}, {0}, 2)});
  const GameNode root = node_at_history(g, {});
  ASSERT_TRUE(std::holds_alternative<ChanceNode>(root));
  const auto& outcomes = std::get<ChanceNode>(root).outcomes;
  ASSERT_EQ(outcomes.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(outcomes[k].probability, 1.0 / 3.0);
    EXPECT_EQ(outcomes[k].action, A::deal(k));
  }
}

// Payoffs are player 0's. A fold costs the folder what it had put in before the last raise: after
// Bet(0), Raise(1), Raise(2) player 1 stands at 5 and player 0 at 9, so player 1's fold pays 5. A
// call evens the contributions, and the showdown code then picks the sign or 0.
TEST(NodeAtHistory, RiverPayoffs) {
  struct Case {
    History history;
    std::uint8_t showdown;
    double stack;
    double payoff;
  };
  const std::vector<Case> cases{
      {{A::deal(0), A::check(), A::check()}, 1, 100, 1.0},
      {{A::deal(0), A::check(), A::check()}, 0, 100, -1.0},
      {{A::deal(0), A::check(), A::check()}, 2, 100, 0.0},
      {{A::deal(0), A::bet(1), A::fold()}, 0, 100, 1.0},  // player 1 gives up the blind already in
      {{A::deal(0), A::bet(0), A::raise(1), A::fold()}, 1, 100, -2.0},
      {{A::deal(0), A::bet(0), A::raise(1), A::raise(2), A::fold()}, 0, 100, 5.0},
      {{A::deal(0), A::check(), A::bet(0), A::fold()}, 1, 100, -1.0},
      {{A::deal(0), A::check(), A::bet(1), A::raise(1), A::fold()}, 0, 100, 3.0},
      {{A::deal(0), A::check(), A::bet(1), A::raise(1), A::raise(2), A::fold()}, 1, 100, -5.0},
      {{A::deal(0), A::bet(0), A::call()}, 1, 100, 2.0},
      {{A::deal(0), A::bet(1), A::call()}, 0, 100, -3.0},
      {{A::deal(0), A::bet(0), A::raise(1), A::call()}, 1, 100, 5.0},
      {{A::deal(0), A::check(), A::bet(1), A::raise(1), A::raise(2), A::call()}, 2, 100, 0.0},
      {{A::deal(0), A::bet(0), A::raise(1), A::raise(2), A::call()}, 0, 100, -9.0},
      // Contributions never count for more than the stack.
      {{A::deal(0), A::bet(1), A::call()}, 1, 2.0, 2.0},
      {{A::deal(0), A::bet(1), A::fold()}, 1, 2.0, 1.0},
      {{A::deal(0), A::bet(1), A::call()}, 0, 2.5, -2.5},
  };
  for (const Case& c : cases) {
    // In the capped cases a stack of 2 turns the pot-sized bet's level of 3 into 2 when it is
    // called, while a fold still costs just the blind of 1.
    const BucketGame g = river_game(c.showdown, c.stack);
    EXPECT_EQ(terminal(g, c.history), c.payoff) << debug_history(c.history) << " showdown " << int(c.showdown);
  }
}

// A key holds the player, the street letter with the bucket, and the bets and raises of the
// street. A check on its own leaves no mark, so both players open with a bare key, but a check
// before a bet is written as C. Bets are numbered from 1 in keys although the action stores an
// index from 0, so Bet(1) after a check reads CB2.
TEST(NodeAtHistory, InfosetKeysOnTheRiver) {
  // Player 0 holds bucket 3, player 1 bucket 5.
  const BucketGame g = river_game(1);
  struct Case {
    History history;
    std::string key;
    std::uint64_t player;
    std::vector<std::string> actions;
  };
  const std::vector<Case> cases{
      {{A::deal(0)}, "P0:Rb3", 0, {"Check", "Bet1", "Bet2"}},
      {{A::deal(0), A::check()}, "P1:Rb5", 1, {"Check", "Bet1", "Bet2"}},
      {{A::deal(0), A::bet(0)}, "P1:Rb5:B1", 1, {"Fold", "Call", "Raise1"}},
      {{A::deal(0), A::check(), A::bet(1)}, "P0:Rb3:CB2", 0, {"Fold", "Call", "Raise1"}},
      {{A::deal(0), A::bet(1), A::raise(1)}, "P0:Rb3:B2R1", 0, {"Fold", "Call", "Raise2"}},
      {{A::deal(0), A::check(), A::bet(1), A::raise(1)}, "P1:Rb5:CB2R1", 1, {"Fold", "Call", "Raise2"}},
      {{A::deal(0), A::bet(0), A::raise(1), A::raise(2)}, "P1:Rb5:B1R2", 1, {"Fold", "Call"}},
  };
  for (const Case& c : cases) {
    const DecisionNode d = decision(g, c.history);
    EXPECT_EQ(d.key, c.key) << debug_history(c.history);
    EXPECT_EQ(d.player, c.player) << c.key;
    EXPECT_EQ(texts(d.actions), c.actions) << c.key;
  }
}

// The new street's ladder is built on the contribution the last one left. After a called pot-sized
// bet c is 3, so the turn's bets bring it to 6 and 9 instead of 2 and 3.
TEST(NodeAtHistory, StreetsFollowOneAnotherWithTheContributionTheyLeave) {
  const BucketGame g = three_street_game(100.0);
  const GameNode after_call = node_at_history(g, History{A::deal(0), A::bet(1), A::call()});
  ASSERT_TRUE(std::holds_alternative<ChanceNode>(after_call));
  const auto& outcomes = std::get<ChanceNode>(after_call).outcomes;
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].probability, 1.0);
  EXPECT_EQ(outcomes[0].action, A::next(1));

  // The turn begins with c = 3: bet 1 of 0.5 pot brings a contribution to 6, a fold gives up 3.
  const DecisionNode turn = decision(g, {A::deal(0), A::bet(1), A::call(), A::next(1)});
  // The flop's bet and call leave no trace in the turn key. Paths with different earlier streets
  // therefore share an information set when the current bucket and betting agree.
  EXPECT_EQ(turn.key, "P0:Tb4");
  EXPECT_EQ(terminal(g, {A::deal(0), A::bet(1), A::call(), A::next(1), A::bet(0), A::fold()}), 3.0);
  // The called turn bet takes both players from 3 to 6, and the river is checked through, so the
  // showdown is for 6.
  EXPECT_EQ(terminal(g, {A::deal(0), A::bet(1), A::call(), A::next(1), A::bet(0), A::call(), A::next(2),
                         A::check(), A::check()}),
            6.0);
  EXPECT_EQ(decision(g, {A::deal(0), A::check(), A::check(), A::next(1), A::check(), A::check(), A::next(2),
                         A::check()})
                .key,
            "P1:Rb1");
  EXPECT_EQ(decision(g, {A::deal(0), A::check(), A::check(), A::next(1), A::check(), A::bet(0)}).key, "P0:Tb4:CB1");
}

TEST(NodeAtHistory, StreetsWithoutRoomLeftCloseAtOnce) {
  // Stack 3: a called pot-sized flop bet puts both players all in, so turn and river have no decisions.
  const BucketGame g = three_street_game(3.0, 0);
  const History base{A::deal(0), A::bet(1), A::call()};
  History h = base;
  h.push_back(A::next(1));
  // A street without decisions still takes its step in the history: its node is a chance node with
  // a single Next, so a path needs Next(1) and Next(2) even when nobody can act.
  const GameNode turn = node_at_history(g, h);
  ASSERT_TRUE(std::holds_alternative<ChanceNode>(turn));
  EXPECT_EQ(std::get<ChanceNode>(turn).outcomes.at(0).action, A::next(2));
  h.push_back(A::next(2));
  // The closed river goes straight to the showdown, where player 0 loses its whole stack of 3.
  EXPECT_EQ(terminal(g, h), -3.0);

  // Stack 1: no street has a decision at all.
  const BucketGame all_in = three_street_game(1.0, 1);
  EXPECT_EQ(std::get<ChanceNode>(node_at_history(all_in, History{A::deal(0)})).outcomes.at(0).action, A::next(1));
  EXPECT_EQ(terminal(all_in, {A::deal(0), A::next(1), A::next(2)}), 1.0);
}

// The expected messages list just the actions of the street at fault and leave out the deal, so
// Deal(0), Call is reported as [Call]. Check, Check ends the flop, and what follows must be
// Next(1); a third check is a fault.
TEST(NodeAtHistory, MalformedHistoriesAreEngineFaults) {
  const BucketGame g = river_game(1);
  const BucketGame g3 = three_street_game(100.0);
  const BucketGame all_in = three_street_game(1.0);
  struct Case {
    const BucketGame* game;
    History history;
    std::string text;
  };
  const std::vector<Case> cases{
      {&g, {A::check()}, "internal error: entered unreachable code: 首动作必为 Deal"},
      {&g, {A::deal(0), A::call()}, "internal error: entered unreachable code: 非法 R 街历史 [Call]"},
      {&g, {A::deal(0), A::check(), A::bet(0), A::raise(1), A::check()},
       "internal error: entered unreachable code: 非法 R 街历史 [Check, Bet(0), Raise(1), Check]"},
      {&g3, {A::deal(0), A::check(), A::check(), A::check()},
       "internal error: entered unreachable code: 非法 F 街历史 [Check, Check, Check]"},
      {&g3, {A::deal(0), A::bet(0), A::call(), A::bet(0)}, "internal error: entered unreachable code: 非法 F 街历史 [Bet(0), Call, Bet(0)]"},
  };
  for (const Case& c : cases) {
    // EXPECT_THROW checks the type alone, so the message needs a catch of its own. The ADD_FAILURE
    // line covers the path on which nothing is thrown.
    try {
      (void)node_at_history(*c.game, c.history);
      ADD_FAILURE() << "no fault for " << debug_history(c.history);
    } catch (const EngineFault& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
  EXPECT_THROW((void)node_at_history(g, History{A::deal(1)}), EngineFault);  // only one deal
}

// A street and bucket have one bare key and, for both bet sizes, a key with and without a leading
// check for each raise count from 0 to the limit. With one raise that is 1 + 2 * 2 * 2 = 9 shapes,
// and 18 keys for two buckets. Both players get the same shapes, even where the other one would be
// acting, such as P0 with B1.
TEST(CollectInfosetKeys, ListsEveryShapeInOrder) {
  BucketGame g = small_river_game({make_deal({0}, {0}, 1)}, 2, 1);
  const auto keys = collect_infoset_keys(g, 0);
  ASSERT_EQ(keys.size(), 18u);
  const std::vector<std::string> first{"P0:Rb0", "P0:Rb0:B1", "P0:Rb0:CB1", "P0:Rb0:B1R1", "P0:Rb0:CB1R1", "P0:Rb0:B2"};
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(keys[i].key, first[i]);
  // Shapes run fastest, then buckets: the nine shapes of bucket 0 fill indices 0 to 8.
  EXPECT_EQ(keys[9].key, "P0:Rb1");
  EXPECT_EQ(texts(keys[0].actions), (std::vector<std::string>{"Check", "Bet1", "Bet2"}));
  EXPECT_EQ(texts(keys[1].actions), (std::vector<std::string>{"Fold", "Call", "Raise1"}));
  EXPECT_EQ(texts(keys[3].actions), (std::vector<std::string>{"Fold", "Call"}));

  // Without raises 1 + 2 * 2 = 5 shapes remain per bucket.
  g.max_raises = 0;
  const auto five = collect_infoset_keys(g, 1);
  ASSERT_EQ(five.size(), 10u);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 5; ++i) names.push_back(five[i].key);
  EXPECT_EQ(names, (std::vector<std::string>{"P1:Rb0", "P1:Rb0:B1", "P1:Rb0:CB1", "P1:Rb0:B2", "P1:Rb0:CB2"}));

  BucketGame ftr = three_street_game(100.0);
  ftr.max_raises = 2;
  ftr.buckets = 4;
  const auto all = collect_infoset_keys(ftr, 0);
  // That is 3 streets * 4 buckets * 13 shapes = 156. The buckets come from the game's bucket count
  // and not from its deals: the deal holds buckets 4 and 6, yet the list ends at b3.
  EXPECT_EQ(all.size(), 3u * 4u * (1u + 2u * (2u + 2u * 2u)));
  EXPECT_EQ(all.front().key, "P0:Fb0");
  EXPECT_EQ(all.back().key, "P0:Rb3:CB2R2");
}

// The display text counts bets from 1 and the debug text shows the stored index, so Bet(0) reads
// Bet1. Raises are stored from 1 and read the same in both.
TEST(FmtTreeAction, DisplayAndDebugTexts) {
  struct Case {
    TreeAction action;
    std::string display;
    std::string debug;
  };
  const std::vector<Case> cases{
      {A::deal(12), "D12", "Deal(12)"}, {A::next(2), "→2", "Next(2)"},   {A::check(), "Check", "Check"},
      {A::bet(0), "Bet1", "Bet(0)"},    {A::bet(1), "Bet2", "Bet(1)"},   {A::fold(), "Fold", "Fold"},
      {A::call(), "Call", "Call"},      {A::raise(2), "Raise2", "Raise(2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fmt_tree_action(c.action), c.display);
    EXPECT_EQ(debug_tree_action(c.action), c.debug);
  }
  EXPECT_EQ(debug_history(History{A::check(), A::bet(0), A::raise(1)}), "[Check, Bet(0), Raise(1)]");
}

TEST(ProfileEv, UniformWithoutRowsAndStoredValuesAsTheyAre) {
  // One deal that player 0 wins; no raises.
  const BucketGame g = small_river_game({make_deal({0}, {0}, 1)});
  // Uniform: after a check player 1 averages +1, (-1 + 2) / 2 and (-1 + 3) / 2; a bet of 1 averages
  // (1 + 2) / 2, a bet of 2 (1 + 3) / 2.
  EXPECT_NEAR(profile_ev(g, {}, {}), (5.0 / 6.0 + 1.5 + 2.0) / 3.0, 1e-12);

  StrategyMap bet_and_call{{"P0:Rb0", {{"Bet2", 1.0}}}, {"P1:Rb0:B2", {{"Call", 1.0}}}};
  // The bet brings player 0 to 3, the call matches it, and player 0 wins the showdown.
  EXPECT_EQ(profile_ev(g, {}, bet_and_call), 3.0);

  // Weights are not divided by the row sum: a row that sums to 0.5 halves the value.
  StrategyMap half{{"P0:Rb0", {{"Bet2", 0.5}}}, {"P1:Rb0:B2", {{"Fold", 1.0}}}};
  // Only Bet2 carries weight and player 1 folds its blind of 1, hence 0.5 * 1. The reference
  // profile_prob divides by the row sum and would give 1.0 here, so the two evaluators agree only
  // on rows that sum to 1.
  EXPECT_EQ(profile_ev(g, {}, half), 0.5);

  // A row at or below the empty-sum threshold plays uniformly.
  StrategyMap tiny{{"P0:Rb0", {{"Bet2", 2.220446049250313e-16}}}, {"P1:Rb0:B2", {{"Fold", 1.0}}}};
  // Player 0 falls back to one third per action. The check and the small bet keep their uniform
  // values of 5/6 and 1.5, while the big bet is now worth 1 because player 1 folds.
  EXPECT_NEAR(profile_ev(g, {}, tiny), (5.0 / 6.0 + 1.5 + 1.0) / 3.0, 1e-12);
}

}  // namespace
}  // namespace quarro::solve
