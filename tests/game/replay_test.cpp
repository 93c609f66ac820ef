// Whole hands replayed event by event into the live table, with the chips, logs and texts that
// must hold after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "event_builders.hpp"
#include "game/decisions.hpp"
#include "game/table.hpp"

namespace quarro {
namespace {

using namespace quarro::testing;

// Position in the list is the seat number, with the user at 0; bets_of and invested_of follow the
// same order.
std::vector<std::uint64_t> stacks_of(const TableState& t) {
  std::vector<std::uint64_t> v;
  for (const auto& s : t.seats) v.push_back(s.stack);
  return v;
}
std::vector<std::uint64_t> bets_of(const TableState& t) {
  std::vector<std::uint64_t> v;
  for (const auto& s : t.seats) v.push_back(s.bet);
  return v;
}
// Chips put in over the whole hand, while bet covers the current street and returns to 0 when a
// new street is dealt.
std::vector<std::uint64_t> invested_of(const TableState& t) {
  std::vector<std::uint64_t> v;
  for (const auto& s : t.seats) v.push_back(s.invested);
  return v;
}

// One step of a replay: the event and what must hold afterwards. Empty lists and absent values are
// not checked.
struct Step {
  // The defaults let a step stop after its last interesting value. {} skips a check, whereas 0 in
  // the pot place is a real expectation of an empty pot.
  Step(GameEvent e, std::vector<std::uint64_t> stacks_ = {}, std::vector<std::uint64_t> bets_ = {},
       std::optional<std::uint64_t> pot_ = {}, std::optional<std::uint64_t> local_pot_ = {},
       std::optional<std::string> status_ = {}, std::optional<std::string> last_log_text_ = {},
       std::optional<std::uint64_t> street_ = {})
      : event(std::move(e)),
        stacks(std::move(stacks_)),
        bets(std::move(bets_)),
        pot(pot_),
        local_pot(local_pot_),
        status(std::move(status_)),
        last_log_text(std::move(last_log_text_)),
        street(street_) {}

  GameEvent event;
  std::vector<std::uint64_t> stacks;
  std::vector<std::uint64_t> bets;
  std::optional<std::uint64_t> pot;
  // Set it for actions alone: replay reads it through the pot check, which other events do not
  // return.
  std::optional<std::uint64_t> local_pot;  // for actions: the table's own pot in the check
  std::optional<std::string> status;
  std::optional<std::string> last_log_text;  // the newest entry of the newest street log
  std::optional<std::uint64_t> street;
};

// Feeds the events in order into one table, so a step's numbers build on the steps before it. A
// failed ASSERT leaves this function but not the calling test, which goes on with a half-played
// table; look at the first reported step first.
void replay(TableState& t, const std::vector<Step>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const Step& s = steps[i];
    const auto check = apply_game_event(t, s.event);
    const bool is_action = s.event.kind() == 3;
    ASSERT_EQ(check.has_value(), is_action);
    if (!s.stacks.empty()) {
      EXPECT_EQ(stacks_of(t), s.stacks);
    }
    if (!s.bets.empty()) {
      EXPECT_EQ(bets_of(t), s.bets);
    }
    if (s.pot) {
      EXPECT_EQ(t.pot, *s.pot);
    }
    if (s.local_pot) {
      EXPECT_EQ(check->local, *s.local_pot);
      EXPECT_EQ(check->server, std::get<ActionTaken>(s.event.v).pot_after);
    }
    if (is_action) {
      // The local pot is always everything the seats have put in this hand.
      std::uint64_t sum = 0;
      for (auto v : invested_of(t)) sum += v;
      EXPECT_EQ(check->local, sum);
      EXPECT_FALSE(t.legal.has_value());
      EXPECT_FALSE(t.acting_seat.has_value());
    }
    if (s.status) {
      EXPECT_EQ(t.status, *s.status);
    }
    if (s.street) {
      EXPECT_EQ(t.street, *s.street);
    }
    if (s.last_log_text) {
      ASSERT_FALSE(t.streets.empty());
      ASSERT_FALSE(t.streets.back().acts.empty());
      EXPECT_EQ(t.streets.back().acts.back().text, *s.last_log_text);
    }
    // Chips are only moved, never made: the pot and the open bets add up to what was put in.
    if (s.event.kind() != 0 || !t.seats.empty()) {
      // Right after blinds of 10 and 20 the pot is 0, open bets are 30 and invested is 30; dealing
      // the flop moves bets into the pot. An award raises a stack but leaves pot and invested
      // alone, so the sum also holds after the hand ends.
      std::uint64_t bets = 0, inv = 0;
      for (const auto& seat : t.seats) {
        bets += seat.bet;
        inv += seat.invested;
      }
      EXPECT_EQ(t.pot + bets, inv);
    }
  }
}

// reset_table gives the seats 2000 chips, which the stack figures below count from.
TableState new_table(std::uint64_t seats) {
  TableState t;
  reset_table(t, seats);
  return t;
}

TEST(Replay, HeadsUpHandWonByAFold) {
  TableState t = new_table(2);
  EXPECT_EQ(t.button, 1u);

  // Seat 0 adds 10 to its small blind and both have 20 in; the pot stays 0 until the flop sweeps
  // up 40, while the local figure already counts 40. The bet of 40 makes it 80, and the fold
  // returns that uncalled 40, so seat 1 wins 40: 1980 + 40 = 2020.
  replay(t, {
                {hand_started(1, 0, {{0, 10}, {1, 20}}), {1990, 1980}, {10, 20}, 0, {}, "发牌中…", "大盲 20"},
                {dealt({{0, {card(14, 0), card(13, 1)}}}), {}, {}, {}, {}, "发牌中…", {}},
                {act(0, "preflop", Action::call(), 40), {1980, 1980}, {20, 20}, 0, 40, "", "跟注 10"},
                {act(1, "preflop", Action::check(), 40), {}, {}, {}, 40, "等待 老周 行动", "过牌"},
                {board("flop", card(10, 1)), {1980, 1980}, {0, 0}, 40, {}, "发牌…", {}},
                {board("flop", card(11, 2)), {}, {}, 40, {}, {}, {}},
                {board("flop", card(2, 3)), {}, {}, 40, {}, {}, {}},
                {act(1, "flop", Action::bet_to(40), 80), {1980, 1940}, {0, 40}, 40, 80, "等待 老周 行动", "下注 40"},
                {act(0, "flop", Action::fold(), 40, SeatAmount{1, 40}), {1980, 1980}, {0, 0}, 40, 40, "", "弃牌"},
                {ended({{1, 40}}), {1980, 2020}, {0, 0}, 40, {}, "摊牌…", {}},
            });

  EXPECT_EQ(t.seats[0].pos, "BTN");
  EXPECT_EQ(t.seats[1].pos, "BB");
  EXPECT_EQ(seat_cards_text(t.seats[0]), "A♠ K♥");
  // The table knows just the cards it was told, so an opponent without a showdown has no text.
  EXPECT_EQ(seat_cards_text(t.seats[1]), "");
  EXPECT_TRUE(t.seats[0].folded);
  EXPECT_TRUE(t.seats[1].winner);
  EXPECT_FALSE(t.seats[0].winner);
  EXPECT_EQ(t.max_bet, 0u);

  ASSERT_EQ(t.hands.size(), 1u);
  const HandRec& h = t.hands[0];
  EXPECT_EQ(h.hand_no, 1u);
  EXPECT_EQ(h.pos, "BTN");
  EXPECT_EQ(h.hole, (std::vector<CardCode>{card(14, 0), card(13, 1)}));
  EXPECT_DOUBLE_EQ(h.pot_bb, 2.0);
  ASSERT_TRUE(h.result_bb.has_value());
  EXPECT_DOUBLE_EQ(*h.result_bb, -1.0);
  // No decision was recorded in this hand, so worst is absent and verdict and loss take their
  // neutral values g and 0.
  EXPECT_FALSE(h.worst.has_value());
  EXPECT_EQ(h.verdict, U'g');
  EXPECT_EQ(h.ev, 0.0);

  ASSERT_EQ(h.streets.size(), 2u);
  EXPECT_EQ(h.streets[0].name, "翻前");
  EXPECT_TRUE(h.streets[0].cards.empty());
  // Blinds are logged as the first two actions. The flag marks entries of the user, seat 0.
  const std::vector<StreetAct> preflop = {{"你·BTN", "小盲 10", true},
                                          {"老周·BB", "大盲 20", false},
                                          {"你·BTN", "跟注 10", true},
                                          {"老周·BB", "过牌", false}};
  EXPECT_EQ(h.streets[0].acts, preflop);
  EXPECT_EQ(h.streets[1].name, "翻牌");
  EXPECT_EQ(h.streets[1].cards, (std::vector<CardCode>{card(10, 1), card(11, 2), card(2, 3)}));
  const std::vector<StreetAct> flop = {{"老周·BB", "下注 40", false}, {"你·BTN", "弃牌", true}};
  EXPECT_EQ(h.streets[1].acts, flop);

  ASSERT_TRUE(t.hand_result.has_value());
  const HandResult& r = *t.hand_result;
  EXPECT_EQ(r.hand_no, 1u);
  EXPECT_DOUBLE_EQ(r.result_bb, -1.0);
  EXPECT_EQ(r.board, h.streets[1].cards);
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0], (ResultRow{"老周", "", 40, true}));
  EXPECT_FALSE(r.showdown);
  EXPECT_FALSE(r.session_over);
  EXPECT_FALSE(r.busted);
  EXPECT_FALSE(t.seats[0].shown);
  EXPECT_FALSE(t.seats[1].shown);

  // The next hand start clears the hand but keeps the session's records and the stacks.
  ASSERT_FALSE(apply_game_event(t, hand_started(2, 1, {{1, 10}, {0, 20}})).has_value());
  EXPECT_FALSE(t.hand_result.has_value());
  EXPECT_EQ(t.hands.size(), 1u);
  EXPECT_EQ(t.seats[1].pos, "BTN");
  EXPECT_EQ(t.seats[0].pos, "BB");
  // The new blinds come off the stacks carried over: 1980 - 20 = 1960 and 2020 - 10 = 2010.
  EXPECT_EQ(stacks_of(t), (std::vector<std::uint64_t>{1960, 2010}));
  EXPECT_FALSE(t.seats[0].folded);
  EXPECT_FALSE(t.seats[1].winner);
  EXPECT_EQ(t.seats[0].act, "");
  EXPECT_FALSE(t.seats[0].hole[0].has_value());
  ASSERT_EQ(t.streets.size(), 1u);
  EXPECT_EQ(t.streets[0].acts.size(), 2u);
}

TEST(Replay, AllInWithUncalledChipsReturned) {
  TableState t = new_table(6);
  EXPECT_EQ(t.button, 4u);
  // Raising to 60 puts 10 + 20 + 60 = 90 in; a fold leaves that figure alone.
  replay(t, {
                {hand_started(2, 4, {{5, 10}, {0, 20}}), {1980, 2000, 2000, 2000, 2000, 1990}, {}, 0, {}, {}, {}},
                {dealt({{0, {card(12, 0), card(12, 1)}}}), {}, {}, {}, {}, {}, {}},
                {act(1, "preflop", Action::raise_to(60), 90), {1980, 1940, 2000, 2000, 2000, 1990}, {}, 0, 90,
                 "等待 老周 行动", "加注至 60"},
                {act(2, "preflop", Action::fold(), 90), {}, {}, {}, 90, {}, "弃牌"},
                {act(3, "preflop", Action::fold(), 90), {}, {}, {}, 90, {}, {}},
                {act(4, "preflop", Action::fold(), 90), {}, {}, {}, 90, {}, {}},
                {act(5, "preflop", Action::fold(), 90), {}, {}, {}, 90, "等待 阿豹 行动", {}},
            });
  EXPECT_EQ(t.seats[5].pos, "SB");
  EXPECT_EQ(t.seats[0].pos, "BB");
  EXPECT_EQ(t.seats[1].pos, "UTG");
  EXPECT_EQ(t.seats[4].pos, "BTN");

  // The user shoves; the client records the decision before the server's event arrives.
  LegalSet legal;
  legal.can_fold = true;
  legal.call_amt = 40;
  legal.range = BetRange{100, 2000};
  legal.facing = 60;
  t.legal = legal;
  t.acting_seat = 0;
  // 1980 behind plus 20 in is 2000, so the target counts as all in. The decision text carries no
  // amount, while the street log below reads 全下 2000.
  record_hero_action(t, *t.legal, HeroMove::BetOrRaise, 2000);
  ASSERT_EQ(t.decisions.size(), 1u);
  EXPECT_EQ(t.decisions[0].act_text, "全下");

  // The fold returns 2000 - 60 = 1940 to the user, whose bet drops from 2000 to the 60 that was
  // matched. The local pot falls from 2070 to 60 + 60 + 10 = 130.
  replay(t, {
                {act(0, "preflop", Action::raise_to(2000), 2070, std::nullopt, true),
                 {0, 1940, 2000, 2000, 2000, 1990}, {2000, 60, 0, 0, 0, 10}, 0, 2070, "", "全下 2000"},
                {act(1, "preflop", Action::fold(), 130, SeatAmount{0, 1940}), {1940, 1940, 2000, 2000, 2000, 1990},
                 {60, 60, 0, 0, 0, 10}, 0, 130, "等待 老周 行动", "弃牌"},
            });
  EXPECT_EQ(t.max_bet, 60u);
  // The flag stays set although 1940 chips have gone back to the stack.
  EXPECT_TRUE(t.seats[0].all_in);
  EXPECT_EQ(t.seats[0].invested, 60u);

  // Graded before the hand ends, so the copy taken into the hand record already holds the verdict;
  // WorstDecisionOfTheHand covers the late grade.
  record_decision_feedback(t, U'r', 2.5, 0.9f);
  replay(t, {{ended({{0, 130}}), {2070, 1940, 2000, 2000, 2000, 1990}, {0, 0, 0, 0, 0, 0}, 130, {}, "摊牌…", {}}});

  const HandRec& h = t.hands.back();
  // 130 won less 60 put in is 70, or 3.5 big blinds of 20; the pot is 130 / 20 = 6.5.
  EXPECT_DOUBLE_EQ(*h.result_bb, 3.5);
  EXPECT_DOUBLE_EQ(h.pot_bb, 6.5);
  ASSERT_TRUE(h.worst.has_value());
  EXPECT_EQ(h.worst->act_text, "全下");
  EXPECT_EQ(h.verdict, U'r');
  EXPECT_DOUBLE_EQ(h.ev, 2.5);
  EXPECT_EQ(h.pos, "BB");
  EXPECT_EQ(t.hand_result->worst, h.worst);
  // The user's own cards are known, so the row shows them without a showdown.
  EXPECT_EQ(t.hand_result->rows, (std::vector<ResultRow>{{"你", "Q♠ Q♥", 130, true}}));
}

TEST(Replay, ShowdownWithSplitPotOverAllStreets) {
  TableState t = new_table(6);
  const CardCode river = card(7, 3);
  // Three players put in 20 for a pot of 60, and the river bet and call add 60 each for 180. The
  // split gives seats 4 and 5 90 each on top of 1920, which is 2010; the user has 1980 left.
  replay(t, {
                {hand_started(3, 3, {{4, 10}, {5, 20}}), {}, {}, {}, {}, {}, {}},
                {dealt({{0, {card(9, 0), card(8, 0)}}}), {}, {}, {}, {}, {}, {}},
                {act(0, "preflop", Action::call(), 50), {1980, 2000, 2000, 2000, 1990, 1980}, {}, 0, 50, "", "跟注 20"},
                {act(1, "preflop", Action::fold(), 50), {}, {}, {}, {}, {}, {}},
                {act(2, "preflop", Action::fold(), 50), {}, {}, {}, {}, {}, {}},
                {act(3, "preflop", Action::fold(), 50), {}, {}, {}, {}, {}, {}},
                {act(4, "preflop", Action::call(), 60), {1980, 2000, 2000, 2000, 1980, 1980}, {}, 0, 60, {}, "跟注 10"},
                {act(5, "preflop", Action::check(), 60), {}, {}, {}, {}, {}, "过牌"},
                {board("flop", card(14, 2)), {}, {0, 0, 0, 0, 0, 0}, 60, {}, {}, {}},
                {board("flop", card(13, 2)), {}, {}, 60, {}, {}, {}},
                {board("flop", card(5, 1)), {}, {}, 60, {}, {}, {}},
                {act(4, "flop", Action::check(), 60), {}, {}, {}, {}, {}, {}},
                {act(5, "flop", Action::check(), 60), {}, {}, {}, {}, {}, {}},
                {act(0, "flop", Action::check(), 60), {}, {}, {}, {}, {}, {}},
                {board("turn", card(3, 0)), {}, {}, 60, {}, {}, {}},
                // A late event naming an earlier street stays on the turn.
                {act(4, "flop", Action::check(), 60), {}, {}, {}, {}, {}, "过牌", 2},
                {act(5, "turn", Action::check(), 60), {}, {}, {}, {}, {}, {}},
                {act(0, "turn", Action::check(), 60), {}, {}, {}, {}, {}, {}},
                // The river may arrive under the key "showdown".
                {board("showdown", river), {}, {}, 60, {}, "发牌…", {}},
                {act(4, "river", Action::bet_to(60), 120), {1980, 2000, 2000, 2000, 1920, 1980}, {}, 60, 120, {},
                 "下注 60"},
                {act(5, "river", Action::call(), 180), {1980, 2000, 2000, 2000, 1920, 1920}, {}, 60, 180, {}, "跟注 60"},
                {act(0, "river", Action::fold(), 180), {}, {}, 60, 180, "", "弃牌"},
                {ended({{4, 90}, {5, 90}, {0, 0}},
                       std::vector<ShownHand>{{4, {card(14, 0), card(2, 1)}, 7}, {5, {card(14, 1), card(3, 1)}, 7}}),
                 {1980, 2000, 2000, 2000, 2010, 2010}, {}, 180, {}, "摊牌…", {}},
            });

  EXPECT_EQ(t.street, 3u);
  EXPECT_EQ(t.board.size(), 5u);
  ASSERT_EQ(t.streets.size(), 4u);
  EXPECT_EQ(t.streets[2].name, "转牌");
  // Three because the late check was logged on the turn with the other two.
  EXPECT_EQ(t.streets[2].acts.size(), 3u);
  EXPECT_EQ(t.streets[3].name, "河牌");
  EXPECT_EQ(t.streets[3].cards.back(), river);
  // A street's log holds the board up to that point, not just the new card.
  EXPECT_EQ(t.streets[3].cards.size(), 5u);

  EXPECT_TRUE(t.seats[4].winner);
  EXPECT_TRUE(t.seats[5].winner);
  EXPECT_FALSE(t.seats[0].winner);
  EXPECT_TRUE(t.seats[4].shown);
  EXPECT_TRUE(t.seats[5].shown);
  // shown follows the showdown list; knowing the user's cards is not enough to set it.
  EXPECT_FALSE(t.seats[0].shown);

  const HandResult& r = *t.hand_result;
  EXPECT_TRUE(r.showdown);
  EXPECT_DOUBLE_EQ(r.result_bb, -1.0);
  const std::vector<ResultRow> rows = {{"鱼哥", "A♠ 2♥", 90, true}, {"阿豹", "A♥ 3♥", 90, true}, {"你", "9♠ 8♠", 0, false}};
  EXPECT_EQ(r.rows, rows);
  EXPECT_DOUBLE_EQ(t.hands.back().pot_bb, 9.0);
  EXPECT_EQ(t.hands.back().streets, t.streets);
}

TEST(Replay, HandEndEdgeCases) {
  // A lone blind is the small blind; an award of nothing makes no winner; one shown hand is no
  // showdown.
  TableState t = new_table(2);
  replay(t, {{hand_started(5, 1, {{0, 20}}), {1980, 2000}, {20, 0}, 0, {}, {}, "小盲 20"}});
  EXPECT_EQ(t.max_bet, 20u);
  replay(t, {{ended({{0, 0}}, std::vector<ShownHand>{{1, {card(2, 0), card(2, 1)}, 0}}), {1980, 2000}, {}, 20, {}, {}, {}}});
  EXPECT_FALSE(t.seats[0].winner);
  EXPECT_TRUE(t.seats[1].shown);
  EXPECT_FALSE(t.hand_result->showdown);
  EXPECT_EQ(t.hand_result->rows[0].cards, "");
  EXPECT_DOUBLE_EQ(*t.hands.back().result_bb, -1.0);

  // Two awards to the user (main and side pot): both reach the stack and the result.
  TableState u = new_table(2);
  // 1990 left after the blind plus 50 and 30 is 2070; the result is (80 - 10) / 20 = 3.5. Rows
  // follow awards, so seat 0 appears twice.
  replay(u, {{hand_started(6, 0, {{0, 10}, {1, 20}})}, {ended({{0, 50}, {1, 0}, {0, 30}}), {2070, 1980}}});
  EXPECT_DOUBLE_EQ(*u.hands.back().result_bb, 3.5);
  EXPECT_EQ(u.hand_result->rows.size(), 3u);
}

struct ResultCase {
  std::uint64_t won;
  std::uint64_t invested;
  double result_bb;
};

// Halves round away from zero on both sides: 15 / 20 = 0.75 gives 0.8 and -0.75 gives -0.8; (25 -
// 20) / 20 = 0.25 gives 0.3. Rounding halves to even would turn the last one into 0.2.
TEST(Replay, ResultRoundsToATenthOfABigBlind) {
  const std::vector<ResultCase> cases = {
      {130, 70, 3.0}, {0, 70, -3.5}, {15, 0, 0.8}, {0, 15, -0.8}, {25, 20, 0.3}, {0, 0, 0.0}, {20, 25, -0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.won) + " won, " + std::to_string(c.invested) + " in");
    TableState t = new_table(2);
    // A lone blind of the wanted size is a short way to set what seat 0 has put in; the award need
    // not match it.
    ASSERT_FALSE(apply_game_event(t, hand_started(1, 0, {{0, c.invested}})).has_value());
    apply_game_event(t, ended({{0, c.won}}));
    EXPECT_DOUBLE_EQ(*t.hands.back().result_bb, c.result_bb);
    EXPECT_DOUBLE_EQ(t.hand_result->result_bb, c.result_bb);
  }
  TableState t = new_table(2);
  apply_game_event(t, hand_started(1, 0, {{0, 10}, {1, 20}}));
  apply_game_event(t, ended({{1, 30}}));
  EXPECT_DOUBLE_EQ(t.hands.back().pot_bb, 1.5);
}

TEST(Replay, WorstDecisionOfTheHand) {
  TableState t = new_table(2);
  apply_game_event(t, hand_started(1, 0, {{0, 10}, {1, 20}}));
  LegalSet legal;
  legal.call_amt = 10;
  record_hero_action(t, legal, HeroMove::Call, 0);
  // Grading straight after recording keeps grades paired with moves; two open records would be
  // graded newest first.
  record_decision_feedback(t, U'y', 0.8, std::nullopt);
  record_hero_action(t, legal, HeroMove::Fold, 0);
  record_decision_feedback(t, U'r', 0.8, std::nullopt);
  apply_game_event(t, ended({{1, 30}}));
  ASSERT_TRUE(t.hands[0].worst.has_value());
  EXPECT_EQ(t.hands[0].worst->act_text, "弃牌");  // equal losses: the later one
  EXPECT_EQ(t.hands[0].verdict, U'r');

  // Decisions of an earlier hand are not this hand's; an ungraded worst decision reads g and 0.
  apply_game_event(t, hand_started(2, 1, {{1, 10}, {0, 20}}));
  // Left ungraded on purpose: it is hand 2's sole decision and still becomes worst, ahead of the
  // graded ones of hand 1.
  record_hero_action(t, legal, HeroMove::Check, 0);
  apply_game_event(t, ended({{0, 30}}));
  ASSERT_TRUE(t.hands[1].worst.has_value());
  EXPECT_EQ(t.hands[1].worst->act_text, "过牌");
  EXPECT_FALSE(t.hands[1].worst->verdict.has_value());
  EXPECT_EQ(t.hands[1].verdict, U'g');
  EXPECT_EQ(t.hands[1].ev, 0.0);

  // A grade that arrives after the hand completes the table's decision, not the hand's copy.
  record_decision_feedback(t, U'r', 4.0, std::nullopt);
  EXPECT_EQ(t.decisions.back().verdict, U'r');
  EXPECT_FALSE(t.hands[1].worst->verdict.has_value());
}

TEST(Replay, SessionOverAndBusted) {
  TableState t = new_table(2);
  // Hand 20 closes the session, 19 does not; the hand number in the event decides, not how many
  // hands this table has played.
  apply_game_event(t, hand_started(19, 0, {{0, 10}, {1, 20}}));
  apply_game_event(t, ended({{1, 30}}));
  EXPECT_FALSE(t.hand_result->session_over);
  apply_game_event(t, hand_started(20, 1, {{1, 10}, {0, 20}}));
  apply_game_event(t, ended({{0, 30}}));
  EXPECT_TRUE(t.hand_result->session_over);
  EXPECT_FALSE(t.hand_result->busted);

  TableState b = new_table(2);
  // An empty user stack ends the session early, here in hand 7.
  apply_game_event(b, hand_started(7, 0, {{0, 10}, {1, 20}}));
  apply_game_event(b, act(0, "preflop", Action::raise_to(2000), 2020, std::nullopt, true));
  apply_game_event(b, act(1, "preflop", Action::call(), 4000));
  // The call costs 1980 on top of the blind and empties the stack, so the wording changes from a
  // call to all in with the full bet.
  EXPECT_EQ(b.seats[1].act, "全下 2000");
  apply_game_event(b, ended({{1, 4000}}));
  EXPECT_TRUE(b.hand_result->busted);
  EXPECT_TRUE(b.hand_result->session_over);
  EXPECT_DOUBLE_EQ(b.hand_result->result_bb, -100.0);
}

// Chip arithmetic of a single action on a prepared seat.
struct ActionCase {
  const char* name;
  std::uint64_t stack, bet, max_bet;
  Action action;
  // Set by the event; it can make a seat all in even with chips left.
  bool server_allin;
  // want_invested doubles as the expected local pot, since the other seat has put in nothing.
  std::uint64_t want_stack, want_bet, want_invested, want_max_bet;
  bool want_all_in;
  const char* want_text;
};

TEST(Replay, ActionArithmetic) {
  // The short call needs 500 - 100 = 400 but has 300, so the bet ends at 100 + 300 = 400 and the
  // largest bet stays 500. The raise to 600 costs 600 - 100 = 500, the whole stack. Wording is
  // picked from the stack before the server's flag is applied, which is why that case reads 跟注 100
  // while all_in is true.
  const std::vector<ActionCase> cases = {
      {"short call is all in", 300, 100, 500, Action::call(), false, 0, 400, 400, 500, true, "全下 400"},
      {"raise of the whole stack", 500, 100, 100, Action::raise_to(600), false, 0, 600, 600, 600, true, "全下 600"},
      {"raise", 1980, 20, 20, Action::raise_to(140), false, 1860, 140, 140, 140, false, "加注至 140"},
      {"bet", 2000, 0, 0, Action::bet_to(60), false, 1940, 60, 60, 60, false, "下注 60"},
      {"call of nothing", 1000, 40, 40, Action::call(), false, 1000, 40, 40, 40, false, "跟注 0"},
      {"bet below the seat's bet", 1000, 100, 100, Action::bet_to(50), false, 1000, 50, 100, 100, false, "下注 50"},
      {"bet beyond the stack", 100, 0, 0, Action::bet_to(500), false, 0, 500, 500, 500, true, "全下 500"},
      {"server's all-in flag after the wording", 1000, 0, 100, Action::call(), true, 900, 100, 100, 100, true,
       "跟注 100"},
      {"fold", 1000, 20, 60, Action::fold(), false, 1000, 20, 20, 60, false, "弃牌"},
      {"check", 1000, 0, 0, Action::check(), false, 1000, 0, 0, 0, false, "过牌"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableState t = new_table(2);
    t.seats[1].stack = c.stack;
    t.seats[1].bet = c.bet;
    t.seats[1].invested = c.bet;
    t.max_bet = c.max_bet;
    // Without a street log the action would not be logged, and the back() below would read an
    // empty list.
    t.streets.push_back({"翻前", {}, {}});
    // pot_after is passed as 0: the chips must follow from the action and the seat, not from the
    // server's pot.
    const auto check = apply_game_event(t, act(1, "preflop", c.action, 0, std::nullopt, c.server_allin));
    ASSERT_TRUE(check.has_value());
    const SeatState& s = t.seats[1];
    EXPECT_EQ(s.stack, c.want_stack);
    EXPECT_EQ(s.bet, c.want_bet);
    EXPECT_EQ(s.invested, c.want_invested);
    EXPECT_EQ(t.max_bet, c.want_max_bet);
    EXPECT_EQ(s.all_in, c.want_all_in);
    EXPECT_EQ(s.act, c.want_text);
    EXPECT_EQ(t.streets.back().acts.back().text, c.want_text);
    EXPECT_EQ(check->local, c.want_invested);
  }
}

TEST(Replay, UncalledReturnLowersTheLargestBet) {
  TableState t = new_table(4);
  apply_game_event(t, hand_started(1, 0, {{1, 10}, {2, 20}}));
  apply_game_event(t, act(3, "preflop", Action::raise_to(500), 530));
  apply_game_event(t, act(0, "preflop", Action::call(), 1030));
  apply_game_event(t, act(1, "preflop", Action::fold(), 1030));
  apply_game_event(t, act(2, "preflop", Action::fold(), 1030));
  EXPECT_EQ(t.max_bet, 500u);
  // More than the seat has out: bet and invested stop at zero.
  apply_game_event(t, act(3, "preflop", Action::raise_to(900), 1430, SeatAmount{3, 400}));
  // From 500 to 900 costs 400, which comes straight back: the stack goes 1500, 1100, 1500. The
  // largest bet drops from 900 to 500, the amount seat 0 has matched.
  EXPECT_EQ(t.seats[3].bet, 500u);
  EXPECT_EQ(t.seats[3].invested, 500u);
  EXPECT_EQ(t.seats[3].stack, 1500u);
  EXPECT_EQ(t.max_bet, 500u);
  apply_game_event(t, act(0, "preflop", Action::check(), 0, SeatAmount{2, 5000}));
  // Seat 2 had 20 out. Bet and invested are unsigned, so subtracting 5000 without stopping at zero
  // would wrap round; the stack gets the full 5000.
  EXPECT_EQ(t.seats[2].bet, 0u);
  EXPECT_EQ(t.seats[2].invested, 0u);
  EXPECT_EQ(t.seats[2].stack, 1980u + 5000u);
}

TEST(Replay, EventsWithoutAHandStartApplyToTheTableAsItIs) {
  TableState t = new_table(2);
  EXPECT_FALSE(apply_game_event(t, board("turn", 5)).has_value());
  EXPECT_EQ(t.board, (std::vector<CardCode>{5}));
  // The street comes from the key in the event, not from how many cards are on the board.
  EXPECT_EQ(t.street, 2u);
  EXPECT_TRUE(t.streets.empty());  // no log to extend
  const auto check = apply_game_event(t, act(1, "turn", Action::bet_to(100), 100));
  ASSERT_TRUE(check.has_value());
  EXPECT_EQ(check->local, 100u);
  EXPECT_TRUE(t.streets.empty());
  apply_game_event(t, ended({{1, 100}}));
  EXPECT_EQ(t.hands.size(), 1u);
}

TEST(PotTrace, OneLinePerActionWhenTheVariableIsSet) {
  TableState t = new_table(2);
  apply_game_event(t, hand_started(1, 0, {{0, 10}, {1, 20}}));
  ::setenv("QUARRO_POT_TRACE", "", 1);
  ::testing::internal::CaptureStderr();
  // The variable is set to an empty text and tracing is on, so being set counts and not the value.
  apply_game_event(t, act(0, "preflop", Action::raise_to(60), 80));
  apply_game_event(t, board("flop", 1));  // not an action: no line
  ::unsetenv("QUARRO_POT_TRACE");
  apply_game_event(t, act(1, "preflop", Action::call(), 120));  // read afresh: now off
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Exact text, one line feed included: the board event and the action after unsetenv must have
  // added nothing. 60 + 20 = 80 agrees with pot_after.
  EXPECT_EQ(err, "[pot] h1 s0 seat0 RaiseTo(60) to=\"加注至 60\" pot_after=80 local=80 inv=[(\"BTN\", 60), (\"BB\", 20)]\n");

  ::setenv("QUARRO_POT_TRACE", "\xff", 1);  // not valid Unicode: off
  ::testing::internal::CaptureStderr();
  apply_game_event(t, act(1, "flop", Action::check(), 120));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ::unsetenv("QUARRO_POT_TRACE");
}

TEST(PotCheck, TextOnlyWhenThePotsDiffer) {
  TableState t = new_table(2);
  apply_game_event(t, hand_started(4, 0, {{0, 10}, {1, 20}}));
  const auto same = apply_game_event(t, act(0, "preflop", Action::call(), 40));
  EXPECT_FALSE(pot_check_text(t, *same).has_value());
  // Seat 1 goes from 20 to 80, so the table has 20 + 80 = 100 while the event says 90. The event
  // is still applied; the difference is reported and the local figure kept.
  const auto diff = apply_game_event(t, act(1, "preflop", Action::raise_to(80), 90));
  ASSERT_TRUE(diff.has_value());
  EXPECT_EQ(diff->local, 100u);
  EXPECT_EQ(pot_check_text(t, *diff).value_or(""),
            "[联调] pot 不一致:本地 100 vs 服务端 90 (hand=4 street=0 board=0 bets=[(\"BTN\", 20), (\"BB\", 80)] "
            "inv=[(\"BTN\", 20), (\"BB\", 80)])");
}

// Events that do not fit the table are skipped whole and leave it exactly as it was.
struct BadEventCase {
  const char* name;
  GameEvent event;
  const char* kind;
};

TEST(SkippedEvents, LeaveTheTableUnchanged) {
  // The chip limit, 2^48 = 281474976710656, so far below the 64-bit maximum that adding two
  // amounts within it cannot wrap.
  constexpr std::uint64_t big = std::uint64_t{1} << 48;
  // Some cases pass the simple range checks and fail on a sum. Seat 2 holds 2000 - 20 - 40 = 1940,
  // so an award of the limit less 100 would overshoot by 1840. Raising to the limit itself fails
  // because seat 1 already has 10 in this hand. In the second-award case the first 10 is fine by
  // itself and still must not reach the stack.
  const std::vector<BadEventCase> cases = {
      {"action by a seat beyond the table", act(6, "flop", Action::call(), 0), "action_taken"},
      {"uncalled chips to a seat beyond the table", act(1, "flop", Action::fold(), 0, SeatAmount{9, 10}),
       "action_taken"},
      {"bet target past the chip limit", act(1, "flop", Action::bet_to(UINT64_MAX), 0), "action_taken"},
      {"uncalled return past the chip limit", act(1, "flop", Action::check(), 0, SeatAmount{1, big + 1}),
       "action_taken"},
      {"board card 52", board("turn", 52), "street_dealt"},
      {"hole card 255", dealt({{1, {3, 255}}}), "cards_dealt"},
      {"hole cards for seat 6", dealt({{6, {3, 4}}}), "cards_dealt"},
      {"button beyond the table", hand_started(9, 6, {{0, 10}}), "hand_started"},
      {"blind from seat 200", hand_started(9, 0, {{0, 10}, {200, 20}}), "hand_started"},
      {"blind past the chip limit", hand_started(9, 0, {{0, big + 1}}), "hand_started"},
      {"shown hand of seat 7", ended({{0, 10}}, std::vector<ShownHand>{{7, {1, 2}, 0}}), "hand_ended"},
      {"shown card 52", ended({{0, 10}}, std::vector<ShownHand>{{1, {52, 2}, 0}}), "hand_ended"},
      {"award to seat 6", ended({{0, 10}, {6, 10}}), "hand_ended"},
      {"award that would push a stack past the limit", ended({{2, big - 100}}), "hand_ended"},
      {"second award past the limit", ended({{1, 10}, {2, big - 100}}), "hand_ended"},
      {"raise whose chips in the hand pass the limit", act(1, "turn", Action::raise_to(big), 0), "action_taken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds a table with cards, a decision, a log, a pot and an open bet, so that a partly
    // applied event would show in the comparison.
    TableState t = new_table(6);
    apply_game_event(t, hand_started(1, 0, {{1, 10}, {2, 20}}));
    apply_game_event(t, dealt({{0, {card(14, 0), card(14, 1)}}}));
    LegalSet legal;
    legal.call_amt = 20;
    record_hero_action(t, legal, HeroMove::Call, 0);
    apply_game_event(t, act(0, "preflop", Action::call(), 50));
    apply_game_event(t, board("flop", 10));
    apply_game_event(t, act(2, "flop", Action::bet_to(40), 90));
    // Taken right before the event under test; the later comparison shows that an event is checked
    // as a whole before it changes the table.
    const TableState before = t;

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(apply_game_event(t, c.event).has_value());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(t == before);
    // rfind with position 0 is a starts-with test: the line must open with this prefix.
    EXPECT_EQ(err.rfind(std::string("[table] 跳过事件 ") + c.kind + ":", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);

    // The game goes on with the next sound event.
    EXPECT_TRUE(apply_game_event(t, act(1, "flop", Action::call(), 130)).has_value());
  }
}

TEST(SkippedEvents, ChipLimitIsInclusive) {
  constexpr std::uint64_t big = std::uint64_t{1} << 48;
  TableState t = new_table(2);
  apply_game_event(t, hand_started(1, 0, {{0, 10}, {1, 20}}));
  // Seat 1 has 1980 after the blind, so this award lands exactly on the limit and is accepted.
  apply_game_event(t, ended({{1, big - 1980}}));
  EXPECT_EQ(t.seats[1].stack, big);
  EXPECT_EQ(t.hands.size(), 1u);
  ::testing::internal::CaptureStderr();
  apply_game_event(t, hand_started(2, 1, {{1, 10}, {0, 20}}));
  apply_game_event(t, ended({{1, 11}}));  // big - 10 + 11: one chip too many
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(t.seats[1].stack, big - 10);
  EXPECT_EQ(t.hands.size(), 1u);
}

TEST(SkippedEvents, TableWithoutSeats) {
  TableState t;
  ::testing::internal::CaptureStderr();
  // With no seats even button 0 is out of range, and an end with no awards is refused as well.
  EXPECT_FALSE(apply_game_event(t, hand_started(1, 0, {})).has_value());
  EXPECT_FALSE(apply_game_event(t, ended({})).has_value());
  EXPECT_FALSE(apply_game_event(t, act(0, "preflop", Action::fold(), 0)).has_value());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 3);
  EXPECT_TRUE(t == TableState{});
}

}  // namespace
}  // namespace quarro
