/*
 * Solves the bucketed game by external sampling: a traversal tries all actions of one player, the
 * traverser, and draws a single action for the other player and a single outcome at chance nodes.
 * mccfr_run_iterations starts the traversals and mccfr_traverse passes each node to the matching
 * step, which goes down through follow. Values are in the traverser's view throughout, and the
 * shared state is updated on the way back up.
 */
#include "ref_mccfr.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "solve_result.hpp"

namespace quarro::reference {
namespace {

double follow(EsMccfrState& state, History& history, const TreeAction& action, double own_reach, double t,
              std::uint64_t traverser) {
  history.push_back(action);
  const double value = mccfr_traverse(state, history, own_reach, t, traverser);
  history.pop_back();
  return value;
}

// Converting NaN, a negative number or anything from 2^64 up to an unsigned integer is undefined
// in C++, so those inputs are caught before the cast.
std::uint64_t saturating_index(double x) {
  if (!(x > 0.0)) return 0;
  if (x >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(x);
}

double traverse_chance(EsMccfrState& state, History& history, const ChanceNode& node, double own_reach, double t,
                       std::uint64_t traverser) {
  if (node.outcomes.empty()) engine_fault("internal error: entered unreachable code: 机会节点没有结果");
  // Outcomes are taken as equally likely whatever the node lists; the one-outcome street
  // transitions still spend a draw.
  const double u = next_uniform(state.rng);
  const std::uint64_t n = node.outcomes.size();
  // With three outcomes u = 0.5 gives 1.5 and so index 1. The remainder keeps the index in range
  // should the product round up to n, which then wraps to 0.
  const std::uint64_t j = saturating_index(static_cast<double>(n) * u) % n;
  return follow(state, history, node.outcomes[j].action, own_reach, t, traverser);
}

double traverse_decision(EsMccfrState& state, History& history, const DecisionNode& node, double own_reach, double t,
                         std::uint64_t traverser) {
  // A lock comes before regrets: one action is drawn from it and nothing is stored for the node.
  if (const auto locked = locked_strategy(state.lock, node.player, node.key, node.actions)) {
    const double u = next_uniform(state.rng);
    return follow(state, history, node.actions[sample_index(*locked, u)], own_reach, t, traverser);
  }
  const std::vector<double> sigma = regret_matching(state.regrets, node.key, node.actions);
  // The other player's node only samples. Its regrets and sums change in the traversals where that
  // player is the traverser.
  if (node.player != traverser) {
    const double u = next_uniform(state.rng);
    return follow(state, history, node.actions[sample_index(sigma, u)], own_reach, t, traverser);
  }

  std::vector<double> u(node.actions.size());
  for (std::size_t i = 0; i < node.actions.size(); ++i) {
    u[i] = follow(state, history, node.actions[i], own_reach * sigma[i], t, traverser);
  }
  double v = 0.0;
  for (std::size_t i = 0; i < u.size(); ++i) v += sigma[i] * u[i];

  for (std::size_t i = 0; i < node.actions.size(); ++i) {
    double& r = infoset_entry(state.regrets, node.key, node.actions[i]);
    // No reach factor is needed, because the opponent's actions are already drawn as often as its
    // strategy plays them. Values are the traverser's own, so no sign changes either.
    const double updated = (u[i] - v) + r;
    r = updated > 0.0 ? updated : 0.0;  // floors at 0 and turns NaN into 0
  }
  // Exponent 0 weighs all iterations alike, 1 linearly; with exponent 2 iteration 3 counts 9 times
  // as much as iteration 1.
  const double w = std::pow(t, state.strategy_exponent);
  for (std::size_t i = 0; i < node.actions.size(); ++i) {
    double& s = infoset_entry(state.strategy_sums, node.key, node.actions[i]);
    s = s + sigma[i] * (own_reach * w);
  }
  return v;
}

}  // namespace

EsMccfrState new_mccfr_state(BucketGame game) {
  EsMccfrState state;
  state.game = std::move(game);
  return state;
}

void mccfr_run_iterations(EsMccfrState& state, std::uint64_t start, std::uint64_t count) {
  History history;
  const bool player1_locked = state.lock && state.lock->player == 1;
  const bool player0_locked = state.lock && state.lock->player == 0;
  for (std::uint64_t i = 1; i <= count; ++i) {
    const double t = static_cast<double>(start + i);
    // Player 1 goes first, so player 0's traversal already meets the updated regrets. A locked
    // player has nothing to learn and its traversal is left out, which also spends no random
    // draws.
    if (!player1_locked) mccfr_traverse(state, history, 1.0, t, 1);
    if (!player0_locked) mccfr_traverse(state, history, 1.0, t, 0);
  }
}

double mccfr_traverse(EsMccfrState& state, History& history, double own_reach, double t, std::uint64_t traverser) {
  const GameNode node = node_at_history(state.game, history);
  // Flipping the sign here alone is enough, since the steps above only average, subtract or pass
  // on these values.
  if (const auto* term = std::get_if<TerminalNode>(&node)) return traverser == 1 ? -term->payoff : term->payoff;
  if (const auto* ch = std::get_if<ChanceNode>(&node)) return traverse_chance(state, history, *ch, own_reach, t, traverser);
  return traverse_decision(state, history, std::get<DecisionNode>(node), own_reach, t, traverser);
}

StrategyMap mccfr_average_strategy(const EsMccfrState& state) { return average_strategy(state); }

}  // namespace quarro::reference
