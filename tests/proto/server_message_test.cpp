/*
 * Feeds whole text frames to decode_server_message and checks what comes back: the events in
 * order, the optional log line, and the match id and last sequence number kept in a ServerTrack. A
 * row gives the track before and after, so a frame that must leave it alone is checked as strictly
 * as one that changes it. The tables are grouped by message type, with broken frames last, and
 * share one test body. The remaining tests cover the cleaning of server text for the log, sending
 * through a channel, and the JSON read options.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print.hpp"
#include "proto/server_message.hpp"

namespace quarro {
namespace {

using E = SessionEvent;

// One frame and its full outcome. Events, track and log line are compared in each row, so a new
// row has to state all of them.
struct FrameCase {
  const char* name;
  std::string text;
  // Copied before decoding, because the decoder changes the track in place.
  ServerTrack before;
  // The order counts: a match start that carries a timeout gives a Welcome first and the
  // MatchStarted second. An empty list means the frame must give no event.
  std::vector<SessionEvent> want;
  // Needed even where no event is expected, since an event frame with an unreadable payload can
  // still move last_seq.
  ServerTrack after;
  const char* log = nullptr;  // nullptr: no line; a text ending in '*': the line starts with the rest
  friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
};

ServerTrack track(std::optional<std::string> id, std::uint64_t last) { return ServerTrack{std::move(id), last}; }
// The state before any match: no id, and a last_seq of 0.
const ServerTrack kFresh{};
// The 9 is deliberately above zero, so that a lower seq in a frame, or a new match start, would
// show if it wrongly changed last_seq.
const ServerTrack kInMatch = track(std::string("m-1"), 9);

// The base of the other match builders. An empty id is what the event carries when the frame has
// no usable match_id, while the track then holds no id at all.
E::MatchStarted started(std::string id) {
  E::MatchStarted m;
  m.match_id = std::move(id);
  return m;
}

DrillScene scene_hole(CardCode a, CardCode b) {
  DrillScene s;
  s.hole = {a, b};
  return s;
}

// Expected by two rows, one naming the second opponent by label and the other by persona, so both
// spellings must give the same record.
E::MatchStarted full_match() {
  E::MatchStarted m = started("m-7");
  m.street = "flop";
  m.level_badge = "P";
  m.level_label = "职业";
  m.opponents = {{"Ava", 1}, {"Bo", 2}};
  return m;
}

// The rows with an unusable scene start from this value and clear only the scene, which ties the
// drill flag to the mode member and not to the scene.
E::MatchStarted drill_match() {
  E::MatchStarted m = started("d-1");
  m.street = "turn";
  m.scene = scene_hole(0, 51);
  m.scene->seats = 6;
  m.drill = true;
  return m;
}

E::MatchStarted opponents_match(std::vector<OpponentInfo> o) {
  E::MatchStarted m = started("m-1");
  m.opponents = std::move(o);
  return m;
}

E::Event event(GameEvent ev, std::uint64_t seq) { return E::Event{std::move(ev), seq}; }

// Sets facing to the same amount as the call, as the JSON rows for your_turn and action_rejected
// do.
LegalSet legal_call(std::uint64_t call, BetRange r) { return LegalSet{true, false, call, r, call}; }

E::DecisionFeedback feedback(std::string verdict, std::optional<double> ev, std::optional<float> conf) {
  return E::DecisionFeedback{std::move(verdict), ev, conf};
}

class ServerFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ServerFrame, DecodesToItsEvents) {
  const auto& c = GetParam();
  // The row is const and its before value must stay as written, so the decoder works on a copy.
  ServerTrack t = c.before;
  DecodedMessage d = decode_server_message(c.text, t);
  // Must be an ASSERT: the loop below indexes d.events by the expected count and would run past
  // the end if fewer events came back.
  ASSERT_EQ(d.events.size(), c.want.size()) << (d.events.empty() ? "" : describe(d.events[0]));
  for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(d.events[i], c.want[i]) << "event " << i;
  EXPECT_EQ(t.match_id, c.after.match_id);
  EXPECT_EQ(t.last_seq, c.after.last_seq);
  // A row without a log text demands silence. An unexpected line fails the row and is printed.
  if (!c.log) {
    EXPECT_FALSE(d.log_line.has_value()) << *d.log_line;
  } else {
    ASSERT_TRUE(d.log_line.has_value());
    // Copied into a string so that the trailing star can be taken off before comparing.
    std::string want = c.log;
    // With a star, only the fixed start is compared, so the reader's own wording may change. The
    // size check that follows still requires some error text after that start.
    if (!want.empty() && want.back() == '*') {
      want.pop_back();
      EXPECT_EQ(d.log_line->substr(0, want.size()), want) << *d.log_line;
      EXPECT_GT(d.log_line->size(), want.size()) << "the reader's error text is missing";
    } else {
      EXPECT_EQ(*d.log_line, want);
    }
    // Holds for each logged row, whatever the server sent: one frame may write one line and no
    // more.
    EXPECT_EQ(d.log_line->find('\n'), std::string::npos);
  }
}

// Wraps a payload in the usual envelope. A null pointer leaves the payload key out, while the text
// "null" writes a JSON null; your_turn treats the two differently. The type is inserted without
// escaping, so it must not hold quotes or backslashes. For example, env("pong", "{}") ends in
// "t":"pong","payload":{}}.
std::string env(const char* t, const char* payload, const char* extra = "") {
  return std::string(R"({"v":1,"ts":1,"match_id":null,"seq":null,"t":")") + t + "\"" +
         (payload ? std::string(R"(,"payload":)") + payload : std::string()) + extra + "}";
}

// A welcome frame always gives its event here: a timeout that is missing or not a plain
// non-negative integer becomes 30000. 1e4 falls back too, although it is a whole number, because
// of how it is written. 0 is a valid value and is kept, not taken for a missing one, and so is the
// largest 64-bit value.
INSTANTIATE_TEST_SUITE_P(
    Welcome, ServerFrame,
    ::testing::Values(
        FrameCase{"no payload", env("welcome", nullptr), kFresh, {E::Welcome{30000}}, kFresh},
        FrameCase{"timeout", env("welcome", R"({"action_timeout_ms":15000})"), kFresh, {E::Welcome{15000}}, kFresh},
        FrameCase{"zero", env("welcome", R"({"action_timeout_ms":0})"), kFresh, {E::Welcome{0}}, kFresh},
        FrameCase{"fraction", env("welcome", R"({"action_timeout_ms":15000.5})"), kFresh, {E::Welcome{30000}}, kFresh},
        FrameCase{"exponent", env("welcome", R"({"action_timeout_ms":1e4})"), kFresh, {E::Welcome{30000}}, kFresh},
        FrameCase{"negative", env("welcome", R"({"action_timeout_ms":-1})"), kFresh, {E::Welcome{30000}}, kFresh},
        FrameCase{"string", env("welcome", R"({"action_timeout_ms":"15000"})"), kFresh, {E::Welcome{30000}}, kFresh},
        FrameCase{"payload not an object", env("welcome", R"([15000])"), kFresh, {E::Welcome{30000}}, kFresh},
        FrameCase{"largest", env("welcome", R"({"action_timeout_ms":18446744073709551615})"), kFresh,
                  {E::Welcome{18446744073709551615ull}}, kFresh}));

// A readable action_timeout_ms adds a Welcome before the match; a bad one adds nothing, unlike the
// welcome frame with its 30000. The stored match id is replaced on each start, even by nothing,
// while last_seq stays at 9. persona counts only when label is absent: a label of 5 or null drops
// the opponent. Seats keep the low byte, so 258 gives 2 (258 - 256) and 18446744073709551615 gives
// 255.
INSTANTIATE_TEST_SUITE_P(
    MatchStarted, ServerFrame,
    ::testing::Values(
        FrameCase{"full match",
                  R"({"t":"match_started","match_id":"m-7","payload":{"street":"flop","level_badge":"P",)"
                  R"("level_label":"职业","mode":"free_play","opponents":[{"label":"Ava","seat":1},{"label":"Bo","seat":2}]}})",
                  kFresh, {full_match()}, track(std::string("m-7"), 0)},
        FrameCase{"timeout first",
                  R"({"t":"match_started","match_id":"m-7","payload":{"action_timeout_ms":20000,"street":"flop",)"
                  R"("level_badge":"P","level_label":"职业","opponents":[{"label":"Ava","seat":1},{"persona":"Bo","seat":2}]}})",
                  kFresh, {E::Welcome{20000}, full_match()}, track(std::string("m-7"), 0)},
        FrameCase{"bad timeout gives no welcome", R"({"t":"match_started","match_id":"m-1","payload":{"action_timeout_ms":-5}})",
                  kFresh, {started("m-1")}, track(std::string("m-1"), 0)},
        FrameCase{"no match id clears the stored one", R"({"t":"match_started","payload":{}})", kInMatch, {started("")},
                  track(std::nullopt, 9)},
        FrameCase{"numeric match id counts as none", R"({"t":"match_started","match_id":42})", kInMatch, {started("")},
                  track(std::nullopt, 9)},
        FrameCase{"drill with scene",
                  R"({"t":"match_started","match_id":"d-1","payload":{"mode":"drill","street":"turn",)"
                  R"("scene":{"hole":[0,51],"seats":6}}})",
                  kFresh, {drill_match()}, track(std::string("d-1"), 0)},
        FrameCase{"scene that cannot be read is left out",
                  R"({"t":"match_started","match_id":"d-1","payload":{"mode":"drill","street":"turn","scene":{"hole":[0]}}})",
                  kFresh,
                  {[] {
                    // A hole with one card makes the scene unreadable. That must cost only the
                    // scene: the match, its street and its drill flag still arrive, and nothing is
                    // logged.
                    auto m = drill_match();
                    m.scene.reset();
                    return m;
                  }()},
                  track(std::string("d-1"), 0)},
        FrameCase{"scene in positional form is left out",
                  R"({"t":"match_started","match_id":"d-1","payload":{"mode":"drill","street":"turn","scene":[0,"",0,6,0,[0,51]]}})",
                  kFresh,
                  {[] {
                    // The scene reader itself accepts this positional form, but a match start
                    // takes a scene only as an object. Passing the array straight to the reader
                    // would break this row.
                    auto m = drill_match();
                    m.scene.reset();
                    return m;
                  }()},
                  track(std::string("d-1"), 0)},
        FrameCase{"mode compared exactly", R"({"t":"match_started","match_id":"m-1","payload":{"mode":"Drill"}})", kFresh,
                  {started("m-1")}, track(std::string("m-1"), 0)},
        FrameCase{"members of the wrong type fall back",
                  R"({"t":"match_started","match_id":"m-1","payload":{"street":1,"level_badge":null,"level_label":[],)"
                  R"("opponents":{"label":"x"},"mode":true,"scene":"s"}})",
                  kFresh, {started("m-1")}, track(std::string("m-1"), 0)},
        FrameCase{"opponents: label, persona, and a number label that does not fall back",
                  R"({"t":"match_started","match_id":"m-1","payload":{"opponents":[{"label":"A","seat":2},)"
                  R"({"persona":"B"},{"label":5,"persona":"C"}]}})",
                  kFresh, {opponents_match({{"A", 2}, {"B", 0}})}, track(std::string("m-1"), 0)},
        FrameCase{"opponent seats: low byte of a non-negative integer, else 0",
                  R"({"t":"match_started","match_id":"m-1","payload":{"opponents":[{"label":"a","seat":258},)"
                  R"({"label":"b","seat":-1},{"label":"c","seat":1.0},{"label":"d","seat":"3"},{"label":"e","seat":18446744073709551615},)"
                  R"(7,null,{"seat":1},{"label":null,"persona":"p"}]}})",
                  kFresh, {opponents_match({{"a", 2}, {"b", 0}, {"c", 0}, {"d", 0}, {"e", 255}})},
                  track(std::string("m-1"), 0)}));

// last_seq only rises: from 9, a seq of 12 gives 12 and a seq of 5 leaves 9. It rises even when
// the payload cannot be read, as the row with seq 40 shows. A seq that is missing, negative or
// written with a fraction counts as 0, so it moves nothing. A match_id in an event frame is
// ignored, and of repeated keys the last wins, in the envelope and in the payload alike.
INSTANTIATE_TEST_SUITE_P(
    Event, ServerFrame,
    ::testing::Values(
        FrameCase{"object form", R"({"t":"event","seq":12,"payload":{"type":"street_dealt","hand_no":3,"street":"flop","card":38}})",
                  kInMatch, {event(GameEvent{StreetDealt{3, "flop", 38}}, 12)}, track(std::string("m-1"), 12)},
        FrameCase{"positional form", R"({"t":"event","seq":10,"payload":["street_dealt",3,"flop",38]})", kInMatch,
                  {event(GameEvent{StreetDealt{3, "flop", 38}}, 10)}, track(std::string("m-1"), 10)},
        FrameCase{"older seq keeps last_seq", R"({"t":"event","seq":5,"payload":["hand_started",2]})", kInMatch,
                  {event(GameEvent{HandStarted{2, 0, {}}}, 5)}, kInMatch},
        FrameCase{"no seq", R"({"t":"event","payload":["hand_started",2]})", kInMatch,
                  {event(GameEvent{HandStarted{2, 0, {}}}, 0)}, kInMatch},
        FrameCase{"seq with a fraction counts as none", R"({"t":"event","seq":50.0,"payload":["hand_started"]})", kInMatch,
                  {event(GameEvent{HandStarted{}}, 0)}, kInMatch},
        FrameCase{"negative seq counts as none", R"({"t":"event","seq":-50,"payload":["hand_started"]})", kInMatch,
                  {event(GameEvent{HandStarted{}}, 0)}, kInMatch},
        FrameCase{"event does not touch the match id", R"({"t":"event","match_id":"other","seq":1,"payload":["hand_started"]})",
                  kFresh, {event(GameEvent{HandStarted{}}, 1)}, track(std::nullopt, 1)},
        FrameCase{"unreadable payload still raises last_seq",
                  R"({"t":"event","seq":40,"payload":{"type":"action_taken","action":{"t":"BetTo"}}})", kInMatch, {},
                  track(std::string("m-1"), 40), "[ws] 事件解析失败:*"},
        FrameCase{"no payload", R"({"t":"event","seq":3})", kInMatch, {}, kInMatch, "[ws] 事件解析失败:*"},
        FrameCase{"null payload", R"({"t":"event","seq":3,"payload":null})", kInMatch, {}, kInMatch, "[ws] 事件解析失败:*"},
        FrameCase{"seat beyond a byte", R"({"t":"event","payload":{"type":"action_taken","seat":300,"action":{"t":"Call"}}})",
                  kInMatch, {}, kInMatch, "[ws] 事件解析失败:*"},
        FrameCase{"unknown kind", R"({"t":"event","payload":{"type":"chat"}})", kInMatch, {}, kInMatch,
                  "[ws] 事件解析失败:*"},
        FrameCase{"repeated key: the last one counts",
                  R"({"t":"event","seq":1,"seq":2,"payload":{"type":"hand_started","hand_no":1,"hand_no":4}})", kFresh,
                  {event(GameEvent{HandStarted{4, 0, {}}}, 2)}, track(std::nullopt, 2)}));

// A your_turn without a payload gives an empty legal set, while a null or unreadable one gives a
// log line and no event. In action_rejected an unreadable legal is dropped silently, because the
// rejection itself still matters. Wrong types fall back to yellow, Fold, unknown and internal.
// Confidence is narrowed to a float, so 1e300 becomes infinity. pong, resume_ok and
// session_started are known types without events, so they must not be logged as unknown.
INSTANTIATE_TEST_SUITE_P(
    Others, ServerFrame,
    ::testing::Values(
        FrameCase{"your_turn object", env("your_turn", R"({"can_fold":true,"call_amt":20,"range":{"min_to":40,"max_to":2000},"facing":20})"),
                  kFresh, {E::YourTurn{legal_call(20, {40, 2000})}}, kFresh},
        FrameCase{"your_turn positional", env("your_turn", R"([true,false,20,[40,2000],20])"), kFresh,
                  {E::YourTurn{legal_call(20, {40, 2000})}}, kFresh},
        FrameCase{"your_turn without payload", env("your_turn", nullptr), kFresh, {E::YourTurn{LegalSet{}}}, kFresh},
        FrameCase{"your_turn unreadable", env("your_turn", R"({"call_amt":-20})"), kFresh, {}, kFresh,
                  "[ws] your_turn 解析失败:*"},
        FrameCase{"your_turn null", env("your_turn", "null"), kFresh, {}, kFresh, "[ws] your_turn 解析失败:*"},
        FrameCase{"feedback", env("decision_feedback", R"({"verdict":"red","ev_loss_bb":2,"confidence":0.85})"), kFresh,
                  {feedback("red", 2.0, 0.85f)}, kFresh},
        FrameCase{"feedback defaults", env("decision_feedback", R"({"verdict":1,"ev_loss_bb":"2","confidence":null})"),
                  kFresh, {feedback("yellow", std::nullopt, std::nullopt)}, kFresh},
        FrameCase{"feedback without payload", env("decision_feedback", nullptr), kFresh,
                  {feedback("yellow", std::nullopt, std::nullopt)}, kFresh},
        FrameCase{"feedback beyond a float", env("decision_feedback", R"({"verdict":"green","ev_loss_bb":-1.5,"confidence":1e300})"),
                  kFresh, {feedback("green", -1.5, std::numeric_limits<float>::infinity())}, kFresh},
        // These payloads are read member by member: an array in their place holds no members.
        FrameCase{"feedback payload as an array", env("decision_feedback", R"(["red",2,0.5])"), kFresh,
                  {feedback("yellow", std::nullopt, std::nullopt)}, kFresh},
        FrameCase{"error payload as an array", env("error", R"(["match_not_found","gone"])"), kFresh,
                  {E::ServerError{"internal", std::nullopt}}, kFresh},
        FrameCase{"timeout", env("timeout_fired", R"({"auto":"Check"})"), kFresh, {E::TimeoutFired{"Check"}}, kFresh},
        FrameCase{"timeout default", env("timeout_fired", R"({"auto":{}})"), kFresh, {E::TimeoutFired{"Fold"}}, kFresh},
        FrameCase{"rejected with legal", env("action_rejected", R"({"code":"illegal_action","legal":[true,false,20,[40,2000],20]})"),
                  kFresh, {E::ActionRejected{"illegal_action", legal_call(20, {40, 2000})}}, kFresh},
        FrameCase{"rejected legal null, numeric code", env("action_rejected", R"({"code":7,"legal":null})"), kFresh,
                  {E::ActionRejected{"unknown", std::nullopt}}, kFresh},
        FrameCase{"rejected legal unreadable, no line", env("action_rejected", R"({"code":"stale","legal":{"range":{}}})"),
                  kFresh, {E::ActionRejected{"stale", std::nullopt}}, kFresh},
        FrameCase{"rejected without payload", env("action_rejected", nullptr), kFresh,
                  {E::ActionRejected{"unknown", std::nullopt}}, kFresh},
        FrameCase{"error", env("error", R"({"code":"match_not_found","detail":"gone"})"), kFresh,
                  {E::ServerError{"match_not_found", std::string("gone")}}, kFresh},
        FrameCase{"error defaults", env("error", R"({"detail":3})"), kFresh, {E::ServerError{"internal", std::nullopt}}, kFresh},
        FrameCase{"session ended", env("session_ended", nullptr), kInMatch, {E::SessionEnded{}}, kInMatch},
        FrameCase{"pong", env("pong", "{}"), kInMatch, {}, kInMatch},
        FrameCase{"resume_ok", env("resume_ok", "{}"), kInMatch, {}, kInMatch},
        FrameCase{"session_started", env("session_started", "{}"), kInMatch, {}, kInMatch}));

// Text that does not parse is dropped without a log line; JSON that parses but has no string type
// is logged with an empty type. The deep row nests 42 levels, two objects and 40 arrays, and must
// be refused. In the last row the newline, carriage return, escape and line separator each become
// one question mark, so the forged prefix stays inside a single line.
INSTANTIATE_TEST_SUITE_P(
    BadFrames, ServerFrame,
    ::testing::Values(
        FrameCase{"not JSON", "hello", kInMatch, {}, kInMatch},
        FrameCase{"truncated", R"({"t":"welcome","payload":{)", kInMatch, {}, kInMatch},
        FrameCase{"trailing bytes", R"({"t":"welcome"} x)", kInMatch, {}, kInMatch},
        FrameCase{"empty frame", "", kInMatch, {}, kInMatch},
        FrameCase{"nested too deep", R"({"t":"welcome","payload":{"x":)" + std::string(40, '[') + std::string(40, ']') + "}}",
                  kInMatch, {}, kInMatch},
        FrameCase{"invalid UTF-8", "{\"t\":\"welc\xff\"}", kInMatch, {}, kInMatch},
        FrameCase{"array frame: empty type", R"(["welcome"])", kInMatch, {}, kInMatch, "[ws] 未知消息类型:"},
        FrameCase{"number frame", "5", kInMatch, {}, kInMatch, "[ws] 未知消息类型:"},
        FrameCase{"type not a string", R"({"t":1})", kInMatch, {}, kInMatch, "[ws] 未知消息类型:"},
        FrameCase{"no type", R"({"payload":{}})", kInMatch, {}, kInMatch, "[ws] 未知消息类型:"},
        FrameCase{"letter case differs", env("Welcome", "{}"), kInMatch, {}, kInMatch, "[ws] 未知消息类型:Welcome"},
        FrameCase{"unknown type", env("chat", "{}"), kInMatch, {}, kInMatch, "[ws] 未知消息类型:chat"},
        FrameCase{"repeated type: the last one counts", R"({"t":"welcome","t":"pong"})", kInMatch, {}, kInMatch},
        FrameCase{"a type that tries to forge a log line", R"({"t":"x\n[ws] 事件解析失败:fake\r\u001b[2J\u2028y"})",
                  kInMatch, {}, kInMatch, "[ws] 未知消息类型:x?[ws] 事件解析失败:fake??[2J?y"}));

// Uses a three-byte character repeated 5000 times, 15000 bytes in all, so that a cut at a fixed
// byte count could land inside a character.
TEST(ServerFrameLog, LongServerTextIsCutAtACharacterBoundary) {
  ServerTrack t;
  std::string type;
  for (int i = 0; i < 5000; ++i) type += "牌";
  DecodedMessage d = decode_server_message(R"({"t":")" + type + R"("})", t);
  ASSERT_TRUE(d.log_line.has_value());
  const std::string prefix = "[ws] 未知消息类型:";
  // rfind with position 0 tests only the start of the string, so this is a prefix check and not a
  // search.
  ASSERT_EQ(d.log_line->rfind(prefix, 0), 0u);
  // The allowance covers the kept text and the ellipsis together.
  EXPECT_LT(d.log_line->size(), prefix.size() + 260);
  // The ellipsis is a single character that takes three bytes in UTF-8, hence the 3 here and in
  // the body length below.
  EXPECT_EQ(d.log_line->substr(d.log_line->size() - 3), "…");
  // Everything before the ellipsis is whole characters of the original text.
  const std::string body = d.log_line->substr(prefix.size(), d.log_line->size() - prefix.size() - 3);
  // Each character is three bytes long, so a remainder would mean that one was cut through.
  EXPECT_EQ(body.size() % 3, 0u);
  EXPECT_EQ(type.rfind(body, 0), 0u);
}

TEST(LogSafe, ReplacesWhatCouldForgeOrHideALine) {
  EXPECT_EQ(log_safe("plain text 中文"), "plain text 中文");
  // The length is given because a plain literal would end at the zero byte and leave only "a".
  EXPECT_EQ(log_safe(std::string("a\0b", 3)), "a?b");
  EXPECT_EQ(log_safe("a\nb\rc\td\x7f"), "a?b?c?d?");
  EXPECT_EQ(log_safe("\xc2\x85"), "?");            // NEL
  // The literal is split because a hex escape takes as many hex digits as follow it: a, b and c
  // would be read as part of the last escape.
  EXPECT_EQ(log_safe("\xe2\x80\xae" "abc"), "?abc");  // right-to-left override
  EXPECT_EQ(log_safe("\xff\xfe" "ok"), "??ok");     // not UTF-8
  EXPECT_EQ(log_safe("\xe7\x89"), "??");             // a character cut short
  EXPECT_EQ(log_safe(""), "");
}

// Two frames give three events, since the timeout in the match start adds a Welcome. Both calls
// share one track, which carries the match id over to the event frame.
TEST(HandleServerMessage, SendsEventsInOrderAndSurvivesAGoneReceiver) {
  auto [tx, rx] = make_channel<SessionEvent>();
  ServerTrack t;
  handle_server_message(R"({"t":"match_started","match_id":"m-3","payload":{"action_timeout_ms":25000}})", t, tx);
  handle_server_message(R"({"t":"event","seq":4,"payload":["hand_started",1]})", t, tx);
  auto got = rx.drain();
  // Must be an ASSERT, because the three lines below index the drained list.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], SessionEvent(E::Welcome{25000}));
  EXPECT_EQ(got[1], SessionEvent(started("m-3")));
  EXPECT_EQ(got[2], SessionEvent(event(GameEvent{HandStarted{1, 0, {}}}, 4)));
  EXPECT_EQ(t.match_id, "m-3");
  EXPECT_EQ(t.last_seq, 4u);
  // From here the sender has no receiver. The next call must neither throw nor skip the track
  // update.
  rx.close();
  // The GUI has gone: the values are still kept, nothing fails.
  handle_server_message(R"({"t":"event","seq":9,"payload":["hand_started",2]})", t, tx);
  // The track follows what was decoded, not what was delivered, so it moves from 4 to 9 although
  // nobody receives the event.
  EXPECT_EQ(t.last_seq, 9u);
}

// The rows with repeated keys depend on the first option. Depth is checked as a range from 8 to
// 64, so the exact limit may change, but the deep row in BadFrames must still be refused.
TEST(ServerFrameReadOptions, LastKeyWinsAndNestingIsBounded) {
  const json::ReadOptions o = server_frame_read_options();
  EXPECT_TRUE(o.last_duplicate_wins);
  EXPECT_GE(o.max_depth, 8u);
  EXPECT_LE(o.max_depth, 64u);
}

}  // namespace
}  // namespace quarro
