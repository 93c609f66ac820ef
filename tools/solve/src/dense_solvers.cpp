/*
 * Learns a strategy by regret matching over the dense game, in two variants chosen by the solver's
 * es flag. Each iteration picks deals at random and walks the tree, reading the current strategy
 * from the regrets on the way down and updating regrets and strategy sums on the way back.
 * dense_run_iterations may be called repeatedly, with start set to the iterations already done.
 * Solvers of the same game may be merged before dense_average_strategy turns the sums into
 * probabilities.
 */
#include "dense_solvers.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "rng.hpp"

namespace quarro::solve {
namespace {

// Every draw advances the solver's state, so adding, dropping or moving one changes the later
// choices.
double draw(std::uint64_t& rng) { return splitmix64_uniform(rng); }

// Takes the first index whose running sum reaches u: {0.2, 0.5, 0.3} and 0.6 give 1. If rounding
// leaves the sum below u, the last index is used.
std::size_t pick(const double* p, std::size_t n, double u) {
  double c = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    c += p[i];
    if (c >= u) return i;
  }
  return n == 0 ? 0 : n - 1;
}

std::uint64_t saturating_index(double x) {
  // Converting a double outside the integer's range is undefined, so NaN, negative and oversized
  // values are caught first.
  if (!(x > 0.0)) return 0;
  if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(x);
}

// The current strategy of an unlocked node: positive regrets normalised, uniform when they are empty.
void regret_match(const double* regrets, std::size_t n, double* sigma) {
  // Regrets 3, -1, 1 give 0.75, 0, 0.25.
  for (std::size_t i = 0; i < n; ++i) sigma[i] = std::max(regrets[i], 0.0);
  double sum = 0.0;
  for (std::size_t i = 0; i < n; ++i) sum += sigma[i];
  const double count = static_cast<double>(n);
  for (std::size_t i = 0; i < n; ++i) sigma[i] = sum <= kEmptySum ? 1.0 / count : sigma[i] / sum;
}

struct Descent {
  const DenseGame& g;
  const DenseDeal* deal = nullptr;
  double* regrets;
  std::uint8_t* regret_made;
  double* sums;
  std::uint8_t* sum_made;
  std::uint64_t& rng;

  // Gives player 0's value. dense_run_iterations calls it with one reach at 1 and the other at 0:
  // with (1, 0) player 1's regrets and player 0's strategy sums move, while the other updates add
  // 0; (0, 1) does the reverse.
  double cfr(std::uint32_t index, double reach0, double reach1, double weight) {
    const DenseNode& node = g.tree.nodes[index];
    switch (node.kind) {
      case DenseKind::Fold: return node.value;
      case DenseKind::Showdown: return dense_showdown(deal->showdown, node.value);
      case DenseKind::Next:
        draw(rng);  // a street transition has one outcome and still draws
        return cfr(node.child[0], reach0, reach1, weight);
      case DenseKind::Decision: break;
    }
    const std::size_t n = node.count;
    const std::uint32_t inf = g.infoset(*deal, node);
    const std::size_t at = std::size_t{inf} * 3;
    const double* locked = g.locked(inf, node.count);
    double sigma[3];
    if (locked != nullptr) {
      for (std::size_t i = 0; i < n; ++i) sigma[i] = locked[i];
    } else {
      regret_match(regrets + at, n, sigma);
    }
    double u[3];
    for (std::size_t i = 0; i < n; ++i) {
      u[i] = node.player == 0 ? cfr(node.child[i], reach0 * sigma[i], reach1, weight)
                              : cfr(node.child[i], reach0, reach1 * sigma[i], weight);
    }
    double v = 0.0;
    for (std::size_t i = 0; i < n; ++i) v += sigma[i] * u[i];
    // Locked nodes learn nothing; their rows in the average come from the lock itself.
    if (locked != nullptr) return v;

    // u is player 0's value, so player 1's regret needs the sign turned.
    const double w = node.player == 0 ? reach1 : -reach0;
    for (std::size_t i = 0; i < n; ++i) {
      double& r = regrets[at + i];
      const double updated = (u[i] - v) * w + r;
      // Regrets stop at 0: 0.5 with an update of -2 becomes 0, not -1.5, so a bad action can
      // return sooner.
      r = updated > 0.0 ? updated : 0.0;
      regret_made[at + i] = 1;
    }
    const double own = node.player == 0 ? reach0 : reach1;
    for (std::size_t i = 0; i < n; ++i) {
      double& s = sums[at + i];
      s = s + sigma[i] * (weight * own);
      sum_made[at + i] = 1;
    }
    return v;
  }

  // Gives the traverser's value. Every action is tried at the traverser's unlocked nodes but one
  // sampled action elsewhere; the sampling already accounts for the opponent's probabilities, so
  // regrets take no reach factor. own_reach serves the strategy sums.
  double es(std::uint32_t index, double own_reach, double sum_weight, std::uint64_t traverser) {
    const DenseNode& node = g.tree.nodes[index];
    switch (node.kind) {
      case DenseKind::Fold: return traverser == 1 ? -node.value : node.value;
      case DenseKind::Showdown: {
        const double payoff = dense_showdown(deal->showdown, node.value);
        return traverser == 1 ? -payoff : payoff;
      }
      case DenseKind::Next:
        draw(rng);
        return es(node.child[0], own_reach, sum_weight, traverser);
      case DenseKind::Decision: break;
    }
    const std::size_t n = node.count;
    const std::uint32_t inf = g.infoset(*deal, node);
    const std::size_t at = std::size_t{inf} * 3;
    // The locked player never traverses, so a locked node is an opponent's node here.
    if (const double* locked = g.locked(inf, node.count)) {
      const double u = draw(rng);
      return es(node.child[pick(locked, n, u)], own_reach, sum_weight, traverser);
    }
    double sigma[3];
    regret_match(regrets + at, n, sigma);
    if (node.player != traverser) {
      const double u = draw(rng);
      return es(node.child[pick(sigma, n, u)], own_reach, sum_weight, traverser);
    }
    double u[3];
    for (std::size_t i = 0; i < n; ++i) u[i] = es(node.child[i], own_reach * sigma[i], sum_weight, traverser);
    double v = 0.0;
    for (std::size_t i = 0; i < n; ++i) v += sigma[i] * u[i];
    for (std::size_t i = 0; i < n; ++i) {
      double& r = regrets[at + i];
      const double updated = (u[i] - v) + r;
      r = updated > 0.0 ? updated : 0.0;
      regret_made[at + i] = 1;
    }
    for (std::size_t i = 0; i < n; ++i) {
      double& s = sums[at + i];
      s = s + sigma[i] * (own_reach * sum_weight);
      sum_made[at + i] = 1;
    }
    return v;
  }
};

// The root deal of a CFR+ pass: the first deal whose running probability reaches the draw.
std::size_t cfr_root_deal(const DenseGame& g, double u) {
  const auto it = std::lower_bound(g.root_cumulative.begin(), g.root_cumulative.end(), u);
  // Rounding can leave the last running sum below the draw; the last deal then serves. Needs at
  // least one deal.
  if (it == g.root_cumulative.end()) return g.root_cumulative.size() - 1;
  return static_cast<std::size_t>(it - g.root_cumulative.begin());
}

}  // namespace

std::size_t DenseTable::entries() const {
  return static_cast<std::size_t>(std::count(made.begin(), made.end(), std::uint8_t{1}));
}

DenseSolver new_dense_solver(const DenseGame& game, bool es) {
  DenseSolver s;
  // The solver keeps a pointer, so the game must outlive it.
  s.game = &game;
  s.es = es;
  s.regrets.reset(std::size_t{game.infosets} * 3);
  s.strategy_sums.reset(std::size_t{game.infosets} * 3);
  return s;
}

void dense_run_iterations(DenseSolver& solver, std::uint64_t start, std::uint64_t count) {
  const DenseGame& g = *solver.game;
  if (count == 0 || g.deals.empty()) return;
  Descent d{g, nullptr, solver.regrets.value.data(), solver.regrets.made.data(), solver.strategy_sums.value.data(),
            solver.strategy_sums.made.data(), solver.rng};
  if (!solver.es) {
    for (std::uint64_t i = 1; i <= count; ++i) {
      // Later iterations weigh more, and counting from start lets a run split over calls keep its
      // weights: start 100 gives 101 first.
      const double weight = static_cast<double>(start + i);
      d.deal = &g.deals[cfr_root_deal(g, draw(solver.rng))];
      d.cfr(0, 1.0, 0.0, weight);
      d.deal = &g.deals[cfr_root_deal(g, draw(solver.rng))];
      d.cfr(0, 0.0, 1.0, weight);
    }
    return;
  }
  const bool player1_locked = g.lock.present && g.lock.player == 1;
  const bool player0_locked = g.lock.present && g.lock.player == 0;
  const std::uint64_t n = g.deals.size();
  for (std::uint64_t i = 1; i <= count; ++i) {
    const double t = static_cast<double>(start + i);
    const double w = std::pow(t, solver.strategy_exponent);
    // Player 1 goes first, so player 0's walk already sees the regrets it changed.
    for (const std::uint64_t traverser : {std::uint64_t{1}, std::uint64_t{0}}) {
      if (traverser == 1 ? player1_locked : player0_locked) continue;
      const double u = draw(solver.rng);
      // n = 10 and u = 0.37 pick deal 3; the remainder keeps the index in range should n * u come
      // to n.
      d.deal = &g.deals[saturating_index(static_cast<double>(n) * u) % n];
      d.es(0, 1.0, w, traverser);
    }
  }
}

// Both solvers must have tables of the same size, as the length of `from` bounds the writes into
// the other.
void dense_merge(DenseSolver& first, const DenseSolver& other) {
  const auto add = [](DenseTable& into, const DenseTable& from) {
    for (std::size_t i = 0; i < from.value.size(); ++i) {
      if (from.made[i] == 0) continue;
      into.value[i] += from.value[i];
      into.made[i] = 1;
    }
  };
  add(first.regrets, other.regrets);
  add(first.strategy_sums, other.strategy_sums);
}

StrategyMap dense_average_strategy(const DenseSolver& solver, const std::optional<LockedStrategy>& lock) {
  const DenseGame& g = *solver.game;
  StrategyMap rows;
  for (std::uint32_t inf = 0; inf < g.infosets; ++inf) {
    const std::size_t at = std::size_t{inf} * 3;
    if (!(solver.strategy_sums.made[at] | solver.strategy_sums.made[at + 1] | solver.strategy_sums.made[at + 2])) {
      continue;
    }
    StrategyRow& row = rows[g.keys[inf]];
    for (std::uint32_t slot = 0; slot < 3; ++slot) {
      if (solver.strategy_sums.made[at + slot]) row[slot_text(g, inf, slot)] = solver.strategy_sums.value[at + slot];
    }
  }
  // Lock rows replace solved ones whole, and are added for keys the solver never reached.
  if (lock) {
    for (const auto& [key, lock_row] : lock->rows) {
      StrategyRow copy = lock_row;
      double sum = 0.0;
      for (const auto& [text, p] : copy) sum += p;
      if (sum > kEmptySum) {
        for (auto& [text, p] : copy) p /= sum;
      }
      rows[key] = std::move(copy);
    }
  }
  // Raw sums become probabilities here: 6 and 2 give 0.75 and 0.25. A row with an empty sum turns
  // uniform over the actions it lists.
  for (auto& [key, row] : rows) {
    double sum = 0.0;
    for (const auto& [text, p] : row) sum += p;
    const double n = static_cast<double>(row.size());
    for (auto& [text, p] : row) p = sum <= kEmptySum ? 1.0 / n : p / sum;
  }
  return rows;
}

}  // namespace quarro::solve
