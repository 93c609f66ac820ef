#pragma once
// The solve run in its plain form: deals sampled one after another, every block solved by replaying
// histories into hashed tables, and the best response, exploitability and row values walked the same
// way. The engine's run has to give the same results bit for bit.
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "ref_cfr.hpp"
#include "ref_mccfr.hpp"
#include "solve_spec.hpp"
#include "workbench.hpp"

namespace quarro::reference {
using namespace quarro::solve;

// One generator for all deals, never reset; the flop strengths draw from it too.
std::vector<SampledDeal> sample_deals(const SolveSpec& spec);

using BlockSolver = std::variant<CfrPlusState, EsMccfrState>;

BlockSolver new_block_solver(const SolveSpec& spec, BucketGame game, std::optional<LockedStrategy> lock);

// Runs the block in chunks of block_chunk(count), adding each chunk to `progress` (may be null).
BlockSolver solve_block(std::uint64_t index, const SolveBlock& block, const SolveSpec& spec, BucketGame game,
                        std::optional<LockedStrategy> lock, const SolveProgress& progress);

Result<std::vector<BlockSolver>> run_blocks_scoped(std::span<const SolveBlock> blocks, const SolveSpec& spec,
                                                   const BucketGame& game, const std::optional<LockedStrategy>& lock,
                                                   const SolveProgress& progress);

Result<BlockSolver> merge_blocks(std::vector<BlockSolver> blocks);

StrategyMap block_average_strategy(const BlockSolver& solver);

// Player 0's first-decision rows: frequencies of the strategy and mean profile_ev per bucket.
std::vector<BucketRow> result_rows(const SolveSpec& spec, const BucketGame& game, const StrategyMap& strategy);

// What a finished run leaves besides its result, for comparisons with the engine.
struct SolveTrace {
  BucketGame game;
  std::optional<BlockSolver> merged;  // block 0 with every other block added in
  std::vector<std::uint64_t> block_rngs;  // each block's generator state at its end
  StrategyMap strategy;
};

Result<WorkbenchResult> run_solve_with_threads(const SolveSpec& spec, const SolveProgress& progress,
                                               std::uint64_t hardware_threads, SolveTrace* trace = nullptr);

}  // namespace quarro::reference
