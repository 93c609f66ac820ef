// The user's decision records and how the server's grades complete them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "event_builders.hpp"
#include "game/decisions.hpp"
#include "game/table.hpp"

namespace quarro {
namespace {

using namespace quarro::testing;

// A six-seat table in hand 3 with the user in the big blind (1980 behind, 20 in) holding A♠ K♠.
TableState table_in_hand() {
  // Seat 4 has the button, seat 5 posts 10 and seat 0, the user's, posts 20. Hand number, position
  // and cards come from these two events, so changing them changes what the tests below expect.
  TableState t;
  reset_table(t, 6);
  apply_game_event(t, hand_started(3, 4, {{5, 10}, {0, 20}}));
  apply_game_event(t, dealt({{0, {card(14, 0), card(13, 0)}}}));
  return t;
}

// can_check follows from call_amt: absent or 0 means checking is free. The range stays 40 to 2000
// whatever the stack is, so a test that changes the stack shows that the all-in wording comes from
// the seat and not from this limit.
LegalSet legal_with(std::optional<std::uint64_t> call_amt, std::optional<std::uint64_t> facing) {
  LegalSet l;
  l.can_fold = true;
  l.can_check = !call_amt || *call_amt == 0;
  l.call_amt = call_amt;
  l.facing = facing;
  l.range = BetRange{40, 2000};
  return l;
}

struct MoveCase {
  const char* name;
  std::optional<std::uint64_t> call_amt;
  std::optional<std::uint64_t> facing;
  HeroMove move;
  // The total bet for the street, not the chips added: 2000 is reached with 1980 behind because 20
  // is already in.
  std::uint64_t target;
  const char* text;
  std::uint64_t to_call;
};

TEST(RecordHeroAction, ActionTexts) {
  // The user has 1980 behind and 20 in: 2000 or more is everything.
  const std::vector<MoveCase> cases = {
      {"fold", 40, 60, HeroMove::Fold, 0, "弃牌", 40},
      {"check", std::nullopt, std::nullopt, HeroMove::Check, 0, "过牌", 0},
      {"call", 40, 60, HeroMove::Call, 0, "跟注 40", 40},
      {"call of nothing offered", std::nullopt, std::nullopt, HeroMove::Call, 0, "过牌", 0},
      {"call of zero", 0, std::nullopt, HeroMove::Call, 0, "过牌", 0},
      {"bet", std::nullopt, std::nullopt, HeroMove::BetOrRaise, 60, "下注 60", 0},
      {"bet with a zero facing bet", std::nullopt, 0, HeroMove::BetOrRaise, 60, "下注 60", 0},
      {"raise", 40, 60, HeroMove::BetOrRaise, 180, "加注至 180", 40},
      {"just below everything", 40, 60, HeroMove::BetOrRaise, 1999, "加注至 1999", 40},
      {"everything", 40, 60, HeroMove::BetOrRaise, 2000, "全下", 40},
      {"more than everything", std::nullopt, std::nullopt, HeroMove::BetOrRaise, 5000, "全下", 0},
  };
  // The facing bet picks the wording: absent or 0 gives 下注, above 0 gives 加注至. A call with nothing
  // to pay is recorded as a check, and an absent call amount becomes a to_call of 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TableState t = table_in_hand();
    t.legal = legal_with(c.call_amt, c.facing);
    t.acting_seat = 0;
    record_hero_action(t, *t.legal, c.move, c.target);
    ASSERT_EQ(t.decisions.size(), 1u);
    const DecisionRec& d = t.decisions[0];
    EXPECT_EQ(d.act_text, c.text);
    EXPECT_EQ(d.to_call, c.to_call);
    EXPECT_FALSE(t.legal.has_value());
    EXPECT_FALSE(t.acting_seat.has_value());
    // The grade stays open here; record_decision_feedback fills it in later.
    EXPECT_FALSE(d.verdict.has_value());
    EXPECT_FALSE(d.ev.has_value());
    EXPECT_FALSE(d.confidence.has_value());
    EXPECT_FALSE(d.is_auto);
  }
}

TEST(RecordHeroAction, AllInThresholdFollowsStackPlusBet) {
  // 1500 behind and 100 in this street.
  TableState t = table_in_hand();
  // The threshold is 1500 + 100 = 1600. The seat's invested still reads 20 from the blind, so a
  // limit built from stack plus invested would be 1520 and would wrongly call 1599 all in.
  t.seats[0].stack = 1500;
  t.seats[0].bet = 100;
  record_hero_action(t, legal_with(50, 150), HeroMove::BetOrRaise, 1599);
  record_hero_action(t, legal_with(50, 150), HeroMove::BetOrRaise, 1600);
  EXPECT_EQ(t.decisions[0].act_text, "加注至 1599");
  EXPECT_EQ(t.decisions[1].act_text, "全下");
}

TEST(RecordHeroAction, WhatTheTableShowsAtTheMoment) {
  TableState t = table_in_hand();
  record_hero_action(t, legal_with(std::nullopt, std::nullopt), HeroMove::Check, 0);
  // A reference into t.decisions: read it before the next record is added, since growth can move
  // the elements.
  const DecisionRec& pre = t.decisions.back();
  EXPECT_EQ(pre.hand_no, 3u);
  EXPECT_EQ(pre.street, 0u);
  EXPECT_EQ(pre.street_name, "翻前");
  EXPECT_EQ(pre.pos, "BB");
  EXPECT_EQ(pre.hole_str, "A♠ K♠");
  EXPECT_EQ(pre.board_str, "");

  for (CardCode c : {card(10, 1), card(11, 2), card(2, 3)}) apply_game_event(t, board("flop", c));
  apply_game_event(t, board("turn", card(14, 3)));
  record_hero_action(t, legal_with(std::nullopt, std::nullopt), HeroMove::BetOrRaise, 100);
  const DecisionRec& turn = t.decisions.back();
  EXPECT_EQ(turn.street, 2u);
  EXPECT_EQ(turn.street_name, "转牌");
  EXPECT_EQ(turn.board_str, "10♥ J♦ 2♣ A♣");
}

// Grades carry no record number, so matching is by order alone: with two open records the first
// grade closes index 1 and the second index 0.
TEST(RecordDecisionFeedback, NewestWaitingRecordFirst) {
  TableState t = table_in_hand();
  record_hero_action(t, legal_with(20, 40), HeroMove::Call, 0);
  record_hero_action(t, legal_with(std::nullopt, std::nullopt), HeroMove::Check, 0);

  record_decision_feedback(t, U'y', 1.25, 0.7f);
  EXPECT_FALSE(t.decisions[0].verdict.has_value());
  EXPECT_EQ(t.decisions[1].verdict, U'y');
  EXPECT_EQ(t.decisions[1].ev, 1.25);
  EXPECT_EQ(t.decisions[1].confidence, 0.7f);

  record_decision_feedback(t, U'g', std::nullopt, std::nullopt);
  EXPECT_EQ(t.decisions[0].verdict, U'g');
  EXPECT_FALSE(t.decisions[0].ev.has_value());
  EXPECT_FALSE(t.decisions[0].confidence.has_value());
  // The completed one is not touched again.
  EXPECT_EQ(t.decisions[1].verdict, U'y');
  EXPECT_EQ(t.decisions[1].ev, 1.25);
  ASSERT_EQ(t.decisions.size(), 2u);
}

// A grade that finds no open record gets a new one, built from the table with is_auto set. The
// first grade here closes the call, which leaves nothing open for the second.
TEST(RecordDecisionFeedback, GradeWithNothingWaitingIsTheAutomaticAction) {
  TableState t = table_in_hand();
  record_hero_action(t, legal_with(20, 40), HeroMove::Call, 0);
  record_decision_feedback(t, U'g', 0.0, 0.9f);
  t.legal = legal_with(40, 60);  // what the table offered does not enter the automatic record

  record_decision_feedback(t, U'r', 3.0, 0.95f);
  ASSERT_EQ(t.decisions.size(), 2u);
  const DecisionRec& d = t.decisions[1];
  EXPECT_EQ(d.act_text, "超时自动行动");
  EXPECT_TRUE(d.is_auto);
  EXPECT_EQ(d.to_call, 0u);
  EXPECT_EQ(d.verdict, U'r');
  EXPECT_EQ(d.ev, 3.0);
  EXPECT_EQ(d.confidence, 0.95f);
  EXPECT_EQ(d.hand_no, 3u);
  EXPECT_EQ(d.pos, "BB");
  EXPECT_EQ(d.hole_str, "A♠ K♠");
  EXPECT_EQ(d.street_name, "翻前");
  // Unlike record_hero_action, feedback leaves the offer on the table.
  EXPECT_TRUE(t.legal.has_value());
}

struct LetterCase {
  const char* verdict;
  std::optional<float> confidence;
  char32_t letter;
};

// Confidence outranks the verdict: below 0.3 the letter is n whatever the colour, while 0.3 itself
// and a missing value keep the colour. Verdict matching is case-sensitive, and unknown or empty
// text falls back to y.
TEST(VerdictLetter, FromTheServersVerdict) {
  const std::vector<LetterCase> cases = {
      {"green", std::nullopt, U'g'}, {"red", std::nullopt, U'r'},   {"yellow", std::nullopt, U'y'},
      {"Green", std::nullopt, U'y'}, {"", std::nullopt, U'y'},      {"green", 0.2f, U'n'},
      {"red", 0.29f, U'n'},          {"green", 0.3f, U'g'},         {"yellow", 0.0f, U'n'},
      {"red", 1.0f, U'r'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(verdict_letter(c.verdict, c.confidence), c.letter)
        << c.verdict << " " << (c.confidence ? std::to_string(*c.confidence) : "none");
  }
}

TEST(MarkDealRequested, ClearsTheResultAndSetsTheStatus) {
  TableState t = table_in_hand();
  apply_game_event(t, ended({{0, 30}}));
  ASSERT_TRUE(t.hand_result.has_value());
  mark_deal_requested(t);
  EXPECT_FALSE(t.hand_result.has_value());
  EXPECT_EQ(t.status, "请求发牌…");
  EXPECT_EQ(t.hands.size(), 1u);

  // A table that was not reset has no seats and no result; the call must still work.
  TableState fresh;
  mark_deal_requested(fresh);
  EXPECT_EQ(fresh.status, "请求发牌…");
}

}  // namespace
}  // namespace quarro
