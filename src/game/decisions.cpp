/*
 * Maintains the table's list of decisions, where an entry without a verdict is one still waiting
 * for its grade. Acting appends such an entry and ends the user's turn by clearing the legal set
 * and the acting seat; a grade later fills the newest waiting entry or appends a finished one. New
 * entries copy street, cards and board from the table at the time of the call, so an action must
 * be recorded before the table moves on.
 */
#include "game/decisions.hpp"

#include <fmt/format.h>

#include "game/labels.hpp"

namespace quarro {

namespace {

// A decision as the table shows it right now; the caller fills in the action and the grade.
DecisionRec decision_from_table(const TableState& table) {
  DecisionRec d;
  d.hand_no = table.hand_no;
  d.street = table.street;
  d.street_name = std::string(street_display_name(table.street));
  if (!table.seats.empty()) {
    d.pos = table.seats[0].pos;
    d.hole_str = seat_cards_text(table.seats[0]);
  }
  d.board_str = join_card_texts(table.board);
  return d;
}

std::string hero_action_text(const TableState& table, const LegalSet& legal, HeroMove move, std::uint64_t target) {
  switch (move) {
    case HeroMove::Fold: return "弃牌";
    case HeroMove::Check: return "过牌";
    case HeroMove::Call:
      if (legal.call_amt && *legal.call_amt != 0) return fmt::format("跟注 {}", *legal.call_amt);
      return "过牌";
    case HeroMove::BetOrRaise: {
      // `target` is the total bet for the street, so it is compared with stack plus chips already
      // bet. With a stack of 80 and a bet of 20, a target of 100 is all-in, while 60 is a raise or
      // a bet depending on `facing`. Without seats this stays 0 and every target reads as all-in.
      std::uint64_t behind = 0;
      if (!table.seats.empty()) {
        const SeatState& hero = table.seats[0];
        // Saturate: an absurd stack must not wrap round and make every bet look like an all-in.
        behind = hero.stack > UINT64_MAX - hero.bet ? UINT64_MAX : hero.stack + hero.bet;
      }
      if (target >= behind) return "全下";
      if (legal.facing && *legal.facing != 0) return fmt::format("加注至 {}", target);
      return fmt::format("下注 {}", target);
    }
  }
  return "过牌";
}

}  // namespace

void record_hero_action(TableState& table, LegalSet legal, HeroMove move, std::uint64_t target) {
  DecisionRec d = decision_from_table(table);
  d.act_text = hero_action_text(table, legal, move, target);
  d.to_call = legal.call_amt.value_or(0);
  table.decisions.push_back(std::move(d));
  table.legal.reset();
  table.acting_seat.reset();
}

void record_decision_feedback(TableState& table, char32_t verdict, std::optional<double> ev_loss_bb,
                              std::optional<float> confidence) {
  // Searches from the newest entry back. If two are waiting, the later one takes this grade and
  // the earlier keeps waiting.
  for (auto it = table.decisions.rbegin(); it != table.decisions.rend(); ++it) {
    if (it->verdict) continue;
    it->verdict = verdict;
    // A missing loss leaves the entry's `ev` alone, whereas the confidence is overwritten even
    // with none.
    if (ev_loss_bb) it->ev = ev_loss_bb;
    it->confidence = confidence;
    return;
  }
  DecisionRec d = decision_from_table(table);
  d.act_text = "超时自动行动";
  d.to_call = 0;
  d.verdict = verdict;
  d.ev = ev_loss_bb;
  d.confidence = confidence;
  d.is_auto = true;
  table.decisions.push_back(std::move(d));
}

char32_t verdict_letter(std::string_view verdict, std::optional<float> confidence) {
  // Comes before the colours, so "green" at 0.25 gives n, while exactly 0.3f still gives g.
  if (confidence && *confidence < 0.3f) return U'n';
  if (verdict == "green") return U'g';
  if (verdict == "red") return U'r';
  return U'y';
}

void mark_deal_requested(TableState& table) {
  table.hand_result.reset();
  table.status = "请求发牌…";
}

}  // namespace quarro
