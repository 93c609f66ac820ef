// Card words, bracket groups, amounts and the white-space scanner under the importer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "handhistory/amount.hpp"
#include "handhistory/text_scan.hpp"
#include "hh_test_support.hpp"

namespace {

using hh_test::cards;

// Words are split at white space, the three-byte ideographic space included, and text with no
// words is a success with no cards. A card's code fits rank * 4 + suit, with 2 as rank 0 and suits
// in the order s, h, d, c: 3h is 1 * 4 + 1 = 5 and 5c is 3 * 4 + 3 = 15.
TEST(HistoryCards, ReadsCardWords) {
  struct Case {
    const char* text;
    std::vector<std::uint8_t> want;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"Ah Kd", cards({"Ah", "Kd"})},
      {"2s 3h 4d 5c", {0, 5, 10, 15}},
      {"ah KD tC jS", cards({"Ah", "Kd", "Tc", "Js"})},
      // characters after the second are ignored
      {"Ahx Kd!!", cards({"Ah", "Kd"})},
      {"\tQs\xE3\x80\x80Qh\n", cards({"Qs", "Qh"})},
  };
  for (const Case& c : cases) {
    auto r = quarro::parse_history_cards(c.text);
    // ASSERT ends the test here on a failure, so the dereference below only happens when there is
    // a value.
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
    EXPECT_EQ(*r, c.want) << c.text;
  }
}

// Each word is checked for length, then rank, then suit, and duplicates come last. Length counts
// characters, not bytes: the lone spade sign is three bytes long and still incomplete. "10h" fails
// on its rank because the 1 alone is taken as the rank. Duplicates are compared as cards, so "Ah
// ah" clashes despite the letter case.
TEST(HistoryCards, Errors) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"A", "牌面「A」不完整(应为如 Ah/Kd/Qs)"},
      {"Ah K", "牌面「K」不完整(应为如 Ah/Kd/Qs)"},
      {"\xE2\x99\xA0", "牌面「♠」不完整(应为如 Ah/Kd/Qs)"},
      {"10h", "牌面「10h」的点数无法识别(支持 2-9/T/J/Q/K/A)"},
      {"1h", "牌面「1h」的点数无法识别(支持 2-9/T/J/Q/K/A)"},
      {"Xh", "牌面「Xh」的点数无法识别(支持 2-9/T/J/Q/K/A)"},
      {"Ax", "牌面「Ax」的花色无法识别(支持 s/h/d/c)"},
      {"A\xE2\x99\xA0", "牌面「A♠」的花色无法识别(支持 s/h/d/c)"},
      {"Ah ah", "牌面存在重复牌,请检查文本"},
      // the first bad word decides, before duplicates are looked for
      {"Ah Ah Zz", "牌面「Zz」的点数无法识别(支持 2-9/T/J/Q/K/A)"},
  };
  for (const Case& c : cases) {
    auto r = quarro::parse_history_cards(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error);
  }
}

// A group runs from the latest open sign to the next close sign and is trimmed, Unicode spaces
// included. An empty pair still yields an empty string, which callers can tell from no group at
// all. A close sign without an open one is skipped, and a group left open at the end is dropped.
TEST(DelimitedGroups, Cases) {
  struct Case {
    const char* text;
    char open, close;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"*** TURN *** [Kh 7c 2d] [9s]", '[', ']', {"Kh 7c 2d", "9s"}},
      {"[ a ]", '[', ']', {"a"}},
      {"[]", '[', ']', {""}},
      {"no groups", '[', ']', {}},
      {"] stray [x]", '[', ']', {"x"}},
      {"[a [b] c]", '[', ']', {"b"}},   // an open inside a group starts it afresh
      {"[unclosed", '[', ']', {}},
      {"[x] [unclosed", '[', ']', {"x"}},
      {"shows [Ah Kh] (two pair, Aces and Kings)", '(', ')', {"two pair, Aces and Kings"}},
      {"(a)(b)", '(', ')', {"a", "b"}},
      {"[\xE3\x80\x80\xE7\x89\x8C\xC2\xA0]", '[', ']', {"\xE7\x89\x8C"}},
  };
  for (const Case& c : cases) EXPECT_EQ(quarro::delimited_groups(c.text, c.open, c.close), c.want) << c.text;
}

// The entire word must be a number, so stray spaces, signs or letters refuse it. 1e13 is still
// accepted and 2e13 is not. Values a double cannot hold are refused too, rather than turned into
// infinity (1e400) or zero (1e-400).
TEST(HistoryAmounts, ReadDecimal) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"20", 20},       {"0.25", 0.25},   {"+5", 5},       {".5", 0.5},        {"5.", 5},
      {"1e3", 1000},    {"2.5E-1", 0.25}, {"1e13", 1e13},  {"0", 0},           {"007", 7},
      {"", {}},         {"+", {}},        {".", {}},       {"-5", {}},         {"inf", {}},
      {"infinity", {}}, {"nan", {}},      {"NaN", {}},     {"0x10", {}},       {"1,000", {}},
      {"1e", {}},       {"1e+", {}},      {" 5", {}},      {"5 ", {}},         {"2e13", {}},
      {"1e400", {}},    {"1e-400", {}},   {"$5", {}},      {"5$", {}},         {"++5", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(quarro::hh::read_decimal(c.text), c.want) << c.text;
}

// Amounts in exact units of 10^-12: sums of decimal amounts carry no binary noise.
TEST(HistoryAmounts, ReadDecimalUnitsIsExact) {
  using quarro::hh::AmountUnits;
  // The largest amount accepted here, 1e13, is 10^25 units. That is past the 64-bit limit of about
  // 9.2 * 10^18, so AmountUnits must be a wider type.
  constexpr AmountUnits kUnit = 1'000'000'000'000;  // units per 1
  struct Case {
    const char* text;
    std::optional<AmountUnits> want;
  };
  const Case cases[] = {
      {"3.55", 3 * kUnit + 550'000'000'000},
      {"0.30", 300'000'000'000},
      {".5", kUnit / 2},
      {"5.", 5 * kUnit},
      {"+7", 7 * kUnit},
      {"1e13", AmountUnits{10'000'000'000'000} * kUnit},
      {"2.5E-1", kUnit / 4},
      {"000.000", 0},
      {"0.000000000001", 1},
      // below the unit: rounded half away from zero
      {"0.0000000000015", 2},
      {"0.00000000000149999", 1},
      {"1e-13", 0},
      {"5e-13", 1},
      // many digits: those far below the unit are cut, never moving the value across a half
      {"0.0000000000004999999999999999999999999999999999999999999", 0},
      {"1234567.89012345678901234567890123456789", AmountUnits{1234567890123456789}},
      // read_decimal's refusals stand
      {"", {}},
      {"-5", {}},
      {"inf", {}},
      {"2e13", {}},
      {"1e-400", {}},
      {"$5", {}},
  };
  for (const Case& c : cases) {
    const auto got = quarro::hh::read_decimal_units(c.text);
    // Once both sides agree on having a value, a set got means c.want is set too, and both
    // dereferences below are valid.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
    if (got) {
      // Equality is decided on the units themselves. The long double is only for the message and
      // may lose low digits.
      EXPECT_TRUE(*got == *c.want) << c.text << ": " << static_cast<long double>(*got);
    }
  }
  // Unlike read_decimal_units, this one drops currency signs and returns a plain value, with 0 for
  // a word it cannot read.
  EXPECT_TRUE(quarro::hh::read_amount_units("$0.67") == 670'000'000'000);
  EXPECT_TRUE(quarro::hh::read_amount_units("lots") == 0);
}

// Rounding treats both signs alike: 0.25 lost becomes -0.3, just as 0.25 won becomes 0.3. A single
// unit below the half is enough to round the other way.
TEST(HistoryAmounts, UnitsRoundToTenthsHalfAwayFromZero) {
  using quarro::hh::AmountUnits;
  constexpr AmountUnits kTenth = 100'000'000'000;
  struct Case {
    AmountUnits units;
    double want;
  };
  const Case cases[] = {
      {0, 0},
      {17 * kTenth + kTenth / 2, 1.8},      // 1.75
      {-(17 * kTenth + kTenth / 2), -1.8},  // -1.75
      {17 * kTenth + kTenth / 2 - 1, 1.7},  // just below the half
      {-(2 * kTenth + kTenth / 2), -0.3},
      {kTenth / 2 - 1, 0},
      {AmountUnits{123456789} * kTenth, 12345678.9},
  };
  // The comparison is exact, so three tenths must come out as the double written 0.3. Multiplying
  // 3 by 0.1 would give 0.30000000000000004 and fail.
  for (const Case& c : cases)
    EXPECT_EQ(quarro::hh::units_to_tenths(c.units), c.want) << static_cast<long double>(c.units);
}

// The dollar and yen signs are removed from both ends, however many there are, and the rest must
// pass as a decimal. The euro sign is not removed, so "€5" reads as 0. A result of 0 can therefore
// mean a true zero, an empty word or an unreadable one.
TEST(HistoryAmounts, ReadAmountStripsCurrencySigns) {
  struct Case {
    const char* word;
    double want;
  };
  const Case cases[] = {{"$0.10", 0.1}, {"¥25", 25}, {"$$3$", 3},   {"¥$7¥", 7}, {"", 0},
                        {"$", 0},       {"€5", 0},   {"5USD", 0},   {"$-5", 0},  {"$inf", 0}};
  for (const Case& c : cases) EXPECT_EQ(quarro::hh::read_amount(c.word), c.want) << c.word;
}

TEST(HistoryAmounts, ShortestDecimal) {
  struct Case {
    double value;
    const char* want;
  };
  const Case cases[] = {{20, "20"},
                        {0.25, "0.25"},
                        {0.1, "0.1"},
                        {0.1 + 0.2, "0.30000000000000004"},
                        {1.5, "1.5"},
                        {1e16, "10000000000000000"},
                        {1e-7, "0.0000001"},
                        {123456789.125, "123456789.125"},
                        {0, "0"},
                        {-0.0, "0"},
                        {std::numeric_limits<double>::infinity(), "0"},
                        {std::nan(""), "0"}};
  for (const Case& c : cases) EXPECT_EQ(quarro::hh::shortest_decimal(c.value), c.want) << c.value;
}

TEST(HistoryTextScan, TrimAndWords) {
  using namespace quarro::hh;
  EXPECT_EQ(trim("\xE3\x80\x80 a b\xC2\xA0\xE2\x80\xA8"), "a b");
  EXPECT_EQ(trim("\xC2\xA0"), "");
  // A no-break space's second byte alone is not a space, nor is a lone lead byte.
  EXPECT_EQ(trim("\xA0x\xC2"), "\xA0x\xC2");
  // The literal is broken before the b because a hex escape takes in as many hex digits as follow
  // it, and b is one.
  EXPECT_EQ(words("a\xE2\x80\x83" "b  c\td"), (std::vector<std::string_view>{"a", "b", "c", "d"}));
  EXPECT_EQ(first_word("  one two"), "one");
  EXPECT_EQ(last_word("one two  "), "two");
  EXPECT_EQ(last_word("   "), "");
  // The spade is one character in three bytes, so the count is 2 where size() would be 4.
  EXPECT_EQ(char_count("A\xE2\x99\xA0"), 2u);
  // The listed signs are stripped repeatedly from both ends, and the scan stops at the first other
  // character.
  EXPECT_EQ(trim_chars("(($5))", {"(", ")"}), "$5");
}

}  // namespace
