#pragma once
// What the two equilibrium solvers learn and how they read it: the regret and strategy-sum tables of
// one block, regret matching, the node lock, the merge of blocks that ran side by side, and the
// export of the average strategy.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bucket_game.hpp"
#include "strategy_map.hpp"

namespace quarro::reference {
using namespace quarro::solve;  // the game and its types are shared with the engine


struct ActionKey {
  std::string key;  // infoset key text
  TreeAction action;

  friend bool operator==(const ActionKey&, const ActionKey&) = default;
};

struct ActionKeyView {
  std::string_view key;
  TreeAction action;
};

struct ActionKeyHash {
  using is_transparent = void;
  std::size_t operator()(const ActionKeyView& k) const noexcept {
    std::size_t h = std::hash<std::string_view>{}(k.key);
    const std::size_t a = (static_cast<std::size_t>(k.action.payload) << 3) ^ static_cast<std::size_t>(k.action.tag);
    return h ^ (a + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2));
  }
  std::size_t operator()(const ActionKey& k) const noexcept { return (*this)(ActionKeyView{k.key, k.action}); }
};

struct ActionKeyEqual {
  using is_transparent = void;
  static ActionKeyView view(const ActionKey& k) { return {k.key, k.action}; }
  static ActionKeyView view(const ActionKeyView& k) { return k; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const noexcept {
    const ActionKeyView x = view(a);
    const ActionKeyView y = view(b);
    return x.key == y.key && x.action == y.action;
  }
};

// (infoset key, action) -> value. Entries appear holding 0.0 on their first update and are never
// removed; a read that finds nothing reads 0.0 and creates nothing.
using ActionTable = std::unordered_map<ActionKey, double, ActionKeyHash, ActionKeyEqual>;

// What both solvers' block states hold.
struct BlockState {
  BucketGame game;
  ActionTable regrets;        // cumulative regrets, floored at 0 on every update
  ActionTable strategy_sums;  // weighted sums of the current strategy
  std::uint64_t rng = 0;      // SplitMix64 state, seeded by the solve run
  std::optional<LockedStrategy> lock;
};

double& infoset_entry(ActionTable& table, std::string_view key, const TreeAction& action);

// Reads without creating: 0.0 for a missing entry.
double table_value(const ActionTable& table, std::string_view key, const TreeAction& action);

// Current strategy of an unlocked node, one probability per action in action order.
std::vector<double> regret_matching(const ActionTable& regrets, std::string_view key,
                                    std::span<const TreeAction> actions);

// The lock's probabilities at a node of the locked player whose key the lock names, in action
// order; none when the node is not locked (or its lock row gives the node's actions no weight).
std::optional<std::vector<double>> locked_strategy(const std::optional<LockedStrategy>& lock, std::uint64_t player,
                                                   std::string_view key, std::span<const TreeAction> actions);

// Adds the other state's regrets and strategy sums into the first's, entry by entry.
void merge_block_state(BlockState& first, const BlockState& other);

// The average-strategy export both algorithms share: strategy sums as rows, locked keys replaced
// by their lock rows, every row normalised.
StrategyMap average_strategy(const BlockState& state);

// One uniform number in [0, 1) from the engine's generator.
double next_uniform(std::uint64_t& rng);

// Samples an index from `probabilities` with one uniform draw: the first index whose running sum
// reaches the draw, the last one when rounding keeps the sum below it.
std::size_t sample_index(std::span<const double> probabilities, double u);

}  // namespace quarro::reference
