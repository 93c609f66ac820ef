/*
 * Values strategy profiles on the dense game and measures what a player gains by deviating from
 * one. Text-keyed profiles are flattened into arrays indexed by infoset * 3 + slot. A best
 * response starts from the profile's own top actions and improves them in passes: walk the deals,
 * sum the responder's action values, pick anew. The result becomes a pure profile whose root value
 * is compared with the original's. Workers write to separate lists or cells, and the calling
 * thread adds them up.
 */
#include "dense_br.hpp"

#include <algorithm>
#include <utility>

#include "parallel.hpp"
#include "solve_result.hpp"

namespace quarro::solve {
namespace {

// A best responder's choice per infoset: an action slot, or one of these.
constexpr std::int8_t kNoChoice = -2;  // the key has no entry: the profile of the choices plays uniformly
constexpr std::int8_t kNoAction = -1;  // a text that names no action (the empty text): plays nothing

// Best-response passes are limited, so a response can score below the profile it answers; such a
// loss, like NaN, becomes 0.
double non_negative(double x) { return x > 0.0 ? x : 0.0; }


// n is the action count of the node, not of the infoset: the same facing-bet infoset can hold
// nodes with and without a raise, so uniform play means 1/2 at one and 1/3 at the other.
double node_prob(const DenseProfile& p, std::uint32_t inf, std::size_t slot, std::size_t n) {
  if (p.uniform[inf]) return 1.0 / static_cast<double>(n);
  return p.prob[std::size_t{inf} * 3 + slot];
}

double value_below(const DenseGame& g, const DenseDeal& deal, std::uint32_t index, const DenseProfile& p0,
                   const DenseProfile& p1) {
  const DenseNode& node = g.tree.nodes[index];
  switch (node.kind) {
    case DenseKind::Fold: return node.value;
    case DenseKind::Showdown: return dense_showdown(deal.showdown, node.value);
    case DenseKind::Next: return 0.0 + value_below(g, deal, node.child[0], p0, p1);  // one outcome of weight 1
    case DenseKind::Decision: break;
  }
  const DenseProfile& own = node.player == 0 ? p0 : p1;
  const std::uint32_t inf = g.infoset(deal, node);
  double value = 0.0;
  for (std::size_t i = 0; i < node.count; ++i) {
    const double pi = node_prob(own, inf, i, node.count);
    if (!(pi > 0.0)) continue;
    value += pi * value_below(g, deal, node.child[i], p0, p1);
  }
  return value;
}

// Recorded during the walk and added later, because floating-point sums depend on their order.
// `slot` is infoset * 3 + action, not the bare action.
struct Contribution {
  std::uint32_t slot;
  double amount;
};

struct PassWalk {
  const DenseGame& g;
  const DenseDeal& deal;
  std::uint64_t responder;
  const std::vector<std::int8_t>& choices;
  const DenseProfile& profile;
  std::vector<Contribution>& out;
  double chance_weight;

  // Gives the node's value to the responder on this deal. opponent_reach is the product of the
  // opponent's probabilities on the path; the responder's own choices stay out of it, so actions
  // it does not currently choose are valued too.
  double walk(std::uint32_t index, double opponent_reach) {
    const DenseNode& node = g.tree.nodes[index];
    switch (node.kind) {
      case DenseKind::Fold: return responder == 1 ? -node.value : node.value;
      case DenseKind::Showdown: {
        const double payoff = dense_showdown(deal.showdown, node.value);
        return responder == 1 ? -payoff : payoff;
      }
      case DenseKind::Next: return 0.0 + walk(node.child[0], opponent_reach);
      case DenseKind::Decision: break;
    }
    const std::uint32_t inf = g.infoset(deal, node);
    if (node.player == responder) {
      double values[3];
      for (std::size_t i = 0; i < node.count; ++i) {
        values[i] = walk(node.child[i], opponent_reach);
        // The amount carries the weight of the deal and of the opponent's play: value 3, chance
        // weight 0.01 and reach 0.5 record 0.015.
        out.push_back({static_cast<std::uint32_t>(std::size_t{inf} * 3 + i), values[i] * (chance_weight * opponent_reach)});
      }
      const std::int8_t c = choices[inf];
      // Slot 0 stands in when there is no usable choice: for both negative markers, and for a
      // raise (slot 2) at a node of this infoset that offers just two actions.
      return values[c >= 0 && c < node.count ? c : 0];
    }
    double value = 0.0;
    for (std::size_t i = 0; i < node.count; ++i) {
      const double pi = node_prob(profile, inf, i, node.count);
      // A skipped branch records nothing, so infosets reached by no other path keep their previous
      // choice in best_response.
      if (!(pi > 0.0)) continue;
      value += pi * walk(node.child[i], opponent_reach * pi);
    }
    return value;
  }
};

// The slot of an action text at an infoset, or kNoAction.
std::int8_t slot_of_text(const DenseGame& g, std::uint32_t inf, std::string_view text) {
  for (std::uint32_t s = 0; s < 3; ++s) {
    if (slot_text(g, inf, s) == text) return static_cast<std::int8_t>(s);
  }
  return kNoAction;
}

// The text with the largest value (the first in text order among equals), or the empty text.
std::string best_text(const StrategyRow& row) {
  auto best = row.begin();
  for (auto it = row.begin(); it != row.end(); ++it) {
    if (it->second > best->second) best = it;
  }
  return best == row.end() ? std::string() : best->first;
}

void gather(const DenseGame& g, const DenseDeal& deal, std::uint32_t index, std::uint64_t player,
            std::vector<std::uint8_t>& seen) {
  const DenseNode& node = g.tree.nodes[index];
  if (node.kind == DenseKind::Fold || node.kind == DenseKind::Showdown) return;
  if (node.kind == DenseKind::Next) return gather(g, deal, node.child[0], player, seen);
  if (node.player == player) seen[g.infoset(deal, node)] = 1;
  for (std::size_t i = 0; i < node.count; ++i) gather(g, deal, node.child[i], player, seen);
}

// Just the infosets met on the first deal get a starting choice. The others stay kNoChoice, which
// the walk reads as slot 0 and pure_profile as uniform play, until a pass records values for them.
std::vector<std::int8_t> initial_choices(const DenseGame& g, const StrategyMap& profile, std::uint64_t player) {
  std::vector<std::int8_t> choices(g.infosets, kNoChoice);
  if (g.deals.empty()) return choices;
  std::vector<std::uint8_t> seen(g.infosets, 0);
  gather(g, g.deals[0], 0, player, seen);
  for (std::uint32_t inf = 0; inf < g.infosets; ++inf) {
    if (!seen[inf]) continue;
    const auto row = profile.find(g.keys[inf]);
    // A missing row counts as an empty text, not as kNoChoice, so unless a pass replaces it the
    // node plays nothing and is worth 0.
    choices[inf] = row == profile.end() ? kNoAction : slot_of_text(g, inf, best_text(row->second));
  }
  return choices;
}

// One pass's summed action values of the responder, by infoset and slot, and which entries it made.
struct PassSums {
  std::vector<double> acc;
  // Tells a sum that came to 0.0 from an action that no walk recorded.
  std::vector<std::uint8_t> present;
};

void accumulate_pass(const DenseGame& g, std::uint64_t responder, const DenseProfile& profile,
                     const std::vector<std::int8_t>& choices, std::uint64_t threads, std::size_t batch_deals,
                     PassSums& sums) {
  const std::size_t slots = std::size_t{g.infosets} * 3;
  sums.acc.assign(slots, 0.0);
  sums.present.assign(slots, 0);
  const std::size_t n = g.deals.size();
  const std::size_t workers = static_cast<std::size_t>(std::max<std::uint64_t>(threads, 1));
  std::vector<std::vector<Contribution>> out(workers);
  // Batches bound the contributions held at once (about 3 per node and deal at most); each batch is
  // applied in deal order.
  const std::size_t per_deal = std::max<std::size_t>(g.tree.nodes.size(), 1);
  // With 1000 nodes a batch is 4000 deals. For huge trees the quotient shrinks towards 0, and the
  // floor of 16 deals per worker keeps the loop moving.
  const std::size_t batch =
      batch_deals > 0 ? batch_deals : std::max<std::size_t>(workers * 16, std::size_t{4000000} / per_deal);
  const double chance_weight = g.root_probability / g.root_total;
  for (std::size_t lo = 0; lo < n; lo += batch) {
    const std::size_t hi = std::min(n, lo + batch);
    parallel_ranges(hi - lo, threads, [&](std::size_t worker, std::size_t b, std::size_t e) {
      std::vector<Contribution>& mine = out[worker];
      // Clearing keeps the capacity for later batches. It also requires that a worker index gets
      // no more than one range per batch, as a second would wipe the first.
      mine.clear();
      for (std::size_t k = lo + b; k < lo + e; ++k) {
        PassWalk w{g, g.deals[k], responder, choices, profile, mine, chance_weight};
        w.walk(0, 1.0);
      }
    });
    // Lists are applied by worker index, so the sums follow deal order as long as higher workers
    // hold later ranges.
    for (std::vector<Contribution>& list : out) {
      for (const Contribution& c : list) {
        sums.acc[c.slot] += c.amount;
        sums.present[c.slot] = 1;
      }
      // A short last batch may leave some workers without a range; entries left in their lists
      // would be added twice.
      list.clear();
    }
  }
}

// Each pass values an action with the previous pass's choices below it, so a better choice late in
// the hand reaches the earlier decisions a pass later. Zero passes return the starting choices.
std::vector<std::int8_t> best_response(const DenseGame& g, std::uint64_t responder, const DenseProfile& profile,
                                       std::vector<std::int8_t> choices, std::uint64_t passes, std::uint64_t threads,
                                       std::size_t batch_deals) {
  PassSums sums;
  for (std::uint64_t pass = 0; pass < passes; ++pass) {
    accumulate_pass(g, responder, profile, choices, threads, batch_deals, sums);
    for (std::uint32_t inf = 0; inf < g.infosets; ++inf) {
      const std::size_t at = std::size_t{inf} * 3;
      if (!(sums.present[at] | sums.present[at + 1] | sums.present[at + 2])) continue;
      std::int8_t best = -1;
      // The strict comparison in text order settles ties: if Bet1, Bet2 and Check all sum to 0.0,
      // Bet1 (slot 1) wins.
      for (const std::uint32_t s : slots_in_text_order(g, inf)) {
        // An unrecorded raise still holds 0.0 and would otherwise beat actions with negative sums.
        if (!sums.present[at + s]) continue;
        if (best < 0 || sums.acc[at + s] > sums.acc[at + static_cast<std::size_t>(best)]) {
          best = static_cast<std::int8_t>(s);
        }
      }
      choices[inf] = best;
    }
  }
  return choices;
}

// Choice 2 at infoset 5 sets prob[17] to 1. kNoAction leaves all three slots at 0 with the uniform
// flag off, so value_below gives 0 for that node.
DenseProfile pure_profile(const DenseGame& g, const std::vector<std::int8_t>& choices) {
  DenseProfile p;
  p.uniform.assign(g.infosets, 0);
  p.prob.assign(std::size_t{g.infosets} * 3, 0.0);
  for (std::uint32_t inf = 0; inf < g.infosets; ++inf) {
    if (choices[inf] == kNoChoice) {
      p.uniform[inf] = 1;
    } else if (choices[inf] >= 0) {
      p.prob[std::size_t{inf} * 3 + static_cast<std::size_t>(choices[inf])] = 1.0;
    }
  }
  return p;
}

double root_value(const DenseGame& g, const DenseProfile& p0, const DenseProfile& p1, std::uint64_t threads) {
  return dense_root_value(g, dense_deal_values(g, p0, p1, threads));
}

// Infosets start as uniform and lose the flag when their row has a usable sum. Call 3 and Fold 1
// fill the slots Fold, Call, Raise with 0.25, 0.75, 0 when normalised, and with 1, 3, 0 when not.
DenseProfile read_profile(const DenseGame& g, const StrategyMap& profile, bool normalised) {
  DenseProfile p;
  p.uniform.assign(g.infosets, 1);
  p.prob.assign(std::size_t{g.infosets} * 3, 0.0);
  for (std::uint32_t inf = 0; inf < g.infosets; ++inf) {
    const auto row = profile.find(g.keys[inf]);
    if (row == profile.end()) continue;
    double sum = 0.0;
    for (const auto& [text, v] : row->second) sum += v;
    if (sum <= kEmptySum) continue;
    p.uniform[inf] = 0;
    for (std::uint32_t s = 0; s < 3; ++s) {
      const auto it = row->second.find(slot_text(g, inf, s));
      double v = 0.0;
      if (normalised) {
        v = it == row->second.end() || !(it->second > 0.0) ? 0.0 : it->second / sum;
      } else {
        v = it == row->second.end() ? 0.0 : it->second;
      }
      p.prob[std::size_t{inf} * 3 + s] = v;
    }
  }
  return p;
}

}  // namespace

DenseProfile dense_profile(const DenseGame& game, const StrategyMap& profile) { return read_profile(game, profile, true); }

DenseProfile dense_raw_profile(const DenseGame& game, const StrategyMap& profile) {
  return read_profile(game, profile, false);
}

std::vector<double> dense_deal_values(const DenseGame& game, const DenseProfile& p0, const DenseProfile& p1,
                                      std::uint64_t threads) {
  std::vector<double> values(game.deals.size());
  parallel_ranges(values.size(), threads, [&](std::size_t, std::size_t b, std::size_t e) {
    // Each deal has its own cell, so workers need no lock and the split does not affect the
    // result.
    for (std::size_t k = b; k < e; ++k) values[k] = value_below(game, game.deals[k], 0, p0, p1);
  });
  return values;
}

double dense_root_value(const DenseGame& game, const std::vector<double>& deal_values) {
  double value = 0.0;
  const double weight = game.root_probability / game.root_total;
  for (const double v : deal_values) value += weight * v;
  return value;
}

StrategyMap dense_pass_sums(const DenseGame& game, std::uint64_t responder,
                            const std::map<std::string, std::string, std::less<>>& choices, const StrategyMap& profile,
                            std::uint64_t threads, std::size_t batch_deals) {
  std::vector<std::int8_t> dense_choices(game.infosets, kNoChoice);
  for (std::uint32_t inf = 0; inf < game.infosets; ++inf) {
    const auto it = choices.find(game.keys[inf]);
    // A text that fits no slot becomes kNoAction, and the walk then follows slot 0.
    if (it != choices.end()) dense_choices[inf] = slot_of_text(game, inf, it->second);
  }
  PassSums sums;
  accumulate_pass(game, responder, dense_profile(game, profile), dense_choices, threads, batch_deals, sums);
  StrategyMap out;
  for (std::uint32_t inf = 0; inf < game.infosets; ++inf) {
    for (std::uint32_t s = 0; s < 3; ++s) {
      const std::size_t at = std::size_t{inf} * 3 + s;
      if (sums.present[at]) out[game.keys[inf]][slot_text(game, inf, s)] = sums.acc[at];
    }
  }
  return out;
}

std::uint64_t walk_threads(const DenseGame& game, std::uint64_t threads) {
  const std::size_t work = game.deals.size() * game.tree.nodes.size();
  return work < 400000 ? 1 : std::max<std::uint64_t>(threads, 1);
}

double dense_exploitability(const DenseGame& game, const StrategyMap& profile, std::uint64_t passes,
                            std::uint64_t threads, std::size_t batch_deals) {
  const DenseProfile p = dense_profile(game, profile);
  const auto br0 = best_response(game, 0, p, initial_choices(game, profile, 0), passes, threads, batch_deals);
  const auto br1 = best_response(game, 1, p, initial_choices(game, profile, 1), passes, threads, batch_deals);
  const double v = root_value(game, p, p, threads);
  const double v0 = root_value(game, pure_profile(game, br0), p, threads);
  const double v1 = root_value(game, p, pure_profile(game, br1), threads);
  // All three values are player 0's, so player 1 gains by lowering them: v 0.1, v0 0.3 and v1 -0.2
  // give 0.3 + 0.2 = 0.5.
  return non_negative((v - v1) + (v0 - v));
}

double dense_exploitability_one_side(const DenseGame& game, std::uint64_t free_player, const StrategyMap& profile,
                                     std::uint64_t passes, std::uint64_t threads, std::size_t batch_deals) {
  const DenseProfile p = dense_profile(game, profile);
  const auto br = best_response(game, free_player, p, initial_choices(game, profile, free_player), passes, threads, batch_deals);
  const DenseProfile bs = pure_profile(game, br);
  const double v = root_value(game, p, p, threads);
  if (free_player == 1) return non_negative(v - root_value(game, p, bs, threads));
  return non_negative(root_value(game, bs, p, threads) - v);
}

}  // namespace quarro::solve
