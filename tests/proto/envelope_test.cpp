/*
 * Pins the exact text of the messages the client sends. Builder functions return an Envelope,
 * text_at replaces its clock time with a fixed one, and envelope_text turns it into the string
 * that is compared. The later tests cover what fixed texts cannot: escaping of awkward characters,
 * the conversion of a time point to milliseconds, and the stamp a builder takes from the real
 * clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "print.hpp"
#include "proto/envelope.hpp"

namespace quarro {
namespace {

using namespace std::chrono;
// Ends in 123 milliseconds, so a stamp cut down to whole seconds would show in the texts.
constexpr std::uint64_t kTs = 1700000000123;

// Works on its own copy, so the envelope in the table stays as built. Without the fixed ts the
// text would change from run to run.
std::string text_at(Envelope e) {
  e.ts = kTs;
  return envelope_text(e);
}

// The envelope is built together with the table row, so its ts is the clock time of that moment
// until text_at replaces it. what serves only to name the row in test output.
struct MessageCase {
  const char* what;
  Envelope env;
  const char* want;
  friend void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.what; }
};

class ClientMessage : public ::testing::TestWithParam<MessageCase> {};

// The wanted texts have their object members in alphabetical order at each level, so a change of
// order fails here even though the JSON would mean the same.
TEST_P(ClientMessage, ByteForByte) { EXPECT_EQ(text_at(GetParam().env), GetParam().want); }

// Signed out means no token at all: the payload then lacks the member, rather than holding a null.
const std::optional<std::string> kSignedOut;
const std::optional<std::string> kToken = std::string("tok-1");

// Absent values come in two kinds. match_id and seq stay in the envelope as null, while token and
// scenario are left out of the payload. Only action messages fill seq; resume sends its counter as
// last_seq in the payload and gives the match id in both places. For a match the caller picks
// level and seats, while blinds of 10 and 20 and a stack of 2000 come from the builder. The
// start_message rows show that a Match or Drill mode leads to the same form as the direct builder.
INSTANTIATE_TEST_SUITE_P(
    Table, ClientMessage,
    ::testing::Values(
        MessageCase{"start_match", start_match_message({"pro", 6}, kToken),
                    R"({"match_id":null,"payload":{"level":"pro","mode":"free_play","table":{"ante":0,"bb":20,)"
                    R"("sb":10,"seats":6,"starting_stack":2000},"token":"tok-1","user_seat":0},"seq":null,)"
                    R"("t":"start_match","ts":1700000000123,"v":1})"},
        MessageCase{"start_match signed out", start_match_message({"novice", 2}, kSignedOut),
                    R"({"match_id":null,"payload":{"level":"novice","mode":"free_play","table":{"ante":0,"bb":20,)"
                    R"("sb":10,"seats":2,"starting_stack":2000},"user_seat":0},"seq":null,)"
                    R"("t":"start_match","ts":1700000000123,"v":1})"},
        MessageCase{"start_drill", start_drill_message({"flop", std::string("srp_btn_bb")}, kToken),
                    R"({"match_id":null,"payload":{"scenario":"srp_btn_bb","street":"flop","token":"tok-1",)"
                    R"("user_seat":0},"seq":null,"t":"start_drill","ts":1700000000123,"v":1})"},
        MessageCase{"start_drill without scenario, signed out", start_drill_message({"river", std::nullopt}, kSignedOut),
                    R"({"match_id":null,"payload":{"street":"river","user_seat":0},"seq":null,)"
                    R"("t":"start_drill","ts":1700000000123,"v":1})"},
        MessageCase{"start_message of a Match", start_message(SessionMode{SessionMode::Match{"elite", 9}}, kSignedOut),
                    R"({"match_id":null,"payload":{"level":"elite","mode":"free_play","table":{"ante":0,"bb":20,)"
                    R"("sb":10,"seats":9,"starting_stack":2000},"user_seat":0},"seq":null,)"
                    R"("t":"start_match","ts":1700000000123,"v":1})"},
        MessageCase{"start_message of a Drill", start_message(SessionMode{SessionMode::Drill{"turn", std::nullopt}}, kToken),
                    R"({"match_id":null,"payload":{"street":"turn","token":"tok-1","user_seat":0},"seq":null,)"
                    R"("t":"start_drill","ts":1700000000123,"v":1})"},
        MessageCase{"resume", resume_message("m-42", 7, kToken),
                    R"({"match_id":"m-42","payload":{"last_seq":7,"match_id":"m-42","token":"tok-1"},"seq":null,)"
                    R"("t":"resume","ts":1700000000123,"v":1})"},
        MessageCase{"resume signed out", resume_message("m-42", 0, kSignedOut),
                    R"({"match_id":"m-42","payload":{"last_seq":0,"match_id":"m-42"},"seq":null,)"
                    R"("t":"resume","ts":1700000000123,"v":1})"},
        MessageCase{"action", action_message(std::string("m-42"), 1, Action::raise_to(1200)),
                    R"({"match_id":"m-42","payload":{"action":{"t":"RaiseTo","to":1200}},"seq":1,)"
                    R"("t":"action","ts":1700000000123,"v":1})"},
        MessageCase{"action without a match", action_message(std::nullopt, 10, Action::check()),
                    R"({"match_id":null,"payload":{"action":{"t":"Check"}},"seq":10,)"
                    R"("t":"action","ts":1700000000123,"v":1})"},
        MessageCase{"action at the top of the counter", action_message(std::nullopt, 18446744073709551615ull, Action::bet_to(0)),
                    R"({"match_id":null,"payload":{"action":{"t":"BetTo","to":0}},"seq":18446744073709551615,)"
                    R"("t":"action","ts":1700000000123,"v":1})"},
        MessageCase{"start_hand", start_hand_message(std::string("m-42")),
                    R"({"match_id":"m-42","payload":{},"seq":null,"t":"start_hand","ts":1700000000123,"v":1})"},
        MessageCase{"start_hand without a match", start_hand_message(std::nullopt),
                    R"({"match_id":null,"payload":{},"seq":null,"t":"start_hand","ts":1700000000123,"v":1})"},
        MessageCase{"end_session", end_session_message(std::string("m-42")),
                    R"({"match_id":"m-42","payload":{},"seq":null,"t":"end_session","ts":1700000000123,"v":1})"},
        MessageCase{"end_session without a match", end_session_message(std::nullopt),
                    R"({"match_id":null,"payload":{},"seq":null,"t":"end_session","ts":1700000000123,"v":1})"},
        MessageCase{"ping", ping_message(),
                    R"({"match_id":null,"payload":{},"seq":null,"t":"ping","ts":1700000000123,"v":1})"}));

TEST(ClientMessageText, ServerTextIsEscapedNotPassedThrough) {
  // Texts that come from the user or the server must not break the frame's JSON.
  Envelope e = start_drill_message({"fl\"op\n", std::string("a\\b")}, std::string("t\x01"));
  auto back = json::parse(text_at(e));
  // Unescaped quotes or control characters would make the parse fail, and the test must stop
  // before the value is read.
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ((*back)["payload"]["street"], "fl\"op\n");
  EXPECT_EQ((*back)["payload"]["scenario"], "a\\b");
  EXPECT_EQ((*back)["payload"]["token"], "t\x01");
}

// Part milliseconds are cut off, not rounded: 999 microseconds give 0, and 1234567 microseconds
// give 1234 where rounding would give 1235.
TEST(EnvelopeTs, MillisecondsSinceTheEpochTruncated) {
  // A default time_point is the clock's own epoch, the start of 1970 for system_clock.
  const system_clock::time_point epoch{};
  EXPECT_EQ(envelope_ts(epoch), 0u);
  EXPECT_EQ(envelope_ts(epoch + microseconds(999)), 0u);
  EXPECT_EQ(envelope_ts(epoch + microseconds(1234567)), 1234u);
  // 1700000000 seconds are 1700000000000 ms, and the extra 123999 microseconds add 123, not 124.
  // The result needs more than 32 bits.
  EXPECT_EQ(envelope_ts(epoch + seconds(1700000000) + microseconds(123999)), 1700000000123u);
  // A clock set before 1970.
  EXPECT_EQ(envelope_ts(epoch - milliseconds(1)), 0u);
  // The result is unsigned, so a negative count must be held at 0; a plain conversion of -1 would
  // wrap round to 18446744073709551615.
  EXPECT_EQ(envelope_ts(epoch - hours(24 * 365)), 0u);
}

TEST(EnvelopeTs, MessagesAreStampedWithTheClock) {
  // The clock is read on both sides of the call, so the stamp must lie between the two. Equal
  // values are allowed, because the three readings can fall within the same millisecond.
  const std::uint64_t before = envelope_ts(system_clock::now());
  const Envelope e = ping_message();
  const std::uint64_t after = envelope_ts(system_clock::now());
  EXPECT_GE(e.ts, before);
  EXPECT_LE(e.ts, after);
  EXPECT_EQ(e.v, 1);
}

}  // namespace
}  // namespace quarro
