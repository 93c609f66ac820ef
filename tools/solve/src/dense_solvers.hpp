#pragma once
// CFR+ and external-sampling discounted MCCFR on the dense game: one descent through the prebuilt
// tree per pass, the tables indexed by infoset and action slot. Every draw, update and sum happens
// in the order and with the arithmetic of the history-replaying form, so the tables, the generator
// state and the exported strategy are the same bit for bit.
#include <cstdint>
#include <vector>

#include "dense_game.hpp"
#include "strategy_map.hpp"

namespace quarro::solve {

// Values by infoset * 3 + slot. `made` marks the entries an update (or a merge) has created: an
// entry that was never made is absent from the table, whatever it holds.
struct DenseTable {
  std::vector<double> value;
  std::vector<std::uint8_t> made;

  void reset(std::size_t slots) {
    value.assign(slots, 0.0);
    made.assign(slots, 0);
  }
  std::size_t entries() const;
};

struct DenseSolver {
  const DenseGame* game = nullptr;
  bool es = true;                 // external-sampling MCCFR, else CFR+
  double strategy_exponent = 1.0;  // MCCFR's weight t^x of the strategy sums
  DenseTable regrets;
  DenseTable strategy_sums;
  std::uint64_t rng = 0;
};

DenseSolver new_dense_solver(const DenseGame& game, bool es);

// Iterations t = start + 1 .. start + count.
void dense_run_iterations(DenseSolver& solver, std::uint64_t start, std::uint64_t count);

// Adds the other solver's entries into the first's, entry by entry.
void dense_merge(DenseSolver& first, const DenseSolver& other);

// Strategy sums as rows, the lock's rows in place of theirs, every row normalised.
StrategyMap dense_average_strategy(const DenseSolver& solver, const std::optional<LockedStrategy>& lock);

}  // namespace quarro::solve
