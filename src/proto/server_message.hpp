#pragma once
// Reading the server's frames: one envelope per text frame becomes at most two SessionEvents.
// Nothing here ends the session: unreadable or unknown messages are dropped, some with a line on
// standard error.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "proto/session_types.hpp"
#include "util/format.hpp"  // log_safe

namespace quarro {

// What the session keeps from the server's messages for resuming after a drop.
struct ServerTrack {
  std::optional<std::string> match_id;  // replaced by every "match_started"
  std::uint64_t last_seq = 0;           // highest seq of the "event" messages so far
};

struct DecodedMessage {
  std::string t;                     // the envelope's type; empty when missing or unreadable
  std::vector<SessionEvent> events;  // in the order they are to be emitted
  std::optional<std::string> log_line;  // diagnostic line, without its line break
};

// How network frames are parsed: a repeated key keeps its last value, and deep nesting is refused.
json::ReadOptions server_frame_read_options();

// The pure part: updates `track` and returns the events and the log line of one frame.
DecodedMessage decode_server_message(std::string_view text, ServerTrack& track);

// Decodes, sends the events (a gone receiver is ignored) and writes the log line to stderr.
void handle_server_message(std::string_view text, ServerTrack& track, const SessionEventSender& events);

std::vector<OpponentInfo> collect_opponents(const json::Value& opponents);
std::optional<OpponentInfo> parse_opponent(const json::Value& element);


}  // namespace quarro
