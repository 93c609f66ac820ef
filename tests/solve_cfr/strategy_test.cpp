/*
 * Checks the table and strategy helpers of the reference solver on small hand-written infosets.
 * Regrets and strategy sums sit in ActionTables keyed by infoset text plus action, and a
 * BlockState carries one of each along with a generator state and an optional lock. Regret
 * matching turns regrets into a distribution, merging adds one block's tables to another's, and
 * averaging turns the summed strategies into rows keyed by action text. Lock rows go through the
 * same normalisation and take precedence over the sums.
 */
#include "ref_strategy.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures.hpp"

namespace quarro::reference {
namespace {

using A = TreeAction;

// Results come back by position in this list, so expected vectors read check, first bet, second
// bet. Bet indices start at 0 but their texts at 1: bet(0) is "Bet1".
const std::vector<TreeAction> kRoot{A::check(), A::bet(0), A::bet(1)};

// Negative regrets are cut to zero and the rest divided by their sum: {3, -5, 1} sums to 4 and
// gives 3/4, 0, 1/4. The sum has to exceed 2^-52 strictly; at exactly that value the result is
// still uniform.
TEST(RegretMatching, PositivePartsNormalisedOrUniformWhenEmpty) {
  struct Case {
    const char* name;
    std::vector<double> regrets;  // empty: no entries at all
    std::vector<double> expected;
  };
  const double third = 1.0 / 3.0;
  const std::vector<Case> cases{
      {"missing", {}, {third, third, third}},
      {"all zero", {0, 0, 0}, {third, third, third}},
      {"all negative", {-1, -2, -0.5}, {third, third, third}},
      {"sum exactly 2^-52", {2.220446049250313e-16, 0, 0}, {third, third, third}},
      {"sum just above 2^-52", {4.440892098500626e-16, 0, 0}, {1, 0, 0}},
      {"negatives count as zero", {3, -5, 1}, {0.75, 0, 0.25}},
      {"a zero regret gets nothing", {0, 2, 2}, {0, 0.5, 0.5}},
  };
  for (const Case& c : cases) {
    ActionTable regrets;
    for (std::size_t i = 0; i < c.regrets.size(); ++i) infoset_entry(regrets, "P0:Rb0", kRoot[i]) = c.regrets[i];
    // infoset_entry creates what it looks up, so the size is taken after filling. The "missing"
    // case starts from an empty table and has to stay empty.
    const std::size_t before = regrets.size();
    EXPECT_EQ(regret_matching(regrets, "P0:Rb0", kRoot), c.expected) << c.name;
    EXPECT_EQ(regrets.size(), before) << c.name << ": reading created entries";
  }
}

TEST(ActionTable, EntriesAreKeyedByTextAndWholeAction) {
  ActionTable t;
  infoset_entry(t, "P0:Rb0", A::bet(0)) += 1.5;
  infoset_entry(t, "P0:Rb0", A::bet(1)) += 2.0;
  infoset_entry(t, "P0:Rb1", A::bet(0)) += 4.0;
  // Same text and action as the first add, so it accumulates to 1.5 + 1.0 = 2.5 and the table
  // stays at three entries.
  infoset_entry(t, "P0:Rb0", A::bet(0)) += 1.0;
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(table_value(t, "P0:Rb0", A::bet(0)), 2.5);
  EXPECT_EQ(table_value(t, "P0:Rb0", A::bet(1)), 2.0);
  EXPECT_EQ(table_value(t, "P0:Rb0", A::raise(1)), 0.0);
  EXPECT_EQ(t.size(), 3u);
}

TEST(LockedStrategy, OnlyTheLockedPlayersNamedNodesWithWeight) {
  LockedStrategy lock;
  lock.player = 0;
  lock.rows["P0:Rb3"] = {{"Check", 0.5}, {"Bet1", 0.25}, {"Bet2", 0.25}};
  lock.rows["P0:Rb4"] = {{"Check", 0.2}, {"Bet2", 0.6}};         // lacks Bet1
  lock.rows["P0:Rb5"] = {{"Fold", 0.7}, {"Call", 0.3}};          // none of the node's texts
  lock.rows["P1:Rb3"] = {{"Check", 1.0}};                        // another player's key
  const std::optional<LockedStrategy> l = lock;

  EXPECT_EQ(locked_strategy(l, 0, "P0:Rb3", kRoot), (std::vector<double>{0.5, 0.25, 0.25}));
  // The weights found are 0.2 and 0.6. Dividing by their sum of 0.8 gives 0.25 and 0.75, and the
  // action without a weight gets 0.
  const auto partial = locked_strategy(l, 0, "P0:Rb4", kRoot);
  ASSERT_TRUE(partial);
  EXPECT_DOUBLE_EQ((*partial)[0], 0.25);
  EXPECT_EQ((*partial)[1], 0.0);
  EXPECT_DOUBLE_EQ((*partial)[2], 0.75);
  EXPECT_FALSE(locked_strategy(l, 0, "P0:Rb5", kRoot));
  EXPECT_FALSE(locked_strategy(l, 1, "P1:Rb3", kRoot));  // player 1 is never locked by a player-0 lock
  EXPECT_FALSE(locked_strategy(l, 0, "P0:Rb9", kRoot));
  EXPECT_FALSE(locked_strategy(std::nullopt, 0, "P0:Rb3", kRoot));
}

TEST(MergeBlockState, AddsEntryByEntry) {
  BlockState first;
  infoset_entry(first.regrets, "P0:Rb0", A::check()) = 1.0;
  infoset_entry(first.strategy_sums, "P0:Rb0", A::check()) = 2.0;
  infoset_entry(first.strategy_sums, "P1:Rb0", A::bet(1)) = 3.0;
  BlockState other;
  infoset_entry(other.regrets, "P0:Rb0", A::check()) = 0.5;
  infoset_entry(other.regrets, "P0:Rb0", A::bet(0)) = 4.0;
  infoset_entry(other.strategy_sums, "P0:Rb0", A::check()) = 0.25;
  // Only the tables are added up; the generator state of the target has to stay at its initial 0.
  other.rng = 99;

  merge_block_state(first, other);
  EXPECT_EQ(table_value(first.regrets, "P0:Rb0", A::check()), 1.5);
  EXPECT_EQ(table_value(first.regrets, "P0:Rb0", A::bet(0)), 4.0);
  EXPECT_EQ(table_value(first.strategy_sums, "P0:Rb0", A::check()), 2.25);
  EXPECT_EQ(table_value(first.strategy_sums, "P1:Rb0", A::bet(1)), 3.0);
  EXPECT_EQ(first.rng, 0u);

  const ActionTable regrets = first.regrets;
  const ActionTable sums = first.strategy_sums;
  merge_block_state(first, BlockState{});
  EXPECT_EQ(first.regrets, regrets);
  EXPECT_EQ(first.strategy_sums, sums);
}

TEST(AverageStrategy, NormalisedRowsWithLockRowsInPlace) {
  BlockState s;
  EXPECT_TRUE(average_strategy(s).empty());

  infoset_entry(s.strategy_sums, "P0:Rb0", A::check()) = 1.0;
  infoset_entry(s.strategy_sums, "P0:Rb0", A::bet(0)) = 3.0;
  infoset_entry(s.strategy_sums, "P1:Rb0:B1", A::fold()) = 0.0;  // reached only with zero own reach
  infoset_entry(s.strategy_sums, "P1:Rb0:B1", A::call()) = 0.0;
  infoset_entry(s.strategy_sums, "P0:Rb2", A::check()) = 5.0;
  LockedStrategy lock;
  lock.player = 0;
  lock.rows["P0:Rb2"] = {{"Check", 2.0}, {"Bet1", 2.0}};  // replaces the raw sums of the key
  lock.rows["P1:Rb7"] = {{"Bet2", 1.0}};                  // exported whoever's key it is
  s.lock = lock;

  const StrategyMap avg = average_strategy(s);
  // Three keys come from the sums and P1:Rb7 from the lock alone. P0:Rb2 is in both and counts
  // once.
  EXPECT_EQ(avg.size(), 4u);
  EXPECT_EQ(avg.at("P0:Rb0"), (StrategyRow{{"Check", 0.25}, {"Bet1", 0.75}}));
  EXPECT_EQ(avg.at("P1:Rb0:B1"), (StrategyRow{{"Fold", 0.5}, {"Call", 0.5}}));
  EXPECT_EQ(avg.at("P0:Rb2"), (StrategyRow{{"Check", 0.5}, {"Bet1", 0.5}}));
  EXPECT_EQ(avg.at("P1:Rb7"), (StrategyRow{{"Bet2", 1.0}}));
}

TEST(SampleIndex, FirstRunningSumThatReachesTheDraw) {
  const std::vector<double> third{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
  EXPECT_EQ(sample_index(third, 0.0), 0u);
  EXPECT_EQ(sample_index(third, 0.3), 0u);
  // The running sums are 1/3, 2/3 and about 1, so 0.34 passes the first and stops at the second.
  EXPECT_EQ(sample_index(third, 0.34), 1u);
  EXPECT_EQ(sample_index(third, 0.9999999999999999), 2u);  // rounding may keep the sum below: last
  const std::vector<double> skewed{0.0, 0.0, 1.0};
  EXPECT_EQ(sample_index(skewed, 0.0), 0u);  // c >= u already holds with c = 0
  EXPECT_EQ(sample_index(skewed, 0.5), 2u);
}

}  // namespace
}  // namespace quarro::reference
