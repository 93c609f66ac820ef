// The session summary: figures, costliest decisions, preflop rows by position and leak notes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/summary.hpp"

namespace quarro {
namespace {

// The street name is a dummy on purpose: tests expect labels such as 翻前, which must then come from
// the street number. An ev or verdict of nullopt stands for a decision without that value.
DecisionRec decision(std::uint64_t street, std::optional<double> ev, std::optional<char32_t> verdict = U'y',
                     const std::string& text = "") {
  DecisionRec d;
  d.street = street;
  d.street_name = "x";
  d.act_text = text;
  d.ev = ev;
  d.verdict = verdict;
  return d;
}

// A finished hand at `pos` whose preflop log holds the user's actions `mine` after the blinds and
// one opponent's raise.
HandRec hand_at(const std::string& pos, std::vector<std::string> mine, std::optional<double> result = 0.0) {
  HandRec h;
  h.pos = pos;
  h.result_bb = result;
  // The user's blind is logged with the user flag set whatever `pos` is, yet it must not count as
  // entering the pot: a hand with empty `mine` is expected to give 0%. The preflop log has to stay
  // first, because a later test adds to streets[0].
  StreetLog pre{"翻前", {}, {{"你·" + pos, "大盲 20", true}, {"老周·CO", "加注至 60", false}}};
  for (auto& m : mine) pre.acts.push_back({"你·" + pos, m, true});
  h.streets.push_back(pre);
  // A raise on the flop is no preflop raise.
  h.streets.push_back({"翻牌", {1, 2, 3}, {{"你·" + pos, "下注 40", true}}});
  return h;
}

// Comparing with a default SessionSummary alone would still pass if a default changed, so the key
// figures are also pinned one by one.
TEST(SessionSummary, EmptyGame) {
  const SessionSummary s = build_session_summary(TableState{});
  EXPECT_EQ(s, SessionSummary{});
  EXPECT_EQ(s.hands, 0u);
  EXPECT_EQ(s.bb100, 0.0);
  EXPECT_FALSE(s.has_ev);
  EXPECT_FALSE(s.exam);
}

// The rate is the summed results divided by hands, times 100. Here 19 * 0.8 + 0.1 = 15.3 over 20
// hands gives 76.5; the near-equality check absorbs the rounding of the repeated additions.
TEST(SessionSummary, HandsAndResultPerHundred) {
  TableState t;
  for (int i = 0; i < 19; ++i) t.hands.push_back(hand_at("CO", {}, 0.8));
  t.hands.push_back(hand_at("CO", {}, 0.1));
  t.hand_no = 20;
  EXPECT_DOUBLE_EQ(build_session_summary(t).bb100, 76.5);

  // Finished during hand 5 after four hands: the running hand counts as played.
  TableState u;
  // The results sum to 2.5; over five hands that is 50, while dividing by the four logged hands
  // would give 62.5.
  for (double r : {2.0, -1.0, 0.5, 1.0}) u.hands.push_back(hand_at("BB", {}, r));
  u.hand_no = 5;
  const SessionSummary s = build_session_summary(u);
  EXPECT_EQ(s.hands, 5u);
  EXPECT_DOUBLE_EQ(s.bb100, 50.0);

  // Hands read from old files may lack a result; they add nothing.
  TableState w;
  // hand_no is not set here, so the count of 2 comes from the logged hands. The hand without a
  // result still divides: 3.0 / 2 * 100 = 150.
  w.hands = {hand_at("BB", {}, 3.0), hand_at("BB", {}, std::nullopt)};
  EXPECT_DOUBLE_EQ(build_session_summary(w).bb100, 150.0);
  EXPECT_EQ(build_session_summary(w).hands, 2u);
}

// Verdict counts and losses are independent: the red decision without an ev still counts in cnt_r,
// while 'n' and a missing verdict enter none of the three counts, though the 'n' loss of 0.5 is
// summed.
TEST(SessionSummary, CountsAndEvTotals) {
  TableState t;
  t.decisions = {decision(0, 0.04, U'g'), decision(1, 0.04, U'y'), decision(1, std::nullopt, U'r'),
                 decision(2, 0.5, U'n'), decision(3, std::nullopt, std::nullopt), decision(2, 1.0, U'r')};
  const SessionSummary s = build_session_summary(t);
  EXPECT_EQ(s.cnt_g, 1u);
  EXPECT_EQ(s.cnt_y, 1u);
  EXPECT_EQ(s.cnt_r, 2u);
  EXPECT_TRUE(s.has_ev);
  EXPECT_DOUBLE_EQ(s.ev_total, 1.6);  // 1.58 to a tenth
  // A street gets a row once it has a decision, even if no loss is known, as on the river. The
  // flop's 0.04 rounds to 0.0 and the turn adds 0.5 and 1.0.
  const std::vector<StreetEv> streets = {{"翻前", 0.0}, {"翻牌", 0.0}, {"转牌", 1.5}, {"河牌", 0.0}};
  EXPECT_EQ(s.street_ev, streets);

  TableState small;
  // Rounding must come after summing: 0.08 becomes 0.1, whereas two separately rounded 0.04 values
  // would give 0.
  small.decisions = {decision(0, 0.04), decision(0, 0.04)};
  EXPECT_DOUBLE_EQ(build_session_summary(small).ev_total, 0.1);

  TableState none;
  none.decisions = {decision(0, std::nullopt), decision(3, std::nullopt)};
  const SessionSummary n = build_session_summary(none);
  EXPECT_FALSE(n.has_ev);
  EXPECT_EQ(n.ev_total, 0.0);
  EXPECT_EQ(n.street_ev, (std::vector<StreetEv>{{"翻前", 0.0}, {"河牌", 0.0}}));
}

TEST(SessionSummary, TopDecisionsLargestFirstStable) {
  // The list holds at most three entries, so b with 0.5 drops out; a stays ahead of c because
  // equal losses keep their order of play.
  TableState t;
  t.decisions = {decision(0, 2.0, U'y', "a"), decision(0, 0.5, U'y', "b"), decision(0, 2.0, U'y', "c"),
                 decision(0, 1.0, U'y', "d")};
  std::vector<std::string> got;
  for (const auto& d : build_session_summary(t).top) got.push_back(d.act_text);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "c", "d"}));

  // Enough equal losses that an unstable sort would show.
  TableState many;
  for (int i = 0; i < 64; ++i) many.decisions.push_back(decision(0, i % 3 == 0 ? 2.0 : 1.0, U'y', std::to_string(i)));
  got.clear();
  for (const auto& d : build_session_summary(many).top) got.push_back(d.act_text);
  EXPECT_EQ(got, (std::vector<std::string>{"0", "3", "6"}));

  TableState u;
  // The decision without an ev sits in the middle, so it has to move behind both known losses to
  // pass.
  u.decisions = {decision(0, 1.5, U'y', "a"), decision(0, std::nullopt, U'y', "b"), decision(0, 1.5, U'y', "c")};
  got.clear();
  for (const auto& d : build_session_summary(u).top) got.push_back(d.act_text);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "c", "b"}));
}

// Both percentages are rounded shares of the hands seen at a position. UTG has three hands: the
// all-in is played and raised, the call only played, the check neither, giving 67 and 33.
// Simplified, traditional and English action words must all be recognised.
TEST(SessionSummary, RangeRowsByPosition) {
  TableState t;
  t.hands = {
      hand_at("BB", {"跟注 40", "加注至 120"}),  // played and raised
      hand_at("BB", {"弃牌"}),
      hand_at("UTG", {"全下"}),
      hand_at("UTG", {"过牌"}),
      hand_at("UTG", {"Call"}),
      hand_at("CO", {"加註至 80"}),
      hand_at("SB", {"All-in 2000"}),
      hand_at("HJ", {"Raise to 60"}),
      hand_at("MP", {"Bet 40"}),
      hand_at("", {"跟注 20"}),      // never dealt a position
      hand_at("UTG+1", {"跟注 20"}),  // not one of the positions
  };
  // An opponent's call is not the user's.
  t.hands.push_back(hand_at("BTN", {}));
  t.hands.back().streets[0].acts.push_back({"老周·SB", "跟注 60", false});
  // A hand without any street log still counts as seen.
  HandRec bare;
  bare.pos = "BTN";
  t.hands.push_back(bare);

  // Rows follow table order from UTG to BB, not the order in which hands were added, and hands
  // with an empty or unlisted position yield no row.
  const std::vector<RangeRow> want = {
      {"UTG", 3, 67, 33}, {"MP", 1, 100, 100}, {"HJ", 1, 100, 100}, {"CO", 1, 100, 100},
      {"BTN", 2, 0, 0},   {"SB", 1, 100, 100}, {"BB", 2, 50, 50},
  };
  EXPECT_EQ(build_session_summary(t).range, want);
}

// The user's preflop rows for one position: `n` hands of which `played` were called.
TableState hands_at(const std::string& pos, int n, int played) {
  // The first `played` hands call and the rest fold, so hands_at("BTN", 25, 9) gives 9 / 25 = 36%.
  // There are no decisions, which keeps street notes out of these cases.
  TableState t;
  for (int i = 0; i < n; ++i) t.hands.push_back(hand_at(pos, {i < played ? "跟注 20" : "弃牌"}));
  return t;
}

struct LeakCase {
  const char* name;
  TableState table;
  std::vector<LeakNote> leaks;
};

// Each pair is a street number and a loss; repeating a street adds to its total. No hands are
// added, so position notes cannot appear.
TableState with_street_losses(std::vector<std::pair<std::uint64_t, double>> losses) {
  TableState t;
  for (const auto& [street, ev] : losses) t.decisions.push_back(decision(street, ev));
  return t;
}

// A street note needs a rounded loss of at least 0.5 and turns from 'y' to 'r' at 3. Position
// notes need two hands and leave one point of slack around the quoted range: 37% on the button and
// 61% in the big blind pass without a note, 36% and 62% do not.
TEST(SessionSummary, LeakNotesAndTheirThresholds) {
  const std::string btn_title = "按钮位(BTN)入池偏紧";
  const std::string bb_title = "大盲防守偏松";
  auto street_note = [](char32_t sev, const std::string& street, const std::string& value) {
    return LeakNote{sev, "「" + street + "」是本局 EV 损失最集中的街道",
                    "该街合计损失 " + value + "bb,优先下钻复盘该街手牌,检查下注尺度与跟注边界"};
  };
  auto btn_note = [&](int vpip) {
    return LeakNote{U'y', btn_title,
                    "BTN 入池率 " + std::to_string(vpip) + "%(参考 38–46%)——后位是利润主要来源,范围可适当放宽"};
  };
  auto bb_note = [&](int vpip) {
    return LeakNote{U'y', bb_title,
                    "BB 防御率 " + std::to_string(vpip) + "%(参考 ≤60%)——出局位置范围过宽会让翻后难以处理"};
  };

  TableState all_three = hands_at("BTN", 25, 9);
  // Looping over a data member of the returned table keeps that temporary alive for the whole
  // loop; going through a function that returns a reference would not, before C++23.
  for (auto& h : hands_at("BB", 50, 31).hands) all_three.hands.push_back(h);
  all_three.decisions = {decision(1, 4.0)};

  // Values sit right at each threshold, so moving a limit by one step breaks a named case.
  // Percentages are rounded first: 10 of 27 is 37.04, hence 37.
  std::vector<LeakCase> cases = {
      {"equal street losses below the bar", with_street_losses({{0, 0.4}, {1, 0.4}}), {}},
      {"worst street on a tie is the later one", with_street_losses({{0, 0.5}, {2, 0.5}}),
       {street_note(U'y', "转牌", "0.5")}},
      {"river loss of exactly 3", with_street_losses({{3, 1.0}, {3, 2.0}}), {street_note(U'r', "河牌", "3")}},
      {"river loss of 2.9", with_street_losses({{3, 2.9}, {0, 0.1}}), {street_note(U'y', "河牌", "2.9")}},
      {"loss rounded up to 0.5", with_street_losses({{1, 0.46}}), {street_note(U'y', "翻牌", "0.5")}},
      {"loss rounded down to 0.4", with_street_losses({{1, 0.44}}), {}},
      {"button at 36%", hands_at("BTN", 25, 9), {btn_note(36)}},
      {"button at 37%", hands_at("BTN", 27, 10), {}},
      {"button never played in two hands", hands_at("BTN", 2, 0), {btn_note(0)}},
      {"button alone once", hands_at("BTN", 1, 0), {}},
      {"big blind at 62%", hands_at("BB", 50, 31), {bb_note(62)}},
      {"big blind at 61%", hands_at("BB", 100, 61), {}},
      {"big blind always in, twice", hands_at("BB", 2, 2), {bb_note(100)}},
      {"big blind once", hands_at("BB", 1, 1), {}},
      {"all three in order", all_three, {street_note(U'r', "翻牌", "4"), btn_note(36), bb_note(62)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(build_session_summary(c.table).leaks, c.leaks);
  }
}

// Lookup is case-sensitive and exact. The ASSERT stops the test before an empty optional is
// dereferenced.
TEST(VpipBands, ExactNames) {
  ASSERT_TRUE(vpip_band("BTN").has_value());
  EXPECT_EQ(vpip_band("BTN")->low, 38u);
  EXPECT_EQ(vpip_band("BTN")->high, 46u);
  EXPECT_EQ(vpip_band("MP3")->low, 20u);
  EXPECT_EQ(vpip_band("BB")->high, 60u);
  EXPECT_FALSE(vpip_band("btn").has_value());
  EXPECT_FALSE(vpip_band("UTG+1").has_value());
  EXPECT_FALSE(vpip_band("").has_value());
}

}  // namespace
}  // namespace quarro
