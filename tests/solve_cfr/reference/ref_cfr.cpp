/*
 * Solves the bucketed game by walking its tree literally, asking node_at_history for the node at
 * the end of a growing History. cfr_run_iterations starts two traversals per iteration, and
 * cfr_traverse hands each node to the chance or the decision step, which recurse back into it.
 * Regrets, strategy sums, the lock and the random generator live in one state that the traversals
 * change in place, so the order of visits affects the result.
 */
#include "ref_cfr.hpp"

#include <utility>

#include "solve_result.hpp"

namespace quarro::reference {
namespace {

double traverse_chance(CfrPlusState& state, History& history, const ChanceNode& node, double reach0, double reach1,
                       double weight) {
  // Every chance node draws, the single-outcome street transitions included.
  if (node.outcomes.empty()) engine_fault("internal error: entered unreachable code: 机会节点没有结果");
  const double u = next_uniform(state.rng);
  double total = 0.0;
  for (const ChanceOutcome& o : node.outcomes) total += o.probability;
  // Rounding can leave the running sum just below u; the last outcome is then taken.
  std::size_t chosen = node.outcomes.size() - 1;
  double c = 0.0;
  for (std::size_t j = 0; j < node.outcomes.size(); ++j) {
    c += node.outcomes[j].probability / total;
    // With three equal outcomes and u = 0.5 the sums are 0.33 and 0.67, so index 1 is chosen.
    if (c >= u) {
      chosen = j;
      break;
    }
  }
  history.push_back(node.outcomes[chosen].action);
  const double value = cfr_traverse(state, history, reach0, reach1, weight);
  history.pop_back();
  return value;
}

double traverse_decision(CfrPlusState& state, History& history, const DecisionNode& node, double reach0,
                         double reach1, double weight) {
  const std::optional<std::vector<double>> locked = locked_strategy(state.lock, node.player, node.key, node.actions);
  const std::vector<double> sigma = locked ? *locked : regret_matching(state.regrets, node.key, node.actions);

  std::vector<double> u(node.actions.size());
  // Actions with probability 0 are walked too, because their regrets need a value. Only the acting
  // player's reach is scaled.
  for (std::size_t i = 0; i < node.actions.size(); ++i) {
    history.push_back(node.actions[i]);
    u[i] = node.player == 0 ? cfr_traverse(state, history, reach0 * sigma[i], reach1, weight)
                            : cfr_traverse(state, history, reach0, reach1 * sigma[i], weight);
    history.pop_back();
  }
  double v = 0.0;
  for (std::size_t i = 0; i < u.size(); ++i) v += sigma[i] * u[i];
  if (locked) return v;  // a locked node plays its lock and learns nothing

  // Player 1's regrets are taken from its own view, hence the negated reach.
  const double w = node.player == 0 ? reach1 : -reach0;
  // With player 0's values 2 and -1, even odds and reach0 = 1, v is 0.5 and player 1's changes are
  // -1.5 and +1.5: the action that costs player 0 gains regret.
  for (std::size_t i = 0; i < node.actions.size(); ++i) {
    double& r = infoset_entry(state.regrets, node.key, node.actions[i]);
    const double updated = (u[i] - v) * w + r;
    r = updated > 0.0 ? updated : 0.0;  // floors at 0 and turns NaN into 0
  }
  const double own = node.player == 0 ? reach0 : reach1;
  for (std::size_t i = 0; i < node.actions.size(); ++i) {
    double& s = infoset_entry(state.strategy_sums, node.key, node.actions[i]);
    // For example, sigma 0.4 at iteration 5 with own reach 0.5 adds 0.4 * (5 * 0.5) = 1.
    s = s + sigma[i] * (weight * own);
  }
  return v;
}

}  // namespace

CfrPlusState new_cfr_state(BucketGame game) {
  CfrPlusState state;
  state.game = std::move(game);
  return state;
}

void cfr_run_iterations(CfrPlusState& state, std::uint64_t start, std::uint64_t count) {
  History history;
  for (std::uint64_t i = 1; i <= count; ++i) {
    const double weight = static_cast<double>(start + i);
    // The zero reach selects what is learned. With reach1 = 0 this traversal changes player 1's
    // regrets and player 0's strategy sums; the next one does the opposite and already sees the
    // new regrets.
    cfr_traverse(state, history, 1.0, 0.0, weight);
    cfr_traverse(state, history, 0.0, 1.0, weight);
  }
}

double cfr_traverse(CfrPlusState& state, History& history, double reach0, double reach1, double weight) {
  const GameNode node = node_at_history(state.game, history);
  if (const auto* t = std::get_if<TerminalNode>(&node)) return t->payoff;
  if (const auto* ch = std::get_if<ChanceNode>(&node)) return traverse_chance(state, history, *ch, reach0, reach1, weight);
  return traverse_decision(state, history, std::get<DecisionNode>(node), reach0, reach1, weight);
}

StrategyMap cfr_average_strategy(const CfrPlusState& state) { return average_strategy(state); }

}  // namespace quarro::reference
