// Whole hands from the fixture files, compared with records written out by hand.
#include <gtest/gtest.h>

#include "hh_test_support.hpp"

namespace {

using hh_test::card;
using hh_test::cards;
using hh_test::read_fixture;
using quarro::ImportedHand;
using quarro::ImportSeat;
using quarro::ImportStreet;

using Acts = std::vector<std::pair<std::string, std::string>>;

TEST(HandHistoryFixtures, CashHandToShowdown) {
  ImportedHand want;
  want.hand_id = "240001";
  want.bb = 0.1;
  want.table = "Aludra IV";
  want.seats = {{1, "Mira", 10}, {2, "Hero", 10.45}, {3, "Dunk", 7.2},
                // the summary's seat lines add entries of their own
                {1, "Mira", 0},  {2, "Hero", 0},     {3, "Dunk", 0}};
  want.hero = "Hero";
  want.hole = {card("Ah"), card("Kd")};
  want.board = cards({"Kh", "7c", "2d", "9s", "3h"});
  // Each street holds the board as seen so far, not just its new card, and its name and action
  // texts are the stored Chinese wording.
  want.streets = {
      {"翻前", {}, Acts{{"Hero", "小盲 0.05"}, {"Dunk", "大盲 0.1"}, {"Mira", "弃牌"}, {"Hero", "加注至 0.3"},
                       {"Dunk", "跟注 0.2"}}},
      {"翻牌", cards({"Kh", "7c", "2d"}), Acts{{"Hero", "下注 0.4"}, {"Dunk", "跟注 0.4"}}},
      {"转牌", cards({"Kh", "7c", "2d", "9s"}), Acts{{"Hero", "过牌"}, {"Dunk", "过牌"}}},
      {"河牌", cards({"Kh", "7c", "2d", "9s", "3h"}), Acts{{"Hero", "下注 1.25"}, {"Dunk", "跟注 1.25"}}},
  };
  want.showdown = {{"Hero", {card("Ah"), card("Kd")}, "a pair of Kings"},
                   {"Dunk", {card("Qs"), card("Qc")}, "a pair of Queens"}};
  // The two players put in 1.95 each, a pot of 3.90. The result rests on the 3.74 in the collected
  // line, so the missing 0.16 lowers the hero's gain.
  want.collected = {{"Hero", 3.74}};
  // put in 0.30 + 0.40 + 1.25 = 1.95, collected 3.74: +1.79, stored to 0.1
  want.hero_net = 1.8;
  EXPECT_EQ(hh_test::only_hand(read_fixture("cash_showdown.txt")), want);
}

// Antes stand in the preflop actions ahead of the blinds, in the order of the text. Quin's blind
// of 50 and call of 75 add up to the 125 Hero raised to.
TEST(HandHistoryFixtures, TournamentHandWithAntes) {
  ImportedHand want;
  want.hand_id = "250002";
  want.bb = 50;
  want.table = "3100001 7";
  want.seats = {{2, "Ovid", 1480}, {4, "Hero", 2210}, {6, "Pell", 1935}, {7, "Quin", 3000},
                {2, "Ovid", 0},    {4, "Hero", 0},    {6, "Pell", 0},    {7, "Quin", 0}};
  want.hero = "Hero";
  want.hole = {card("9h"), card("9c")};
  want.board = cards({"Td", "4s", "4h"});
  want.streets = {
      {"翻前", {}, Acts{{"Ovid", "前注 5"}, {"Hero", "前注 5"}, {"Pell", "前注 5"}, {"Quin", "前注 5"},
                       {"Pell", "小盲 25"}, {"Quin", "大盲 50"}, {"Ovid", "弃牌"}, {"Hero", "加注至 125"},
                       {"Pell", "弃牌"}, {"Quin", "跟注 75"}}},
      {"翻牌", cards({"Td", "4s", "4h"}), Acts{{"Quin", "过牌"}, {"Hero", "下注 150"}, {"Quin", "弃牌"}}},
  };
  // The amount agrees with the actions: four antes of 5, Pell's lost blind of 25, and 125 each
  // from Hero and Quin make 295.
  want.collected = {{"Hero", 295}};
  // The raise to 125 replaces the street's commitment (the ante is not part of it), the flop bet
  // comes back whole, and the ante of 5 is lost all the same: 295 - 125 - 5.
  want.hero_net = 165;
  EXPECT_EQ(hh_test::only_hand(read_fixture("tournament_antes.txt")), want);
}

// Each pot won gives an entry of its own, and the hero's result needs their sum. The sizes follow
// from the stakes: 60 from four players is 240, a further 340 from three is 1020, and a further
// 1100 from two is 2200.
TEST(HandHistoryFixtures, SidePotsCountTowardTheWinner) {
  const ImportedHand h = hh_test::only_hand(read_fixture("side_pot.txt"));
  const std::vector<quarro::CollectedEntry> want_collected = {{"Hero", 2200}, {"Hero", 1020}, {"Hero", 240}};
  EXPECT_EQ(h.collected, want_collected);
  // put in 1500, won 3460
  EXPECT_EQ(h.hero_net, 1960);
  // ASSERT guards the indexing of streets below, up to the river at index 3.
  ASSERT_EQ(h.streets.size(), 4u);
  // A blind posted all-in posts what is written before "and is all-in".
  const Acts want_preflop = {{"Hero", "小盲 50"},   {"Short", "大盲 60"},   {"Mid", "加注至 400"},
                             {"Deep", "跟注 400"}, {"Hero", "加注至 1500"}, {"Deep", "跟注 1100"}};
  // Deep's second call is the 1100 added on top of the earlier 400, which reaches Hero's 1500.
  EXPECT_EQ(h.streets[0].acts, want_preflop);
  // A street whose marker is followed by no action is still recorded, with an empty list, so the
  // river keeps its place at index 3.
  EXPECT_TRUE(h.streets[2].acts.empty());
  EXPECT_EQ(h.streets[3].cards, cards({"2c", "7d", "Js", "5h", "8c"}));
  ASSERT_EQ(h.showdown.size(), 3u);
  EXPECT_EQ(h.showdown[2], (quarro::ShowdownEntry{"Short", {card("Tc"), card("9c")}, "high card Jack"}));
}

// The names imitate other parts of the format: the start of a seat or table line, the colon that
// ends a name, the bracket before a stack, and the number in a header. If "Seat 9" acting were
// taken for a seat line, or "Table King" for a table line, the seats or the table name would
// change.
TEST(HandHistoryFixtures, AwkwardScreenNames) {
  ImportedHand want;
  want.hand_id = "280001";
  want.bb = 20;
  want.table = "Nexus";
  want.seats = {{1, "Seat 9", 1000}, {2, "Table King", 1000}, {3, "a:b", 1000}, {4, "foo(bar)", 1000},
                {5, "Hero", 1000},   {6, "Big Hand #7", 1000}, {1, "Seat 9", 0},   {2, "Table King", 0},
                {3, "a:b", 0},       {4, "foo(bar)", 0},
                // "Seat 5: Hero collected (810)": the first parenthesised word stands where the
                // stack would
                {5, "Hero", 810},    {6, "Big Hand #7", 0}};
  want.hero = "Hero";
  want.hole = {card("Jc"), card("Jh")};
  want.board = cards({"3c", "8h", "Kd", "Qs"});
  want.streets = {
      {"翻前", {}, Acts{{"Seat 9", "小盲 10"}, {"Table King", "大盲 20"}, {"a:b", "跟注 20"},
                       {"foo(bar)", "加注至 60"}, {"Hero", "跟注 60"}, {"Big Hand #7", "弃牌"},
                       {"Seat 9", "弃牌"}, {"Table King", "弃牌"}, {"a:b", "跟注 40"}}},
      {"翻牌", cards({"3c", "8h", "Kd"}),
       Acts{{"a:b", "过牌"}, {"foo(bar)", "下注 100"}, {"Hero", "加注至 300"}, {"a:b", "弃牌"},
            {"foo(bar)", "跟注 200"}}},
      {"转牌", cards({"3c", "8h", "Kd", "Qs"}), Acts{{"foo(bar)", "过牌"}, {"Hero", "下注 400"}, {"foo(bar)", "弃牌"}}},
  };
  // The 810 is the preflop money, 10 + 20 + 3 * 60 = 210, plus 300 each from Hero and foo(bar) on
  // the flop. The turn bet of 400 met a fold and is in neither the pot nor the hero's cost.
  want.collected = {{"Hero", 810}};
  want.hero_net = 450;  // put in 60 + 300
  EXPECT_EQ(hh_test::only_hand(read_fixture("awkward_names.txt")), want);
}

TEST(HandHistoryFixtures, SeveralHandsWithCrlf) {
  const std::string text = read_fixture("crlf_three_hands.txt");
  // If a tool rewrote the file with plain LF, the checks below would still pass without testing
  // anything about CRLF, so the fixture itself is checked first.
  ASSERT_NE(text.find("\r\n"), std::string::npos) << "the fixture lost its CRLF line ends";
  auto r = quarro::import_hand_history(text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r->failures.empty());
  // The fixed indexes 0 to 2 below depend on this count, and on hands keeping the order of the
  // text.
  ASSERT_EQ(r->hands.size(), 3u);

  const auto& a = r->hands[0];
  EXPECT_EQ(a.hand_id, "260001");
  EXPECT_EQ(a.table, "Rigel");
  EXPECT_EQ(a.hole, (std::array<std::uint8_t, 2>{card("7s"), card("2h")}));
  EXPECT_EQ(a.hero_net, 10);  // big blind 20, 10 of it uncalled, collected 20
  ASSERT_EQ(a.streets.size(), 1u);
  EXPECT_EQ(a.streets[0].acts,
            (Acts{{"Lum", "小盲 10"}, {"Hero", "大盲 20"}, {"Vex", "弃牌"}, {"Lum", "弃牌"}}));
  EXPECT_EQ(a.seats.size(), 4u);

  const auto& b = r->hands[1];
  EXPECT_EQ(b.hand_id, "260002");
  EXPECT_EQ(b.hero_net, 0);
  EXPECT_EQ(b.board, cards({"As", "5d", "5c"}));
  EXPECT_EQ(b.collected, (std::vector<quarro::CollectedEntry>{{"Lum", 40}}));

  const auto& c = r->hands[2];
  EXPECT_EQ(c.hand_id, "260003");  // a Zoom hand
  // The hero collected nothing here, so the result is simply minus what was put in.
  EXPECT_EQ(c.hero_net, -20);
  EXPECT_EQ(c.hole, (std::array<std::uint8_t, 2>{card("Kc"), card("Jd")}));

  // No carriage return survives anywhere in the records: the same text with LF reads the same.
  std::string lf;
  for (char ch : text)
    if (ch != '\r') lf += ch;
  auto r_lf = quarro::import_hand_history(lf);
  ASSERT_TRUE(r_lf.ok());
  EXPECT_EQ(r_lf->hands, r->hands);
}

// One unreadable hand must not cost its neighbours. import_hand_history returns the good hands
// together with the failure texts, while parse_hand_history returns only the hands and reports the
// failures on standard error.
TEST(HandHistoryFixtures, ABrokenHandBetweenTwoGoodOnes) {
  const std::string text = read_fixture("error_between.txt");
  auto r = quarro::import_hand_history(text);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->hands.size(), 2u);
  EXPECT_EQ(r->hands[0].hand_id, "290001");
  EXPECT_EQ(r->hands[0].hero_net, -1.5);
  EXPECT_EQ(r->hands[1].hand_id, "290003");
  EXPECT_EQ(r->hands[1].hero_net, 1.5);
  EXPECT_EQ(r->failures, std::vector<std::string>{"底牌行应有 2 张牌,得到 1 张"});

  // Capturing has to start before the call, because only output written between the two capture
  // calls is returned.
  testing::internal::CaptureStderr();
  auto hands = quarro::parse_hand_history(text);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(hands.ok());
  EXPECT_EQ(*hands, r->hands);
  // The whole output is compared: a single line with the number of failed hands, the error text
  // and one line end.
  EXPECT_EQ(err, "[handhistory] 1 手解析失败:底牌行应有 2 张牌,得到 1 张\n");
}

// A header of an unsupported kind still ends the hand above it. Were it skipped as an ordinary
// line, the seats, table and cards below it would be added to hand 300001. Its own lines give one
// failure, and reading goes on at the next supported header.
TEST(HandHistoryFixtures, AnUnknownHeaderStartsAHandOfItsOwn) {
  auto r = quarro::import_hand_history(read_fixture("unknown_header.txt"));
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->hands.size(), 2u);
  const auto& first = r->hands[0];
  EXPECT_EQ(first.hand_id, "300001");
  // Nothing of the home-game hand below it leaks in.
  EXPECT_EQ(first.seats.size(), 2u);
  EXPECT_EQ(first.table, "Altair");
  EXPECT_EQ(first.hole, (std::array<std::uint8_t, 2>{card("4c"), card("4d")}));
  EXPECT_EQ(first.hero_net, -5);
  // The size is tested first, so && never reaches the element of an empty list.
  EXPECT_TRUE(first.collected.size() == 1 && first.collected[0].first == "Kip");
  EXPECT_EQ(r->hands[1].hand_id, "300003");
  EXPECT_EQ(r->failures,
            std::vector<std::string>{"无法识别的手牌头(仅支持「PokerStars Hand #…」与「PokerStars Zoom Hand #…」)"});
}

TEST(HandHistoryFixtures, AResultOfExactlyHalfATenthRoundsAwayFromZero) {
  // Put in 0.30 + 0.50 + 1, collected 3.55: exactly +1.75, which binary sums see as 1.7499...
  const ImportedHand h = hh_test::only_hand(read_fixture("half_tenth.txt"));
  EXPECT_EQ(h.collected, (std::vector<quarro::CollectedEntry>{{"Hero", 3.55}}));
  // 3.55 - 1.80 lies exactly on the half, where a double slightly below 1.75 would give 1.7. This
  // checks the exact units and units_to_tenths together on a whole hand.
  EXPECT_EQ(h.hero_net, 1.8);
}

// A header must open its line, so a mark left in front of the first one would hide it. The first
// hand would then count as text before the first header and vanish without a failure.
TEST(HandHistoryFixtures, AByteOrderMarkHidesNoHand) {
  const std::string text = read_fixture("bom_two_hands.txt");
  // As with the CRLF fixture, a file that lost its mark would make this test pass for nothing.
  ASSERT_TRUE(text.starts_with("\xEF\xBB\xBF")) << "the fixture lost its byte-order mark";
  auto r = quarro::import_hand_history(text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r->failures.empty());
  ASSERT_EQ(r->hands.size(), 2u);
  EXPECT_EQ(r->hands[0].hand_id, "310011");
  EXPECT_EQ(r->hands[0].table, "Vela");
  EXPECT_EQ(r->hands[0].hero_net, -20);
  EXPECT_EQ(r->hands[1].hand_id, "310012");
  EXPECT_EQ(r->hands[1].hero_net, 20);
  // A mark anywhere but at the start is text like any other.
  auto later = quarro::import_hand_history(text.substr(3) + "\xEF\xBB\xBF");
  ASSERT_TRUE(later.ok());
  // substr(3) removes exactly the three bytes checked above. The mark added at the end changes no
  // record.
  EXPECT_EQ(later->hands, r->hands);
}

// The name is enclosed in apostrophes and also contains one, so the first one after the opening
// cannot be taken as the end. That would leave the table named "O".
TEST(HandHistoryFixtures, ATableNameKeepsItsApostrophe) {
  const ImportedHand h = hh_test::only_hand(read_fixture("apostrophe_table.txt"));
  EXPECT_EQ(h.table, "O'Neil II");
  EXPECT_EQ(h.hero_net, 0.5);
}

// A "Dealt to" line with such a hero contains a word and number much like a header's. Splitting
// there would part the hole cards from their hand, which then fails for want of a hole card line.
TEST(HandHistoryFixtures, AHoleCardLineIsNeverAHeader) {
  // The heroes are called "Big Hand #3" and "Old Game #2".
  auto r = quarro::import_hand_history(read_fixture("header_like_hero.txt"));
  ASSERT_TRUE(r.ok()) << r.error();
  // gtest evaluates the streamed part only when the expectation fails, and then the list is not
  // empty, so front() is valid.
  EXPECT_TRUE(r->failures.empty()) << r->failures.front();
  ASSERT_EQ(r->hands.size(), 2u);
  EXPECT_EQ(r->hands[0].hero, "Big Hand #3");
  EXPECT_EQ(r->hands[0].hole, (std::array<std::uint8_t, 2>{card("Ts"), card("Th")}));
  EXPECT_EQ(r->hands[0].hero_net, 60);
  EXPECT_EQ(r->hands[1].hero, "Old Game #2");
  EXPECT_EQ(r->hands[1].hole, (std::array<std::uint8_t, 2>{card("5s"), card("4s")}));
  EXPECT_EQ(r->hands[1].hero_net, -20);
  ASSERT_EQ(r->hands[1].streets.size(), 2u);
  // The hero's own action line opens with the header-like name and must still be read as a fold.
  EXPECT_EQ(r->hands[1].streets[1].acts.back(), (std::pair<std::string, std::string>{"Old Game #2", "弃牌"}));
}

TEST(HandHistoryFixtures, ADeadSmallBlindCountsWhenThePlayerRaises) {
  // Posted 0.10 live and 0.05 dead, raised to 0.30, collected 0.67: 0.67 - 0.30 - 0.05.
  const ImportedHand h = hh_test::only_hand(read_fixture("dead_small_blind.txt"));
  ASSERT_FALSE(h.streets.empty());
  // The whole post is shown as one entry worded like an ante, though 0.10 of it is live. Index 2
  // is its place in the text order.
  EXPECT_EQ(h.streets[0].acts.at(2), (std::pair<std::string, std::string>{"Hero", "前注 0.15"}));
  // 0.67 - 0.35 is 0.32, stored as 0.3. Had the raise swallowed the dead 0.05 as well, the result
  // would be 0.37 and read 0.4.
  EXPECT_EQ(h.hero_net, 0.3);
}

// Every prefix of every fixture parses to hands or to an error, never a crash; what does parse is
// a well-formed record.
TEST(HandHistoryFixtures, EveryTruncationIsSafe) {
  // A new fixture belongs in this list too, since the names are written out and not found by
  // searching.
  for (const char* name : {"cash_showdown.txt", "tournament_antes.txt", "side_pot.txt", "awkward_names.txt",
                           "crlf_three_hands.txt", "error_between.txt", "unknown_header.txt", "half_tenth.txt",
                           "bom_two_hands.txt", "apostrophe_table.txt", "header_like_hero.txt",
                           "dead_small_blind.txt"}) {
    const std::string text = read_fixture(name);
    // The bound is inclusive, so the run goes from the empty text to the complete file. Cuts fall
    // inside amounts, card brackets and multi-byte characters, and between a CR and its LF. Each
    // length is parsed from the start, so the time grows with the square of the file size.
    for (std::size_t n = 0; n <= text.size(); ++n) {
      auto r = quarro::import_hand_history(std::string_view(text).substr(0, n));
      if (!r.ok()) {
        EXPECT_FALSE(r.error().empty());
        continue;
      }
      // A success always carries at least one hand; a text with none must come back as an error
      // with a message.
      ASSERT_FALSE(r->hands.empty()) << name << " cut at " << n;
      for (const auto& h : r->hands) {
        EXPECT_FALSE(h.hero.empty());
        EXPECT_GT(h.bb, 0);
        // Writing the record out and reading it back must give an equal record, even for a hand
        // cut off halfway through a line.
        auto back = quarro::read_imported_hand(quarro::imported_hand_file_text(h));
        ASSERT_TRUE(back.ok()) << name << " cut at " << n << ": " << back.error();
        EXPECT_EQ(*back, h);
      }
    }
  }
}

}  // namespace
