#pragma once
// How far a profile is from an equilibrium of the bucketed game. A best response is found over the
// game's information sets by a fixed number of policy-improvement passes over the whole tree,
// starting from a seed taken from the profile itself.
#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "bucket_game.hpp"
#include "strategy_map.hpp"

namespace quarro::reference {
using namespace quarro::solve;  // the game and its types are shared with the engine


// A best responder's pure strategy: infoset key -> display text of the chosen action. The empty
// text means no choice; a node without a usable choice plays its first action.
using ChoiceMap = std::map<std::string, std::string, std::less<>>;

// The responder's summed counterfactual action values of one pass, by key and action text.
using PassAccumulator = StrategyMap;

// The probability a profile gives action `text` at `key` of a node with n actions: missing or empty
// rows read as uniform, missing or non-positive entries as 0, the rest divided by the row sum.
double profile_prob(const StrategyMap& profile, std::string_view key, std::string_view text, std::size_t n);

// Player 0's value from `history` on, player 0 playing `strategy0` and player 1 `strategy1`.
double profile_value(const BucketGame& game, std::span<const TreeAction> history, const StrategyMap& strategy0,
                     const StrategyMap& strategy1);

// The responder's value below `history` when it follows `choices` and the other player `profile`;
// every responder action's value is added, weighted by chance and opponent reach, to `accumulator`.
double br_pass_value(const BucketGame& game, History& history, std::uint64_t responder, const ChoiceMap& choices,
                     const StrategyMap& profile, PassAccumulator& accumulator, double chance_weight,
                     double opponent_reach);

ChoiceMap best_response(const BucketGame& game, std::uint64_t responder, const StrategyMap& profile, ChoiceMap seed,
                        std::uint64_t passes);

// The seed of a best response: for every responder key in the tree of the first deal, the action
// with the largest value in the profile's row, or the empty text when the row is missing or empty.
ChoiceMap initial_choices(const BucketGame& game, const StrategyMap& profile, std::uint64_t player);

StrategyMap choices_to_strategy(const ChoiceMap& choices);

// Player 1's gain plus player 0's gain against `profile` (not halved), never below 0.
double exploitability(const BucketGame& game, const StrategyMap& profile, std::uint64_t passes);

// The gain of the free player alone, for a profile in which the other player is locked.
double exploitability_one_side(const BucketGame& game, std::uint64_t free_player, const StrategyMap& profile,
                               std::uint64_t passes);

}  // namespace quarro::reference
