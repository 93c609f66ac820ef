#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "equity.hpp"
#include "equity_paths.hpp"
#include "eval.hpp"
#include "eval_tables.hpp"
#include "reference.hpp"
#include "test_util.hpp"

namespace quarro::solve {
namespace {

using testing::cards_of;

RangeWeights only(std::initializer_list<std::pair<const char*, double>> classes) {
  RangeWeights w{};
  const auto cells = hand_classes();
  for (auto [label, weight] : classes) {
    bool found = false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (cells[i].label == label) {
        w[i] = weight;
        found = true;
      }
    }
    EXPECT_TRUE(found) << label;
  }
  return w;
}

double equity(const char* hero, const char* board, const RangeWeights& range) {
  const auto h = cards_of(hero);
  return equity_vs_range(h[0], h[1], cards_of(board), range);
}

double reference_equity(const char* hero, const char* board, const RangeWeights& range) {
  const auto h = cards_of(hero);
  return reference::equity_vs_range(h[0], h[1], cards_of(board), range);
}

TEST(Binomial, ExactValues) {
  EXPECT_EQ(binomial(50, 5), 2118760u);
  EXPECT_EQ(binomial(49, 4), 211876u);
  EXPECT_EQ(binomial(48, 3), 17296u);
  EXPECT_EQ(binomial(47, 2), 1081u);
  EXPECT_EQ(binomial(46, 1), 46u);
  EXPECT_EQ(binomial(45, 0), 1u);
  EXPECT_EQ(binomial(52, 7), 133784560u);
  EXPECT_EQ(binomial(4, 5), 0u);
  EXPECT_EQ(binomial(64, 32), 1832624140942590534u);
}

TEST(Equity, EmptyRangeIsOneHalfWithoutDealing) {
  const RangeWeights none{};
  EXPECT_EQ(equity("Ah Kd", "", none), 0.5);
  EXPECT_EQ(equity("Ah Kd", "Qs Js 2c", none), 0.5);
  EXPECT_EQ(equity("Ah Kd", "Qs Js 2c 3d 4h", none), 0.5);
}

TEST(Equity, RiverIsTheWeightAveragedScore) {
  // Top set of aces on a rainbow A-K-8-5-2: the sets of kings and fives lose to it.
  EXPECT_EQ(equity("Ac Ad", "Ah Kd 8c 5s 2h", only({{"KK", 1.0}, {"55", 1.0}})), 1.0);
  // The 16 hands of 43s and 43o make the wheel and win; the 3 open KK hands at weight 0.5 lose:
  // (3 * 0.5 * 1) / (16 + 3 * 0.5).
  EXPECT_EQ(equity("Ac Ad", "Ah Kd 8c 5s 2h", only({{"43s", 1.0}, {"43o", 1.0}, {"KK", 0.5}})),
            1.5 / 17.5);
  const RangeWeights premium = *range_preset("premium");
  EXPECT_EQ(equity("Ac Ad", "Ah Kd 8c 5s 2h", premium), reference_equity("Ac Ad", "Ah Kd 8c 5s 2h", premium));
}

TEST(Equity, UnbeatableHandIsOne) {
  EXPECT_EQ(equity("As Ks", "Qs Js Ts 4d 2c", *range_preset("any-two")), 1.0);
  EXPECT_EQ(equity("As Ks", "Qs Js Ts 4d 2c", *range_preset("premium")), 1.0);
}

TEST(Equity, FullyBlockedRangeIsOneHalf) {
  EXPECT_EQ(equity("As Ah", "Ad Ac 7s", only({{"AA", 1.0}})), 0.5);
  EXPECT_EQ(equity("As Ah", "Ad Ac 7s 8d 9c", only({{"AA", 1.0}})), 0.5);
  EXPECT_EQ(equity("As Ah", "Ad Ac", only({{"AA", 1.0}})), 0.5);
}

TEST(Equity, TurnAveragesTheRiversEqually) {
  // One suited class: the rivers on which more of its hands are blocked count as much as the others.
  const RangeWeights range = only({{"KQs", 1.0}});
  double sum = 0;
  int rivers = 0;
  const auto board = cards_of("Kh 9c 5h 2s");
  for (int c = 0; c < 52; ++c) {
    const auto hero = cards_of("Ah Qd");
    bool dead = c == hero[0] || c == hero[1];
    for (Card b : board) dead = dead || b == c;
    if (dead) continue;
    std::vector<Card> five = board;
    five.push_back(Card(c));
    sum += equity_vs_range(hero[0], hero[1], five, range);
    ++rivers;
  }
  EXPECT_EQ(rivers, 46);
  EXPECT_EQ(equity("Ah Qd", "Kh 9c 5h 2s", range), sum / 46);
}

struct ExactCase {
  const char* hero;
  const char* board;
};

TEST(Equity, ExactPathsEqualTheStepByStepFormBitForBit) {
  std::vector<std::pair<const char*, RangeWeights>> ranges = {
      {"any-two", *range_preset("any-two")},
      {"premium", *range_preset("premium")},
      {"tight", *range_preset("tight")},
      {"one suited class", only({{"JTs", 1.0}})},
      {"uneven weights", only({{"AA", 0.37}, {"KQo", 0.81}, {"72o", 0.05}, {"T9s", 1.0}, {"55", 0.6}})},
  };
  // A few random weights all over the grid, of no dyadic form at all.
  RangeWeights random{};
  std::uint64_t state = 3;
  for (double& w : random) w = splitmix64_uniform(state) < 0.4 ? splitmix64_uniform(state) : 0.0;
  ranges.push_back({"random weights", random});

  const ExactCase cases[] = {
      {"Ah Kd", "Qs Js 2c"},        {"7c 7d", "Ah 7s 2d"},     {"5h 4h", "Ah 3h 2c Kd"},
      {"Qc Jc", "Kc Tc 2d 9s 3h"},  {"2c 3d", "As Ks Qs Js Ts"}, {"Ac Ad", "Ah Kd 8c 5s 2h"},
  };
  for (const auto& [name, range] : ranges) {
    for (const ExactCase& c : cases) {
      EXPECT_EQ(equity(c.hero, c.board, range), reference_equity(c.hero, c.board, range))
          << name << ": " << c.hero << " on " << c.board;
    }
  }
}

TEST(Equity, ShortBoardsAreEnumeratedExactly) {
  // Three cards to come (17296 boards) and four (211876 boards), with narrow ranges to keep the
  // step-by-step form quick.
  const RangeWeights narrow = only({{"AA", 1.0}, {"QJs", 0.5}});
  EXPECT_EQ(equity("Kh Kd", "7s 2c", narrow), reference_equity("Kh Kd", "7s 2c", narrow));
  EXPECT_EQ(equity("Kh Kd", "7s", only({{"AA", 1.0}})), reference_equity("Kh Kd", "7s", only({{"AA", 1.0}})));
}

TEST(Equity, PreflopSamplingEqualsTheStepByStepFormBitForBit) {
  struct Case {
    const char* hero;
    const char* range_name;
    RangeWeights range;
  };
  RangeWeights halves = *range_preset("tight");
  for (std::size_t i = 0; i < halves.size(); i += 3) halves[i] = halves[i] > 0 ? 0.5 : 0.25;
  RangeWeights uneven = *range_preset("any-two");
  for (std::size_t i = 0; i < uneven.size(); ++i) uneven[i] = 0.3 + 0.004 * static_cast<double>(i);
  const Case cases[] = {
      {"Ah Kd", "any-two", *range_preset("any-two")},
      {"Kd Ah", "any-two", *range_preset("any-two")},
      {"7c 7d", "premium", *range_preset("premium")},
      {"As Ah", "premium", *range_preset("premium")},
      {"9h 8h", "halves and quarters", halves},
      {"Qs 2d", "uneven weights", uneven},
      {"Ah Kd", "one class", only({{"AKo", 1.0}})},
      {"As Ah", "the last aces", only({{"AA", 1.0}})},  // many boards leave no villain hand
      {"Td 9d", "halves", only({{"KK", 0.5}, {"QJs", 0.5}, {"72o", 0.5}})},
  };
  for (const Case& c : cases) {
    const double e = equity(c.hero, "", c.range);
    EXPECT_EQ(e, reference_equity(c.hero, "", c.range)) << c.hero << " vs " << c.range_name;
    // Every narrower walk gives the same as the widest one that this processor has.
    for (VectorLevel level : {VectorLevel::avx2, VectorLevel::scalar}) {
      eval_limit_vector_level(level);
      EXPECT_EQ(equity(c.hero, "", c.range), e)
          << c.hero << " vs " << c.range_name << " (level " << static_cast<int>(eval_vector_level()) << ")";
    }
    eval_limit_vector_level(VectorLevel::avx512);
    eval_set_vector_paths(false);
    EXPECT_EQ(equity(c.hero, "", c.range), e) << c.hero << " vs " << c.range_name << " (scalar)";
    eval_set_vector_paths(true);
    // Every estimate is a whole number of half points over the 100000 samples.
    EXPECT_TRUE(testing::is_mean_of_halves(e, 100000)) << c.hero << " vs " << c.range_name;
  }
}

// Weights that do not add up exactly: most draws are decided from the weights in fixed point. With
// a coarse fixed point almost none are, and the exact running totals decide; the result is the
// same at every precision.
TEST(Equity, PreflopDrawOverUnevenWeightsIsTheSameAtEveryPrecision) {
  RangeWeights uneven{};
  std::uint64_t state = 17;
  for (double& w : uneven) w = splitmix64_uniform(state) < 0.5 ? 0.05 + 0.9 * splitmix64_uniform(state) : 0.0;
  RangeWeights wide = uneven;  // weights over thirty binary orders of magnitude
  for (std::size_t i = 0; i < wide.size(); i += 5) wide[i] = wide[i] > 0 ? 1e-9 * wide[i] : 0.0;
  for (const auto& [name, range] : {std::pair{"uneven", uneven}, std::pair{"wide", wide}}) {
    const double want = reference_equity("Jc Th", "", range);
    for (VectorLevel level : {VectorLevel::avx512, VectorLevel::avx2, VectorLevel::scalar}) {
      eval_limit_vector_level(level);
      for (int bits : {1 << 20, 30, 16, 8}) {
        equity_limit_approximation_bits(bits);
        EXPECT_EQ(equity("Jc Th", "", range), want)
            << name << " with " << bits << " bits, level " << static_cast<int>(eval_vector_level());
      }
    }
    eval_limit_vector_level(VectorLevel::avx512);
    equity_limit_approximation_bits(1 << 20);
  }
}

TEST(Equity, PreflopSeedFollowsTheCardOrder) {
  const RangeWeights any = *range_preset("any-two");
  const double ak = equity("Ah Kd", "", any);
  EXPECT_EQ(equity("Ah Kd", "", any), ak);
  EXPECT_NE(equity("Kd Ah", "", any), ak);
  EXPECT_NEAR(equity("Kd Ah", "", any), ak, 0.01);
  EXPECT_NEAR(ak, 0.645, 0.01);  // ace-king offsuit against a random hand
}

TEST(Equity, InputOutsideTheContractIsOneHalf) {
  const RangeWeights any = *range_preset("any-two");
  const auto h = cards_of("Ah Kd");
  EXPECT_EQ(equity_vs_range(h[0], h[1], cards_of("Qs Js 2c 3d 4h 5h"), any), 0.5);  // six board cards
  EXPECT_EQ(equity_vs_range(h[0], h[1], cards_of("Qs Js Ah"), any), 0.5);          // hero card on board
  EXPECT_EQ(equity_vs_range(h[0], h[0], cards_of("Qs Js 2c"), any), 0.5);          // the same hole card
  const std::vector<Card> repeated{cards_of("Qs")[0], cards_of("Qs")[0], cards_of("2c")[0]};
  EXPECT_EQ(equity_vs_range(h[0], h[1], repeated, any), 0.5);
  EXPECT_EQ(equity_vs_range(h[0], Card(52), cards_of("Qs Js 2c"), any), 0.5);
  EXPECT_EQ(equity_vs_range(Card(200), h[1], {}, any), 0.5);
  RangeWeights infinite = *range_preset("premium");
  infinite[3] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(equity_vs_range(h[0], h[1], cards_of("Qs Js 2c"), infinite), 0.5);
  EXPECT_EQ(equity_vs_range(h[0], h[1], {}, infinite), 0.5);
}

TEST(Equity, WeightsAboveOneAndNaNFollowTheSameRules) {
  // Weights outside 0..1 are not made by the pages, but a NaN or negative one leaves its class out
  // and one above 1 simply weighs more, on both paths.
  RangeWeights odd = only({{"AA", 2.0}, {"KQs", 1.0}, {"T9o", -1.0}});
  odd[168] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(equity("Jh Jd", "", odd), reference_equity("Jh Jd", "", odd));
  EXPECT_EQ(equity("Jh Jd", "2s 7c 9d", odd), reference_equity("Jh Jd", "2s 7c 9d", odd));
}

}  // namespace
}  // namespace quarro::solve
