#pragma once
// Best response, exploitability and expected values on the dense game. The deals are walked in
// parallel, but every sum that runs over deals (the root's values, the best response's accumulated
// action values, the rows' means) is taken in deal order, so the results are those of the
// history-replaying walks bit for bit.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dense_game.hpp"
#include "strategy_map.hpp"

namespace quarro::solve {

// A profile read per infoset and slot: `uniform` infosets play 1/n over a node's n actions, the
// others the slot's probability (0 for an action the row lacks).
struct DenseProfile {
  std::vector<std::uint8_t> uniform;
  std::vector<double> prob;  // infoset * 3 + slot
};

// As best response reads a profile: rows divided by their sum, non-positive entries as 0.
DenseProfile dense_profile(const DenseGame& game, const StrategyMap& profile);

// As profile_ev reads one: stored values as they are, a missing or empty row uniform.
DenseProfile dense_raw_profile(const DenseGame& game, const StrategyMap& profile);

// Player 0's value of every deal's tree, the players playing `p0` and `p1`.
std::vector<double> dense_deal_values(const DenseGame& game, const DenseProfile& p0, const DenseProfile& p1,
                                      std::uint64_t threads);

// The root's value: the deal values weighted by their probability over the total, in deal order.
double dense_root_value(const DenseGame& game, const std::vector<double>& deal_values);

// One best-response pass's summed action values of the responder (key, action text, value), the
// responder following `choices` (key to action text) and the other player `profile`.
StrategyMap dense_pass_sums(const DenseGame& game, std::uint64_t responder,
                            const std::map<std::string, std::string, std::less<>>& choices, const StrategyMap& profile,
                            std::uint64_t threads, std::size_t batch_deals);

// Threads worth starting for walks over every deal's tree: for a small game starting them costs
// more than the whole walk. The results do not depend on the count.
std::uint64_t walk_threads(const DenseGame& game, std::uint64_t threads);

// `threads` walk the deals; each best-response pass takes them in batches of `batch_deals` (0: as
// many as keep the recorded action values to a few million), whose values are added in deal order.
double dense_exploitability(const DenseGame& game, const StrategyMap& profile, std::uint64_t passes,
                            std::uint64_t threads, std::size_t batch_deals = 0);
double dense_exploitability_one_side(const DenseGame& game, std::uint64_t free_player, const StrategyMap& profile,
                                     std::uint64_t passes, std::uint64_t threads, std::size_t batch_deals = 0);

}  // namespace quarro::solve
