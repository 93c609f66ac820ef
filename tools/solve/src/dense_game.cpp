/*
 * Lays a bucketed game out as arrays the solvers can index. The betting tree is unrolled once by
 * recursion and its nodes carry a shape number; each deal is reduced to base offsets, so that base
 * plus shape gives the infoset. Key texts come from taking that number apart again, so
 * facing_shape, the deal bases, key_text and the lock table must change together. Locked rows are
 * looked up by those keys, which therefore have to be built first.
 */
#include "dense_game.hpp"

#include <algorithm>

#include "solve_result.hpp"
#include "solve_text.hpp"

namespace quarro::solve {
namespace {

// Facing shapes: bet size i (0, 1), g = 1 when player 0 checked first, w raises after the bet.
std::uint32_t facing_shape(std::uint32_t raises, std::uint64_t i, std::uint64_t g, std::uint64_t w) {
  // With 3 raises, bet size 1 without a prior check and after 2 raises gives 1 + 2 * 4 + 2 = 11.
  // Shape 0 is left for the street's roots.
  return 1 + static_cast<std::uint32_t>((i * 2 + g) * (raises + 1) + w);
}

struct TreeBuilder {
  const BucketGame& game;
  DenseTree& tree;
  std::uint64_t streets;

  // Returns an index because growing the vector can move the nodes; callers keep the index across
  // recursive calls and set the child afterwards.
  std::uint32_t add(const DenseNode& node) {
    tree.nodes.push_back(node);
    return static_cast<std::uint32_t>(tree.nodes.size() - 1);
  }

  // The same rules as node_at_history's street replay, unrolled once for every betting line.
  std::uint32_t street_start(std::uint8_t s, double c) {
    // Once the contribution reaches the stack nobody can bet, so the street closes without
    // decision nodes.
    if (!(c < game.stack)) return close_street(s, c);
    const SizeLadder ladder = build_ladder(c, game.bet1, game.bet2, game.max_raises);
    // Added before its subtree so that the street begins at this node. Both roots use shape 0; the
    // player part of the infoset tells them apart.
    const std::uint32_t root0 = add(DenseNode{DenseKind::Decision, 0, s, 3, 0, 0.0, {}});
    // Check, then player 1's root.
    const std::uint32_t root1 = add(DenseNode{DenseKind::Decision, 1, s, 3, 0, 0.0, {}});
    tree.nodes[root0].child[0] = root1;
    const std::uint32_t both_checked = close_street(s, c);
    tree.nodes[root1].child[0] = both_checked;
    for (std::uint64_t i = 0; i < 2; ++i) {
      const std::uint32_t n = facing(s, c, ladder, i, 1, 0);
      tree.nodes[root1].child[1 + i] = n;
    }
    for (std::uint64_t i = 0; i < 2; ++i) {
      const std::uint32_t n = facing(s, c, ladder, i, 0, 0);
      tree.nodes[root0].child[1 + i] = n;
    }
    return root0;
  }

  std::uint32_t facing(std::uint8_t s, double c, const SizeLadder& ladder, std::uint64_t i, std::uint64_t g,
                       std::uint64_t w) {
    // Without a check player 0 bets and player 1 answers; a prior check and each raise swap the
    // roles.
    const std::uint8_t player = (g + w) % 2 == 0 ? 1 : 0;
    const std::vector<TreeAction> actions = facing_bet_actions(ladder, game.stack, w + 1);
    const std::uint32_t me = add(DenseNode{DenseKind::Decision, player, s, static_cast<std::uint8_t>(actions.size()),
                                           facing_shape(tree.raises, i, g, w), 0.0, {}});
    // Fold: the folder's contribution is c before any raise, the bet after one, else level w.
    double a = c;
    if (w == 1) a = ladder.levels[i];
    // Levels 0 and 1 are the two bets and the raises follow from level 2, so after 2 raises the
    // folder has put in levels[2] while a call must match levels[3].
    if (w >= 2) a = ladder.levels[w];
    const double paid = std::min(a, game.stack);
    // An odd g + w means player 0 is the one folding, so the payoff, kept from player 0's side, is
    // negative.
    const std::uint32_t fold = add(DenseNode{DenseKind::Fold, 0, s, 0, 0, (g + w) % 2 == 1 ? -paid : paid, {}});
    tree.nodes[me].child[0] = fold;
    const double level = w == 0 ? ladder.levels[i] : ladder.levels[w + 1];
    const std::uint32_t call = close_street(s, std::min(level, game.stack));
    tree.nodes[me].child[1] = call;
    if (actions.size() == 3) {
      const std::uint32_t raise = facing(s, c, ladder, i, g, w + 1);
      tree.nodes[me].child[2] = raise;
    }
    return me;
  }

  // An all-in still passes through the later streets: called on the first of three it gives Next,
  // Next, Showdown. The solvers draw a random number at each Next node, so these nodes affect the
  // random sequence.
  std::uint32_t close_street(std::uint8_t s, double c) {
    if (s + 1u == streets) return add(DenseNode{DenseKind::Showdown, 0, s, 0, 0, c, {}});
    const std::uint32_t me = add(DenseNode{DenseKind::Next, 0, s, 0, 0, 0.0, {}});
    const std::uint32_t next = street_start(static_cast<std::uint8_t>(s + 1), c);
    tree.nodes[me].child[0] = next;
    return me;
  }
};

// Undoes infoset = ((street * 2 + player) * buckets + bucket) * shapes + shape. With 3 raises,
// shape 11 splits into w = 2 and ig = 2, which ends the key in ":B2R2".
std::string key_text(const DenseGame& g, std::uint32_t infoset) {
  const std::uint32_t shape = infoset % g.tree.shapes;
  std::uint32_t rest = infoset / g.tree.shapes;
  const std::uint32_t bucket = rest % g.buckets;
  rest /= g.buckets;
  const std::uint32_t player = rest % 2;
  const std::uint32_t street = rest / 2;
  std::string key = concat({"P", dec(player), ":", street_letters(g.streets)[street], "b", dec(bucket)});
  if (shape == 0) return key;
  const std::uint32_t f = shape - 1;
  const std::uint32_t w = f % (g.tree.raises + 1);
  const std::uint32_t ig = f / (g.tree.raises + 1);
  key += ig % 2 == 1 ? ":CB" : ":B";
  key += dec(ig / 2 + 1);
  if (w >= 1) key += concat({"R", dec(w)});
  return key;
}

}  // namespace

DenseTree build_dense_tree(const BucketGame& game) {
  DenseTree tree;
  tree.raises = static_cast<std::uint32_t>(std::min<std::uint64_t>(game.max_raises, 32));
  tree.shapes = 1 + 4 * (tree.raises + 1);
  const std::uint64_t streets = street_letters(game.streets).size();
  TreeBuilder builder{game, tree, streets};
  builder.street_start(0, 1.0);
  return tree;
}

std::array<TreeAction, 3> shape_actions(const DenseTree& tree, std::uint32_t shape) {
  if (shape == 0) return {TreeAction::check(), TreeAction::bet(0), TreeAction::bet(1)};
  const std::uint32_t w = (shape - 1) % (tree.raises + 1);
  return {TreeAction::fold(), TreeAction::call(), TreeAction::raise(w + 1)};
}

DenseGame build_dense_game(const BucketGame& game, const std::optional<LockedStrategy>& lock) {
  DenseGame g;
  g.tree = build_dense_tree(game);
  g.streets = street_letters(game.streets).size();
  g.buckets = std::max<std::uint32_t>(game.buckets, 1);
  g.infosets = static_cast<std::uint32_t>(g.streets * 2 * g.buckets * g.tree.shapes);

  g.deals.reserve(game.deals.size());
  for (const SampledDeal& d : game.deals) {
    // Longer bucket sequences are accepted. DenseDeal has room for three streets, so g.streets
    // must not be larger.
    if (d.p0_buckets.size() < g.streets || d.p1_buckets.size() < g.streets) {
      engine_fault("internal error: entered unreachable code: 发牌的桶序列短于街数");
    }
    DenseDeal dd;
    for (std::size_t s = 0; s < g.streets; ++s) {
      for (std::size_t p = 0; p < 2; ++p) {
        const std::uint8_t b = p == 0 ? d.p0_buckets[s] : d.p1_buckets[s];
        if (b >= g.buckets) engine_fault("internal error: entered unreachable code: 桶号超出桶数");
        // Street 1, player 0, bucket 4 with 10 buckets and 17 shapes gives (2 * 10 + 4) * 17 =
        // 408.
        dd.base[s][p] = static_cast<std::uint32_t>(((s * 2 + p) * g.buckets + b) * g.tree.shapes);
      }
    }
    dd.showdown = d.showdown;
    g.deals.push_back(dd);
  }

  // The root's sampling: the same probabilities, total and running sums the chance node gives.
  if (!game.deals.empty()) {
    g.root_probability = 1.0 / static_cast<double>(game.deals.size());
    double total = 0.0;
    // The total is summed instead of taken as 1, because adding 1/n n times can miss 1 by
    // rounding.
    for (std::size_t k = 0; k < game.deals.size(); ++k) total += g.root_probability;
    g.root_total = total;
    g.root_cumulative.resize(game.deals.size());
    double c = 0.0;
    for (std::size_t k = 0; k < game.deals.size(); ++k) {
      c += g.root_probability / total;
      g.root_cumulative[k] = c;
    }
  }

  g.keys.reserve(g.infosets);
  for (std::uint32_t i = 0; i < g.infosets; ++i) g.keys.push_back(key_text(g, i));

  if (lock) {
    g.lock.present = true;
    g.lock.player = lock->player;
    g.lock.index.assign(std::size_t{g.infosets} * 2, -1);
    for (std::uint32_t i = 0; i < g.infosets; ++i) {
      const std::uint32_t player = (i / g.tree.shapes / g.buckets) % 2;
      if (player != lock->player) continue;
      const auto row = lock->rows.find(g.keys[i]);
      if (row == lock->rows.end()) continue;
      const std::array<TreeAction, 3> actions = shape_actions(g.tree, i % g.tree.shapes);
      // The same infoset can occur with and without a raise, so each action count gets its own
      // normalised entry: Fold 0.2, Call 0.3, Raise 0.5 become 0.4 and 0.6 for two actions and
      // stay unchanged for three.
      for (std::uint8_t count : {std::uint8_t{2}, std::uint8_t{3}}) {
        if (i % g.tree.shapes == 0 && count == 2) continue;  // a root always has three actions
        std::array<double, 3> p{};
        for (std::uint8_t k = 0; k < count; ++k) {
          const auto it = row->second.find(fmt_tree_action(actions[k]));
          p[k] = it == row->second.end() ? 0.0 : it->second;
        }
        double sum = 0.0;
        for (std::uint8_t k = 0; k < count; ++k) sum += p[k];
        // The index stays -1, so the solvers treat the node as unlocked.
        if (sum <= kEmptySum) continue;
        for (std::uint8_t k = 0; k < count; ++k) p[k] /= sum;
        g.lock.index[std::size_t{i} * 2 + (count == 3 ? 1 : 0)] = static_cast<std::int32_t>(g.lock.sigma.size());
        g.lock.sigma.push_back(p);
      }
    }
  }
  return g;
}

std::string slot_text(const DenseGame& game, std::uint32_t infoset, std::uint32_t slot) {
  return fmt_tree_action(slot_action(game, infoset, slot));
}

TreeAction slot_action(const DenseGame& game, std::uint32_t infoset, std::uint32_t slot) {
  return shape_actions(game.tree, infoset % game.tree.shapes)[slot];
}

std::array<std::uint32_t, 3> slots_in_text_order(const DenseGame& game, std::uint32_t infoset) {
  // "Bet1" < "Bet2" < "Check"; "Call" < "Fold" < "Raise{n}".
  if (infoset % game.tree.shapes == 0) return {1, 2, 0};
  return {1, 0, 2};
}

}  // namespace quarro::solve
