#pragma once
// External-sampling MCCFR with discounted averaging: one traversal per player and iteration; chance
// and the opponent are sampled, every action of the traverser is walked, regrets are floored at 0
// and the strategy sums are weighted by t^strategy_exponent, which leans the average on the late
// iterations. Regrets themselves are not discounted.
#include <cstdint>

#include "bucket_game.hpp"
#include "ref_strategy.hpp"

namespace quarro::reference {
using namespace quarro::solve;  // the game and its types are shared with the engine


struct EsMccfrState : BlockState {
  double strategy_exponent = 1.0;
};

EsMccfrState new_mccfr_state(BucketGame game);

// Iterations t = start + 1 .. start + count (global iteration numbers). Player 1 traverses first;
// the locked player, if any, never traverses.
void mccfr_run_iterations(EsMccfrState& state, std::uint64_t start, std::uint64_t count);

// The traverser's sampled value of the node at `history`. own_reach is the product of the
// traverser's own probabilities along it. `history` is extended and restored.
double mccfr_traverse(EsMccfrState& state, History& history, double own_reach, double t, std::uint64_t traverser);

StrategyMap mccfr_average_strategy(const EsMccfrState& state);

}  // namespace quarro::reference
