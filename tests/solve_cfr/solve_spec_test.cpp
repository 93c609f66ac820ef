/*
 * Checks the way from a solve specification to a playable bucket game: validation and its error
 * texts, mapping hand strength to a bucket, sampling deals from a seed, building the game and
 * normalising a locked strategy. Sampled cards are compared with an independent derivation from
 * the same seed, and their buckets with values recomputed from those cards. That comparison
 * depends on the order of generator draws: the seed is mixed into a state, nine outputs shuffle
 * the deal, flop strengths draw next when the flop is in scope, and only then does the following
 * deal start. Adding, dropping or reordering a draw therefore changes the expected cards. The
 * tests share no mutable state.
 */
#include "solve_spec.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include "eval.hpp"
#include "flop_turn_river.hpp"
#include "rng.hpp"

namespace quarro::solve {
namespace {

// Fields not set here keep the SolveSpec defaults. The ten buckets must match the literal 10 that
// the sampling tests pass to bucket_of when they recompute a bucket.
SolveSpec small_spec(StreetScope scope, std::uint64_t deals, std::uint64_t seed = 42) {
  SolveSpec s;
  s.scope = scope;
  s.deals = deals;
  s.seed = seed;
  s.buckets = 10;
  return s;
}

// One row of the validation table. change edits a default spec; as a plain function pointer it
// accepts only lambdas without captures, which is why the rows use constants.
struct ValidationCase {
  const char* name;
  void (*change)(SolveSpec&);
  const char* error;  // nullptr: valid
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const ValidationCase& c, std::ostream* os) { *os << c.name; }

class ValidateSolveSpec : public ::testing::TestWithParam<ValidationCase> {};

// Every row starts from a fresh default spec, so an error can come only from the fields that the
// row changes. This also requires the defaults themselves to be valid, which the first row checks.
TEST_P(ValidateSolveSpec, FirstFailingCheckGivesItsText) {
  SolveSpec spec;
  GetParam().change(spec);
  const Status s = validate_solve_spec(spec);
  if (GetParam().error == nullptr) {
    EXPECT_TRUE(s.ok()) << s.error();
  } else {
    // A fatal check, because the error text is meaningful only when validation failed.
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), GetParam().error);
  }
}

// NaN compares false with everything, so a check written only as x <= 0 would accept it. The NaN
// rows guard against that.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Limits are tested on both sides: 255 buckets pass and 256 fail, 32 raises pass and 33 fail, a
// stack of 1e6 passes and 1000000.5 fails. The smallest subnormal bet passes because it is still
// positive and finite. Row names become test name suffixes, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidateSolveSpec,
    ::testing::Values(
        ValidationCase{"defaults", [](SolveSpec&) {}, nullptr},
        ValidationCase{"buckets_and_deals_zero",
                       [](SolveSpec& s) {
                         // Both fields are invalid but the expected text is about buckets, which
                         // pins the bucket check ahead of the deals check.
                         s.buckets = 0;
                         s.deals = 0;
                       },
                       "buckets 必须在 1..=255（got 0）"},
        ValidationCase{"buckets_256", [](SolveSpec& s) { s.buckets = 256; }, "buckets 必须在 1..=255（got 256）"},
        ValidationCase{"buckets_255", [](SolveSpec& s) { s.buckets = 255; }, nullptr},
        ValidationCase{"buckets_1", [](SolveSpec& s) { s.buckets = 1; }, nullptr},
        ValidationCase{"deals_zero", [](SolveSpec& s) { s.deals = 0; }, "deals 必须 ≥ 1"},
        ValidationCase{"bet2_nan", [](SolveSpec& s) { s.bet2 = kNaN; }, "bet1/bet2 必须为正有限数"},
        ValidationCase{"bet1_negative", [](SolveSpec& s) { s.bet1 = -0.5; }, "bet1/bet2 必须为正有限数"},
        ValidationCase{"bet1_infinite", [](SolveSpec& s) { s.bet1 = kInf; }, "bet1/bet2 必须为正有限数"},
        ValidationCase{"bet2_zero", [](SolveSpec& s) { s.bet2 = 0.0; }, "bet1/bet2 必须为正有限数"},
        ValidationCase{"bet1_subnormal", [](SolveSpec& s) { s.bet1 = std::numeric_limits<double>::denorm_min(); },
                       nullptr},
        ValidationCase{"bet_before_raises",
                       [](SolveSpec& s) {
                         // Two invalid fields again: the bet error must win over the max_raises
                         // error.
                         s.bet1 = 0.0;
                         s.max_raises = 99;
                       },
                       "bet1/bet2 必须为正有限数"},
        ValidationCase{"max_raises_33", [](SolveSpec& s) { s.max_raises = 33; }, "max_raises ≤ 32（got 33）"},
        ValidationCase{"max_raises_32", [](SolveSpec& s) { s.max_raises = 32; }, nullptr},
        ValidationCase{"stack_zero", [](SolveSpec& s) { s.stack = 0.0; }, "stack 必须为正有限数（bb）"},
        ValidationCase{"stack_nan", [](SolveSpec& s) { s.stack = kNaN; }, "stack 必须为正有限数（bb）"},
        ValidationCase{"stack_negative_infinity", [](SolveSpec& s) { s.stack = -kInf; }, "stack 必须为正有限数（bb）"},
        ValidationCase{"lock_player_2", [](SolveSpec& s) { s.nodelock = NodeLock{{}, 2}; },
                       "nodelock.player 必须是 0 或 1"},
        ValidationCase{"lock_player_1", [](SolveSpec& s) { s.nodelock = NodeLock{{}, 1}; }, nullptr},
        ValidationCase{"iterations_zero", [](SolveSpec& s) { s.iterations = 0; }, nullptr},
        ValidationCase{"seed_max", [](SolveSpec& s) { s.seed = ~std::uint64_t{0}; }, nullptr},
        // Beyond what the engine will allocate or run.
        ValidationCase{"deals_limit", [](SolveSpec& s) { s.deals = 100000; }, nullptr},
        ValidationCase{"deals_over_limit", [](SolveSpec& s) { s.deals = 100001; },
                       "deals 不能超过 100000（got 100001）"},
        ValidationCase{"deals_huge", [](SolveSpec& s) { s.deals = ~std::uint64_t{0}; },
                       "deals 不能超过 100000（got 18446744073709551615）"},
        ValidationCase{"iterations_limit", [](SolveSpec& s) { s.iterations = 100000000; }, nullptr},
        ValidationCase{"iterations_over_limit", [](SolveSpec& s) { s.iterations = 100000001; },
                       "iterations 不能超过 100000000（got 100000001）"},
        ValidationCase{"stack_limit", [](SolveSpec& s) { s.stack = 1e6; }, nullptr},
        ValidationCase{"stack_over_limit", [](SolveSpec& s) { s.stack = 1000000.5; },
                       "stack 不能超过 1000000 bb（got 1000000.5）"},
        ValidationCase{"stack_far_over_limit", [](SolveSpec& s) { s.stack = 2e6; },
                       "stack 不能超过 1000000 bb（got 2000000）"},
        ValidationCase{"stack_astronomical", [](SolveSpec& s) { s.stack = 1e300; },
                       "stack 不能超过 1000000 bb（got 1e+300）"},
        ValidationCase{"scope_out_of_range", [](SolveSpec& s) { s.scope = static_cast<StreetScope>(3); },
                       "scope 必须是 0、1 或 2（got 3）"}),
    [](const auto& info) { return std::string(info.param.name); });

// The bucket is floor(strength * buckets), clamped to 0..buckets-1. So 0.55 of 10 gives 5.5 and
// bucket 5, while 1.0 of 10 gives 10 and is clamped to 9. Negative and NaN strengths land in
// bucket 0, and 7.0 lands in the top bucket.
TEST(BucketOf, FloorOfTheScaledStrengthBelowTheBucketCount) {
  struct Case {
    double strength;
    std::uint8_t buckets;
    std::uint8_t bucket;
  };
  const std::vector<Case> cases{
      {0.0, 10, 0},   {0.55, 10, 5},  {0.0999, 10, 0}, {1.0, 10, 9},     {1.0, 255, 254}, {0.5, 255, 127},
      {0.999, 1, 0},  {1.0, 1, 0},    {-0.3, 5, 0},    {kNaN, 5, 0},     {7.0, 255, 254}, {0.9999999, 25, 24},
  };
  for (const Case& c : cases) {
    // The cast to int makes the bucket count print as a number; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(bucket_of(c.strength, c.buckets), c.bucket) << c.strength << " x " << int(c.buckets);
  }
}

// The first deal drawn from a seed, worked out with the published SplitMix64 constants.
std::array<std::uint8_t, 9> first_deal_by_hand(std::uint64_t seed) {
  // The output function of SplitMix64. It leaves the state alone, so the caller has to add the
  // increment before each call.
  const auto mix = [](std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  // The seed is not the shuffle's state itself: its first output is. The addition wraps modulo
  // 2^64 for large seeds such as ~0, which is well defined for unsigned values.
  std::uint64_t state = mix(seed + 0x9E3779B97F4A7C15ull);
  std::array<std::uint8_t, 52> deck{};
  std::iota(deck.begin(), deck.end(), std::uint8_t{0});
  // A Fisher-Yates shuffle run from the top and stopped after nine swaps, since a deal needs nine
  // cards. Position i swaps with one of 0..i, itself included, and is final afterwards, so
  // positions 43..51 hold distinct cards.
  for (int i = 51; i >= 43; --i) {
    state += 0x9E3779B97F4A7C15ull;
    std::swap(deck[i], deck[mix(state) % (i + 1)]);
  }
  std::array<std::uint8_t, 9> cards{};
  // Ascending deck order is the order cards_of uses: two cards for player 0, two for player 1,
  // then five for the board.
  std::copy(deck.begin() + 43, deck.end(), cards.begin());
  return cards;
}

// Flattens a deal in the order of deck positions 43..51, so it can be compared element by element
// with first_deal_by_hand.
std::array<std::uint8_t, 9> cards_of(const SampledDeal& d) {
  return {d.p0_hole[0], d.p0_hole[1], d.p1_hole[0], d.p1_hole[1], d.board[0],
          d.board[1],   d.board[2],   d.board[3],   d.board[4]};
}

TEST(SampleDeals, TheDealGeneratorStartsAtTheFirstOutputOfTheSeed) {
  for (std::uint64_t seed : {0ull, 42ull, 7777777ull, ~0ull}) {
    const auto deals = sample_deals(small_spec(StreetScope::River, 1, seed));
    ASSERT_EQ(deals.size(), 1u);
    EXPECT_EQ(cards_of(deals[0]), first_deal_by_hand(seed)) << seed;
  }
}

TEST(SampleDeals, RiverBucketsAndShowdownsComeFromTheCards) {
  const auto deals = sample_deals(small_spec(StreetScope::River, 60));
  ASSERT_EQ(deals.size(), 60u);
  // Counts deals with a winner, so that the showdown check cannot pass on a sample made up mostly
  // of ties.
  int decided = 0;
  for (const SampledDeal& d : deals) {
    std::array<std::uint8_t, 9> cards = cards_of(d);
    // Sorting puts equal cards side by side for adjacent_find. It works on a copy, so the deal's
    // own card order survives for the checks below.
    std::sort(cards.begin(), cards.end());
    EXPECT_EQ(std::adjacent_find(cards.begin(), cards.end()), cards.end()) << "repeated card";
    ASSERT_EQ(d.p0_buckets.size(), 1u);
    ASSERT_EQ(d.p1_buckets.size(), 1u);
    EXPECT_EQ(d.p0_buckets[0], bucket_of(river_hand_strength(d.board, d.p0_hole), 10));
    EXPECT_EQ(d.p1_buckets[0], bucket_of(river_hand_strength(d.board, d.p1_hole), 10));
    const HandValue v0 = evaluate7({d.p0_hole[0], d.p0_hole[1], d.board[0], d.board[1], d.board[2], d.board[3], d.board[4]});
    const HandValue v1 = evaluate7({d.p1_hole[0], d.p1_hole[1], d.board[0], d.board[1], d.board[2], d.board[3], d.board[4]});
    // Showdown codes: 1 when player 0 wins, 0 when player 1 wins, 2 for a tie.
    EXPECT_EQ(d.showdown, v0 > v1 ? 1 : (v0 < v1 ? 0 : 2));
    decided += d.showdown != 2;
  }
  EXPECT_GT(decided, 40);
}

TEST(SampleDeals, EqualSpecsGiveEqualDealsAndOtherSeedsOthers) {
  const SolveSpec spec = small_spec(StreetScope::TurnRiver, 6);
  const auto a = sample_deals(spec);
  EXPECT_EQ(a, sample_deals(spec));
  SolveSpec other = spec;
  other.seed = 43;
  EXPECT_NE(a, sample_deals(other));
  for (const SampledDeal& d : a) {
    ASSERT_EQ(d.p0_buckets.size(), 2u);
    // The turn bucket may depend only on the first four board cards. Bucket lists run in street
    // order, so with this scope index 0 is the turn and index 1 the river.
    const std::array<std::uint8_t, 4> turn{d.board[0], d.board[1], d.board[2], d.board[3]};
    EXPECT_EQ(d.p0_buckets[0], bucket_of(turn_hand_strength(turn, d.p0_hole), 10));
    EXPECT_EQ(d.p1_buckets[0], bucket_of(turn_hand_strength(turn, d.p1_hole), 10));
    EXPECT_EQ(d.p1_buckets[1], bucket_of(river_hand_strength(d.board, d.p1_hole), 10));
  }
}

TEST(SampleDeals, FlopStrengthsDrawFromTheDealGenerator) {
  const auto ftr = sample_deals(small_spec(StreetScope::FlopTurnRiver, 2));
  const auto river = sample_deals(small_spec(StreetScope::River, 2));
  // The first shuffle is the same; the flop strengths then take 2 x 24 outputs per player.
  EXPECT_EQ(cards_of(ftr[0]), cards_of(river[0]));
  // The second deals differ because only the flop scope consumed extra outputs after the first
  // shuffle.
  EXPECT_NE(cards_of(ftr[1]), cards_of(river[1]));

  // Rebuilds the generator as it stands after the first shuffle: the mixed seed 42, moved on by
  // the nine outputs that positions 51..43 used.
  std::uint64_t state = splitmix64_jump(splitmix64_mix(42 + kSplitMix64Gamma), 9);
  const SampledDeal& d = ftr[0];
  ASSERT_EQ(d.p0_buckets.size(), 3u);
  const std::array<std::uint8_t, 3> flop{d.board[0], d.board[1], d.board[2]};
  // This call advances state, and the next one continues from there, so player 0 has to be
  // evaluated before player 1. Swapping the two lines would give both players other samples.
  EXPECT_EQ(d.p0_buckets[0], bucket_of(flop_hand_strength(flop, d.p0_hole, 24, state), 10));
  EXPECT_EQ(d.p1_buckets[0], bucket_of(flop_hand_strength(flop, d.p1_hole, 24, state), 10));
  const std::array<std::uint8_t, 4> turn{d.board[0], d.board[1], d.board[2], d.board[3]};
  EXPECT_EQ(d.p0_buckets[1], bucket_of(turn_hand_strength(turn, d.p0_hole), 10));
  EXPECT_EQ(d.p0_buckets[2], bucket_of(river_hand_strength(d.board, d.p0_hole), 10));

  // The second deal's shuffle continues where the flop strengths left the generator.
  std::array<std::uint8_t, 52> deck{};
  // Each deal shuffles a freshly ordered deck; only the generator state carries over from the deal
  // before.
  std::iota(deck.begin(), deck.end(), std::uint8_t{0});
  for (std::size_t i = 51; i >= 43; --i) std::swap(deck[i], deck[splitmix64_next(state) % (i + 1)]);
  EXPECT_EQ(ftr[1].p0_hole, (std::array<std::uint8_t, 2>{deck[43], deck[44]}));
  EXPECT_EQ(ftr[1].board[4], deck[51]);
}

// With a single bucket every strength is clamped to 0, and the two streets in scope still give two
// entries per player.
TEST(SampleDeals, OneBucketHoldsEveryHand) {
  SolveSpec spec = small_spec(StreetScope::TurnRiver, 20);
  spec.buckets = 1;
  for (const SampledDeal& d : sample_deals(spec)) {
    EXPECT_EQ(d.p0_buckets, (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(d.p1_buckets, (std::vector<std::uint8_t>{0, 0}));
  }
}

TEST(BuildBucketGame, CopiesTheBettingAndCountsStreets) {
  SolveSpec spec = small_spec(StreetScope::FlopTurnRiver, 1);
  spec.bet1 = 0.33;
  spec.bet2 = 0.75;
  spec.max_raises = 3;
  spec.stack = 40.0;
  spec.buckets = 200;
  // One default deal is enough, as only the number of deals is checked.
  const BucketGame g = build_bucket_game(spec, {SampledDeal{}});
  EXPECT_EQ(g.streets, 3u);
  // Exact comparison of doubles is right here because the values are copied, not computed.
  EXPECT_EQ(g.bet1, 0.33);
  EXPECT_EQ(g.bet2, 0.75);
  EXPECT_EQ(g.max_raises, 3u);
  EXPECT_EQ(g.stack, 40.0);
  EXPECT_EQ(g.buckets, 200);
  EXPECT_EQ(g.deals.size(), 1u);
  EXPECT_EQ(scope_name(StreetScope::River), "river");
  EXPECT_EQ(scope_name(StreetScope::TurnRiver), "turnriver");
  EXPECT_EQ(scope_name(StreetScope::FlopTurnRiver), "ftr");
}

// The game has no deals: the lock tests show that keys are judged by street, bucket count and
// betting, not by the cards sampled.
BucketGame river_game_with_buckets(std::uint8_t buckets) {
  SolveSpec spec = small_spec(StreetScope::River, 1);
  spec.buckets = buckets;
  return build_bucket_game(spec, {});
}

TEST(NormaliseNodeLock, DividesEachListByItsSum) {
  const BucketGame g = river_game_with_buckets(4);
  // Weights follow the node's action order, here Check, Bet1, Bet2. The sum is 4, so 2, 1, 1
  // become 0.5, 0.25, 0.25, all exact in binary and therefore comparable with ==.
  const Result<LockedStrategy> r = normalise_node_lock(g, NodeLock{{{"P0:Rb3", {2, 1, 1}}}, 0});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->player, 0u);
  EXPECT_EQ(r->rows, (StrategyMap{{"P0:Rb3", {{"Check", 0.5}, {"Bet1", 0.25}, {"Bet2", 0.25}}}}));

  // Only the sum is checked: a negative weight stays negative.
  const Result<LockedStrategy> neg =
      normalise_node_lock(g, NodeLock{{{"P1:Rb0:CB2R2", {2, -1}}, {"P1:Rb2", {1, 0, 0}}}, 1});
  ASSERT_TRUE(neg.ok()) << neg.error();
  // The weights 2 and -1 sum to 1, so dividing leaves them as they are.
  EXPECT_EQ(neg->rows.at("P1:Rb0:CB2R2"), (StrategyRow{{"Fold", 2.0}, {"Call", -1.0}}));
  EXPECT_EQ(neg->rows.at("P1:Rb2"), (StrategyRow{{"Check", 1.0}, {"Bet1", 0.0}, {"Bet2", 0.0}}));

  // A key the locked player never meets in play is accepted.
  EXPECT_TRUE(normalise_node_lock(g, NodeLock{{{"P0:Rb1:B1", {1, 1, 1}}}, 0}).ok());
  // A lock without any strategies is valid.
  EXPECT_TRUE(normalise_node_lock(g, NodeLock{}).ok());
}

TEST(NormaliseNodeLock, ErrorTexts) {
  const BucketGame g = river_game_with_buckets(4);
  struct Case {
    std::string key;
    std::vector<double> weights;
    std::uint64_t player;
    std::string error;
  };
  // Shared by four rows whose sums are 0, NaN, -0.25 and infinity. One NaN or infinite weight is
  // enough to spoil the sum.
  const std::string nan_sum = "nodelock P0:Rb3 概率向量之和必须为正有限数";
  const std::string unknown = "（合法键形如 P1:Rb3 / P0:Rb3:CB1，见 workbench 模块文档）";
  const std::vector<Case> cases{
      {"P0:Rb3", {1, 1}, 0, "nodelock P0:Rb3 概率向量长度 2 与动作数 3 不符（动作序 [\"Check\", \"Bet1\", \"Bet2\"]）"},
      {"P0:Rb3:B1", {1, 1}, 0,
       "nodelock P0:Rb3:B1 概率向量长度 2 与动作数 3 不符（动作序 [\"Fold\", \"Call\", \"Raise1\"]）"},
      {"P0:Rb3", {2, 1, 1}, 1, "nodelock 未知信息集键 P0:Rb3" + unknown},  // only the locked player's keys
      {"P0:Rb4", {2, 1, 1}, 0, "nodelock 未知信息集键 P0:Rb4" + unknown},  // bucket 4 of 4
      {"P0:Tb0", {2, 1, 1}, 0, "nodelock 未知信息集键 P0:Tb0" + unknown},  // a street not played
      {"P0:Rb3:B1R3", {1, 1}, 0, "nodelock 未知信息集键 P0:Rb3:B1R3" + unknown},
      {"P0:Rb3", {0, 0, 0}, 0, nan_sum},
      {"P0:Rb3", {1, kNaN, 1}, 0, nan_sum},
      {"P0:Rb3", {-1, 0.5, 0.25}, 0, nan_sum},
      {"P0:Rb3", {kInf, 1, 1}, 0, nan_sum},
  };
  for (const Case& c : cases) {
    // A new lock for each row keeps exactly one key in the map, so the error can only concern that
    // key.
    NodeLock lock;
    lock.player = c.player;
    lock.strategies[c.key] = c.weights;
    const Result<LockedStrategy> r = normalise_node_lock(g, lock);
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
}

}  // namespace
}  // namespace quarro::solve
