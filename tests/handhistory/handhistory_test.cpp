// Splitting a paste into hands, the header, the line forms and the hero's result.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hh_test_support.hpp"

namespace {

using hh_test::card;
using hh_test::cards;
using hh_test::lines;
using quarro::import_hand_history;
using quarro::ImportedHand;

using Acts = std::vector<std::pair<std::string, std::string>>;

// The expected messages are written out in full, so a change of wording in the importer has to be
// repeated here.
const std::string kNoHeader =
    "未识别到 PokerStars 手牌记录:文本需以「PokerStars Hand #…」开头。请在 PokerStars 客户端「请求历史记录」后复制粘贴到此处。";
const std::string kNoHoleLine = "未找到你的底牌行(需含「Dealt to 玩家名 [两张牌]」);请确认粘贴的是你本人参战的手牌";
// The header cases below keep c_str() pointers into this string and kNoId. Both must therefore
// stay at namespace scope, defined above the table that uses them.
const std::string kNoStakes = "手牌头缺少盲注级别(如 ($0.05/$0.10 USD))";
const std::string kNoId = "手牌头缺少局号(PokerStars Hand #…:)";

// A two-player hand at 10/20 with the given lines after the seats.
std::string mini_hand(std::string_view id, std::initializer_list<std::string_view> body) {
  // The stakes are fixed at 10/20, which the dead blind cases rely on. The hole card line is left
  // to the caller, because a hand without one is itself a case. Each line ends in a line feed, so
  // several results can be joined into one paste.
  std::string out = "PokerStars Hand #" + std::string(id) + ": Hold'em No Limit (10/20) - 2026/01/01 10:00:00 ET\n";
  out += "Table 'Pavo' 2-max Seat #1 is the button\nSeat 1: Hero (1000 in chips)\nSeat 2: Vil (1000 in chips)\n";
  for (auto l : body) {
    out += l;
    out += '\n';
  }
  return out;
}

// A success gives a marker text, so input that is wrongly accepted shows up as a plain mismatch in
// the caller's comparison.
std::string error_of(const std::string& text) {
  auto r = import_hand_history(text);
  return r.ok() ? std::string("(no error)") : r.error();
}

// ---------------------------------------------------------------------------------------------

TEST(HandHistorySplit, TextsWithoutAHeader) {
  // A header counts only at the start of a line and in its exact letter case, even when a valid
  // hole card line follows. The last text is built with its length of 12 because it begins with a
  // zero byte, where the constructor without a length would stop at once.
  for (std::string text : {std::string(""), std::string("\n\n"), std::string("hello\nworld"),
                           std::string("xx PokerStars Hand #1: Hold'em No Limit (10/20)\nDealt to Hero [Ah Kh]"),
                           std::string("pokerstars hand #1: Hold'em No Limit (10/20)\nDealt to Hero [Ah Kh]"),
                           std::string("\x00\xff\xfe binary \x01", 12)}) {
    EXPECT_EQ(error_of(text), kNoHeader) << text;
  }
}

// Leading white space is trimmed before the header is looked for, including the ideographic and
// no-break spaces that a copied text may contain.
TEST(HandHistorySplit, IndentedHeadersAreRecognised) {
  for (std::string indent : {"  ", "\t", "\xE3\x80\x80", "\xC2\xA0 \t"}) {
    const std::string text = indent + mini_hand("7", {"Dealt to Hero [Ah Kh]"});
    auto r = import_hand_history(text);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->hands.at(0).hand_id, "7");
  }
}

// The stray lines are valid hole card and seat lines on purpose. If they were read, Ghost would be
// a third seat in the hand.
TEST(HandHistorySplit, LinesBeforeTheFirstHeaderAreIgnored) {
  const std::string text = "my session:\nDealt to Hero [2c 2d]\nSeat 5: Ghost (1 in chips)\n" +
                           mini_hand("8", {"Dealt to Hero [Ah Kh]"});
  const ImportedHand h = hh_test::only_hand(text);
  EXPECT_EQ(h.hole, (std::array<std::uint8_t, 2>{card("Ah"), card("Kh")}));
  EXPECT_EQ(h.seats.size(), 2u);
}

// A failed hand does not turn the call into an error as long as another hand was read; it is
// listed in failures instead.
TEST(HandHistorySplit, ASecondHandWithoutHoleCardsIsReportedAndSkipped) {
  const std::string text = mini_hand("1", {"Dealt to Hero [Ah Kh]"}) + mini_hand("2", {"Hero: folds"});
  auto r = import_hand_history(text);
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->hands.size(), 1u);
  EXPECT_EQ(r->hands[0].hand_id, "1");
  EXPECT_EQ(r->failures, std::vector<std::string>{kNoHoleLine});
  // The returned line has no line end of its own; parse_hand_history's output on standard error
  // does end in one.
  EXPECT_EQ(quarro::handhistory_failure_line(r->failures), "[handhistory] 1 手解析失败:" + kNoHoleLine);
}

// The count is the number of texts given, which are joined in their order with a semicolon and a
// space.
TEST(HandHistorySplit, FailureLineJoinsTheTexts) {
  EXPECT_EQ(quarro::handhistory_failure_line({"a", "b", "c"}), "[handhistory] 3 手解析失败:a; b; c");
}

TEST(HandHistorySplit, NoStandardErrorLineWhenEveryHandIsRead) {
  testing::internal::CaptureStderr();
  auto r = quarro::parse_hand_history(mini_hand("1", {"Dealt to Hero [Ah Kh]"}));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->size(), 1u);
}

// The three hands fail for different reasons: no hole card line, a blind level in euro signs, and
// a single hole card. The first in text order is the one returned.
TEST(HandHistorySplit, WhenEveryHandFailsTheFirstHandsErrorIsReturned) {
  const std::string text = mini_hand("1", {"Hero: folds"}) +
                           "PokerStars Hand #2: Hold'em No Limit (€0.05/€0.10 EUR)\nDealt to Hero [Ah Kh]\n" +
                           mini_hand("3", {"Dealt to Hero [Ah]"});
  EXPECT_EQ(error_of(text), kNoHoleLine);
  testing::internal::CaptureStderr();
  auto r = quarro::parse_hand_history(text);
  // With no hand read, the error goes back to the caller, and standard error stays empty so that
  // it is not reported twice.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), kNoHoleLine);
}

// Next to supported hands, a home-game header is listed as a failure of its own, as the unknown
// header fixture shows. On its own it gives the message for a text with no header.
TEST(HandHistorySplit, OnlyAnUnknownHeaderFailsLikeNoHeader) {
  EXPECT_EQ(error_of("PokerStars Home Game Hand #5: {Club} Hold'em No Limit (5/10)\nDealt to Hero [Ah Kh]\n"),
            kNoHeader);
}

// The name appears after a seat number and also at the very start of an action line, where it
// looks most like the header of another site.
TEST(HandHistorySplit, APlayerWhoseNameReadsLikeAHeaderDoesNotSplitTheHand) {
  const std::string text = lines({"PokerStars Hand #9: Hold'em No Limit (10/20)", "Seat 1: Hero (1000 in chips)",
                                  "Seat 2: Full Tilt Poker Game #3 (1000 in chips)", "Dealt to Hero [Ah Kh]",
                                  "Full Tilt Poker Game #3: folds"});
  const ImportedHand h = hh_test::only_hand(text);
  ASSERT_EQ(h.streets.size(), 1u);
  // The fold is listed under the full name, so the line was split at its colon as an action and
  // stayed in this hand.
  EXPECT_EQ(h.streets[0].acts, (Acts{{"Full Tilt Poker Game #3", "弃牌"}}));
}

// ---------------------------------------------------------------------------------------------

struct HeaderCase {
  const char* header;
  // A null id also selects the branch of the test that expects an error, and bb is then not looked
  // at.
  const char* id;  // nullptr: the error below
  double bb;
  const char* error;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of HeaderCase.
// Without it, a failing case would be shown as raw bytes instead of its header.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.header; }

class HandHistoryHeader : public testing::TestWithParam<HeaderCase> {};

// A header and a hole card line are enough for a complete hand, so whatever differs between the
// cases comes from the header alone.
TEST_P(HandHistoryHeader, IdAndBigBlind) {
  const HeaderCase& c = GetParam();
  const std::string text = std::string(c.header) + "\nDealt to Hero [Ah Kh]\n";
  auto r = import_hand_history(text);
  // The error cases return early, since there is no hand to compare after a failure.
  if (c.id == nullptr) {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
    return;
  }
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->hands.at(0).hand_id, c.id);
  EXPECT_EQ(r->hands.at(0).bb, c.bb);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandHistoryHeader,
    testing::Values(
        HeaderCase{"PokerStars Hand #123: Hold'em No Limit ($0.05/$0.10 USD) - 2026/01/01", "123", 0.1, nullptr},
        HeaderCase{"PokerStars Zoom Hand #77: Hold'em No Limit ($0.02/$0.05) - 2026/01/01", "77", 0.05, nullptr},
        HeaderCase{"PokerStars Hand #5: Tournament #9, $1+$0.10 USD Hold'em No Limit - Level II (10/20) - x", "5",
                   20, nullptr},
        HeaderCase{"PokerStars Hand #6: Hold'em No Limit (¥0.5/¥1 CNY)", "6", 1, nullptr},
        HeaderCase{"PokerStars Hand #7: Hold'em No Limit (1/2.375)", "7", 2.38, nullptr},
        HeaderCase{"  PokerStars Hand # 8 : x (1/2) ", "8", 2, nullptr},
        // only the first group counts
        HeaderCase{"PokerStars Hand #9: Hold'em No Limit (ante 5) (10/20)", nullptr, 0, kNoStakes.c_str()},
        HeaderCase{"PokerStars Hand #10: Hold'em No Limit (€0.05/€0.10 EUR)", nullptr, 0, kNoStakes.c_str()},
        HeaderCase{"PokerStars Hand #11: Hold'em No Limit (10/0)", nullptr, 0, kNoStakes.c_str()},
        HeaderCase{"PokerStars Hand #12: Hold'em No Limit (10/-20)", nullptr, 0, kNoStakes.c_str()},
        HeaderCase{"PokerStars Hand #13: Hold'em No Limit (10/inf)", nullptr, 0, kNoStakes.c_str()},
        HeaderCase{"PokerStars Hand #14: Hold'em No Limit (10/nan)", nullptr, 0, kNoStakes.c_str()},
        HeaderCase{"PokerStars Hand #15: Hold'em No Limit (10/1e400)", nullptr, 0, kNoStakes.c_str()},
        HeaderCase{"PokerStars Hand #16: Hold'em No Limit (10 20)", nullptr, 0, kNoStakes.c_str()},
        HeaderCase{"PokerStars Hand #17: Hold'em No Limit ( )", nullptr, 0, kNoStakes.c_str()},
        HeaderCase{"PokerStars Hand #18: Hold'em No Limit (10/20", nullptr, 0, kNoStakes.c_str()},
        HeaderCase{"PokerStars Hand #19: Hold'em No Limit 10/20", nullptr, 0, kNoStakes.c_str()},
        HeaderCase{"PokerStars Hand #: Hold'em No Limit (10/20)", nullptr, 0, kNoId.c_str()},
        HeaderCase{"PokerStars Hand #  #20: Hold'em No Limit (10/20)", nullptr, 0, kNoId.c_str()}));

// ---------------------------------------------------------------------------------------------

TEST(HandHistoryHero, BigBlindCallBetReturnedAndCollected) {
  // The call of 40 is added to the blind of 20, giving 60. The flop bet raises the total to 160
  // and its return brings it back to 60, so 130 - 60 = 70. The collected amount is taken as
  // written and not checked against the bets.
  const ImportedHand h = hh_test::only_hand(mini_hand(
      "30", {"Vil: posts small blind 10", "Hero: posts big blind 20", "*** HOLE CARDS ***", "Dealt to Hero [Ah Kh]",
             "Vil: raises 40 to 60", "Hero: calls 40", "*** FLOP *** [2c 3d 4h]", "Hero: bets 100", "Vil: folds",
             "Uncalled bet (100) returned to Hero", "Hero collected 130 from pot"}));
  EXPECT_EQ(h.hero_net, 70);  // put in 60, won 130
  EXPECT_EQ(h.streets.size(), 2u);
}

TEST(HandHistoryHero, AnAnteThenTheBigBlindCommitsTheBlind) {
  const ImportedHand h = hh_test::only_hand(mini_hand(
      "31", {"Hero: posts the ante 5", "Hero: posts big blind 20", "Dealt to Hero [Ah Kh]", "Vil: raises 80 to 100",
             "Hero: folds"}));
  // The blind replaces the street's commitment, but the ante is still money the hero lost.
  EXPECT_EQ(h.hero_net, -25);
  // The ante keeps its own entry ahead of the blind, although the two are handled differently in
  // the hero's total.
  EXPECT_EQ(h.streets.at(0).acts.at(0), (std::pair<std::string, std::string>{"Hero", "前注 5"}));
}

// The hero's result is what he collected minus what he put in. The latter is kept as a commitment
// per street plus money that is dead, such as antes, and each kind of action changes it in its own
// way.
TEST(HandHistoryHero, CommitmentRules) {
  struct Case {
    // The list's backing array lives as long as cases only because the table is brace-initialised
    // in place. In a std::vector<Case>, body would point at arrays that no longer exist.
    std::initializer_list<std::string_view> body;
    double net;
  };
  // A call of 30 and then a raise to 90 costs 90, not 120, because the raise replaces the street's
  // figure. With blinds of 10/20, a dead blind post of 30 splits into 20 live and 10 dead. A raise
  // to 60 then costs 60 + 10 = 70, a call of 40 costs 20 + 40 + 10 = 70, and a check leaves 30.
  // Returning 50 of a bet of 30 stops at 0 and does not become a gain of 20.
  const Case cases[] = {
      // calls add up, a bet sets the street's commitment, a raise sets it to the raise-to amount
      {{"Dealt to Hero [Ah Kh]", "Hero: calls 10", "Hero: calls 30"}, -40},
      {{"Dealt to Hero [Ah Kh]", "Hero: calls 30", "Hero: raises 50 to 90"}, -90},
      {{"Dealt to Hero [Ah Kh]", "Hero: bets 30", "Hero: bets 20"}, -20},
      // a raise without a readable "to" amount takes the word after "raises"
      {{"Dealt to Hero [Ah Kh]", "Hero: raises 70"}, -70},
      {{"Dealt to Hero [Ah Kh]", "Hero: raises 70 to lots"}, -70},
      // commitments carry across street markers
      {{"Dealt to Hero [Ah Kh]", "Hero: calls 20", "*** FLOP *** [2c 3d 4h]", "Hero: bets 50",
        "*** TURN *** [2c 3d 4h] [5s]", "Hero: bets 100"},
       -170},
      // a small blind and then a completion
      {{"Hero: posts small blind 10", "Dealt to Hero [Ah Kh]", "Hero: calls 10"}, -20},
      // an uncalled bet never takes the commitment below 0; another player's does not touch it
      {{"Dealt to Hero [Ah Kh]", "Hero: bets 30", "Uncalled bet (50) returned to Hero"}, 0},
      {{"Dealt to Hero [Ah Kh]", "Hero: bets 30", "Uncalled bet (30) returned to Vil"}, -30},
      {{"Dealt to Hero [Ah Kh]", "Hero: bets 30", "Uncalled bet (nonsense) returned to Hero"}, -30},
      // other players' actions and collections do not count
      {{"Dealt to Hero [Ah Kh]", "Vil: bets 500", "Vil collected 40 from pot"}, 0},
      // a collection counts only when it names a pot
      {{"Dealt to Hero [Ah Kh]", "Hero collected 40 from pot", "Hero collected 25 from side pot",
        "Hero collected 5 from side pot-3", "Hero collected 1000 from the rake"},
       70},
      // a dead small blind: its big-blind part is live, the rest stays in whatever follows
      {{"Hero: posts small & big blinds 30", "Dealt to Hero [Ah Kh]", "Hero: raises 40 to 60"}, -70},
      {{"Hero: posts small & big blinds 30", "Dealt to Hero [Ah Kh]", "Hero: calls 40"}, -70},
      {{"Hero: posts small & big blinds 30", "Dealt to Hero [Ah Kh]", "Hero: checks"}, -30},
      {{"Hero: posts small & big blinds 30", "Dealt to Hero [Ah Kh]", "*** FLOP *** [2c 3d 4h]", "Hero: bets 50"},
       -80},
      // rounding to 0.1, half away from zero
      {{"Dealt to Hero [Ah Kh]", "Hero: calls 0.25"}, -0.3},
      {{"Dealt to Hero [Ah Kh]", "Hero collected 0.25 from pot"}, 0.3},
      // amounts that cannot be believed read as 0
      {{"Dealt to Hero [Ah Kh]", "Hero: calls inf", "Hero: calls nan", "Hero: calls 1e400", "Hero: calls -50",
        "Hero: calls 0x10", "Hero collected 99999999999999999 from pot"},
       0},
  };
  for (const Case& c : cases) {
    const ImportedHand h = hh_test::only_hand(mini_hand("40", c.body));
    // The message shows the first and last body lines, so a body must hold at least one line.
    EXPECT_EQ(h.hero_net, c.net) << *c.body.begin() << " ... " << *(c.body.end() - 1);
  }
}

// Lines above the hole cards cannot be judged in a single pass without knowing the name, so the
// hero has to be found before the money is counted. Otherwise this blind would be missed and the
// result would be 0.
TEST(HandHistoryHero, TheHeroIsKnownBeforeTheHoleCards) {
  // The blind is posted above the "Dealt to" line and still counts as the hero's.
  const ImportedHand h =
      hh_test::only_hand(mini_hand("41", {"Hero: posts big blind 20", "Dealt to Hero [Ah Kh]", "Vil: folds"}));
  EXPECT_EQ(h.hero_net, -20);
}

// Each later hole card line replaces both the name and the cards. With Vil as the hero, the result
// would be -50.
TEST(HandHistoryHero, TheLastHoleCardLineNamesTheHero) {
  const ImportedHand h = hh_test::only_hand(
      mini_hand("42", {"Dealt to Vil [2c 2d]", "Dealt to Hero [Ah Kh]", "Hero: calls 20", "Vil: calls 50"}));
  EXPECT_EQ(h.hero, "Hero");
  EXPECT_EQ(h.hole, (std::array<std::uint8_t, 2>{card("Ah"), card("Kh")}));
  EXPECT_EQ(h.hero_net, -20);
}

// A bad card in a hole card, street or board line fails the whole hand, unlike one in a showdown
// line, which only loses that entry. Errors come in text order: the bad flop above a short hole
// card line is reported, not the hole cards. A line without brackets counts as 0 cards and gives
// the count message, while a line with cards but no name has a message of its own.
TEST(HandHistoryHero, HandErrors) {
  struct Case {
    std::initializer_list<std::string_view> body;
    std::string error;
  };
  const Case cases[] = {
      {{"Dealt to Hero [Ah]"}, "底牌行应有 2 张牌,得到 1 张"},
      {{"Dealt to Hero [Ah Kh Qh Jh]"}, "底牌行应有 2 张牌,得到 4 张"},
      {{"Dealt to Hero"}, "底牌行应有 2 张牌,得到 0 张"},
      {{"Dealt to Hero [Ah Ah]"}, "牌面存在重复牌,请检查文本"},
      {{"Dealt to Hero [Ah Kx]"}, "牌面「Kx」的花色无法识别(支持 s/h/d/c)"},
      {{"Dealt to Hero [10h Kh]"}, "牌面「10h」的点数无法识别(支持 2-9/T/J/Q/K/A)"},
      {{"Dealt to [Ah Kh]"}, "未识别到「你」的玩家名"},
      {{"Hero: folds"}, kNoHoleLine},
      // the first error in the text wins
      {{"*** FLOP *** [2c 3d Zz]", "Dealt to Hero [Ah]"}, "牌面「Zz」的点数无法识别(支持 2-9/T/J/Q/K/A)"},
      {{"Dealt to Hero [Ah Kh]", "Board [2c 2c 3d]"}, "牌面存在重复牌,请检查文本"},
      {{"Dealt to Hero [Ah Kh]", "*** TURN *** [2c 3d 4h] [5]"}, "牌面「5」不完整(应为如 Ah/Kd/Qs)"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(mini_hand("50", c.body)), c.error) << *c.body.begin();
}

// ---------------------------------------------------------------------------------------------

TEST(HandHistoryLines, ActionTexts) {
  // Amounts lose their currency sign and trailing zeros, so $0.10 becomes 0.1, and the words after
  // a blind's amount are cut off. A combined blind post is worded like an ante.
  const ImportedHand h = hh_test::only_hand(mini_hand(
      "60", {"Vil: posts small blind $0.05", "Hero: posts big blind 20 and is all-in", "Vil: posts the ante 5",
             "Vil: posts small & big blinds 30", "Dealt to Hero [Ah Kh]", "Vil: calls $0.10", "Hero: checks",
             "Vil: bets 1000000", "Hero: raises 0.25 to 0.5", "Vil: is all-in", "Hero: folds", "Vil: mucks hand",
             "Vil: sits out", "Vil: has timed out", "Vil said, \"hi: there\""}));
  ASSERT_EQ(h.streets.size(), 1u);
  // Fourteen lines follow the seats besides the hole cards, and ten leave an entry. Mucking,
  // sitting out, timing out and chat leave none, not even the chat line with a colon in it.
  const Acts want = {{"Vil", "小盲 0.05"}, {"Hero", "大盲 20"},         {"Vil", "前注 5"},  {"Vil", "前注 30"},
                     {"Vil", "跟注 0.1"},  {"Hero", "过牌"},            {"Vil", "下注 1000000"},
                     {"Hero", "加注至 0.5"}, {"Vil", "全下"},           {"Hero", "弃牌"}};
  EXPECT_EQ(h.streets[0].acts, want);
}

TEST(HandHistoryLines, StreetsAndBoards) {
  // The blind comes before the first marker and already opens the preflop. Both hole card markers
  // then keep that street, so it stays the first of four and does not lose its action.
  const ImportedHand h = hh_test::only_hand(mini_hand(
      "61", {"Vil: posts small blind 10", "*** HOLE CARDS ***", "Dealt to Hero [Ah Kh]", "*** HOLE CARDS ***",
             "*** FLOP *** [2c 3d 4h]", "*** TURN *** [2c 3d 4h] [5s]", "*** RIVER *** [2c 3d 4h 5s] [6s]",
             "Board [7c 8c 9c]", "*** FIRST FLOP *** [Tc Jc Qc]"}));
  ASSERT_EQ(h.streets.size(), 4u);
  EXPECT_EQ(h.streets[0].name, "翻前");
  EXPECT_EQ(h.streets[0].acts.size(), 1u);
  EXPECT_EQ(h.streets[1].name, "翻牌");
  // The later markers repeat the old board in one group and give the new card in another. The
  // groups are joined, so the turn has four cards and the river five.
  EXPECT_EQ(h.streets[1].cards, cards({"2c", "3d", "4h"}));
  EXPECT_EQ(h.streets[2].name, "转牌");
  EXPECT_EQ(h.streets[2].cards, cards({"2c", "3d", "4h", "5s"}));
  EXPECT_EQ(h.streets[3].name, "河牌");
  EXPECT_EQ(h.streets[3].cards, cards({"2c", "3d", "4h", "5s", "6s"}));
  // A board line replaces the board; an unknown marker does nothing.
  EXPECT_EQ(h.board, cards({"7c", "8c", "9c"}));
}

TEST(HandHistoryLines, MarkersWithoutBracketsAndBoardLinesWithoutAGroup) {
  // A marker opens its street even when it shows no cards, which leaves the river's list empty. A
  // board line with an empty pair of brackets is different from one with none: the pair is a group
  // with no cards in it.
  const ImportedHand h =
      hh_test::only_hand(mini_hand("62", {"Dealt to Hero [Ah Kh]", "*** FLOP *** [2c 3d 4h]", "Board [", "Board []x",
                                          "*** RIVER ***"}));
  ASSERT_EQ(h.streets.size(), 3u);
  EXPECT_TRUE(h.streets[2].cards.empty());
  EXPECT_TRUE(h.board.empty());
  const ImportedHand g =
      hh_test::only_hand(mini_hand("63", {"Dealt to Hero [Ah Kh]", "*** FLOP *** [2c 3d 4h]", "Board [5s"}));
  // The bracket is never closed, so the board line has no group, and the flop's cards stay instead
  // of being cleared or turned into an error.
  EXPECT_EQ(g.board, cards({"2c", "3d", "4h"}));
}

TEST(HandHistoryLines, ActionsBeforeAnyMarkerOpenThePreflop) {
  // The fold opens a preflop street by itself, so an action above the hole card line is not lost
  // in a text without markers.
  const ImportedHand h = hh_test::only_hand(mini_hand("64", {"Vil: folds", "Dealt to Hero [Ah Kh]"}));
  ASSERT_EQ(h.streets.size(), 1u);
  EXPECT_EQ(h.streets[0].name, "翻前");
  EXPECT_TRUE(h.streets[0].cards.empty());
  EXPECT_EQ(h.streets[0].acts, (Acts{{"Vil", "弃牌"}}));
}

TEST(HandHistoryLines, Showdowns) {
  // Only a line with exactly two readable cards becomes an entry. One card, three cards, an
  // unknown card or none at all drops the line quietly, and the hand still stands. The words in
  // round brackets are optional and stay empty when absent.
  const ImportedHand h = hh_test::only_hand(mini_hand(
      "65", {"Dealt to Hero [Ah Kh]", "Vil: shows [Qs Qd] (a pair of Queens)", "Hero: shows [Ah Kh]",
             "Vil: shows [Qs]", "Vil: shows [Qs Qd Qh]", "Vil: shows [Qs Xx]", "Vil: shows (nothing)"}));
  const std::vector<quarro::ShowdownEntry> want = {{"Vil", {card("Qs"), card("Qd")}, "a pair of Queens"},
                                                    {"Hero", {card("Ah"), card("Kh")}, ""}};
  EXPECT_EQ(h.showdown, want);
  // Showing cards is no action, so these lines leave the street's list empty.
  EXPECT_TRUE(h.streets[0].acts.empty());
}

TEST(HandHistoryLines, SeatLines) {
  // Seven seat lines give six entries, since only the one without a colon is dropped. A seat
  // number that is too large or not a number reads as 0, and so does a missing or unreadable
  // stack. The bounty after the comma is ignored. A seat with no name keeps an empty one.
  const ImportedHand h = hh_test::only_hand(lines({
      "PokerStars Hand #66: Hold'em No Limit ($0.05/$0.10 USD)",
      "Seat 1: Ann ($10.00 in chips)",
      "Seat +2: Bo (¥25 in chips, ¥1 bounty) is sitting out",
      "Seat 99999999999: Cy (5 in chips)",
      "Seat x: Di (lots in chips)",
      "Seat 5: Ed",
      "Seat 6 without a colon",
      "Seat 7: (300 in chips)",
      "Dealt to Ann [Ah Kh]",
  }));
  const std::vector<quarro::ImportSeat> want = {{1, "Ann", 10}, {2, "Bo", 25}, {0, "Cy", 5},
                                                {0, "Di", 0},   {5, "Ed", 0},  {7, "", 300}};
  EXPECT_EQ(h.seats, want);
}

TEST(HandHistoryLines, TableLine) {
  struct Case {
    const char* line;
    const char* table;
  };
  // A closed pair of quotes gives the full name with its spaces. Without a closing quote, or
  // without quotes, the name is the first word alone, less any opening quote.
  const Case cases[] = {{"Table 'Aludra IV' 6-max Seat #1 is the button", "Aludra IV"},
                        {"Table 'Solo' 9-max", "Solo"},
                        {"Table Plain 6-max", "Plain"},
                        {"Table 'Unclosed 6-max", "Unclosed"},
                        {"Table ", ""}};
  for (const Case& c : cases) {
    // The "Table Talk" line comes after a seat line and must not rename the table, even in the
    // last case, where the name read earlier is empty.
    const ImportedHand h = hh_test::only_hand(
        lines({"PokerStars Hand #67: Hold'em No Limit (1/2)", c.line, "Seat 1: Hero (5 in chips)",
               "Table Talk said, \"later table lines never rename\"", "Dealt to Hero [Ah Kh]"}));
    EXPECT_EQ(h.table, c.table) << c.line;
  }
  // Without seat lines, only the first table line names the table.
  const ImportedHand h = hh_test::only_hand(lines({"PokerStars Hand #67: Hold'em No Limit (1/2)",
                                                   "Table 'First' 9-max", "Table Talk: posts small blind 1",
                                                   "Dealt to Hero [Ah Kh]"}));
  EXPECT_EQ(h.table, "First");
}

TEST(HandHistoryLines, UnicodeSpacesTrimAndSplit) {
  // Some literals are split after a hex escape because the next character, such as the D of Dealt
  // or the 5 of 50, would be read as part of it. Trimming and card splitting accept Unicode
  // spaces, so the indented and padded lines read normally.
  const ImportedHand h = hh_test::only_hand(mini_hand(
      "68", {"\xE3\x80\x80" "Dealt to Hero [Ah\xE3\x80\x80Kh]\xC2\xA0", "\tHero: calls 20\xE2\x80\x83",
             "Hero collected\xC2\xA0" "50 from pot"}));
  EXPECT_EQ(h.hole, (std::array<std::uint8_t, 2>{card("Ah"), card("Kh")}));
  EXPECT_EQ(h.streets.at(0).acts, (Acts{{"Hero", "跟注 20"}}));
  // " collected " must be written with plain spaces
  EXPECT_TRUE(h.collected.empty());
}

TEST(HandHistoryLines, InvalidUtf8BecomesReplacementCharacters) {
  // Each of the two bad bytes becomes a replacement character of its own. The seat line and the
  // action line are treated alike, so the player keeps one name in both.
  const std::string text = lines({"PokerStars Hand #69: Hold'em No Limit (1/2)", "Seat 1: B\xff\xfe" "b (5 in chips)",
                                  "Seat 2: Hero (5 in chips)", "Dealt to Hero [Ah Kh]", "B\xff\xfe" "b: folds"});
  const ImportedHand h = hh_test::only_hand(text);
  EXPECT_EQ(h.seats.at(0).name, "B\xEF\xBF\xBD\xEF\xBF\xBD" "b");
  EXPECT_EQ(h.streets.at(0).acts.at(0).first, "B\xEF\xBF\xBD\xEF\xBF\xBD" "b");
  // The cleaned name must also survive being written to the record's file form and read back.
  auto back = quarro::read_imported_hand(quarro::imported_hand_file_text(h));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, h);
  // parse_one_hand on its own cleans its lines the same way
  std::vector<std::string_view> ls = {"PokerStars Hand #69: (1/2)", "Dealt to H\xC3 [Ah Kh]"};
  // The lead byte is followed by a space, not by the rest of its character, so it alone is
  // replaced and the space still separates the name from the cards.
  auto one = quarro::parse_one_hand(ls);
  ASSERT_TRUE(one.ok());
  EXPECT_EQ(one->hero, "H\xEF\xBF\xBD");
}

TEST(HandHistoryLines, ParseOneHandReadsTheLinesItIsGiven) {
  // The caller does the splitting here: one hand, header first, one view per line. The views point
  // into literals, which outlive the call.
  std::vector<std::string_view> ls = {"PokerStars Hand #70: Hold'em No Limit (10/20)", "Seat 1: Hero (100 in chips)",
                                      "Hero: posts big blind 20", "Dealt to Hero [2s 2h]"};
  auto h = quarro::parse_one_hand(ls);
  ASSERT_TRUE(h.ok()) << h.error();
  EXPECT_EQ(h->hand_id, "70");
  EXPECT_EQ(h->hero_net, -20);
  // Parsing sets no save time, so the field stays at 0.
  EXPECT_EQ(h->saved_at, 0u);
}

// ---------------------------------------------------------------------------------------------

TEST(HandHistoryRobustness, JunkAndHugeInputsEndPromptly) {
  std::string junk;
  // The fixed start value makes the junk the same in each run, so a failure can be repeated.
  // Unsigned arithmetic wraps by definition, and the top byte is used because the low bits of such
  // a generator repeat after a short period.
  std::uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245u + 12345u;
    junk += static_cast<char>(x >> 24);
  }
  EXPECT_FALSE(import_hand_history(junk).ok());
  // Junk inside a hand: whatever it reads as, the call returns.
  auto inside = import_hand_history("PokerStars Hand #1: (1/2)\n" + junk + "\nDealt to Hero [Ah Kh]");
  // The junk may contain anything, even lines that spoil the hand, so both outcomes are allowed.
  // Only the rule that a success has at least one hand is checked.
  if (inside.ok()) {
    EXPECT_FALSE(inside->hands.empty());
  }

  // A single very long line of each awkward form.
  const std::string big(1 << 20, '(');
  const std::string brackets(1 << 20, '[');
  const std::string colons(1 << 20, ':');
  // Each text puts a body of about a million characters into a seat, an action, a collected and a
  // board line. A scan that restarted at each sign would need about 10^12 steps and would not
  // finish in reasonable time. The hole cards above are valid, and none of the bodies holds a
  // closed group of cards, so the hand must still be read.
  for (const std::string& body : {big, brackets, colons, std::string(1 << 20, ' ') + "x"}) {
    const std::string text = mini_hand("80", {"Dealt to Hero [Ah Kh]", "Seat 3: " + body + " in chips",
                                              "Hero: " + body, body + " collected 5 from pot", "Board " + body});
    auto r = import_hand_history(text);
    EXPECT_TRUE(r.ok());
  }

  // Many players and many lines.
  std::string many = "PokerStars Hand #81: Hold'em No Limit (10/20)\n";
  // With 20000 seats and as many actions, searching the whole seat list for each action could take
  // 4 * 10^8 name comparisons.
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    many.append("Seat ").append(n).append(": p").append(n).append(" (100 in chips)\n");
  }
  many += "Dealt to p7 [Ah Kh]\n";
  for (int i = 0; i < 20000; ++i) many.append("p").append(std::to_string(i)).append(": calls 1\n");
  auto r = import_hand_history(many);
  ASSERT_TRUE(r.ok());
  // Only p7's own call of 1 counts. Matching by the start of the name would take in p70 and p700
  // too and give a larger loss.
  EXPECT_EQ(r->hands.at(0).hero_net, -1);
  EXPECT_EQ(r->hands.at(0).seats.size(), 20000u);
}

TEST(HandHistoryRobustness, AmountsStayFinite) {
  std::string text = mini_hand("82", {"Dealt to Hero [Ah Kh]"});
  // Both amounts are within the accepted limit of 10^13, so none reads as 0. The collections add
  // up to 10^16, which is 10^28 in units of 10^-12, and each pair of lines leaves the hero 1
  // ahead.
  for (int i = 0; i < 1000; ++i) text += "Hero collected 10000000000000 from pot\nHero: calls 9999999999999\n";
  const ImportedHand h = hh_test::only_hand(text);
  EXPECT_TRUE(std::isfinite(h.hero_net));
  auto back = quarro::read_imported_hand(quarro::imported_hand_file_text(h));
  ASSERT_TRUE(back.ok());
  // Large totals must also come back unchanged from the text form, so no digit may be lost in
  // writing them.
  EXPECT_EQ(*back, h);
}

}  // namespace
