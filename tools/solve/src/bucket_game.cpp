/*
 * Rebuilds a node of the betting game by replaying its history, and computes a profile's expected
 * value by walking on from there. node_at_history takes the deal, cuts the remaining actions at
 * each Next and hands the slices to play_street, which returns either a node or the contribution
 * that the next street starts from. Replay and collect_infoset_keys build their keys with the same
 * two functions, and profile rows are looked up by those keys and by fmt_tree_action's texts, so
 * these formats must change together. Histories found to break the rules end in engine_fault.
 */
#include "bucket_game.hpp"

#include <algorithm>

#include "solve_result.hpp"
#include "solve_text.hpp"

namespace quarro::solve {
namespace {

constexpr std::string_view kUnreachable = "internal error: entered unreachable code: ";

// street_letters returns spans over these arrays, so they must outlive every call.
constexpr std::array<std::string_view, 1> kRiverLetters{"R"};
constexpr std::array<std::string_view, 2> kTurnLetters{"T", "R"};
constexpr std::array<std::string_view, 3> kFlopLetters{"F", "T", "R"};

// Player 1 in bucket 3 on the turn gets "P1:Tb3". The pot and the earlier streets are not in the
// key, so spots that differ only in those share one strategy row.
std::string root_key(std::uint64_t player, std::string_view letter, std::uint64_t bucket) {
  return concat({"P", dec(player), ":", letter, "b", dec(bucket)});
}

// "P{}:{}b{}:{B|CB}{n}" and, after w raises, "R{w}".
std::string facing_key(std::uint64_t player, std::string_view letter, std::uint64_t bucket, bool after_check,
                       std::uint64_t size_number, std::uint64_t raises) {
  // Check, Bet(1), Raise(1) on the river brings player 1 back to act; in bucket 2 the key is
  // "P1:Rb2:CB2R1".
  std::string key = root_key(player, letter, bucket);
  key += after_check ? ":CB" : ":B";
  key += std::to_string(size_number);
  if (raises >= 1) key += concat({"R", dec(raises)});
  return key;
}

std::vector<TreeAction> root_actions() { return {TreeAction::check(), TreeAction::bet(0), TreeAction::bet(1)}; }

// Declared noreturn because the callers carry on as if their check had passed.
[[noreturn]] void illegal_street(std::string_view letter, std::span<const TreeAction> street) {
  engine_fault(concat({kUnreachable, "非法 ", letter, " 街历史 ", debug_history(street)}));
}

double level_or_fault(const SizeLadder& ladder, std::uint64_t index, std::string_view letter,
                      std::span<const TreeAction> street) {
  // With max_raises = 2 the ladder holds levels 0 to 3, so calling a third raise would need level
  // 4 and ends here.
  if (index >= ladder.count) illegal_street(letter, street);
  return ladder.levels[index];
}

// What one street's actions lead to: a node inside the street, or the street's close with the
// contribution it leaves.
struct StreetOutcome {
  bool closed = false;
  double c = 0.0;  // when closed
  GameNode node;   // when not closed
};

// Works on one street's actions, without the Next that ends them; c is what each player has in
// when the street begins. The short check lines are settled first, then the bet line is read by
// its last action: a fold ends the hand, a call closes the street, and a bet or raise leaves the
// other player to act.
StreetOutcome play_street(const BucketGame& game, std::string_view letter, double c, std::uint8_t b0,
                          std::uint8_t b1, std::span<const TreeAction> street) {
  const SizeLadder ladder = build_ladder(c, game.bet1, game.bet2, game.max_raises);
  // Does not test the index, so each use needs a size check before it.
  const auto is = [&](std::size_t i, ActionTag tag) { return street[i].tag == tag; };

  if (street.empty()) {
    return {false, 0.0, DecisionNode{root_key(0, letter, b0), root_actions(), 0}};
  }
  if (street.size() == 1 && is(0, ActionTag::Check)) {
    return {false, 0.0, DecisionNode{root_key(1, letter, b1), root_actions(), 1}};
  }
  if (street.size() == 2 && is(0, ActionTag::Check) && is(1, ActionTag::Check)) {
    // Two checks add no money, so c passes on unchanged; the node is only a filler when closed is
    // true.
    return {true, c, TerminalNode{}};
  }

  // A bet line: [Bet(i), ...] from player 0, or [Check, Bet(i), ...] from player 1.
  std::uint64_t g = 0;
  // g is the player who made the bet and bet_at is its position in the street.
  std::size_t bet_at = 0;
  if (is(0, ActionTag::Bet)) {
    g = 0;
    bet_at = 0;
  } else if (street.size() >= 2 && is(0, ActionTag::Check) && is(1, ActionTag::Bet)) {
    g = 1;
    bet_at = 1;
  } else {
    illegal_street(letter, street);
  }
  const std::uint64_t i = street[bet_at].payload;
  if (i > 1) illegal_street(letter, street);

  const std::span<const TreeAction> after = street.subspan(bet_at + 1);
  // Looks at tags only; the level of a raise follows from its place in the line, not from its
  // payload.
  const auto only_raises = [](std::span<const TreeAction> xs) {
    return std::all_of(xs.begin(), xs.end(), [](const TreeAction& a) { return a.tag == ActionTag::Raise; });
  };

  if (!after.empty() && (after.back().tag == ActionTag::Fold || after.back().tag == ActionTag::Call) &&
      only_raises(after.first(after.size() - 1))) {
    const std::uint64_t w = after.size() - 1;
    if (after.back().tag == ActionTag::Fold) {
      // The folder loses what they had in before the last bet or raise: c against a bare bet, the
      // bet's level after one raise, level w after more. With c = 1 and bets of 0.5 and 1 the
      // levels are 2, 3, 5, 9, so Bet(0), Raise(1), Fold costs player 0 the 2 of the bet.
      double a = c;
      if (w == 1) a = level_or_fault(ladder, i, letter, street);
      if (w >= 2) a = level_or_fault(ladder, w, letter, street);
      const double paid = std::min(a, game.stack);
      // Actions alternate from the bettor g, so player 0 is the one folding when g + w is odd, and
      // the payoff is then negative.
      return {false, 0.0, TerminalNode{(g + w) % 2 == 1 ? -paid : paid}};
    }
    // A call matches the last bet or raise: level i without raises, otherwise w + 1, since raise w
    // stands one slot above its number.
    const double level = w == 0 ? level_or_fault(ladder, i, letter, street) : level_or_fault(ladder, w + 1, letter, street);
    return {true, std::min(level, game.stack), TerminalNode{}};
  }
  if (!only_raises(after)) illegal_street(letter, street);

  const std::uint64_t w = after.size();
  // The player to act is the one who did not make the last bet or raise: after player 0's bare
  // bet, g + w = 0 and player 1 answers.
  const std::uint64_t player = (g + w) % 2 == 0 ? 1 : 0;
  const std::uint8_t bucket = player == 0 ? b0 : b1;
  return {false, 0.0,
          DecisionNode{facing_key(player, letter, bucket, g == 1, i + 1, w), facing_bet_actions(ladder, game.stack, w + 1),
                       player}};
}

// Both players have c in at showdown, so the winner's net gain is the other's c.
double showdown_payoff(const SampledDeal& deal, double c) {
  if (deal.showdown == 1) return c;
  if (deal.showdown == 0) return -c;
  return 0.0;
}

// One history vector serves the whole recursion. Each push is matched by a pop after the call, so
// siblings start from the same prefix.
double profile_ev_at(const BucketGame& game, History& history, const StrategyMap& profile) {
  const GameNode node = node_at_history(game, history);
  if (const auto* t = std::get_if<TerminalNode>(&node)) return t->payoff;
  if (const auto* ch = std::get_if<ChanceNode>(&node)) {
    double total = 0.0;
    // Dividing by the sum keeps the weights adding up to one when 1/n is not exact.
    for (const ChanceOutcome& o : ch->outcomes) total += o.probability;
    double value = 0.0;
    for (const ChanceOutcome& o : ch->outcomes) {
      history.push_back(o.action);
      value += (o.probability / total) * profile_ev_at(game, history, profile);
      history.pop_back();
    }
    return value;
  }
  const auto& d = std::get<DecisionNode>(node);
  const auto row = profile.find(d.key);
  double m = 0.0;
  if (row != profile.end()) {
    for (const auto& [text, p] : row->second) m += p;
  }
  double value = 0.0;
  for (const TreeAction& a : d.actions) {
    double weight = 0.0;
    // A missing row leaves m at 0 and has to take this branch, because the other one dereferences
    // row; kEmptySum must therefore not be negative.
    if (m <= kEmptySum) {
      weight = 1.0 / static_cast<double>(d.actions.size());
    } else {
      const auto it = row->second.find(fmt_tree_action(a));
      weight = it == row->second.end() ? 0.0 : it->second;
    }
    // Written as a negation so that NaN is skipped as well as zero; an action absent from the row
    // has weight 0 and its subtree is not walked.
    if (!(weight > 0.0)) continue;
    history.push_back(a);
    value += weight * profile_ev_at(game, history, profile);
    history.pop_back();
  }
  return value;
}

}  // namespace

std::span<const std::string_view> street_letters(std::uint64_t streets) {
  if (streets == 1) return kRiverLetters;
  if (streets == 2) return kTurnLetters;
  return kFlopLetters;
}

SizeLadder build_ladder(double c, double bet1, double bet2, std::uint64_t max_raises) {
  SizeLadder ladder;
  // The cap of 32 keeps count within the 34 slots of the ladder.
  const std::uint64_t raises = std::min<std::uint64_t>(max_raises, 32);
  ladder.count = static_cast<std::size_t>(raises) + 2;
  // For c = 1, bets 0.5 and 1 and two raises the levels come out as 2, 3, 5, 9.
  ladder.levels[0] = bet1 * (2.0 * c) + c;
  // Every raise doubles the increment over c, starting from bet 2's, whichever bet was made.
  double d = (2.0 * c) * bet2;
  ladder.levels[1] = c + d;
  for (std::uint64_t k = 1; k <= raises; ++k) {
    d = d + d;
    ladder.levels[k + 1] = c + d;
  }
  return ladder;
}

std::vector<TreeAction> facing_bet_actions(const SizeLadder& ladder, double stack, std::uint64_t k) {
  std::vector<TreeAction> actions{TreeAction::fold(), TreeAction::call()};
  // k is the number of the raise on offer, whose level sits at k + 1. The comparison is strict: a
  // raise that would reach exactly the stack is not offered.
  if (k + 1 < ladder.count && stack > ladder.levels[k + 1]) actions.push_back(TreeAction::raise(k));
  return actions;
}

GameNode node_at_history(const BucketGame& game, std::span<const TreeAction> history) {
  if (history.empty()) {
    ChanceNode root;
    root.outcomes.reserve(game.deals.size());
    const double p = 1.0 / static_cast<double>(game.deals.size());
    for (std::size_t k = 0; k < game.deals.size(); ++k) root.outcomes.push_back({p, TreeAction::deal(k)});
    return root;
  }
  if (history[0].tag != ActionTag::Deal) engine_fault(concat({kUnreachable, "首动作必为 Deal"}));
  if (history[0].payload >= game.deals.size()) {
    engine_fault(concat({kUnreachable, "Deal 序号 ", dec(history[0].payload), " 超出发牌数 ", dec(game.deals.size())}));
  }
  const SampledDeal& deal = game.deals[history[0].payload];
  const std::span<const std::string_view> letters = street_letters(game.streets);
  // The loop below indexes both bucket lists by street, so their lengths are checked once here.
  if (deal.p0_buckets.size() < letters.size() || deal.p1_buckets.size() < letters.size()) {
    engine_fault(concat({kUnreachable, "发牌的桶序列短于街数"}));
  }

  double c = 1.0;
  std::size_t pos = 1;
  for (std::size_t s = 0; s < letters.size(); ++s) {
    std::size_t end = pos;
    while (end < history.size() && history[end].tag != ActionTag::Next) ++end;

    std::size_t closed_at = pos;  // a street without decisions consumes no action
    // Once c has reached the stack there is no more betting. closed_at then stays at pos, so the
    // remaining streets are passed by Next actions alone.
    if (c < game.stack) {
      StreetOutcome out =
          play_street(game, letters[s], c, deal.p0_buckets[s], deal.p1_buckets[s], history.subspan(pos, end - pos));
      if (!out.closed) return std::move(out.node);
      c = out.c;
      closed_at = end;
    }

    if (s + 1 == letters.size()) return TerminalNode{showdown_payoff(deal, c)};
    if (closed_at == history.size()) return ChanceNode{{ChanceOutcome{1.0, TreeAction::next(s + 1)}}};
    // After a betting street closed_at is already at a Next; this catches an action played on a
    // street without decisions.
    if (history[closed_at].tag != ActionTag::Next) {
      engine_fault(concat({kUnreachable, "街收尾后只能是转移或历史结束"}));
    }
    pos = closed_at + 1;
  }
  return TerminalNode{showdown_payoff(deal, c)};  // not reached: the last street returns above
}

std::vector<InfosetListing> collect_infoset_keys(const BucketGame& game, std::uint64_t player) {
  // The keys carry no pot, so the actions are listed for the opening contribution of 1.
  const SizeLadder ladder = build_ladder(1.0, game.bet1, game.bet2, game.max_raises);
  const auto facing = [&](std::uint64_t k) { return facing_bet_actions(ladder, game.stack, k); };
  std::vector<InfosetListing> keys;
  for (std::string_view letter : street_letters(game.streets)) {
    for (std::uint64_t b = 0; b < game.buckets; ++b) {
      keys.push_back({root_key(player, letter, b), root_actions()});
      for (std::uint64_t n = 1; n <= 2; ++n) {
        keys.push_back({facing_key(player, letter, b, false, n, 0), facing(1)});
        keys.push_back({facing_key(player, letter, b, true, n, 0), facing(1)});
        // Raise counts are listed without asking whose turn they make it. With max_raises = 2 a
        // bucket gets 1 + 2 * (2 + 4) = 13 keys per street.
        for (std::uint64_t w = 1; w <= game.max_raises; ++w) {
          keys.push_back({facing_key(player, letter, b, false, n, w), facing(w + 1)});
          keys.push_back({facing_key(player, letter, b, true, n, w), facing(w + 1)});
        }
      }
    }
  }
  return keys;
}

std::string fmt_tree_action(const TreeAction& action) {
  switch (action.tag) {
    case ActionTag::Deal: return concat({"D", dec(action.payload)});
    case ActionTag::Next: return concat({"→", dec(action.payload)});
    case ActionTag::Check: return "Check";
    // Bet payloads count from 0 and are shown from 1, while raise payloads already start at 1.
    case ActionTag::Bet: return concat({"Bet", dec(action.payload + 1)});
    case ActionTag::Fold: return "Fold";
    case ActionTag::Call: return "Call";
    case ActionTag::Raise: return concat({"Raise", dec(action.payload)});
  }
  return "?";
}

std::string debug_tree_action(const TreeAction& action) {
  switch (action.tag) {
    case ActionTag::Deal: return concat({"Deal(", dec(action.payload), ")"});
    case ActionTag::Next: return concat({"Next(", dec(action.payload), ")"});
    case ActionTag::Check: return "Check";
    case ActionTag::Bet: return concat({"Bet(", dec(action.payload), ")"});
    case ActionTag::Fold: return "Fold";
    case ActionTag::Call: return "Call";
    case ActionTag::Raise: return concat({"Raise(", dec(action.payload), ")"});
  }
  return "?";
}

std::string debug_history(std::span<const TreeAction> actions) {
  std::string text = "[";
  for (std::size_t i = 0; i < actions.size(); ++i) {
    if (i > 0) text += ", ";
    text += debug_tree_action(actions[i]);
  }
  return text + "]";
}

double profile_ev(const BucketGame& game, std::span<const TreeAction> history, const StrategyMap& profile) {
  // The walk pushes and pops actions, so it needs its own copy of the caller's view.
  History h(history.begin(), history.end());
  return profile_ev_at(game, h, profile);
}

}  // namespace quarro::solve
