// The strict reader and the writers of generic values: syntax, limits, UTF-8, number kinds and forms,
// string escapes and layout.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "json/json.hpp"

namespace quarro {
namespace {

namespace json = quarro::json;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(Parse, AcceptsWellFormedText) {
  const char* texts[] = {
      "{}", "[]", "0", "-0", "1.5", "-1.5e-3", "1E+2", "true", "false", "null", "\"\"",
      " \t\r\n{ \"a\" : [ 1 , 2 ] } \t\r\n",
      R"({"a":{"b":{"c":[[],[{}]]}}})",
      R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u4e2d\ud83c\udf89")",
      "\"中文 ünïcödé 🎉\"",
  };
  for (const char* text : texts) {
    auto r = json::parse(text);
    EXPECT_TRUE(r.ok()) << text << " -> " << r.error();
  }
  auto esc = json::parse(R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u4e2d\ud83c\udf89")");
  ASSERT_TRUE(esc.ok());
  EXPECT_EQ(esc->get<std::string>(), "\"\\/\b\f\n\r\tA\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\x89");
}

// Pins both the wording and the position of each error. Positions are 1-based, and a text that
// ends too early is reported one past its last character, so three spaces give column 4.
TEST(Parse, RefusesMalformedTextWithLineAndColumn) {
  struct Case {
    std::string text;
    const char* part;
    const char* where;
  };
  // The column marks the start of the token for bad literals, out-of-range numbers and duplicate
  // keys, but the exact spot where a digit is missing or unwanted: `[1.]` fails at column 4, on
  // the bracket. Escape errors point at the backslash. Columns count characters, not bytes: in the
  // row with 中文 the stray 2 is character 15, though it is byte 19.
  const Case cases[] = {
      {"", "unexpected end of input", "line 1 column 1"},
      {"   ", "unexpected end of input", "line 1 column 4"},
      {"\xEF\xBB\xBF{}", "byte order mark", "line 1 column 1"},
      {"{} x", "trailing characters", "line 1 column 4"},
      {"{}\n\n  {}", "trailing characters", "line 3 column 3"},
      {"[1,]", "expected a value", "line 1 column 4"},
      {"[1 2]", "expected `,` or `]`", "line 1 column 4"},
      {"{\"a\" 1}", "expected `:`", "line 1 column 6"},
      {"{\"a\":1,}", "expected a member name", "line 1 column 8"},
      {"{a:1}", "expected a member name", "line 1 column 2"},
      {"[01]", "leading zero", "line 1 column 3"},
      {"[1.]", "no digit after the point", "line 1 column 4"},
      {"[.5]", "expected a value", "line 1 column 2"},
      {"[1e]", "no digit in the exponent", "line 1 column 4"},
      {"[+1]", "expected a value", "line 1 column 2"},
      {"[-]", "invalid number", "line 1 column 3"},
      {"[tru]", "invalid literal", "line 1 column 2"},
      {"[NaN]", "expected a value", "line 1 column 2"},
      {"[1e400]", "number out of range", "line 1 column 2"},
      {"[\"a\tb\"]", "control character", "line 1 column 4"},
      {"[\"\\x\"]", "invalid escape", "line 1 column 3"},
      {"[\"\\u12\"]", "invalid \\u escape", ""},
      {"[\"\\udc00\"]", "lone low surrogate", "line 1 column 3"},
      {"[\"\\ud800\"]", "high surrogate", "line 1 column 3"},
      {"[\"\\ud800\\u0041\"]", "high surrogate", "line 1 column 3"},
      {"[\"abc", "unexpected end of input in a string", ""},
      {"{\"中文\": 1, \"b\" 2}", "expected `:`", "line 1 column 15"},
      {"{\"a\":1,\"a\":2}", "duplicate key", "line 1 column 8"},
  };
  for (const auto& c : cases) {
    auto r = json::parse(c.text);
    // The assertion leaves the whole test on an unexpected success, because the lines below read
    // an error that would not exist.
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_THAT(r.error(), HasSubstr(c.part)) << c.text;
    // An empty `where` is a substring of every text, so those rows leave the position unchecked.
    EXPECT_THAT(r.error(), HasSubstr(c.where)) << c.text;
  }
}

TEST(Parse, RefusesInvalidUtf8Anywhere) {
  // Covers stray continuation bytes, overlong forms, surrogates, values past the Unicode range and
  // truncation. The last entry is split into two literals because `a` is a hex digit and would
  // otherwise be swallowed by the \xB8 escape.
  const std::string bad[] = {
      "\x80",              // lone continuation byte
      "\xC0\xAF",          // overlong slash
      "\xC1\xBF",          // overlong
      "\xE0\x80\xAF",      // overlong three-byte
      "\xED\xA0\x80",      // encoded surrogate
      "\xF0\x80\x80\xAF",  // overlong four-byte
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xF5\x80\x80\x80",  // never valid
      "\xFF",              //
      "\xE4\xB8",          // cut short
      "\xE4\xB8" "a",      // cut short before ASCII
  };
  // Each sequence is tried in a string value, in a member name and after a finished document. Only
  // the first place pins the message; the other two just require a refusal.
  for (const auto& b : bad) {
    auto in_string = json::parse("[\"x" + b + "y\"]");
    ASSERT_FALSE(in_string.ok()) << testing::PrintToString(b);
    EXPECT_THAT(in_string.error(), HasSubstr("invalid UTF-8")) << testing::PrintToString(b);
    EXPECT_FALSE(json::parse("{\"k" + b + "\":1}").ok()) << testing::PrintToString(b);
    EXPECT_FALSE(json::parse("[1]" + b).ok()) << testing::PrintToString(b);
  }
  // The valid neighbours of the refused ranges must pass: U+10FFFF is the last code point, U+FFFF
  // the last three-byte one, and U+D7FF the last before the surrogates.
  EXPECT_TRUE(json::parse("[\"\xF4\x8F\xBF\xBF \xEF\xBF\xBF \xED\x9F\xBF\"]").ok());
}

// The limit is inclusive: 127 open containers are accepted and the 128th is refused at its own
// opening bracket, hence column 128. Objects count towards the depth just as arrays do.
TEST(Parse, NestingLimit) {
  auto nested = [](std::size_t levels, char open, char close) {
    return std::string(levels, open) + std::string(levels, close);
  };
  EXPECT_TRUE(json::parse(nested(127, '[', ']')).ok());
  auto deep = json::parse(nested(128, '[', ']'));
  ASSERT_FALSE(deep.ok());
  EXPECT_THAT(deep.error(), HasSubstr("nesting deeper than 127 levels"));
  EXPECT_THAT(deep.error(), HasSubstr("column 128"));
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  objects += "1" + std::string(128, '}');
  EXPECT_FALSE(json::parse(objects).ok());
  // Mixed, and a limit of our own.
  json::ReadOptions small;
  // With a limit of 3, object, array, object fits exactly. Replacing the inner 1 by `[]` opens a
  // fourth level, so even an empty container counts.
  small.max_depth = 3;
  EXPECT_TRUE(json::parse(R"({"a":[{"b":1}]})", small).ok());
  EXPECT_FALSE(json::parse(R"({"a":[{"b":[]}]})", small).ok());
  // Far too deep input fails cleanly instead of exhausting the stack.
  EXPECT_FALSE(json::parse(nested(1000000, '[', ']')).ok());
}

// Names must be unique within one object only: two sibling objects in an array may both use `a`,
// while a repeat deep inside nested objects is still refused.
TEST(Parse, DuplicateKeys) {
  auto refused = json::parse(R"({"server":"local","server":"prod"})");
  ASSERT_FALSE(refused.ok());
  EXPECT_THAT(refused.error(), HasSubstr("duplicate key"));
  EXPECT_FALSE(json::parse(R"([{"a":{"b":1,"b":1}}])").ok());
  EXPECT_TRUE(json::parse(R"([{"a":1},{"a":1}])").ok());
  json::ReadOptions last;
  // Opting in turns the error into replacement: the later value `prod` is kept and the object ends
  // up with one member, not two.
  last.last_duplicate_wins = true;
  auto wins = json::parse(R"({"server":"local","server":"prod"})", last);
  ASSERT_TRUE(wins.ok()) << wins.error();
  EXPECT_EQ((*wins)["server"], "prod");
  EXPECT_EQ(wins->size(), 1u);
}

// The spelling picks the kind. Plain digits give unsigned, a leading minus gives signed (even for
// -0), and a point or exponent gives float even when the value is whole. Integers that do not fit
// 64 bits fall back to float: 18446744073709551615 is 2^64 - 1 and stays unsigned, one more
// becomes a double.
TEST(Parse, NumberKindsSurvive) {
  struct Case {
    const char* text;
    json::Value::value_t kind;
  };
  const Case cases[] = {
      {"5", json::Value::value_t::number_unsigned},
      {"0", json::Value::value_t::number_unsigned},
      {"18446744073709551615", json::Value::value_t::number_unsigned},
      {"-5", json::Value::value_t::number_integer},
      {"-0", json::Value::value_t::number_integer},
      {"-9223372036854775808", json::Value::value_t::number_integer},
      {"5.0", json::Value::value_t::number_float},
      {"1e3", json::Value::value_t::number_float},
      {"0e0", json::Value::value_t::number_float},
      {"18446744073709551616", json::Value::value_t::number_float},
      {"-9223372036854775809", json::Value::value_t::number_float},
  };
  for (const auto& c : cases) {
    auto r = json::parse(c.text);
    ASSERT_TRUE(r.ok()) << c.text << " -> " << r.error();
    EXPECT_EQ(r->type(), c.kind) << c.text;
  }
  // Underflow is accepted and gives zero, whereas overflow is an error. The sign has to survive,
  // and since 0.0 == -0.0 the next line needs signbit to see it.
  EXPECT_EQ(json::parse("1e-400")->get<double>(), 0.0);
  EXPECT_TRUE(std::signbit(json::parse("-1e-400")->get<double>()));
  EXPECT_EQ(json::parse("0.0000000000000000000000000000001e-300")->get<double>(), 0.0);
  EXPECT_FALSE(json::parse("10000000000e300").ok());
  EXPECT_EQ(json::parse("4.9e-324")->get<double>(), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(json::parse("0.1")->get<double>(), 0.1);
  EXPECT_EQ(json::parse("2.2250738585072014e-308")->get<double>(), std::numeric_limits<double>::min());
}

TEST(Parse, ErrorTextNeverQuotesTheInput) {
  const std::string secret = "sk-live-SECRET";
  // The marker is placed so that parsing stops before it, right after it, inside it or on its
  // repetition, which takes the reader through different error paths. Names and string values are
  // both covered, as an error message could quote either.
  const std::string texts[] = {
      secret,
      "[\"" + secret,
      "{\"" + secret + "\" 1}",
      "[" + secret + "]",
      "[\"" + secret + "\\q\"]",
      "{\"a\":\"" + secret + "\"} " + secret,
      "{\"" + secret + "\":1,\"" + secret + "\":2}",
      "[\"" + secret + "\x01\"]",
      "[\"" + secret + "\xFF\"]",
  };
  for (const auto& t : texts) {
    auto r = json::parse(t);
    ASSERT_FALSE(r.ok()) << t;
    EXPECT_THAT(r.error(), Not(HasSubstr("SECRET"))) << t;
    EXPECT_THAT(r.error(), HasSubstr("line ")) << t;
  }
}

TEST(Parse, MutatedInputNeverBreaksTheReader) {
  // Damaged files and frames: every outcome is a value or an error, and whatever is accepted writes
  // out as text that reads back to the same value.
  const std::string seed =
      R"({"a":[1,-2,3.5e-3,true,false,null],"b":{"c":"d\u00e9\n","e":[]},"中":"文","n":18446744073709551615})";
  // The fixed seed and the plain `%` draws, instead of library distributions, make the mutations
  // the same on every run, so a failure can be reproduced.
  std::mt19937 rng(7);
  // The alphabet favours JSON syntax, plus a valid two-byte character whose halves can be drawn
  // separately, a byte that never occurs in UTF-8, and NUL. The explicit \x00 belongs to the
  // choices; `sizeof pieces - 1` drops only the implicit terminator.
  const char pieces[] = "{}[],:\"\\0123456789.eE+-tfnul \xC3\xA9\xFF\x00";
  for (int round = 0; round < 20000; ++round) {
    std::string text = seed;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < edits; ++k) {
      // The extra 1 lets an insertion land at the very end and keeps the modulus above zero if the
      // text becomes empty. Erasing and overwriting need an existing byte, so they check `at`
      // again and otherwise do nothing.
      std::size_t at = rng() % (text.size() + 1);
      char c = pieces[rng() % (sizeof pieces - 1)];
      switch (rng() % 3) {
        case 0: text.insert(at, 1, c); break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = c;
      }
    }
    auto r = json::parse(text);
    if (!r.ok()) {
      ASSERT_THAT(r.error(), HasSubstr(" at line ")) << testing::PrintToString(text);
      continue;
    }
    for (auto style : {json::Style::compact, json::Style::pretty}) {
      std::string out = json::dump(*r, style);
      auto back = json::parse(out);
      ASSERT_TRUE(back.ok()) << testing::PrintToString(text) << " -> " << out;
      // Comparing text rather than values distinguishes 1.0 from 1. It also tolerates an integer
      // -0, which is written as 0 and comes back as unsigned.
      ASSERT_EQ(json::dump(*back), json::dump(*r)) << testing::PrintToString(text);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Number forms

TEST(NumberForm, Doubles) {
  struct Case {
    double v;
    const char* text;
  };
  // Finite doubles use the fewest digits that identify them, in plain notation from 1e-5 up to but
  // excluding 1e16 and with an exponent outside that range. Whole values in plain notation get
  // `.0` so that they read back as floats; an exponent already ensures that. Negative zero keeps
  // its sign, and NaN and the infinities become null.
  const Case cases[] = {
      {1500.0, "1500.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {2.0, "2.0"},
      {0.5, "0.5"},
      {-0.5, "-0.5"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456.789, "123456.789"},
      {1e-5, "0.00001"},
      {1.5e-5, "0.000015"},
      {9.999999999999999e-6, "9.999999999999999e-6"},
      {2.5e-6, "2.5e-6"},
      {1e-7, "1e-7"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1.5e20, "1.5e+20"},
      {1e21, "1e+21"},
      {-1e100, "-1e+100"},
      {18446744073709551615.0, "1.8446744073709552e+19"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    // The direct formatter and the dump of a generic value must agree on every row.
    EXPECT_EQ(json::format_f64(c.v), c.text) << c.text;
    EXPECT_EQ(json::dump(json::Value(c.v)), c.text) << c.text;
  }
}

TEST(NumberForm, Floats) {
  struct Case {
    float v;
    const char* text;
  };
  // Floats switch notation at narrower bounds than doubles: plain from 1e-6 up to but excluding
  // 1e13. Digits are the shortest for float precision, padded with zeros: the float nearest 1e12
  // is really 999999995904, yet it prints as 1000000000000.0.
  const Case cases[] = {
      {0.1f, "0.1"},
      {0.85f, "0.85"},
      {1500.0f, "1500.0"},
      {0.0f, "0.0"},
      {-2.5f, "-2.5"},
      {16777216.0f, "16777216.0"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"},
      {1e-6f, "0.000001"},
      {1e-7f, "1e-7"},
      {3.4028235e38f, "3.4028235e+38"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::format_f32(c.v), c.text) << c.text;
  // Generic values hold the float widened exactly.
  EXPECT_EQ(json::dump(json::to_value(0.85f)), "0.8500000238418579");
  // Once widened, the value is a double, and 0.1 is no longer precise enough to identify it.
  // Writing the float directly, as on the next line, keeps its type and therefore the short form.
  EXPECT_EQ(json::dump(json::to_value(0.1f)), "0.10000000149011612");
  EXPECT_EQ(json::write(0.1f), "0.1");
}

// Random bit patterns, unlike random values, spread over all exponents and include subnormals.
// Non-finite patterns are skipped because they are written as null and cannot be read back.
TEST(NumberForm, ShortestFormReadsBackExactly) {
  std::mt19937_64 rng(20261226);
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    std::string text = json::format_f64(d);
    auto back = json::parse(text);
    ASSERT_TRUE(back.ok()) << text;
    ASSERT_TRUE(back->is_number_float()) << text;  // never looks like an integer
    double r = back->get<double>();
    // Bits are compared instead of values so that a lost sign on zero would count as a failure.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(r), bits) << text;

    std::uint32_t fbits = static_cast<std::uint32_t>(rng());
    float f;
    std::memcpy(&f, &fbits, sizeof f);
    if (!std::isfinite(f)) continue;
    std::string ftext = json::format_f32(f);
    auto fback = json::parse(ftext);
    ASSERT_TRUE(fback.ok()) << ftext;
    // The reader yields a double, so the float text must survive rounding to double and then
    // narrowing to float without changing a bit.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(fback->get<double>())), fbits) << ftext;
  }
}

// Checks both ends of the 64-bit range, and that the 8-bit types are written as numbers rather
// than as characters. A parsed -0 is of integer kind, which has no negative zero, so its sign is
// gone in the dump, unlike the float -0.0.
TEST(NumberForm, IntegersAsTheyAre) {
  EXPECT_EQ(json::dump(json::Value(std::uint64_t{18446744073709551615ull})), "18446744073709551615");
  // The minimum is built by subtraction because 9223372036854775808 does not fit a signed 64-bit
  // literal, and the minus sign would be applied only afterwards.
  EXPECT_EQ(json::dump(json::Value(std::int64_t{-9223372036854775807ll - 1})), "-9223372036854775808");
  EXPECT_EQ(json::dump(json::Value(0)), "0");
  EXPECT_EQ(json::write(std::uint8_t{255}), "255");
  EXPECT_EQ(json::write(std::int8_t{-128}), "-128");
  // Parsed kinds are kept through a dump.
  EXPECT_EQ(json::dump(json::parse("[5,-5,5.0,1e3,-0]").value()), "[5,-5,5.0,1000.0,0]");
}

// ---------------------------------------------------------------------------------------------
// Strings

TEST(StringForm, MinimalEscapes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x0b\x1b", R"("\u000b\u001b")"},
      {"/ \x7f", "\"/ \x7f\""},
      {"中文 🎉 é", "\"中文 🎉 é\""},
      {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
      // Invalid UTF-8 becomes U+FFFD, one per broken sequence.
      {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xE4\xB8", "\"\xEF\xBF\xBD\""},
      {"\xE4\xB8" "a", "\"\xEF\xBF\xBD" "a\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF0\x9F\x8E", "\"\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    std::string out;
    // append_string adds to what `out` already holds, so each case starts with a fresh string. The
    // three ways of writing a string must give identical text.
    json::append_string(out, c.in);
    EXPECT_EQ(out, c.out) << testing::PrintToString(c.in);
    EXPECT_EQ(json::write(c.in), c.out) << testing::PrintToString(c.in);
    EXPECT_EQ(json::dump(json::to_value(c.in)), c.out) << testing::PrintToString(c.in);
    // Whatever went in, the text is valid and reads back.
    EXPECT_TRUE(json::parse(c.out).ok()) << testing::PrintToString(c.in);
  }
}

// The reader refuses such bytes, so this value has to be built in code. Repair applies to member
// names as well as to strings, at any depth, and the result must be acceptable to the strict
// reader.
TEST(StringForm, InvalidUtf8InsideAValueNeverThrows) {
  json::Value v = json::Value::object();
  v["k\xFF"] = std::string("v\xC3");
  v["arr"] = json::Value::array({std::string("\x80")});
  std::string text;
  EXPECT_NO_THROW(text = json::dump(v));
  EXPECT_EQ(text, "{\"arr\":[\"\xEF\xBF\xBD\"],\"k\xEF\xBF\xBD\":\"v\xEF\xBF\xBD\"}");
  EXPECT_TRUE(json::parse(text).ok());
}

// ---------------------------------------------------------------------------------------------
// Layout

TEST(Layout, GenericValuesSortKeys) {
  // Members are sorted by the bytes of their names, not alphabetically: `A` is 0x41, `_` is 0x5F,
  // `a` is 0x61, and `é` starts with 0xC3 and so comes last.
  auto v = json::parse(R"({"b":1,"a":{"z":[],"y":{}},"A":null,"é":true,"_":false})").value();
  EXPECT_EQ(json::dump(v), R"({"A":null,"_":false,"a":{"y":{},"z":[]},"b":1,"é":true})");
  // Pretty output indents by two spaces per level, keeps empty containers on one line and ends
  // without a newline.
  EXPECT_EQ(json::dump(v, json::Style::pretty),
            "{\n"
            "  \"A\": null,\n"
            "  \"_\": false,\n"
            "  \"a\": {\n"
            "    \"y\": {},\n"
            "    \"z\": []\n"
            "  },\n"
            "  \"b\": 1,\n"
            "  \"é\": true\n"
            "}");
  EXPECT_EQ(json::dump(json::parse("[1,[2,[]],{}]").value(), json::Style::pretty),
            "[\n  1,\n  [\n    2,\n    []\n  ],\n  {}\n]");
  EXPECT_EQ(json::dump(json::Value::object(), json::Style::pretty), "{}");
  EXPECT_EQ(json::dump(json::Value(), json::Style::pretty), "null");
}

TEST(Layout, PrettyTextReadsBackEqual) {
  auto v = json::parse(R"({"k":[1,-2,3.5,"s",{"n":null,"t":[true,false]}],"e":[],"o":{}})").value();
  auto back = json::parse(json::dump(v, json::Style::pretty));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, v);
  // The second check compares the written form as well, so a number that changed its notation
  // would show up even if the values compare equal.
  EXPECT_EQ(json::dump(*back), json::dump(v));
}

// The writer emits members in the order of the calls, so `z` stays before `a`. A generic value
// passed to it still has its own names sorted, `x` before `y`, and is indented to the depth where
// it is inserted. Each key call must come right before its value, and each begin needs its
// matching end. The text is complete in `out` after the last end_object, with no separate
// finishing call.
TEST(Layout, WriterSequenceOfMembers) {
  std::string out;
  json::Writer w(out, json::Style::pretty);
  w.begin_object();
  w.key("z");
  w.begin_array();
  w.f32(0.25f);
  w.f64(1e21);
  w.end_array();
  w.key("a");
  w.value(json::parse(R"({"y":1,"x":2})").value());
  w.end_object();
  EXPECT_EQ(out, "{\n  \"z\": [\n    0.25,\n    1e+21\n  ],\n  \"a\": {\n    \"x\": 2,\n    \"y\": 1\n  }\n}");
}

}  // namespace
}  // namespace quarro
