// CFR+ and external-sampling MCCFR on games small enough to follow by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ref_br.hpp"
#include "ref_cfr.hpp"
#include "fixtures.hpp"
#include "ref_mccfr.hpp"

namespace quarro::reference {
namespace {

using testing::draws_between;
using testing::make_deal;
using testing::polarised_river_game;
using testing::small_river_game;
using A = TreeAction;

// One deal that player 0 wins; bet1 0.5 (to 2), bet2 1 (to 3), no raises.
BucketGame won_river() { return small_river_game({make_deal({0}, {0}, 1)}); }

BucketGame no_decision_game(std::uint64_t streets) {
  BucketGame g = small_river_game({make_deal({0, 0, 0}, {0, 0, 0}, 1), make_deal({0, 0, 0}, {0, 0, 0}, 0)});
  g.streets = streets;
  g.stack = 1.0;  // nobody can put in more than the blind: every street closes at once
  return g;
}

bool has_key_prefix(const ActionTable& t, const std::string& prefix) {
  for (const auto& [k, v] : t) {
    if (k.key.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

bool has_key(const ActionTable& t, const std::string& key) {
  for (const auto& [k, v] : t) {
    if (k.key == key) return true;
  }
  return false;
}

double row_total(const ActionTable& t, const std::string& key) {
  double sum = 0.0;
  for (const auto& [k, v] : t) {
    if (k.key == key) sum += v;
  }
  return sum;
}

TEST(CfrPlus, FirstIterationByHand) {
  CfrPlusState s = new_cfr_state(won_river());
  s.rng = 7;
  cfr_run_iterations(s, 0, 1);

  // Pass 1 (player 0's reach only): player 1 regrets against a uniform player 0. At its root the
  // values are +1, 0.5, 1 (mean 5/6) and player 0's reach is 1/3.
  struct Entry {
    const char* key;
    TreeAction action;
    double regret;
    double sum;
  };
  const std::vector<Entry> expected{
      {"P1:Rb0", A::check(), 0.0, 0.0},
      {"P1:Rb0", A::bet(0), 1.0 / 9.0, 1.0},  // pass 2: player 1 plays Bet1 with certainty
      {"P1:Rb0", A::bet(1), 0.0, 0.0},
      {"P1:Rb0:B1", A::fold(), 1.0 / 6.0, 1.0},
      {"P1:Rb0:B1", A::call(), 0.0, 0.0},
      {"P1:Rb0:B2", A::fold(), 1.0 / 3.0, 1.0},
      {"P1:Rb0:B2", A::call(), 0.0, 0.0},
      // Pass 2 (player 1's reach only): player 0 answers the player 1 that pass 1 left.
      {"P0:Rb0", A::check(), 0.0, 1.0 / 3.0},
      {"P0:Rb0", A::bet(0), 1.0 / 6.0, 1.0 / 3.0},
      {"P0:Rb0", A::bet(1), 1.0 / 6.0, 1.0 / 3.0},
      {"P0:Rb0:CB1", A::fold(), 0.0, 1.0 / 6.0},
      {"P0:Rb0:CB1", A::call(), 1.5, 1.0 / 6.0},
      {"P0:Rb0:CB2", A::fold(), 0.0, 1.0 / 6.0},  // player 1 never bets 2 here in pass 2: weight 0
      {"P0:Rb0:CB2", A::call(), 0.0, 1.0 / 6.0},
  };
  EXPECT_EQ(s.regrets.size(), expected.size());
  EXPECT_EQ(s.strategy_sums.size(), expected.size());
  for (const Entry& e : expected) {
    EXPECT_DOUBLE_EQ(table_value(s.regrets, e.key, e.action), e.regret) << e.key << " " << fmt_tree_action(e.action);
    EXPECT_DOUBLE_EQ(table_value(s.strategy_sums, e.key, e.action), e.sum) << e.key << " " << fmt_tree_action(e.action);
  }
  EXPECT_EQ(draws_between(7, s.rng), 2u);  // one draw at the root per pass
}

TEST(CfrPlus, TraverseReturnsPlayerZerosValue) {
  CfrPlusState s = new_cfr_state(won_river());
  History h;
  EXPECT_DOUBLE_EQ(cfr_traverse(s, h, 1.0, 0.0, 1.0), 13.0 / 9.0);
  EXPECT_TRUE(h.empty());
}

TEST(CfrPlus, ZeroIterationsChangeNothing) {
  CfrPlusState s = new_cfr_state(won_river());
  s.rng = 123;
  cfr_run_iterations(s, 50, 0);
  EXPECT_EQ(s.rng, 123u);
  EXPECT_TRUE(s.regrets.empty());
  EXPECT_TRUE(s.strategy_sums.empty());
}

TEST(CfrPlus, LockedNodePlaysItsLockAndLearnsNothing) {
  CfrPlusState s = new_cfr_state(won_river());
  LockedStrategy lock;
  lock.player = 0;
  lock.rows["P0:Rb0"] = {{"Bet2", 1.0}};
  lock.rows["P0:Rb0:CB1"] = {{"Raise1", 1.0}};  // names no action of its node: not locked
  s.lock = lock;
  cfr_run_iterations(s, 0, 20);
  EXPECT_FALSE(has_key(s.regrets, "P0:Rb0"));
  EXPECT_FALSE(has_key(s.strategy_sums, "P0:Rb0"));
  // Below the lock every node is still walked and updated, even one it never reaches.
  EXPECT_TRUE(has_key(s.regrets, "P0:Rb0:CB1"));
  EXPECT_TRUE(has_key(s.strategy_sums, "P0:Rb0:CB1"));
  // Player 1 faces only the pot-sized bet and learns to fold to it.
  const StrategyMap avg = cfr_average_strategy(s);
  EXPECT_EQ(avg.at("P0:Rb0"), (StrategyRow{{"Bet2", 1.0}}));
  EXPECT_GT(avg.at("P1:Rb0:B2").at("Fold"), 0.9);
}

TEST(Solvers, EveryChanceNodeDrawsEvenWithOneOutcome) {
  for (std::uint64_t streets = 1; streets <= 3; ++streets) {
    CfrPlusState cfr = new_cfr_state(no_decision_game(streets));
    cfr.rng = 5;
    cfr_run_iterations(cfr, 0, 4);
    EXPECT_EQ(draws_between(5, cfr.rng), 4u * 2u * streets) << streets;

    EsMccfrState es = new_mccfr_state(no_decision_game(streets));
    es.rng = 5;
    mccfr_run_iterations(es, 0, 4);
    EXPECT_EQ(draws_between(5, es.rng), 4u * 2u * streets) << streets;
  }
}

TEST(Solvers, GlobalIterationNumbersWeighTheStrategySums) {
  // At player 0's root its own reach is 1 in every visit and a strategy sums to 1, so the root's
  // total weight is the sum of the iteration weights over every block that ran.
  CfrPlusState a = new_cfr_state(won_river());
  CfrPlusState b = new_cfr_state(won_river());
  cfr_run_iterations(a, 0, 5);
  cfr_run_iterations(b, 5, 5);
  merge_block_state(a, b);
  EXPECT_NEAR(row_total(a.strategy_sums, "P0:Rb0"), 55.0, 1e-9);

  EsMccfrState x = new_mccfr_state(won_river());
  EsMccfrState y = new_mccfr_state(won_river());
  x.strategy_exponent = y.strategy_exponent = 1.5;
  mccfr_run_iterations(x, 0, 5);
  mccfr_run_iterations(y, 5, 5);
  merge_block_state(x, y);
  double weights = 0.0;
  for (int t = 1; t <= 10; ++t) weights += std::pow(t, 1.5);
  EXPECT_NEAR(row_total(x.strategy_sums, "P0:Rb0"), weights, 1e-9);
}

TEST(EsMccfr, StrategyWeightIsTToTheExponent) {
  struct Case {
    std::uint64_t t;
    double exponent;
    double root_sum;  // per action of player 0's uniform root
  };
  const std::vector<Case> cases{{4, 1.5, 8.0 / 3.0}, {1, 1.5, 1.0 / 3.0}, {4, 1.0, 4.0 / 3.0}, {9, 1.5, 9.0}};
  for (const Case& c : cases) {
    EsMccfrState s = new_mccfr_state(won_river());
    s.strategy_exponent = c.exponent;
    mccfr_run_iterations(s, c.t - 1, 1);
    for (const TreeAction& a : {A::check(), A::bet(0), A::bet(1)}) {
      EXPECT_DOUBLE_EQ(table_value(s.strategy_sums, "P0:Rb0", a), c.root_sum) << "t " << c.t;
    }
  }
  EXPECT_EQ(new_mccfr_state(won_river()).strategy_exponent, 1.0);
}

TEST(EsMccfr, TheLockedPlayerNeverTraverses) {
  // With player 1 locked only player 0 traverses: a draw at the deal, at player 1's locked root
  // and at each of its two facing-bet nodes, four per iteration.
  EsMccfrState s1 = new_mccfr_state(won_river());
  LockedStrategy lock1;
  lock1.player = 1;
  lock1.rows["P1:Rb0"] = {{"Check", 1.0}};
  s1.lock = lock1;
  s1.rng = 11;
  mccfr_run_iterations(s1, 0, 5);
  EXPECT_EQ(draws_between(11, s1.rng), 20u);
  EXPECT_FALSE(has_key_prefix(s1.regrets, "P1:"));
  EXPECT_FALSE(has_key_prefix(s1.strategy_sums, "P1:"));
  EXPECT_TRUE(has_key_prefix(s1.strategy_sums, "P0:"));

  // With player 0 locked to checking, player 1 traverses alone: the deal, player 0's locked root and
  // player 0's two answers to a bet.
  EsMccfrState s0 = new_mccfr_state(won_river());
  LockedStrategy lock0;
  lock0.player = 0;
  lock0.rows["P0:Rb0"] = {{"Check", 1.0}};
  s0.lock = lock0;
  s0.rng = 11;
  mccfr_run_iterations(s0, 0, 5);
  EXPECT_EQ(draws_between(11, s0.rng), 20u);
  EXPECT_FALSE(has_key_prefix(s0.regrets, "P0:"));
  EXPECT_FALSE(has_key_prefix(s0.strategy_sums, "P0:"));
  const StrategyMap avg = mccfr_average_strategy(s0);
  EXPECT_EQ(avg.count("P0:Rb0:CB1"), 0u);
  EXPECT_EQ(avg.at("P0:Rb0"), (StrategyRow{{"Check", 1.0}}));
}

TEST(EsMccfr, ZeroIterationsChangeNothing) {
  EsMccfrState s = new_mccfr_state(won_river());
  s.rng = 77;
  mccfr_run_iterations(s, 9, 0);
  EXPECT_EQ(s.rng, 77u);
  EXPECT_TRUE(s.regrets.empty());
  EXPECT_TRUE(mccfr_average_strategy(s).empty());
}

struct PolarisedCase {
  const char* name;
  bool es;
  std::uint64_t iterations;
  double max_exploitability;
  bool large = false;  // skipped under the sanitizer
};

void PrintTo(const PolarisedCase& c, std::ostream* os) { *os << c.name; }

class PolarisedRiver : public ::testing::TestWithParam<PolarisedCase> {};

// Player 0 bets the nuts, bluffs half its air; player 1 calls half the time; value 0.5 bb.
TEST_P(PolarisedRiver, ConvergesToTheKnownEquilibrium) {
  const PolarisedCase& c = GetParam();
  if (c.large && kUnderSanitizer) GTEST_SKIP() << "too slow under the sanitizer";
  const BucketGame g = polarised_river_game();
  StrategyMap avg;
  if (c.es) {
    EsMccfrState s = new_mccfr_state(g);
    s.strategy_exponent = 1.5;
    s.rng = 2024;
    mccfr_run_iterations(s, 0, c.iterations);
    avg = mccfr_average_strategy(s);
  } else {
    CfrPlusState s = new_cfr_state(g);
    s.rng = 2024;
    cfr_run_iterations(s, 0, c.iterations);
    avg = cfr_average_strategy(s);
  }
  const double e = exploitability(g, avg, 4);
  EXPECT_LT(e, c.max_exploitability);
  EXPECT_NEAR(profile_value(g, {}, avg, avg), 0.5, e + 1e-9);

  const StrategyRow& air = avg.at("P0:Rb0");
  const StrategyRow& nuts = avg.at("P0:Rb1");
  const double tolerance = 4.0 * c.max_exploitability;
  EXPECT_NEAR(air.at("Bet1") + air.at("Bet2"), 0.5, tolerance);
  EXPECT_NEAR(nuts.at("Check"), 0.0, tolerance);
  // Player 1 calls each bet size as often as it is made, about half the time.
  const double bluff_catch = (air.at("Bet1") * (1.0 - avg.at("P1:Rb0:B1").at("Fold")) +
                              air.at("Bet2") * (1.0 - avg.at("P1:Rb0:B2").at("Fold"))) /
                             (air.at("Bet1") + air.at("Bet2"));
  EXPECT_NEAR(bluff_catch, 0.5, 2.0 * tolerance);
}

INSTANTIATE_TEST_SUITE_P(BothAlgorithms, PolarisedRiver,
                         ::testing::Values(PolarisedCase{"cfr_plus", false, 20000, 0.01},
                                           PolarisedCase{"es_mccfr", true, 200000, 0.03, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarro::reference
