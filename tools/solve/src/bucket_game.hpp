#pragma once
// The abstract game every solver plays: a heads-up postflop spot of one to three streets in which
// each player sees only the strength bucket of their own hand on the current street.
//
// This is the game's definition: a node is found by replaying its action history from the root
// (node_at_history), and decision nodes carry the infoset key under which the solvers keep their
// tables. The solvers themselves walk the same game laid out once as a tree (dense_game.hpp).
// Payoffs are player 0's net win in big blinds.
//
// Money: when the first street begins each player has 1 bb in (contribution c = 1). A bet of pot
// fraction f takes the bettor from c to c + 2c*f; no contribution counts for more than `stack`.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "strategy_map.hpp"

namespace quarro::solve {

enum class ActionTag : std::uint8_t { Deal = 0, Next = 1, Check = 2, Bet = 3, Fold = 4, Call = 5, Raise = 6 };

// Deal: deal index. Next: index of the street that begins (1 or 2). Bet: size index (0 = bet1,
// 1 = bet2). Raise: raise number on this street, from 1. The other tags carry payload 0.
struct TreeAction {
  ActionTag tag = ActionTag::Check;
  std::uint64_t payload = 0;

  static constexpr TreeAction deal(std::uint64_t index) { return {ActionTag::Deal, index}; }
  static constexpr TreeAction next(std::uint64_t street) { return {ActionTag::Next, street}; }
  static constexpr TreeAction check() { return {ActionTag::Check, 0}; }
  static constexpr TreeAction bet(std::uint64_t size) { return {ActionTag::Bet, size}; }
  static constexpr TreeAction fold() { return {ActionTag::Fold, 0}; }
  static constexpr TreeAction call() { return {ActionTag::Call, 0}; }
  static constexpr TreeAction raise(std::uint64_t number) { return {ActionTag::Raise, number}; }

  friend constexpr bool operator==(const TreeAction&, const TreeAction&) = default;
};

using History = std::vector<TreeAction>;

struct SampledDeal {
  std::vector<std::uint8_t> p0_buckets;  // one per street in play, first street first
  std::vector<std::uint8_t> p1_buckets;
  std::array<std::uint8_t, 2> p0_hole{};
  std::array<std::uint8_t, 2> p1_hole{};
  std::uint8_t showdown = 2;  // 1: player 0 wins, 0: player 1 wins, 2: split
  std::array<std::uint8_t, 5> board{};  // flop, turn, river

  friend bool operator==(const SampledDeal&, const SampledDeal&) = default;
};

struct BucketGame {
  std::vector<SampledDeal> deals;
  std::uint64_t streets = 1;  // 1: river; 2: turn, river; 3: flop, turn, river
  double bet1 = 0.5;
  double bet2 = 1.0;
  std::uint64_t max_raises = 2;
  double stack = 100.0;
  std::uint8_t buckets = 1;
};

struct ChanceOutcome {
  double probability = 0.0;
  TreeAction action;
};

struct ChanceNode {
  std::vector<ChanceOutcome> outcomes;
};

struct DecisionNode {
  std::string key;
  std::vector<TreeAction> actions;
  std::uint64_t player = 0;
};

struct TerminalNode {
  double payoff = 0.0;  // player 0's net win
};

using GameNode = std::variant<ChanceNode, DecisionNode, TerminalNode>;

// Contribution levels of one street: level 0 after bet 1, level 1 after bet 2, level k + 1 after
// raise number k. Fixed storage so that replaying a history allocates nothing for it.
struct SizeLadder {
  static constexpr std::size_t kSlots = 34;
  std::array<double, kSlots> levels{};
  std::size_t count = 0;
};

// The street letters of a game in play order: ["R"], ["T", "R"] or ["F", "T", "R"].
std::span<const std::string_view> street_letters(std::uint64_t streets);

SizeLadder build_ladder(double c, double bet1, double bet2, std::uint64_t max_raises);

// Fold, Call, and Raise(k) when the ladder has room for it and the stack lies above its level.
std::vector<TreeAction> facing_bet_actions(const SizeLadder& ladder, double stack, std::uint64_t k);

GameNode node_at_history(const BucketGame& game, std::span<const TreeAction> history);

struct InfosetListing {
  std::string key;
  std::vector<TreeAction> actions;
};

// Every infoset key shape of one player, in a fixed order (streets, buckets, then bet lines).
std::vector<InfosetListing> collect_infoset_keys(const BucketGame& game, std::uint64_t player);

// Display text: "Check", "Bet1", "Raise2", "D12", "→2".
std::string fmt_tree_action(const TreeAction& action);

// Text for internal fault messages: Check, Bet(0), Raise(1), ...
std::string debug_tree_action(const TreeAction& action);
std::string debug_history(std::span<const TreeAction> actions);

// Player 0's expected payoff from `history` on when both players play `profile`. Stored
// probabilities are used as they are (not divided by the row sum); an empty row plays uniformly.
double profile_ev(const BucketGame& game, std::span<const TreeAction> history, const StrategyMap& profile);

}  // namespace quarro::solve
