/*
 * Keeps regrets and strategy sums in tables keyed by infoset text and action, and turns them into
 * probabilities. During the iterations infoset_entry creates entries, table_value and
 * regret_matching read them, and locked_strategy stands in at nodes a lock covers. Afterwards
 * merge_block_state adds blocks together and average_strategy turns the sums into rows of action
 * text. A total at or below kEmptySum counts as no weight throughout.
 */
#include "ref_strategy.hpp"

#include <algorithm>

#include "rng.hpp"

namespace quarro::reference {

// The view lookup builds no string when the entry exists. The returned reference survives later
// inserts, because unordered_map keeps its elements in place when it rehashes.
double& infoset_entry(ActionTable& table, std::string_view key, const TreeAction& action) {
  const auto it = table.find(ActionKeyView{key, action});
  if (it != table.end()) return it->second;
  return table.emplace(ActionKey{std::string(key), action}, 0.0).first->second;
}

double table_value(const ActionTable& table, std::string_view key, const TreeAction& action) {
  const auto it = table.find(ActionKeyView{key, action});
  return it == table.end() ? 0.0 : it->second;
}

// Regrets of 3, none and 1 give 0.75, 0 and 0.25; without a positive regret each of the n actions
// gets 1 / n.
std::vector<double> regret_matching(const ActionTable& regrets, std::string_view key,
                                    std::span<const TreeAction> actions) {
  std::vector<double> positive;
  positive.reserve(actions.size());
  for (const TreeAction& a : actions) positive.push_back(std::max(table_value(regrets, key, a), 0.0));
  double sum = 0.0;
  for (double r : positive) sum += r;
  const double n = static_cast<double>(actions.size());
  for (double& p : positive) p = sum <= kEmptySum ? 1.0 / n : p / sum;
  return positive;
}

std::optional<std::vector<double>> locked_strategy(const std::optional<LockedStrategy>& lock, std::uint64_t player,
                                                   std::string_view key, std::span<const TreeAction> actions) {
  if (!lock || lock->player != player) return std::nullopt;
  const auto row = lock->rows.find(key);
  if (row == lock->rows.end()) return std::nullopt;
  std::vector<double> p;
  p.reserve(actions.size());
  for (const TreeAction& a : actions) {
    const auto it = row->second.find(fmt_tree_action(a));
    p.push_back(it == row->second.end() ? 0.0 : it->second);
  }
  double sum = 0.0;
  for (double x : p) sum += x;
  // A lock row that gives the node's actions no weight leaves the node to the solver.
  if (sum <= kEmptySum) return std::nullopt;
  for (double& x : p) x /= sum;
  return p;
}

void merge_block_state(BlockState& first, const BlockState& other) {
  for (const auto& [k, value] : other.regrets) infoset_entry(first.regrets, k.key, k.action) += value;
  for (const auto& [k, value] : other.strategy_sums) infoset_entry(first.strategy_sums, k.key, k.action) += value;
}

StrategyMap average_strategy(const BlockState& state) {
  StrategyMap rows;
  for (const auto& [k, sum] : state.strategy_sums) rows[k.key][fmt_tree_action(k.action)] = sum;

  // A locked key exports its lock row whoever's key it is; what the solvers summed there is dropped.
  if (state.lock) {
    for (const auto& [key, lock_row] : state.lock->rows) {
      StrategyRow copy = lock_row;
      double sum = 0.0;
      for (const auto& [text, p] : copy) sum += p;
      // The row is divided by its own sum here and once more in the loop below; a row without
      // weight passes through and becomes uniform there.
      if (sum > kEmptySum) {
        for (auto& [text, p] : copy) p /= sum;
      }
      rows[key] = std::move(copy);
    }
  }

  for (auto& [key, row] : rows) {
    double sum = 0.0;
    for (const auto& [text, p] : row) sum += p;
    const double n = static_cast<double>(row.size());
    for (auto& [text, p] : row) p = sum <= kEmptySum ? 1.0 / n : p / sum;
  }
  return rows;
}

double next_uniform(std::uint64_t& rng) { return splitmix64_uniform(rng); }

// With 0.2, 0.5, 0.3 and a draw of 0.6 the sums run 0.2, 0.7, so index 1 is returned; an empty
// span gives 0.
std::size_t sample_index(std::span<const double> probabilities, double u) {
  double c = 0.0;
  for (std::size_t i = 0; i < probabilities.size(); ++i) {
    c += probabilities[i];
    if (c >= u) return i;
  }
  return probabilities.empty() ? 0 : probabilities.size() - 1;
}

}  // namespace quarro::reference
