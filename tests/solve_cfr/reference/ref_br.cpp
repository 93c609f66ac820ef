/*
 * Measures how much a player could gain by leaving a strategy profile, walking the game tree
 * directly through node_at_history. A best responder is seeded from the profile, improved pass by
 * pass, turned into a pure strategy and then valued against the unchanged opponent. The recursive
 * walks share one History: an action is pushed before the descent and popped after it, so the
 * caller finds its history as it was. profile_value speaks for player 0, while br_pass_value
 * speaks for the responder, and the sign changes between them matter.
 */
#include "ref_br.hpp"

#include <set>

#include "solve_result.hpp"

namespace quarro::reference {
namespace {

// The text with the largest value; among equal values the first in text order.
std::string best_text(const StrategyRow& row) {
  // On an empty row begin equals end, so the loop never dereferences it and the result is the
  // empty text. The strict comparison keeps the earlier of two equal entries: Call 2 and Fold 2
  // give Call.
  auto best = row.begin();
  for (auto it = row.begin(); it != row.end(); ++it) {
    if (it->second > best->second) best = it;
  }
  return best == row.end() ? std::string() : best->first;
}

double profile_value_at(const BucketGame& game, History& history, const StrategyMap& strategy0,
                        const StrategyMap& strategy1) {
  const GameNode node = node_at_history(game, history);
  if (const auto* t = std::get_if<TerminalNode>(&node)) return t->payoff;
  if (const auto* ch = std::get_if<ChanceNode>(&node)) {
    // Dividing by the sum keeps the result a weighted average even if the listed probabilities do
    // not add up to 1.
    double total = 0.0;
    for (const ChanceOutcome& o : ch->outcomes) total += o.probability;
    double value = 0.0;
    for (const ChanceOutcome& o : ch->outcomes) {
      history.push_back(o.action);
      value += (o.probability / total) * profile_value_at(game, history, strategy0, strategy1);
      history.pop_back();
    }
    return value;
  }
  const auto& d = std::get<DecisionNode>(node);
  const StrategyMap& own = d.player == 0 ? strategy0 : strategy1;
  double value = 0.0;
  for (const TreeAction& a : d.actions) {
    const double pi = profile_prob(own, d.key, fmt_tree_action(a), d.actions.size());
    // The negated test also skips NaN. Branches of probability 0 would add nothing, so their
    // subtrees are not walked.
    if (!(pi > 0.0)) continue;
    history.push_back(a);
    value += pi * profile_value_at(game, history, strategy0, strategy1);
    history.pop_back();
  }
  return value;
}

// Follows all actions whatever a profile would play, so keys that the profile never reaches are
// found too. The set merges a key met on several paths, such as a turn key behind different flop
// betting.
void gather_keys(const BucketGame& game, History& history, std::uint64_t player, std::set<std::string>& keys) {
  const GameNode node = node_at_history(game, history);
  if (std::holds_alternative<TerminalNode>(node)) return;
  if (const auto* ch = std::get_if<ChanceNode>(&node)) {
    for (const ChanceOutcome& o : ch->outcomes) {
      history.push_back(o.action);
      gather_keys(game, history, player, keys);
      history.pop_back();
    }
    return;
  }
  const auto& d = std::get<DecisionNode>(node);
  if (d.player == player) keys.insert(d.key);
  for (const TreeAction& a : d.actions) {
    history.push_back(a);
    gather_keys(game, history, player, keys);
    history.pop_back();
  }
}

double non_negative(double x) { return x > 0.0 ? x : 0.0; }

}  // namespace

double profile_prob(const StrategyMap& profile, std::string_view key, std::string_view text, std::size_t n) {
  const double uniform = 1.0 / static_cast<double>(n);
  const auto row = profile.find(key);
  if (row == profile.end()) return uniform;
  // The sum runs over the whole stored row, not just the texts the node offers. A row of Bet1 1
  // and Bet2 3 gives Bet2 3 / 4 = 0.75.
  double sum = 0.0;
  for (const auto& [t, p] : row->second) sum += p;
  // This test must come before the entry lookup: a row that is empty in effect means uniform play,
  // whereas a missing entry in a usable row means 0.
  if (sum <= kEmptySum) return uniform;
  const auto it = row->second.find(text);
  if (it == row->second.end() || !(it->second > 0.0)) return 0.0;
  return it->second / sum;
}

double profile_value(const BucketGame& game, std::span<const TreeAction> history, const StrategyMap& strategy0,
                     const StrategyMap& strategy1) {
  History h(history.begin(), history.end());
  return profile_value_at(game, h, strategy0, strategy1);
}

double br_pass_value(const BucketGame& game, History& history, std::uint64_t responder, const ChoiceMap& choices,
                     const StrategyMap& profile, PassAccumulator& accumulator, double chance_weight,
                     double opponent_reach) {
  const GameNode node = node_at_history(game, history);
  // The payoff is player 0's, so it is negated for player 1. From here up larger is better for the
  // responder, which lets best_text take the maximum for either player.
  if (const auto* t = std::get_if<TerminalNode>(&node)) return responder == 1 ? -t->payoff : t->payoff;
  if (const auto* ch = std::get_if<ChanceNode>(&node)) {
    double total = 0.0;
    for (const ChanceOutcome& o : ch->outcomes) total += o.probability;
    double value = 0.0;
    for (const ChanceOutcome& o : ch->outcomes) {
      history.push_back(o.action);
      // chance_weight is handed down unchanged: it stands for the deal, and the street transitions
      // below have a single outcome.
      value += (o.probability / total) *
               br_pass_value(game, history, responder, choices, profile, accumulator, chance_weight, opponent_reach);
      history.pop_back();
    }
    return value;
  }
  const auto& d = std::get<DecisionNode>(node);
  if (d.player == responder) {
    const auto choice = choices.find(d.key);
    // Index 0 stays in force when the key has no choice, the choice is the empty text, or the text
    // is not offered here.
    std::size_t chosen = 0;
    std::vector<double> values(d.actions.size());
    for (std::size_t i = 0; i < d.actions.size(); ++i) {
      history.push_back(d.actions[i]);
      values[i] = br_pass_value(game, history, responder, choices, profile, accumulator, chance_weight, opponent_reach);
      history.pop_back();
      const std::string text = fmt_tree_action(d.actions[i]);
      // The sum runs over all nodes that share the key, and the responder's own reach is left out.
      // Suppose two equally likely deals, an opponent who bets the winning hand always and the
      // losing one half the time: a call worth -3 and +3 adds 0.5 * -3 + 0.25 * 3 = -0.75.
      accumulator[d.key][text] += values[i] * (chance_weight * opponent_reach);
      if (choice != choices.end() && choice->second == text) chosen = i;
    }
    return values[chosen];
  }
  double value = 0.0;
  for (const TreeAction& a : d.actions) {
    const double pi = profile_prob(profile, d.key, fmt_tree_action(a), d.actions.size());
    // Responder keys that lie only behind skipped actions get no entry in the accumulator.
    if (!(pi > 0.0)) continue;
    history.push_back(a);
    value += pi * br_pass_value(game, history, responder, choices, profile, accumulator, chance_weight,
                                opponent_reach * pi);
    history.pop_back();
  }
  return value;
}

// A pass values actions with the choices of the pass before, so a better choice deep in the tree
// reaches the decision above it one pass later. Too few passes leave upper choices resting on
// outdated ones, and with 0 passes the seed comes back unchanged.
ChoiceMap best_response(const BucketGame& game, std::uint64_t responder, const StrategyMap& profile, ChoiceMap seed,
                        std::uint64_t passes) {
  ChoiceMap choices = std::move(seed);
  PassAccumulator accumulator;
  for (std::uint64_t pass = 0; pass < passes; ++pass) {
    // The entries are sums, so values left from older choices would mix with the new ones.
    accumulator.clear();
    const GameNode root = node_at_history(game, {});
    const auto* deal = std::get_if<ChanceNode>(&root);
    if (deal == nullptr) engine_fault("br：博弈根节点必须是机会节点（发牌）");
    double total = 0.0;
    for (const ChanceOutcome& o : deal->outcomes) total += o.probability;
    History history;
    for (const ChanceOutcome& o : deal->outcomes) {
      history.assign(1, o.action);
      // The root is expanded here so that its normalised probability can enter as the chance
      // weight, 1/3 for each of three equal deals. The returned value is dropped because only the
      // accumulator is needed.
      br_pass_value(game, history, responder, choices, profile, accumulator, o.probability / total, 1.0);
    }
    // Choices change only after the last deal, since the walks read them throughout the pass. Keys
    // that the pass did not reach keep their earlier choice.
    for (const auto& [key, row] : accumulator) {
      if (!row.empty()) choices[key] = best_text(row);
    }
  }
  return choices;
}

ChoiceMap initial_choices(const BucketGame& game, const StrategyMap& profile, std::uint64_t player) {
  ChoiceMap choices;
  // Deal 0 below exists only if the game has a deal.
  if (game.deals.empty()) return choices;
  std::set<std::string> keys;
  History history{TreeAction::deal(0)};
  gather_keys(game, history, player, keys);
  for (const std::string& key : keys) {
    const auto row = profile.find(key);
    choices[key] = row == profile.end() ? std::string() : best_text(row->second);
  }
  return choices;
}

// The chosen text holds the entire row, so profile_prob reads 1 for it and 0 for the other
// actions.
StrategyMap choices_to_strategy(const ChoiceMap& choices) {
  StrategyMap strategy;
  for (const auto& [key, text] : choices) strategy[key][text] = 1.0;
  return strategy;
}

double exploitability(const BucketGame& game, const StrategyMap& profile, std::uint64_t passes) {
  const ChoiceMap br0 = best_response(game, 0, profile, initial_choices(game, profile, 0), passes);
  const ChoiceMap br1 = best_response(game, 1, profile, initial_choices(game, profile, 1), passes);
  // One map can serve both seats because keys begin with the player.
  const double v = profile_value(game, {}, profile, profile);
  const double v0 = profile_value(game, {}, choices_to_strategy(br0), profile);
  const double v1 = profile_value(game, {}, profile, choices_to_strategy(br1));
  // Values are player 0's, so player 1 gains by lowering them. With v = 0.5, v1 = 0.1 and v0 = 0.8
  // the result is 0.4 + 0.3 = 0.7. The floor applies to the sum, not to the two gains.
  return non_negative((v - v1) + (v0 - v));
}

double exploitability_one_side(const BucketGame& game, std::uint64_t free_player, const StrategyMap& profile,
                               std::uint64_t passes) {
  const ChoiceMap br = best_response(game, free_player, profile, initial_choices(game, profile, free_player), passes);
  const StrategyMap bs = choices_to_strategy(br);
  const double v = profile_value(game, {}, profile, profile);
  // Player 1's gain is the drop in player 0's value, hence the reversed order of the subtraction.
  if (free_player == 1) return non_negative(v - profile_value(game, {}, profile, bs));
  return non_negative(profile_value(game, {}, bs, profile) - v);
}

}  // namespace quarro::reference
