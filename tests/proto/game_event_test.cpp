/*
 * Checks how game events are read from JSON and written back. Accepted rows are parsed and
 * compared, then the wanted event is written and read again, both as text and as a value tree.
 * Refused rows must fail as a whole with an error that holds a given piece of text. The last tests
 * tie the tag names to the variant numbers and pin the written form byte for byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "print.hpp"
#include "proto/game_event.hpp"

namespace quarro {
namespace {

// These overloads wrap a concrete event in a GameEvent, so the tables can name just the members
// they care about and leave the choice of alternative to the argument type.
GameEvent ev(HandStarted x) { return GameEvent{x}; }
GameEvent ev(CardsDealt x) { return GameEvent{x}; }
GameEvent ev(StreetDealt x) { return GameEvent{x}; }
GameEvent ev(ActionTaken x) { return GameEvent{x}; }
GameEvent ev(HandEnded x) { return GameEvent{x}; }

// Arguments follow the order of the array form, except that the action comes first because it is
// the only one without a default. The defaults are what the reader must fill in for absent
// members: zero, empty text, false and no uncalled amount.
ActionTaken taken(Action a, std::uint32_t hand_no = 0, std::uint64_t seq = 0, std::uint8_t seat = 0,
                  std::string street = "", bool is_allin = false, std::optional<SeatAmount> uncalled = std::nullopt,
                  std::uint64_t pot_after = 0) {
  ActionTaken t;
  t.hand_no = hand_no;
  t.seq = seq;
  t.seat = seat;
  t.street = std::move(street);
  t.action = a;
  t.is_allin = is_allin;
  t.uncalled_returned = uncalled;
  t.pot_after = pot_after;
  return t;
}

// One JSON text and the event it must give; the same row also feeds the write-and-read-back test.
struct GoodCase {
  const char* json;
  GameEvent want;
  friend void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.json; }
};

class ParseGameEventGood : public ::testing::TestWithParam<GoodCase> {};

TEST_P(ParseGameEventGood, ReadsTheEvent) {
  const auto& c = GetParam();
  auto got = parse_game_event(jv(c.json));
  // Stops the test on a refused event, so that *got is read only when it holds one.
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(*got, c.want);
}

// Starts from the wanted event and not from the row's JSON, so rows given in array form are also
// tried in the form the writer produces. The trip is made twice, because json::write and
// json::to_value are separate ways out and each must agree with the reader.
TEST_P(ParseGameEventGood, WrittenFormReadsBackTheSame) {
  const auto& c = GetParam();
  auto again = parse_game_event(jv(json::write(c.want).c_str()));
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(*again, c.want);
  auto via_value = parse_game_event(json::to_value(c.want));
  ASSERT_TRUE(via_value.ok()) << via_value.error();
  EXPECT_EQ(*via_value, c.want);
}

// An event may be an object with a type member or an array that starts with the tag. In the array
// the fields follow in fixed order and may stop early: the action_taken row that ends after Call
// leaves is_allin false, no uncalled amount and pot_after 0. Object members may be missing as
// well. For showdown, null and absent both read as none, while [] is a present, empty list. The
// rows with 255, 4294967295 and 18446744073709551615 sit at the top of the 8-, 32- and 64-bit
// ranges.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseGameEventGood,
    ::testing::Values(
        GoodCase{R"({"type":"street_dealt","hand_no":3,"street":"flop","card":38})",
                 ev(StreetDealt{.hand_no = 3, .street = "flop", .card = 38})},
        GoodCase{R"(["street_dealt",3,"flop",38])", ev(StreetDealt{.hand_no = 3, .street = "flop", .card = 38})},
        // Member order does not matter, unknown members are skipped.
        GoodCase{R"({"card":38,"type":"street_dealt","hand_no":3,"extra":true})",
                 ev(StreetDealt{.hand_no = 3, .street = "", .card = 38})},
        GoodCase{R"({"type":"street_dealt"})", ev(StreetDealt{})},
        // Any street text is taken; the reader checks no values.
        GoodCase{R"({"type":"street_dealt","street":"moon","card":255})",
                 ev(StreetDealt{.hand_no = 0, .street = "moon", .card = 255})},
        GoodCase{R"({"type":"hand_started","hand_no":7,"button":2,"blinds_posted":[[3,10],[4,20]]})",
                 ev(HandStarted{.hand_no = 7, .button = 2, .blinds_posted = {{3, 10}, {4, 20}}})},
        GoodCase{R"(["hand_started",7,2,[[3,10],[4,20]]])",
                 ev(HandStarted{.hand_no = 7, .button = 2, .blinds_posted = {{3, 10}, {4, 20}}})},
        GoodCase{R"(["hand_started"])", ev(HandStarted{})},
        GoodCase{R"({"type":"hand_started","hand_no":4294967295,"button":255})",
                 ev(HandStarted{.hand_no = 4294967295u, .button = 255, .blinds_posted = {}})},
        GoodCase{R"({"type":"cards_dealt","hand_no":1,"holes":[[0,[48,49]],[1,[12,13]]]})",
                 ev(CardsDealt{.hand_no = 1, .holes = {{0, {48, 49}}, {1, {12, 13}}}})},
        GoodCase{R"(["cards_dealt",1,[[0,[48,49]]]])", ev(CardsDealt{.hand_no = 1, .holes = {{0, {48, 49}}}})},
        GoodCase{R"({"type":"hand_ended","hand_no":7,"showdown":[[0,[48,49],123],[3,[12,13],45]],"awards":[[0,300]]})",
                 ev(HandEnded{.hand_no = 7,
                              .showdown = std::vector<ShownHand>{{0, {48, 49}, 123}, {3, {12, 13}, 45}},
                              .awards = {{0, 300}}})},
        GoodCase{R"(["hand_ended",7,[[0,[48,49],123]],[[0,300]]])",
                 ev(HandEnded{.hand_no = 7, .showdown = std::vector<ShownHand>{{0, {48, 49}, 123}}, .awards = {{0, 300}}})},
        GoodCase{R"({"type":"hand_ended","showdown":null})", ev(HandEnded{})},
        GoodCase{R"({"type":"hand_ended"})", ev(HandEnded{})},
        // An empty showdown is present, unlike a missing one.
        GoodCase{R"({"type":"hand_ended","showdown":[]})", ev(HandEnded{.hand_no = 0, .showdown = std::vector<ShownHand>{}, .awards = {}})},
        GoodCase{R"(["action_taken",5,17,2,"turn",{"t":"Call"}])",
                 ev(taken(Action::call(), 5, 17, 2, "turn"))},
        GoodCase{R"(["action_taken",5,17,2,"turn",{"t":"RaiseTo","to":600},true,[1,200],1500])",
                 ev(taken(Action::raise_to(600), 5, 17, 2, "turn", true, SeatAmount{1, 200}, 1500))},
        GoodCase{R"({"type":"action_taken","action":{"t":"BetTo","to":120}})",
                 ev(taken(Action::bet_to(120)))},
        GoodCase{R"({"type":"action_taken","action":{"t":"Check"},"uncalled_returned":null})",
                 ev(taken(Action::check()))},
        GoodCase{R"({"type":"action_taken","action":{"t":"Fold"},"uncalled_returned":[3,40]})",
                 ev(taken(Action::fold(), 0, 0, 0, "", false, SeatAmount{3, 40}))},
        GoodCase{R"({"type":"action_taken","action":{"t":"Call"},"pot_after":18446744073709551615,"seq":18446744073709551615})",
                 ev(taken(Action::call(), 0, 18446744073709551615ull, 0, "", false, std::nullopt, 18446744073709551615ull))}));

// Holds only a piece of the expected error, so the wording around it can change without breaking
// the row.
struct BadCase {
  const char* json;
  const char* error_part;  // the error text must hold this
  friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.json; }
};

// Number members take plain integers within their width: 256 fails as a card, and 3.0 and 1e0 fail
// although their values are whole. null is refused for numbers, texts, booleans and lists, though
// the accepted table takes it for showdown and uncalled_returned.
class ParseGameEventBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(ParseGameEventBad, RefusesWholeEventWithATellingText) {
  const auto& c = GetParam();
  auto got = parse_game_event(jv(c.json));
  // The message is built only when the assertion fails, which means that an event was read, so
  // *got is valid there.
  ASSERT_FALSE(got.ok()) << c.json << " read as " << json::write(*got);
  EXPECT_NE(got.error().find(c.error_part), std::string::npos) << got.error();
}

// The reported length of an event array counts the tag: street_dealt has three fields, so four
// elements are the limit and a fifth gives "invalid length 5"; action_taken has eight fields, so
// ten elements are one too many. Inner arrays need their exact length, and the two cards must sit
// in an array of their own, so [0,48,49] fails with length 3. Faults inside an action keep the
// text of the action reader. Unknown tags expect a known tag in the error, because the message
// lists the valid ones.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseGameEventBad,
    ::testing::Values(
        BadCase{"null", "tagged"}, BadCase{"true", "tagged"}, BadCase{"5", "tagged"},
        BadCase{R"("hand_started")", "tagged"}, BadCase{"{}", "type"}, BadCase{"[]", "type"},
        BadCase{R"({"type":0})", "type"}, BadCase{R"([0])", "string"}, BadCase{R"({"type":null})", "type"},
        BadCase{R"({"type":"HAND_STARTED"})", "hand_started"}, BadCase{R"({"type":"Hand_Started"})", "action_taken"},
        BadCase{R"({"type":""})", "hand_ended"},
        // The action is required in both forms.
        BadCase{R"(["action_taken",5,17,2,"turn"])", "ActionTaken"}, BadCase{R"(["action_taken"])", "ActionTaken"},
        BadCase{R"({"type":"action_taken","hand_no":5})", "action"},
        BadCase{R"(["action_taken",5,17,2,"turn",{"t":"Call"},false,null,100,1])", "invalid length 10"},
        BadCase{R"(["street_dealt",3,"flop",38,1])", "invalid length 5"}, BadCase{R"(["hand_started",1,0,[],null])", "invalid length 5"},
        BadCase{R"({"type":"action_taken","action":{"t":"BetTo"}})", "BetTo 缺少 to"},
        BadCase{R"({"type":"action_taken","action":{"t":"BetTo","to":120.0}})", "BetTo 缺少 to"},
        BadCase{R"({"type":"action_taken","action":{"t":"RaiseTo","to":-5}})", "RaiseTo 缺少 to"},
        BadCase{R"({"type":"action_taken","action":{"t":"Raise"}})", "未知动作类型:Raise"},
        BadCase{R"({"type":"action_taken","action":"Fold"})", "action 缺少 t 字段"},
        BadCase{R"({"type":"action_taken","action":{"t":3}})", "action 缺少 t 字段"},
        BadCase{R"({"type":"action_taken","action":null})", "action 缺少 t 字段"},
        BadCase{R"({"type":"action_taken","action":{"t":"Call"},"seat":256})", "8-bit"},
        BadCase{R"({"type":"action_taken","action":{"t":"Call"},"seat":-1})", "8-bit"},
        BadCase{R"({"type":"hand_started","hand_no":1.5})", "32-bit"},
        BadCase{R"({"type":"hand_started","hand_no":null})", "32-bit"},
        BadCase{R"({"type":"hand_started","hand_no":4294967296})", "32-bit"},
        BadCase{R"({"type":"hand_started","hand_no":"7"})", "32-bit"},
        BadCase{R"({"type":"hand_started","button":1e0})", "8-bit"},
        BadCase{R"({"type":"street_dealt","card":3.0})", "8-bit"},
        BadCase{R"({"type":"street_dealt","card":256})", "8-bit"},
        BadCase{R"({"type":"street_dealt","street":7})", "string"},
        BadCase{R"({"type":"street_dealt","street":null})", "string"},
        BadCase{R"({"type":"action_taken","action":{"t":"Call"},"is_allin":1})", "boolean"},
        BadCase{R"({"type":"action_taken","action":{"t":"Call"},"is_allin":null})", "boolean"},
        BadCase{R"({"type":"action_taken","action":{"t":"Call"},"pot_after":18446744073709551616})", "64-bit"},
        BadCase{R"({"type":"action_taken","action":{"t":"Call"},"uncalled_returned":[3,40,1]})", "invalid length 3"},
        BadCase{R"({"type":"action_taken","action":{"t":"Call"},"uncalled_returned":[3]})", "invalid length 1"},
        BadCase{R"({"type":"action_taken","action":{"t":"Call"},"uncalled_returned":{"seat":3,"amount":4}})", "object"},
        BadCase{R"({"type":"action_taken","action":{"t":"Call"},"uncalled_returned":[256,40]})", "8-bit"},
        BadCase{R"({"type":"hand_started","blinds_posted":null})", "list"},
        BadCase{R"({"type":"hand_started","blinds_posted":[[3,-10]]})", "64-bit"},
        BadCase{R"({"type":"hand_started","blinds_posted":[[3]]})", "invalid length 1"},
        BadCase{R"({"type":"cards_dealt","holes":[[0,[48]]]})", "invalid length 1"},
        BadCase{R"({"type":"cards_dealt","holes":[[0,48,49]]})", "invalid length 3"},
        BadCase{R"({"type":"cards_dealt","holes":[[0,[48,49,50]]]})", "invalid length 3"},
        BadCase{R"({"type":"cards_dealt","holes":[[0,[48,256]]]})", "8-bit"},
        BadCase{R"({"type":"hand_ended","showdown":[[0,[48,49]]]})", "invalid length 2"},
        BadCase{R"({"type":"hand_ended","showdown":[[0,[48,49],4294967296]]})", "32-bit"},
        BadCase{R"({"type":"hand_ended","awards":null})", "list"},
        BadCase{R"({"type":"hand_ended","awards":{}})", "list"}));

// The index in this list is the expected number, from hand_started as 0 to hand_ended as 4.
TEST(GameEventVariantId, MapsTheFiveTagsInOrderAndNothingElse) {
  const char* tags[] = {"hand_started", "cards_dealt", "street_dealt", "action_taken", "hand_ended"};
  for (std::size_t i = 0; i < 5; ++i) {
    auto id = game_event_variant_id(tags[i]);
    ASSERT_TRUE(id.ok()) << tags[i];
    EXPECT_EQ(*id, i);
  }
  // The match is exact: other letter case, a trailing space, a mere beginning of a tag and the
  // empty text are refused.
  for (const char* bad : {"HAND_STARTED", "hand_started ", "", "hand", "Hand_ended"}) {
    auto id = game_event_variant_id(bad);
    ASSERT_FALSE(id.ok()) << bad;
    // The error must name all five tags, not just the nearest one.
    for (const char* t : tags) EXPECT_NE(id.error().find(t), std::string::npos) << id.error();
  }
}

// kind() must give the same numbers as the tag lookup above, for example 3 for action_taken in
// both. Changing the order of the event types, or of the tags alone, would break this agreement.
TEST(GameEventKind, FollowsTheVariantNumbers) {
  EXPECT_EQ(ev(HandStarted{}).kind(), 0u);
  EXPECT_EQ(ev(CardsDealt{}).kind(), 1u);
  EXPECT_EQ(ev(StreetDealt{}).kind(), 2u);
  EXPECT_EQ(ev(ActionTaken{}).kind(), 3u);
  EXPECT_EQ(ev(HandEnded{}).kind(), 4u);
}

// Written events are always objects with type first and the members in a fixed order that is not
// alphabetical, unlike the envelope texts.
TEST(GameEventWrite, PairsAndCardsStayArrays) {
  // A shown hand is written as seat, card pair, number, and an award as seat and amount, without
  // member names: {0, {48, 49}, 123} becomes [0,[48,49],123].
  EXPECT_EQ(json::write(ev(HandEnded{.hand_no = 7, .showdown = std::vector<ShownHand>{{0, {48, 49}, 123}}, .awards = {{0, 300}}})),
            R"({"type":"hand_ended","hand_no":7,"showdown":[[0,[48,49],123]],"awards":[[0,300]]})");
  // Only the action and seat 2 are given here. The other members are still written with their
  // defaults, and the missing uncalled amount appears as null instead of being left out.
  EXPECT_EQ(json::write(ev(taken(Action::bet_to(60), 0, 0, 2))),
            R"({"type":"action_taken","hand_no":0,"seq":0,"seat":2,"street":"","action":{"t":"BetTo","to":60},)"
            R"("is_allin":false,"uncalled_returned":null,"pot_after":0})");
}

}  // namespace
}  // namespace quarro
