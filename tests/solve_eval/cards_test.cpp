/*
 * Pins the integer card code and its conversions to and from text. A code packs rank and suit into
 * 0..51, and the masks, the three text forms and the parsers build on that packing. Formatting
 * accepts codes outside the deck and still returns a text, whereas parsing is strict and answers
 * bad input with an empty optional.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "cards.hpp"

namespace quarro::solve {
namespace {

// Dividing a code by 4 gives the rank index and the remainder gives the suit: 49 is 12 and 1, and
// the rank is the index plus 2. Codes from 52 up give an empty mask, which avoids shifting by more
// than the width of the type.
TEST(CardCodes, RankAndSuit) {
  EXPECT_EQ(make_card(12, 1), 49);  // ace of hearts: (14 - 2) * 4 + 1
  EXPECT_EQ(card_rank_index(49), 12);
  EXPECT_EQ(card_rank(49), 14);
  EXPECT_EQ(card_suit(49), 1);
  EXPECT_EQ(card_bit(0), 1u);
  EXPECT_EQ(card_bit(51), CardMask{1} << 51);
  EXPECT_EQ(card_bit(52), 0u);
  EXPECT_EQ(card_bit(255), 0u);
}

// The forms differ for tens: code 33 has rank index 8 and suit 1, shown as "10♥" for display but
// with a single T in the other two. Only the letter form is parsed back.
TEST(CardText, DisplayForms) {
  struct Case {
    int code;
    const char* display;
    const char* code_text;
    const char* symbol_text;
  };
  const Case cases[] = {
      {0, "2♠", "2s", "2♠"},   {51, "A♣", "Ac", "A♣"},  {33, "10♥", "Th", "T♥"},
      {38, "J♦", "Jd", "J♦"},  {49, "A♥", "Ah", "A♥"},  {46, "K♦", "Kd", "K♦"},
      {43, "Q♣", "Qc", "Q♣"},  {28, "9♠", "9s", "9♠"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(card_text(Card(c.code)), c.display) << c.code;
    EXPECT_EQ(format_card(Card(c.code)), c.display) << c.code;
    EXPECT_EQ(card_code_text(Card(c.code)), c.code_text) << c.code;
    EXPECT_EQ(card_symbol_text(Card(c.code)), c.symbol_text) << c.code;
    EXPECT_EQ(parse_card(c.code_text), Card(c.code)) << c.code;
  }
  // Bytes from outside that are no card still give a text and never fail.
  EXPECT_EQ(card_text(52), "15♠");
  // The same arithmetic continues past the deck: 255 / 4 + 2 = 65, and the remainder 3 selects
  // clubs.
  EXPECT_EQ(card_text(255), "65♣");
  EXPECT_EQ(card_code_text(52), "??");
}

TEST(CardText, RankLabels) {
  struct Case {
    int rank;
    const char* label;
  };
  for (const Case& c : {Case{2, "2"}, Case{9, "9"}, Case{10, "10"}, Case{11, "J"}, Case{12, "Q"},
                        Case{13, "K"}, Case{14, "A"}, Case{15, "15"}, Case{0, "0"}, Case{-3, "-3"}})
    EXPECT_EQ(rank_label(c.rank), c.label) << c.rank;
  EXPECT_EQ(suit_symbol(0), "♠");
  EXPECT_EQ(suit_symbol(1), "♥");
  EXPECT_EQ(suit_symbol(2), "♦");
  EXPECT_EQ(suit_symbol(3), "♣");
  EXPECT_EQ(suit_symbol(4), "?");
}

// Letter case is ignored, but the length must be exactly two, so "10h" fails and a ten has to be
// written with T. Surrounding blanks are not trimmed here.
TEST(ParseCard, ExactlyOneRankAndOneSuit) {
  EXPECT_EQ(parse_card("ah"), make_card(12, 1));
  EXPECT_EQ(parse_card("tD"), make_card(8, 2));
  EXPECT_EQ(parse_card("2S"), make_card(0, 0));
  for (const char* bad : {"", "A", "Ahh", "1h", "Ax", "hA", "10h", " A"})
    EXPECT_FALSE(parse_card(bad).has_value()) << bad;
}

TEST(ParseCards, WordsPairsCountsAndRepeats) {
  using Cards = std::optional<std::vector<Card>>;
  const Card Ah = make_card(12, 1), Kd = make_card(11, 2), Ks = make_card(11, 0), h7 = make_card(5, 1),
             c2 = make_card(0, 3);
  struct Case {
    const char* text;
    // Both bounds are inclusive: three cards pass 3..5, while two cards fail it and six fail 0..5.
    std::size_t min, max;
    Cards expected;
  };
  const Case cases[] = {
      {"AhKd", 2, 2, std::vector<Card>{Ah, Kd}},
      {"ah kd", 2, 2, std::vector<Card>{Ah, Kd}},
      {"Ah Kd", 2, 2, std::vector<Card>{Ah, Kd}},
      {"  Ah\tKd\n", 2, 2, std::vector<Card>{Ah, Kd}},
      {"Ah\u3000Kd", 2, 2, std::vector<Card>{Ah, Kd}},    // ideographic space
      {"Ah\u00a0Kd", 2, 2, std::vector<Card>{Ah, Kd}},    // no-break space
      {"Ah\u2003Kd", 2, 2, std::vector<Card>{Ah, Kd}},    // em space
      {"Ks 7h 2c", 0, 5, std::vector<Card>{Ks, h7, c2}},
      {"Ks7h 2c", 3, 5, std::vector<Card>{Ks, h7, c2}},
      {"", 0, 5, std::vector<Card>{}},
      {"   ", 0, 5, std::vector<Card>{}},
      {"", 2, 2, std::nullopt},
      {"AhK", 2, 2, std::nullopt},       // odd length
      {"1h2d", 2, 2, std::nullopt},      // no rank 1
      {"AhKx", 2, 2, std::nullopt},      // no suit x
      {"Ah Ah", 2, 2, std::nullopt},     // a card twice
      {"AhaH", 2, 2, std::nullopt},      // the same card in other letter case
      {"Ah", 2, 2, std::nullopt},        // too few
      {"AhKdQs", 2, 2, std::nullopt},    // too many
      {"Ks 7h", 3, 5, std::nullopt},
      {"Ks 7h 2c 3c 4c 5c", 0, 5, std::nullopt},
      {"A♥Kd", 2, 2, std::nullopt},      // a suit sign is not the text form
      {"Ah,Kd", 2, 2, std::nullopt},
      {"Ah\xff" "Kd", 2, 2, std::nullopt},  // not UTF-8
      {"Ah\u200bKd", 2, 2, std::nullopt},   // zero-width space is not white space
  };
  // Comparing optionals keeps two outcomes apart: blank text with a minimum of 0 is a valid empty
  // list, while the same text with a minimum of 2 gives no value.
  for (const Case& c : cases) EXPECT_EQ(parse_cards(c.text, c.min, c.max), c.expected) << '"' << c.text << '"';
}

// Covers all 52 codes in one text, so a letter shared by two ranks or suits would surface as a
// mismatch or a repeated card.
TEST(ParseCards, TextFormRoundTrips) {
  std::vector<Card> all;
  for (int c = 0; c < 52; ++c) all.push_back(Card(c));
  const std::string text = cards_code_text(all, " ");
  EXPECT_EQ(parse_cards(text, 52, 52), all);
  EXPECT_EQ(cards_code_text(std::vector<Card>{make_card(12, 1), make_card(11, 2)}, ""), "AhKd");
}

}  // namespace
}  // namespace quarro::solve
