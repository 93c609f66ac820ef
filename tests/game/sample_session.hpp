/*
 * Builds one fixed SavedSession by hand for tests. Three small builders make decisions;
 * sample_session puts them in the summary's top list and reuses the river call as the worst
 * decision of hand 2. The summary figures are literals, not results worked out from the hands, so
 * editing a hand does not update them.
 */
#pragma once
// A stored session that exercises every member kind of the records: graded and waiting decisions,
// a hand with and one without a worst decision, texts that need escapes, and numbers in both the
// plain and the exponent notation.
#include "game/records.hpp"

namespace quarro::testing {

inline DecisionRec graded_river_call() {
  DecisionRec d;
  d.hand_no = 2;
  d.street = 3;
  d.street_name = "河牌";
  d.pos = "BB";
  d.act_text = "跟注 120";
  d.hole_str = "Q♠";
  d.board_str = "10♥ J♦ 2♣ A♣ 7♣";
  d.to_call = 120;
  d.verdict = U'r';
  d.ev = 2.5;
  d.is_auto = false;
  d.confidence = 0.85f;
  return d;
}

// Verdict, ev and confidence are left at their defaults; filling in the first two would turn this
// into a graded decision and lose the waiting case.
inline DecisionRec waiting_preflop_check() {
  DecisionRec d;
  d.hand_no = 1;
  d.street = 0;
  d.street_name = "翻前";
  d.pos = "BTN";
  d.act_text = "过牌";
  d.hole_str = "A♠ K♥";
  d.board_str = "";
  return d;
}

inline DecisionRec automatic_action() {
  DecisionRec d;
  d.hand_no = 2;
  d.street = 1;
  d.street_name = "翻牌";
  d.pos = "BB";
  d.act_text = "超时自动行动";
  d.hole_str = "Q♠";
  d.board_str = "10♥ J♦ 2♣";
  d.verdict = U'n';
  d.ev = 2.5e-6;
  d.is_auto = true;
  d.confidence = 0.25f;
  return d;
}

inline SavedSession sample_session() {
  SavedSession s;
  s.saved_at = 1766700000;

  SessionSummary& m = s.summary;
  m.hands = 2;
  m.bb100 = -25.0;
  m.cnt_g = 0;
  m.cnt_y = 0;
  m.cnt_r = 1;
  m.ev_total = 2.5;
  m.has_ev = true;
  m.top = {graded_river_call(), automatic_action(), waiting_preflop_check()};
  m.street_ev = {{"翻前", 0.0}, {"翻牌", 0.0}, {"河牌", 2.5}};
  m.range = {{"BTN", 1, 0, 0}, {"BB", 1, 100, 0}};
  m.leaks = {{U'y', "「河牌」是本局 EV 损失最集中的街道",
              "该街合计损失 2.5bb,优先下钻复盘该街手牌,检查下注尺度与跟注边界"}};
  m.exam = false;

  HandRec h1;
  h1.hand_no = 1;
  h1.pos = "BTN";
  // A card number is four times the rank above 2, plus the suit: 48 is 12*4+0, A♠, and 45 is
  // 11*4+1, K♥, as in the preflop decision's hole_str.
  h1.hole = {48, 45};
  h1.streets = {{"翻前", {}, {{"你·BTN", "小盲 10", true}, {"老周·BB", "大盲 20", false}, {"你·BTN", "弃牌", true}}}};
  h1.pot_bb = 1.5;
  h1.result_bb = -0.5;
  h1.verdict = U'g';
  h1.ev = 0.0;

  HandRec h2;
  h2.hand_no = 2;
  h2.pos = "BB";
  // A single card, so a hole list shorter than two is covered as well.
  h2.hole = {40};
  // Each board repeats the cards of the street before it, and the turn has no actions. In the flop
  // name, a hex digit placed right after \x7f would be read as part of that escape.
  h2.streets = {
      {"翻前", {}, {{"阿豹·SB", "小盲 10", false}, {"你·BB", "大盲 20", true}}},
      {"翻牌", {33, 38, 3}, {{"名字\t\"引号\"\\/\x1f\x7f·SB", "下注 60", false}}},
      {"转牌", {33, 38, 3, 51}, {}},
      {"河牌", {33, 38, 3, 51, 23}, {{"你·BB", "跟注 120", true}}},
  };
  h2.pot_bb = 24.5;
  h2.result_bb = 12.0;
  h2.worst = graded_river_call();
  h2.verdict = U'r';
  h2.ev = 2.5;

  s.hand_log = {h1, h2};
  return s;
}

}  // namespace quarro::testing
