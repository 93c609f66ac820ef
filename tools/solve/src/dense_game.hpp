#pragma once
// The bucketed game laid out for fast solving. Its betting tree does not depend on the cards, so it
// is built once; a deal only supplies the players' buckets (which pick the infoset of each decision
// node) and the showdown. Infosets are numbered densely by street, player, bucket and shape (the
// betting line that leads to the node within its street), with three action slots each:
//   root shape:   Check, Bet1, Bet2
//   facing a bet: Fold, Call, Raise(w + 1)
// so a slot names the same (key text, action) pair that node_at_history's nodes carry.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bucket_game.hpp"
#include "strategy_map.hpp"

namespace quarro::solve {

enum class DenseKind : std::uint8_t { Decision, Fold, Showdown, Next };

struct DenseNode {
  DenseKind kind = DenseKind::Decision;
  std::uint8_t player = 0;  // the player to act
  std::uint8_t street = 0;  // index of the street in play order
  std::uint8_t count = 0;   // number of actions
  std::uint32_t shape = 0;
  double value = 0.0;  // Fold: player 0's payoff; Showdown: the contribution c that is won or lost
  std::array<std::uint32_t, 3> child{};  // Decision: one per action; Next: child[0]
};

// The tree below the deal: nodes[0] is where the first street begins, in depth-first order.
struct DenseTree {
  std::vector<DenseNode> nodes;
  std::uint32_t shapes = 1;  // 1 + 4 * (raises + 1)
  std::uint32_t raises = 0;  // min(max_raises, 32)
};

DenseTree build_dense_tree(const BucketGame& game);

// A shape's actions in slot order, the first `count` of them being the node's.
std::array<TreeAction, 3> shape_actions(const DenseTree& tree, std::uint32_t shape);

// One deal as the solvers read it: the infoset base of each street and player, and the showdown.
struct DenseDeal {
  std::array<std::array<std::uint32_t, 2>, 3> base{};  // infoset of shape 0 on (street, player)
  std::uint8_t showdown = 2;
};

inline double dense_showdown(std::uint8_t showdown, double c) {
  if (showdown == 1) return c;
  if (showdown == 0) return -c;
  return 0.0;
}

// The locked probabilities of an infoset for a node of 2 or 3 actions, as locked_strategy gives them.
struct DenseLock {
  std::vector<std::int32_t> index;          // infoset * 2 + (count == 3): entry in `sigma`, or -1
  std::vector<std::array<double, 3>> sigma;
  std::uint64_t player = 0;
  bool present = false;
};

// Everything the solvers share read-only.
struct DenseGame {
  DenseTree tree;
  std::vector<DenseDeal> deals;
  std::uint64_t streets = 1;
  std::uint32_t buckets = 1;
  std::uint32_t infosets = 0;
  std::vector<std::string> keys;  // key text of every infoset
  std::vector<double> root_cumulative;  // running sums of the deal probabilities over their total
  double root_total = 0.0;              // the sum of the deal probabilities, in deal order
  double root_probability = 0.0;        // 1 / deals
  DenseLock lock;

  std::uint32_t infoset(const DenseDeal& deal, const DenseNode& node) const {
    return deal.base[node.street][node.player] + node.shape;
  }
  const double* locked(std::uint32_t infoset, std::uint8_t count) const {
    if (!lock.present) return nullptr;
    const std::int32_t i = lock.index[std::size_t{infoset} * 2 + (count == 3 ? 1 : 0)];
    return i < 0 ? nullptr : lock.sigma[static_cast<std::size_t>(i)].data();
  }
};

DenseGame build_dense_game(const BucketGame& game, const std::optional<LockedStrategy>& lock);

// The text of an action slot of an infoset ("Check", "Bet1", "Fold", "Raise2", ...).
std::string slot_text(const DenseGame& game, std::uint32_t infoset, std::uint32_t slot);
TreeAction slot_action(const DenseGame& game, std::uint32_t infoset, std::uint32_t slot);

// Slots in the order of their texts, as a StrategyRow lists them.
std::array<std::uint32_t, 3> slots_in_text_order(const DenseGame& game, std::uint32_t infoset);

}  // namespace quarro::solve
