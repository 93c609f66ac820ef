#pragma once
// The engine's public solve: a SolveSpec in, a bucket-by-action table of player 0's first decision out,
// with the run's exploitability, a version fingerprint and its figures. The iteration budget is
// split into blocks that run side by side on worker threads and are merged at the end.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "dense_game.hpp"
#include "dense_solvers.hpp"
#include "solve_result.hpp"
#include "solve_spec.hpp"

namespace quarro::solve {

struct ActionFreq {
  std::string action;  // "Check", "Bet1", "Bet2"
  double freq = 0.0;
};

struct BucketRow {
  std::vector<ActionFreq> actions;  // player 0's first decision: Check, Bet1, Bet2
  std::uint64_t bucket = 0;         // 0 = weakest hands
  double ev = 0.0;                  // player 0's mean value over the deals in this bucket, in bb
};

struct WorkbenchResult {
  std::string version;  // "wb-{scope}{buckets}-{algo}-{12 hex digits}"
  std::vector<BucketRow> rows;
  std::map<std::string, double> meta;
  double exploitability = 0.0;  // bb per game
  double seconds = 0.0;
};

// Iterations finished so far, shared with whoever draws progress. The solve only adds to it.
using SolveProgress = std::shared_ptr<std::atomic<std::uint64_t>>;

inline SolveProgress make_solve_progress() { return std::make_shared<std::atomic<std::uint64_t>>(0); }

struct SolveBlock {
  std::uint64_t start = 0;  // iterations of the whole budget before this block
  std::uint64_t count = 0;
};

// Blocks exist to use the hardware threads, but none is smaller than this unless it is the only one.
inline constexpr std::uint64_t kMinBlockIterations = 32768;
inline constexpr std::uint64_t kBestResponsePasses = 4;

// n = max(1, min(iterations / 32768, threads)) blocks; the first iterations % n get one more.
std::vector<SolveBlock> split_blocks(std::uint64_t iterations, std::uint64_t hardware_threads);

// Iterations per progress report of a block: an eighth of it, at least 1.
std::uint64_t block_chunk(std::uint64_t count);

// The seed of block `index`'s generator.
std::uint64_t block_seed(std::uint64_t seed, std::uint64_t index);

// What a finished run leaves besides its result: the game as the solvers read it, block 0's
// solver with every other block merged in, the generator state each block ended with, and the
// exported average strategy. For comparisons in tests and benchmarks.
struct SolveTrace {
  std::shared_ptr<const DenseGame> game;
  std::optional<DenseSolver> merged;
  std::vector<std::uint64_t> block_rngs;
  StrategyMap strategy;
};

// One block: a solver seeded from the block's index, run in chunks of block_chunk(count)
// iterations, each chunk added to `progress` (which may be null) when done.
DenseSolver solve_dense_block(std::uint64_t index, const SolveBlock& block, const SolveSpec& spec,
                              const DenseGame& game, const SolveProgress& progress);

// Compact JSON of a profile, keys and action texts in sorted order, so that equal strategies give
// equal text; a probability that is not finite is written as null.
std::string strategy_fingerprint_text(const StrategyMap& strategy);

std::string hex_string(std::span<const unsigned char> bytes);

// Lower-case hex of the SHA-256 digest of `text`.
std::string sha256_hex(std::string_view text);

// The solve run with the hardware thread count fixed by the caller (tests and benchmarks).
Result<WorkbenchResult> run_solve_with_threads(const SolveSpec& spec, const SolveProgress& progress,
                                               std::uint64_t hardware_threads);
Result<WorkbenchResult> run_solve_traced(const SolveSpec& spec, const SolveProgress& progress,
                                         std::uint64_t hardware_threads, SolveTrace* trace);

// The solve run on as many blocks as the machine has hardware threads.
Result<WorkbenchResult> run_solve(const SolveSpec& spec, const SolveProgress& progress);

// The result table as CSV: a UTF-8 byte-order mark, the header "桶,动作,频率,EV", then one line per
// bucket and action with four decimals.
std::string result_csv(const WorkbenchResult& result);

}  // namespace quarro::solve
