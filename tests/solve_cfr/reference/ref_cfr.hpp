#pragma once
// Chance-sampled CFR+ with alternating updates: each pass samples one outcome at every chance node,
// walks every action of every decision node below, floors regrets at 0 and weighs the strategy
// sums linearly by the global iteration number.
#include <cstdint>

#include "bucket_game.hpp"
#include "ref_strategy.hpp"

namespace quarro::reference {
using namespace quarro::solve;  // the game and its types are shared with the engine


struct CfrPlusState : BlockState {};

CfrPlusState new_cfr_state(BucketGame game);

// Iterations t = start + 1 .. start + count; t is the solve's global iteration number, so blocks
// that ran side by side stay comparable when merged.
void cfr_run_iterations(CfrPlusState& state, std::uint64_t start, std::uint64_t count);

// Player 0's value of the node at `history`; reach0/reach1 are the players' own reach products,
// weight the iteration number. `history` is extended and restored.
double cfr_traverse(CfrPlusState& state, History& history, double reach0, double reach1, double weight);

StrategyMap cfr_average_strategy(const CfrPlusState& state);

}  // namespace quarro::reference
