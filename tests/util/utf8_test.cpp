/*
 * Runs the UTF-8 helpers over a table of sound and broken byte strings, then over fixed texts for
 * encoding, cutting and counting. The table test decodes a text, re-encodes the characters and
 * compares, so decode_next, append, valid and is_valid have to agree on the same input.
 */
#include "util/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarro::utf8 {
namespace {

struct DecodeCase {
  std::string name;
  std::string text;
  std::vector<char32_t> chars;  // what decode_next yields, start to end
  bool well_formed = false;
};

// GoogleTest finds this by argument-dependent lookup and shows the case name instead of the raw
// bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decode : public ::testing::TestWithParam<DecodeCase> {};

// Each ill-formed sequence becomes exactly one U+FFFD (its maximal ill-formed prefix is consumed),
// and decoding never reads past the end.
TEST_P(Decode, YieldsTheCharactersAndOneReplacementPerBrokenSequence) {
  const DecodeCase& c = GetParam();
  std::vector<char32_t> got;
  // The loop has no step of its own: decode_next moves i forward, and must do so even on a broken
  // byte, or the loop would not end.
  for (std::size_t i = 0; i < c.text.size();) got.push_back(decode_next(c.text, i));
  EXPECT_EQ(got, c.chars);
  EXPECT_EQ(is_valid(c.text), c.well_formed);
  std::string rebuilt;
  for (char32_t cp : got) append(rebuilt, cp);
  EXPECT_EQ(valid(c.text), rebuilt);
}

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores. In E8 8E x the first two bytes are one unfinished character and give one
// replacement, while C0 can start no character, so C0 AF gives two.
INSTANTIATE_TEST_SUITE_P(
    Table, Decode,
    ::testing::Values(DecodeCase{"ascii", "Ah Kd", {'A', 'h', ' ', 'K', 'd'}, true},
                      DecodeCase{"two_three_four_bytes", "é莉😀", {0xE9, 0x8389, 0x1F600}, true},
                      DecodeCase{"suits", "♠♥", {0x2660, 0x2665}, true},
                      DecodeCase{"overlong_slash", "\xC0\xAF", {kReplacement, kReplacement}},
                      DecodeCase{"surrogate", "\xED\xA0\x80", {kReplacement, kReplacement, kReplacement}},
                      DecodeCase{"past_max", "\xF4\x90\x80\x80", {kReplacement, kReplacement, kReplacement, kReplacement}},
                      DecodeCase{"cut_short_at_end", "a\xE8\x8E", {'a', kReplacement}},
                      DecodeCase{"cut_short_before_ascii", "\xE8\x8Ex", {kReplacement, 'x'}},
                      DecodeCase{"stray_continuation", "\x80" "b", {kReplacement, 'b'}},
                      DecodeCase{"replacement_itself", "\xEF\xBF\xBD", {kReplacement}, true}),
    [](const auto& info) { return info.param.name; });

TEST(Utf8Encode, RefusesSurrogatesAndValuesPastTheRange) {
  EXPECT_EQ(encode(0x41), "A");
  EXPECT_EQ(encode(0x8389), "莉");
  EXPECT_EQ(encode(0x1F600), "😀");
  // D800 is the first surrogate, and 110000 is one past the last code point, 10FFFF.
  EXPECT_EQ(encode(0xD800), kReplacementText);
  EXPECT_EQ(encode(0x110000), kReplacementText);
}

TEST(Utf8Cut, NeverEndsInsideACharacter) {
  const std::string s = "ws-老周的练习";  // 3 ASCII bytes, then 3-byte characters
  EXPECT_EQ(cut_bytes(s, 100), s);
  EXPECT_EQ(cut_bytes(s, 3), "ws-");
  // The first Chinese character fills bytes 3 to 5, so limits 4 and 5 fall back to 3 and limit 6
  // takes it whole.
  EXPECT_EQ(cut_bytes(s, 4), "ws-");
  EXPECT_EQ(cut_bytes(s, 5), "ws-");
  EXPECT_EQ(cut_bytes(s, 6), "ws-老");
  EXPECT_EQ(cut_bytes(s, 0), "");
}

TEST(Utf8Count, CountsAndTakesByCharacters) {
  const std::string s = "玩家ab莉";
  // Five characters stand in eleven bytes here, so a byte count would fail.
  EXPECT_EQ(char_count(s), 5u);
  EXPECT_EQ(first_chars(s, 0), "");
  EXPECT_EQ(first_chars(s, 2), "玩家");
  EXPECT_EQ(first_chars(s, 3), "玩家a");
  EXPECT_EQ(first_chars(s, 9), s);
  EXPECT_EQ(last_chars(s, 1), "莉");
  EXPECT_EQ(last_chars(s, 3), "ab莉");
  EXPECT_EQ(last_chars(s, 9), s);
}

}  // namespace
}  // namespace quarro::utf8
