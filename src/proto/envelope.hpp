#pragma once
// The envelope every game-protocol message travels in, and the messages the client sends. The
// client writes compact JSON with every object's keys in ascending byte order, one envelope per
// WebSocket text frame.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "json/json.hpp"
#include "proto/game_event.hpp"
#include "proto/session_types.hpp"

namespace quarro {

// Members in ascending key order, which is also the order they are written in.
struct Envelope {
  std::optional<std::string> match_id;  // null when the message belongs to no match yet
  json::Value payload = json::Value::object();
  std::optional<std::uint64_t> seq;  // the action counter on "action", null otherwise
  std::string t;
  std::uint64_t ts = 0;  // sender's clock, milliseconds since 1970
  std::int64_t v = 1;
  bool operator==(const Envelope&) const = default;
};

inline auto json_fields(json::Tag<Envelope>) {
  return json::fields("Envelope", json::field("match_id", &Envelope::match_id),
                      json::field("payload", &Envelope::payload), json::field("seq", &Envelope::seq),
                      json::field("t", &Envelope::t), json::field("ts", &Envelope::ts),
                      json::field("v", &Envelope::v));
}

// Milliseconds since the epoch, sub-millisecond part dropped; 0 for a clock before 1970.
std::uint64_t envelope_ts(std::chrono::system_clock::time_point now);
std::uint64_t envelope_ts_now();

// The frame text: compact, keys sorted at every level (the payload is a generic value, which keeps
// its keys sorted), integers as plain decimals.
std::string envelope_text(const Envelope& env);

// The client's messages, stamped with the current clock. `token` is the login token; it is left
// out of the payload entirely when the user is signed out.
Envelope start_match_message(const SessionMode::Match& mode, const std::optional<std::string>& token);
Envelope start_drill_message(const SessionMode::Drill& mode, const std::optional<std::string>& token);
// start_match for a Match, start_drill for a Drill.
Envelope start_message(const SessionMode& mode, const std::optional<std::string>& token);
Envelope resume_message(const std::string& match_id, std::uint64_t last_seq,
                        const std::optional<std::string>& token);
// `seq` is the client's action counter after it was raised for this action (the first is 1).
Envelope action_message(const std::optional<std::string>& match_id, std::uint64_t seq, const Action& action);
Envelope start_hand_message(const std::optional<std::string>& match_id);
Envelope end_session_message(const std::optional<std::string>& match_id);
Envelope ping_message();

}  // namespace quarro
