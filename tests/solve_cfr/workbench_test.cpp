/*
 * Tests the solve from its building blocks up to finished tables. A spec's iterations are split
 * into blocks, each block gets its own derived seed and runs on a worker, and the merged average
 * strategy yields bucket rows, an exploitability and a version string that carries a digest. The
 * first tests pin the splitting, seeding, hashing, CSV and worker helpers against hand-computed
 * values. The later ones run whole solves through solved() and check distributions, repeatability,
 * locks and error texts, and finally compare exact results.
 */
#include "workbench.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <regex>
#include <set>
#include <stdexcept>

#include "fixtures.hpp"
#include "parallel.hpp"
#include "ref_workbench.hpp"

namespace quarro::solve {
namespace {

// Repeats the SplitMix64 finaliser independently of the solver, so that a changed shift or
// constant in block_seed shows up. The arithmetic relies on unsigned wrap-around modulo 2^64.
std::uint64_t mix_by_hand(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The expected block counts fit one block per full 32768 iterations, at least one and at most the
// thread count: 65535 stays whole while 65536 splits in two. Blocks are contiguous, and the first
// ones take one extra iteration each: 200000 over 6 blocks is 33333 each with 2 left over, so two
// blocks get 33334.
TEST(SplitBlocks, EvenShareWithTheRemainderUpFront) {
  struct Case {
    std::uint64_t iterations;
    std::uint64_t threads;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks;  // start, count
  };
  const std::vector<Case> cases{
      {10000, 8, {{0, 10000}}},
      {0, 8, {{0, 0}}},
      {100000, 8, {{0, 33334}, {33334, 33333}, {66667, 33333}}},
      {65535, 8, {{0, 65535}}},
      {65536, 8, {{0, 32768}, {32768, 32768}}},
      {200000, 15, {{0, 33334}, {33334, 33334}, {66668, 33333}, {100001, 33333}, {133334, 33333}, {166667, 33333}}},
      {1000000, 1, {{0, 1000000}}},
      {1000000, 0, {{0, 1000000}}},  // a machine that cannot tell counts as one thread
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> got;
    for (const SolveBlock& b : split_blocks(c.iterations, c.threads)) got.emplace_back(b.start, b.count);
    EXPECT_EQ(got, c.blocks) << c.iterations << " on " << c.threads;
  }
  const auto eight = split_blocks(20000000, 8);
  ASSERT_EQ(eight.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(eight[i].count, 2500000u);
    EXPECT_EQ(eight[i].start, 2500000u * i);
  }
}

// Integer division drops the remainder: 33334 / 8 gives 4166 and 63 / 8 gives 7. Counts below 8
// would give 0, so they are raised to 1, which keeps a loop stepping by chunks moving forward.
TEST(BlockChunk, AnEighthOfTheBlockAtLeastOne) {
  struct Case {
    std::uint64_t count;
    std::uint64_t chunk;
  };
  for (const Case& c : std::vector<Case>{{33334, 4166}, {33333, 4166}, {2500000, 312500}, {64, 8}, {63, 7}, {7, 1}, {0, 1}}) {
    EXPECT_EQ(block_chunk(c.count), c.chunk) << c.count;
  }
  // 33334 iterations report eight chunks of 4166 and a last one of 6.
  EXPECT_EQ(33334 - 8 * block_chunk(33334), 6u);
}

// The block number is raised by one before multiplying; otherwise block 0 would mix a zero and get
// the same seed of 0 for every spec. The ~0 case makes the addition wrap.
TEST(BlockSeed, MixOfTheSeedTimesTheBlockNumber) {
  struct Case {
    std::uint64_t seed;
    std::uint64_t index;
  };
  for (const Case& c : std::vector<Case>{{42, 0}, {42, 1}, {42, 5}, {0, 0}, {~0ull, 3}}) {
    EXPECT_EQ(block_seed(c.seed, c.index), mix_by_hand((c.seed + 0x9E3779B97F4A7C15ull) * (c.index + 1)))
        << c.seed << " block " << c.index;
  }
  EXPECT_NE(block_seed(42, 0), block_seed(42, 1));
}

TEST(Fingerprint, HexDigestOfSortedCompactJson) {
  // Bytes below 0x10 must keep their leading zero, or different digests could give the same text.
  const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff, 0x5c};
  EXPECT_EQ(hex_string(bytes), "000fa0ff5c");
  EXPECT_EQ(hex_string({}), "");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

  const StrategyMap s{{"P1:Rb0", {{"Fold", 0.25}, {"Call", 0.75}}},
                      {"P0:Rb0", {{"Check", 1.0}, {"Bet1", std::numeric_limits<double>::quiet_NaN()}}}};
  // Keys come out sorted at both levels, whole numbers print without a decimal point, and NaN,
  // which JSON cannot express, becomes null. Any change to this text changes each digest built
  // from it.
  EXPECT_EQ(strategy_fingerprint_text(s), R"({"P0:Rb0":{"Bet1":null,"Check":1},"P1:Rb0":{"Call":0.75,"Fold":0.25}})");
  EXPECT_EQ(strategy_fingerprint_text({}), "{}");
}

// Builds a result with a single bucket row, with the actions in the order in which the CSV prints
// them.
WorkbenchResult one_row(std::uint64_t bucket, double check, double bet1, double bet2, double ev) {
  WorkbenchResult r;
  r.rows.push_back(BucketRow{{{"Check", check}, {"Bet1", bet1}, {"Bet2", bet2}}, bucket, ev});
  return r;
}

TEST(ResultCsv, ByteExactLines) {
  const std::string header = "\xEF\xBB\xBF\xE6\xA1\xB6,\xE5\x8A\xA8\xE4\xBD\x9C,\xE9\xA2\x91\xE7\x8E\x87,EV\n";
  // The size counts bytes, not characters, and includes the closing newline. A result without rows
  // still yields this header.
  EXPECT_EQ(header.size(), 24u);
  EXPECT_EQ(result_csv(WorkbenchResult{}), header);

  // A bucket becomes one line per action, and its single EV is repeated on each of them.
  EXPECT_EQ(result_csv(one_row(0, 0.5, 0.25, 0.25, -1.5)),
            header + "0,Check,0.5000,-1.5000\n0,Bet1,0.2500,-1.5000\n0,Bet2,0.2500,-1.5000\n");
  EXPECT_EQ(result_csv(one_row(7, 0.3333333333333333, 0.3333333333333333, 0.3333333333333333, 0.0)),
            header + "7,Check,0.3333,0.0000\n7,Bet1,0.3333,0.0000\n7,Bet2,0.3333,0.0000\n");
  // Exact ties go to the even digit; everything else to the nearest value.
  EXPECT_EQ(result_csv(one_row(12, 0.03125, 0.09375, 0.99996, 12345.67891)),
            header + "12,Check,0.0312,12345.6789\n12,Bet1,0.0938,12345.6789\n12,Bet2,1.0000,12345.6789\n");

  WorkbenchResult forty;
  for (std::uint64_t b = 0; b < 40; ++b) forty.rows.push_back(one_row(b, 1, 0, 0, 0).rows[0]);
  const std::string csv = result_csv(forty);
  // One header line plus 40 buckets with 3 actions each makes 121 newlines.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 121);
  EXPECT_EQ(csv.find('\r'), std::string::npos);
  EXPECT_TRUE(csv.ends_with("\n39,Bet2,0.0000,0.0000\n"));
}

TEST(RunScopedWorkers, ValuesInOrderAndExceptionsAsText) {
  // Atomic because the workers may increment it at the same time.
  std::atomic<int> ran{0};
  const auto ok = run_scoped_workers<int>(
      5, [&](std::size_t i) { ++ran; return static_cast<int>(i * i); }, "panic");
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, (std::vector<int>{0, 1, 4, 9, 16}));
  EXPECT_EQ(ran.load(), 5);

  ran = 0;
  // Workers 2 and 3 both throw, yet a single error comes back: the label, a colon and the what()
  // text of worker 2. The failures do not keep the other workers from running.
  const auto bad = run_scoped_workers<int>(
      4,
      [&](std::size_t i) -> int {
        ++ran;
        if (i == 2) throw std::runtime_error("boom");
        if (i == 3) throw 7;
        return 1;
      },
      "workbench 求解线程 panic");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "workbench 求解线程 panic:boom");
  EXPECT_EQ(ran.load(), 4);  // every worker ran and was joined

  // A thrown int has no what() text, so the error is the bare label without a colon.
  const auto odd = run_scoped_workers<int>(1, [](std::size_t) -> int { throw 7; }, "panic");
  ASSERT_FALSE(odd.ok());
  EXPECT_EQ(odd.error(), "panic");
}

// Both refusals come back as error results rather than exceptions. Blocks can be merged only if
// they hold the same kind of state, since the two solver variants are distinct alternatives of
// BlockSolver.
TEST(MergeBlocks, EmptyOrMixedBlocksAreRefused) {
  EXPECT_EQ(reference::merge_blocks({}).error(), "至少一个求解块");
  std::vector<reference::BlockSolver> mixed;
  mixed.emplace_back(reference::new_cfr_state(BucketGame{}));
  mixed.emplace_back(reference::new_mccfr_state(BucketGame{}));
  EXPECT_EQ(reference::merge_blocks(std::move(mixed)).error(),
            "internal error: entered unreachable code: 算法配置不一致的块合并");
}

// ---- Whole solves ----

SolveSpec river_spec(bool es, std::uint64_t iterations) {
  // A small game that solves quickly. Fields not set here, such as the stack and bet sizes, keep
  // the defaults of SolveSpec.
  SolveSpec s;
  s.scope = StreetScope::River;
  s.buckets = 6;
  s.deals = 120;
  s.iterations = iterations;
  s.seed = 9;
  s.algo_es = es;
  return s;
}

// Runs one solve with a fresh progress counter. A failed solve is recorded as a test failure and
// an empty result is returned, so callers that index rows have to check the row count first.
WorkbenchResult solved(const SolveSpec& spec, std::uint64_t threads, std::uint64_t* progress_out = nullptr) {
  const SolveProgress progress = make_solve_progress();
  Result<WorkbenchResult> r = run_solve_with_threads(spec, progress, threads);
  EXPECT_TRUE(r.ok()) << r.error();
  if (progress_out != nullptr) *progress_out = progress->load();
  return r.ok() ? std::move(r).value() : WorkbenchResult{};
}

// Compares with exact equality, not a tolerance, because repeated solves must agree to the last
// bit. The run time is left out since it differs between runs. A row count mismatch leaves only
// this helper, not the calling test.
void expect_same_result(const WorkbenchResult& a, const WorkbenchResult& b) {
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.exploitability, b.exploitability);
  ASSERT_EQ(a.rows.size(), b.rows.size());
  for (std::size_t i = 0; i < a.rows.size(); ++i) {
    EXPECT_EQ(a.rows[i].ev, b.rows[i].ev) << i;
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(a.rows[i].actions[k].freq, b.rows[i].actions[k].freq) << i;
  }
}

// The instances below fill these fields by position, so reordering them would silently swap
// numbers of the same type.
struct WholeSolveCase {
  const char* name;
  StreetScope scope;
  bool es;
  std::uint64_t buckets;
  std::uint64_t deals;
  std::uint64_t iterations;
  std::uint64_t threads;
  const char* version_prefix;
  bool large = false;  // skipped under the sanitizer
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const WholeSolveCase& c, std::ostream* os) { *os << c.name; }

class WholeSolve : public ::testing::TestWithParam<WholeSolveCase> {};

TEST_P(WholeSolve, DeterministicTablesOfDistributions) {
  const WholeSolveCase& c = GetParam();
  if (c.large && kUnderSanitizer) GTEST_SKIP() << "too slow under the sanitizer";
  SolveSpec spec;
  spec.scope = c.scope;
  spec.algo_es = c.es;
  spec.buckets = c.buckets;
  spec.deals = c.deals;
  spec.iterations = c.iterations;
  spec.seed = 5;
  std::uint64_t progress = 0;
  const WorkbenchResult a = solved(spec, c.threads, &progress);
  EXPECT_EQ(progress, c.iterations);

  // The prefix is pasted into a regular expression, so it must not contain special characters. The
  // tail has to be exactly 12 lowercase hex digits.
  EXPECT_TRUE(std::regex_match(a.version, std::regex(std::string(c.version_prefix) + "[0-9a-f]{12}"))) << a.version;
  ASSERT_EQ(a.rows.size(), c.buckets);
  for (std::size_t b = 0; b < a.rows.size(); ++b) {
    const BucketRow& row = a.rows[b];
    EXPECT_EQ(row.bucket, b);
    ASSERT_EQ(row.actions.size(), 3u);
    EXPECT_EQ(row.actions[0].action, "Check");
    EXPECT_EQ(row.actions[1].action, "Bet1");
    EXPECT_EQ(row.actions[2].action, "Bet2");
    double sum = 0.0;
    for (const ActionFreq& f : row.actions) {
      EXPECT_GE(f.freq, 0.0);
      EXPECT_LE(f.freq, 1.0);
      sum += f.freq;
    }
    // Dividing by a sum rounds each frequency, so the total is held to a tolerance instead of
    // exactly 1.
    EXPECT_NEAR(sum, 1.0, 1e-12) << "bucket " << b;
    EXPECT_TRUE(std::isfinite(row.ev));
    EXPECT_LE(std::abs(row.ev), spec.stack);
  }
  EXPECT_GE(a.exploitability, 0.0);
  EXPECT_TRUE(std::isfinite(a.exploitability));
  EXPECT_GE(a.seconds, 0.0);

  // The "threads" entry reports the blocks actually used, not the threads asked for: 70000
  // iterations on 4 threads give 2 blocks, and 400 on 2 threads give 1.
  const std::uint64_t blocks = split_blocks(c.iterations, c.threads).size();
  std::set<std::string> keys;
  for (const auto& [k, v] : a.meta) keys.insert(k);
  std::set<std::string> expected{"iterations", "buckets", "deals", "stack", "bet1", "bet2", "max_raises",
                                 "streets", "threads", "exploitability", "seconds"};
  if (c.es) expected.insert("algo_es");
  // Comparing whole sets catches surplus entries as well as lost ones. A new meta entry therefore
  // has to be added to the expected list too.
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(a.meta.at("threads"), static_cast<double>(blocks));
  // Relies on the numeric values of StreetScope, so reordering its enumerators would change the
  // reported street count.
  EXPECT_EQ(a.meta.at("streets"), static_cast<double>(static_cast<int>(c.scope) + 1));
  EXPECT_EQ(a.meta.at("iterations"), static_cast<double>(c.iterations));
  EXPECT_EQ(a.meta.at("exploitability"), a.exploitability);
  EXPECT_EQ(a.meta.at("seconds"), a.seconds);
  if (c.es) {
    EXPECT_EQ(a.meta.at("algo_es"), 1.0);
  }

  // Solves again with the same spec and thread count. With several blocks this also shows that the
  // order in which workers finish has no influence.
  expect_same_result(a, solved(spec, c.threads));

  SolveSpec reseeded = spec;
  reseeded.seed = 6;
  EXPECT_NE(solved(reseeded, c.threads).version, a.version);
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores. These instances run as Scopes/WholeSolve, apart from the plain WholeSolve tests
// below.
INSTANTIATE_TEST_SUITE_P(
    Scopes, WholeSolve,
    ::testing::Values(
        WholeSolveCase{"river_cfr_two_blocks", StreetScope::River, false, 8, 60, 70000, 4, "wb-river8-cfrp-", true},
        WholeSolveCase{"river_es_three_blocks", StreetScope::River, true, 8, 200, 100000, 3, "wb-river8-esdcfr-", true},
        WholeSolveCase{"turn_es", StreetScope::TurnRiver, true, 20, 12, 3000, 4, "wb-turnriver20-esdcfr-"},
        WholeSolveCase{"turn_cfr", StreetScope::TurnRiver, false, 5, 8, 400, 2, "wb-turnriver5-cfrp-"},
        WholeSolveCase{"flop_es", StreetScope::FlopTurnRiver, true, 4, 4, 2000, 2, "wb-ftr4-esdcfr-"},
        WholeSolveCase{"flop_cfr", StreetScope::FlopTurnRiver, false, 3, 3, 60, 1, "wb-ftr3-cfrp-"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each tenfold rise in iterations must bring exploitability below 70% of the previous value.
// Starting from infinity lets the first run pass with any finite result. One thread keeps every
// run to a single block.
TEST(WholeSolve, ExploitabilityFallsWithIterations) {
  struct Case {
    bool es;
    std::vector<std::uint64_t> iterations;
  };
  for (const Case& c : std::vector<Case>{{false, {30, 300, 3000}}, {true, {300, 3000, 30000}}}) {
    double previous = std::numeric_limits<double>::infinity();
    for (const std::uint64_t n : c.iterations) {
      const double e = solved(river_spec(c.es, n), 1).exploitability;
      EXPECT_LT(e, 0.7 * previous) << (c.es ? "es" : "cfr+") << " at " << n << " iterations";
      previous = e;
    }
  }
}

TEST(WholeSolve, ZeroIterationsStillGiveATable) {
  // Starts at 1 so that the 0 expected below proves that the counter was read back.
  std::uint64_t progress = 1;
  const WorkbenchResult r = solved(river_spec(true, 0), 8, &progress);
  EXPECT_EQ(progress, 0u);
  EXPECT_EQ(r.meta.at("threads"), 1.0);
  ASSERT_EQ(r.rows.size(), 6u);
  for (const BucketRow& row : r.rows) {
    for (const ActionFreq& f : row.actions) EXPECT_EQ(f.freq, 0.3333333333333333);
  }
}

TEST(WholeSolve, EmptyBucketsHaveNoValue) {
  // With more buckets than deals some bucket holds no deal.
  SolveSpec spec = river_spec(false, 200);
  spec.buckets = 60;
  spec.deals = 10;
  const WorkbenchResult r = solved(spec, 1);
  int empty = 0;
  for (const BucketRow& row : r.rows) {
    // Recognises an empty bucket by its untouched uniform row; two thirds suffice because the
    // three frequencies sum to 1. The test expects ten deals to leave at least 50 of the 60
    // buckets empty.
    if (row.actions[0].freq == 0.3333333333333333 && row.actions[1].freq == 0.3333333333333333) {
      EXPECT_EQ(row.ev, 0.0) << row.bucket;
      ++empty;
    }
  }
  EXPECT_GE(empty, 50);
}

TEST(WholeSolve, ALockedNodeKeepsItsLock) {
  for (const bool es : {false, true}) {
    SolveSpec spec = river_spec(es, es ? 4000 : 300);
    NodeLock lock;
    lock.player = 0;
    for (std::uint64_t b = 0; b < spec.buckets; b += 2) {
      std::string key = "P0:Rb";
      key += std::to_string(b);
      // Lock weights need not sum to 1: {2, 1, 1} is divided by 4 and must come back as exactly
      // 0.5, 0.25 and 0.25. Only even buckets are locked, so the odd ones remain free and are
      // skipped below.
      lock.strategies[key] = {2, 1, 1};
    }
    spec.nodelock = lock;
    const WorkbenchResult r = solved(spec, 2);
    for (const BucketRow& row : r.rows) {
      if (row.bucket % 2 != 0) continue;
      EXPECT_EQ(row.actions[0].freq, 0.5) << row.bucket;
      EXPECT_EQ(row.actions[1].freq, 0.25) << row.bucket;
      EXPECT_EQ(row.actions[2].freq, 0.25) << row.bucket;
    }
    EXPECT_EQ(r.meta.at("nodelock"), 1.0);
    EXPECT_GE(r.exploitability, 0.0);

    // An empty lock still marks the run as locked and measures only the free player.
    SolveSpec empty = river_spec(es, 200);
    empty.nodelock = NodeLock{{}, 1};
    EXPECT_EQ(solved(empty, 1).meta.at("nodelock"), 1.0);
  }
}

// The full messages are compared, so rewording one breaks this test. All three calls share one
// counter, and its final 0 shows that none of the refused specs counted an iteration.
TEST(WholeSolve, SpecAndLockErrorsComeBackAsText) {
  const SolveProgress progress = make_solve_progress();
  SolveSpec bad = river_spec(true, 1000);
  bad.buckets = 0;
  auto r = run_solve_with_threads(bad, progress, 4);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "buckets 必须在 1..=255（got 0）");

  SolveSpec locked = river_spec(true, 1000);
  locked.nodelock = NodeLock{{{"P0:Rb6", {1, 1, 1}}}, 0};  // bucket 6 of 6 does not exist
  r = run_solve_with_threads(locked, progress, 4);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "nodelock 未知信息集键 P0:Rb6（合法键形如 P1:Rb3 / P0:Rb3:CB1，见 workbench 模块文档）");

  SolveSpec huge = river_spec(true, 1000);
  huge.deals = 5000000;
  r = run_solve(huge, progress);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "deals 不能超过 100000（got 5000000）");
  EXPECT_EQ(progress->load(), 0u);
}

// run_solve takes no thread count, but 100 iterations are too few to split, so the expected single
// block holds on any machine.
TEST(WholeSolve, RunSolveUsesOneBlockForShortSolves) {
  const SolveProgress progress = make_solve_progress();
  const Result<WorkbenchResult> r = run_solve(river_spec(false, 100), progress);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->meta.at("threads"), 1.0);
  EXPECT_EQ(progress->load(), 100u);
}

}  // namespace
}  // namespace quarro::solve

namespace quarro::solve {
namespace {

// Only the game gets these deal and bucket counts. The callers hand solve_block a separate spec
// that still says 120 deals and 6 buckets.
BucketGame sampled_river_game(std::uint64_t deals, std::uint64_t buckets) {
  SolveSpec spec = river_spec(false, 0);
  spec.deals = deals;
  spec.buckets = buckets;
  return build_bucket_game(spec, sample_deals(spec));
}

TEST(SolveBlock, SeedsItsGeneratorFromTheBlockNumberAndCountsProgress) {
  for (const bool es : {false, true}) {
    const SolveSpec spec = river_spec(es, 0);
    const SolveProgress progress = make_solve_progress();
    // A block without iterations draws nothing, so its generator still holds the initial seed.
    // That seed depends on block number 3, not on the start at iteration 10.
    const reference::BlockSolver idle = reference::solve_block(3, SolveBlock{10, 0}, spec, sampled_river_game(5, 4), std::nullopt, progress);
    std::visit([&](const auto& s) { EXPECT_EQ(s.rng, block_seed(spec.seed, 3)); }, idle);
    EXPECT_EQ(idle.index(), es ? 1u : 0u);
    EXPECT_EQ(progress->load(), 0u);

    // 21 is not a multiple of its chunk size of 21 / 8 = 2, so the last single iteration has to be
    // counted as well. The idle block added 0 to the same counter.
    const reference::BlockSolver ran = reference::solve_block(1, SolveBlock{100, 21}, spec, sampled_river_game(5, 4), std::nullopt, progress);
    EXPECT_EQ(progress->load(), 21u);
    if (const auto* m = std::get_if<reference::EsMccfrState>(&ran)) {
      EXPECT_EQ(m->strategy_exponent, 1.5);
    }
  }
}

TEST(SolveBlock, AverageStrategiesAreDistributions) {
  for (const bool es : {false, true}) {
    const SolveSpec spec = river_spec(es, 0);
    const reference::BlockSolver s =
        reference::solve_block(0, SolveBlock{0, es ? 3000u : 300u}, spec, sampled_river_game(40, 5), std::nullopt, nullptr);
    const StrategyMap avg = reference::block_average_strategy(s);
    // Without a lower bound on the size, an empty map would pass the loop below without a single
    // check.
    EXPECT_GT(avg.size(), 20u);
    for (const auto& [key, row] : avg) {
      double sum = 0.0;
      for (const auto& [text, p] : row) {
        EXPECT_GE(p, 0.0) << key << " " << text;
        sum += p;
      }
      EXPECT_NEAR(sum, 1.0, 1e-12) << key;
    }
  }
}

}  // namespace
}  // namespace quarro::solve

namespace quarro::solve {
namespace {

// These solves pin the solver's results bit for bit: any change to a random draw, an update order,
// a block split or a sum changes the average strategy, and with it the version's digest. A faster
// form of the solver has to reproduce them exactly.
TEST(WholeSolve, ResultsArePinnedBitForBit) {
  struct Case {
    StreetScope scope;
    bool es;
    std::uint64_t buckets, deals, iterations, threads;
    const char* version;
    double exploitability;
  };
  // The thread count belongs to the pinned input: 70000 iterations on 2 threads form two blocks
  // and so cover the merge, while the other cases run as one block. Hexadecimal literals state
  // each double exactly, with no decimal rounding.
  const std::vector<Case> cases{
      {StreetScope::River, false, 6, 120, 2000, 1, "wb-river6-cfrp-3a88708b2d81", 0x1.008e8931638b8p-3},
      {StreetScope::River, true, 6, 120, 70000, 2, "wb-river6-esdcfr-946b1fb9aee5", 0x1.39493e926cf0ep-4},
      {StreetScope::TurnRiver, true, 5, 10, 3000, 1, "wb-turnriver5-esdcfr-d95ff38ee692", 0x1.9769983641235p+1},
      {StreetScope::FlopTurnRiver, false, 3, 3, 40, 1, "wb-ftr3-cfrp-be01434ab535", 0x1.994127e0f3742p-3},
  };
  for (const Case& c : cases) {
    if (c.iterations > 10000 && kUnderSanitizer) continue;
    SolveSpec spec;
    spec.scope = c.scope;
    spec.algo_es = c.es;
    spec.buckets = c.buckets;
    spec.deals = c.deals;
    spec.iterations = c.iterations;
    spec.seed = 9;
    const WorkbenchResult r = solved(spec, c.threads);
    EXPECT_EQ(r.version, c.version);
    EXPECT_EQ(r.exploitability, c.exploitability) << c.version;
  }
}

}  // namespace
}  // namespace quarro::solve
