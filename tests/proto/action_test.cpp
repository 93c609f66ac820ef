/*
 * Checks how an Action is read from JSON, written to JSON and named in debug text. A table feeds
 * parse_action with accepted and refused values, one test per row, and the row itself says whether
 * a result or an error is expected. The writing tests pin the exact text, and a round trip then
 * joins writer and reader.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "print.hpp"
#include "proto/game_event.hpp"

namespace quarro {
namespace {

// An empty want means that the row must be refused, and error is then compared in full; for
// accepted rows error is not looked at. PrintTo lets a failing row show its JSON instead of raw
// bytes.
struct ActionCase {
  const char* json;
  std::optional<Action> want;
  const char* error = "";
  friend void PrintTo(const ActionCase& c, std::ostream* os) { *os << c.json; }
};

class ParseAction : public ::testing::TestWithParam<ActionCase> {};

TEST_P(ParseAction, ReadsOrGivesTheLoggedText) {
  const auto& c = GetParam();
  auto got = parse_action(jv(c.json));
  if (c.want) {
    // ASSERT leaves the test here on failure, so *got is not read when there is no value.
    ASSERT_TRUE(got.ok()) << c.json << ": " << got.error();
    EXPECT_EQ(*got, *c.want) << c.json;
  } else {
    ASSERT_FALSE(got.ok()) << c.json;
    EXPECT_EQ(got.error(), c.error) << c.json;
  }
}

// An amount must be written as a plain unsigned 64-bit integer: 18446744073709551615 is read, one
// more is refused, and so are 120.0 and 1e2 although their values are whole. A bad amount gives
// the same text as a missing one. Names are case-sensitive. A value that is not an object, or
// whose t is absent or not a string, gets the text about the t field, so the array form is refused
// here.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseAction,
    ::testing::Values(
        ActionCase{R"({"t":"Fold"})", Action::fold()}, ActionCase{R"({"t":"Check"})", Action::check()},
        ActionCase{R"({"t":"Call"})", Action::call()},
        ActionCase{R"({"t":"BetTo","to":120})", Action::bet_to(120)},
        ActionCase{R"({"t":"RaiseTo","to":1200})", Action::raise_to(1200)},
        ActionCase{R"({"t":"RaiseTo","to":18446744073709551615})", Action::raise_to(18446744073709551615ull)},
        ActionCase{R"({"t":"BetTo","to":0})", Action::bet_to(0)},
        // An amount given with an action that takes none is ignored, and so is any other member.
        ActionCase{R"({"t":"Fold","to":50})", Action::fold()},
        ActionCase{R"({"x":1,"t":"Call","extra":[1]})", Action::call()},
        ActionCase{R"({"t":"BetTo"})", std::nullopt, "BetTo 缺少 to"},
        ActionCase{R"({"t":"BetTo","to":120.0})", std::nullopt, "BetTo 缺少 to"},
        ActionCase{R"({"t":"BetTo","to":1e2})", std::nullopt, "BetTo 缺少 to"},
        ActionCase{R"({"t":"BetTo","to":"120"})", std::nullopt, "BetTo 缺少 to"},
        ActionCase{R"({"t":"BetTo","to":null})", std::nullopt, "BetTo 缺少 to"},
        ActionCase{R"({"t":"RaiseTo","to":-5})", std::nullopt, "RaiseTo 缺少 to"},
        ActionCase{R"({"t":"RaiseTo","to":18446744073709551616})", std::nullopt, "RaiseTo 缺少 to"},
        ActionCase{R"({"t":"Raise"})", std::nullopt, "未知动作类型:Raise"},
        ActionCase{R"({"t":"fold"})", std::nullopt, "未知动作类型:fold"},
        ActionCase{R"({"t":""})", std::nullopt, "未知动作类型:"},
        ActionCase{R"("Fold")", std::nullopt, "action 缺少 t 字段"},
        ActionCase{R"({"t":3})", std::nullopt, "action 缺少 t 字段"},
        ActionCase{R"({})", std::nullopt, "action 缺少 t 字段"},
        ActionCase{R"(["BetTo",300])", std::nullopt, "action 缺少 t 字段"},
        ActionCase{R"(null)", std::nullopt, "action 缺少 t 字段"}));

// Only bets and raises carry "to", and a zero amount is still written, since without it the reader
// would refuse the action.
TEST(ActionToJson, WritesExactlyTheWireMembers) {
  EXPECT_EQ(json::dump(action_to_json(Action::raise_to(1200))), R"({"t":"RaiseTo","to":1200})");
  EXPECT_EQ(json::dump(action_to_json(Action::bet_to(0))), R"({"t":"BetTo","to":0})");
  EXPECT_EQ(json::dump(action_to_json(Action::fold())), R"({"t":"Fold"})");
  EXPECT_EQ(json::dump(action_to_json(Action::check())), R"({"t":"Check"})");
  EXPECT_EQ(json::dump(action_to_json(Action::call())), R"({"t":"Call"})");
  // The record writer gives the same text as the generic value.
  EXPECT_EQ(json::write(Action::raise_to(1200)), R"({"t":"RaiseTo","to":1200})");
  EXPECT_EQ(json::write(Action::check()), R"({"t":"Check"})");
}

// The largest 64-bit amount is included because it would not survive a detour through a double or
// a signed integer.
TEST(ActionToJson, ReadsBackToTheSameAction) {
  for (Action a : {Action::fold(), Action::check(), Action::call(), Action::bet_to(300), Action::raise_to(1200),
                   Action::raise_to(18446744073709551615ull)}) {
    auto back = parse_action(action_to_json(a));
    ASSERT_TRUE(back.ok()) << fmt_action_debug(a);
    EXPECT_EQ(*back, a);
  }
}

// The amount stands in parentheses directly after the name, zero included; actions without an
// amount get no parentheses.
TEST(FmtActionDebug, NamesAndAmountsWithoutSpaces) {
  EXPECT_EQ(fmt_action_debug(Action::fold()), "Fold");
  EXPECT_EQ(fmt_action_debug(Action::check()), "Check");
  EXPECT_EQ(fmt_action_debug(Action::call()), "Call");
  EXPECT_EQ(fmt_action_debug(Action::bet_to(300)), "BetTo(300)");
  EXPECT_EQ(fmt_action_debug(Action::bet_to(0)), "BetTo(0)");
  EXPECT_EQ(fmt_action_debug(Action::raise_to(1200)), "RaiseTo(1200)");
}

}  // namespace
}  // namespace quarro
