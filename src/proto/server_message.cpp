/*
 * Turns one text frame from the server into session events for the GUI and at most one log line.
 * decode_server_message parses the frame, picks out the common envelope members and branches on
 * the message type; handle_server_message then prints the line and sends the events in order. The
 * caller's ServerTrack is the only state carried between frames: it holds the current match id and
 * the highest event number seen. Optional details that cannot be read are mostly dropped or
 * replaced by a default, so that the message still gets through.
 */
#include "proto/server_message.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "proto/drill.hpp"
#include "proto/game_event.hpp"
#include "proto/legal.hpp"

namespace quarro {

namespace {

// Deep enough for every message we know (the deepest, a scene's seat, sits five levels down),
// shallow enough that a hostile frame cannot make the reader work hard.
constexpr std::size_t kFrameMaxDepth = 32;

using json::non_negative_integer;

using json::member;

using json::string_member;

// A missing member and one that is not a number both come back empty.
std::optional<double> number_member(const json::Value& obj, const char* key) {
  const json::Value* m = member(obj, key);
  if (m && m->is_number()) return m->get<double>();
  return std::nullopt;
}

// Narrowing a double beyond the float range is undefined behaviour in C++; IEEE rounding would
// give an infinity, so say so explicitly.
float to_f32(double d) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // The largest float is about 3.4e38, so 1e39 becomes infinity here. A NaN fails both comparisons
  // and stays NaN through the cast.
  if (d > kMax) return std::numeric_limits<float>::infinity();
  if (d < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(d);
}

// Takes the match id from `track`, not from the frame, so the caller must store the new id there
// first. Without an id the event carries an empty string.
SessionEvent::MatchStarted match_started_event(const json::Value& payload, const ServerTrack& track) {
  SessionEvent::MatchStarted m;
  m.match_id = track.match_id.value_or(std::string());
  m.street = string_member(payload, "street");
  if (const json::Value* scene = member(payload, "scene"); scene && scene->is_object()) {
    auto read = visit_drill_scene(*scene);
    // A scene that cannot be read does not stop the match from starting; the event goes out
    // without it.
    if (read.ok()) m.scene = std::move(read.value());
  }
  m.level_badge = string_member(payload, "level_badge");
  m.level_label = string_member(payload, "level_label");
  if (const json::Value* opp = member(payload, "opponents"); opp && opp->is_array())
    m.opponents = collect_opponents(*opp);
  const json::Value* mode = member(payload, "mode");
  m.drill = mode && mode->is_string() && mode->get_ref<const std::string&>() == "drill";
  return m;
}


}  // namespace

// These options cover the whole frame. The payload readers work on the tree parsed under them and
// never go back to the text.
json::ReadOptions server_frame_read_options() {
  json::ReadOptions o;
  o.max_depth = kFrameMaxDepth;
  o.last_duplicate_wins = true;
  return o;
}


std::optional<OpponentInfo> parse_opponent(const json::Value& element) {
  if (!element.is_object()) return std::nullopt;
  // "persona" stands in only when there is no "label" at all; a label of the wrong type does not
  // fall back to it.
  const json::Value* name = member(element, "label");
  if (!name) name = member(element, "persona");
  if (!name || !name->is_string()) return std::nullopt;
  OpponentInfo o;
  o.label = name->get<std::string>();
  if (const json::Value* seat = member(element, "seat")) {
    // Only the low byte is kept, so seat 258 becomes 2. A seat that is not a non-negative integer
    // leaves the default in place and the opponent is still listed.
    if (auto s = non_negative_integer(*seat)) o.seat = static_cast<std::uint8_t>(*s & 0xFF);
  }
  return o;
}

// Entries without a usable name are skipped, so a position in the result need not match the
// position in the server's array.
std::vector<OpponentInfo> collect_opponents(const json::Value& opponents) {
  std::vector<OpponentInfo> out;
  if (!opponents.is_array()) return out;
  for (const json::Value& e : opponents)
    if (auto o = parse_opponent(e)) out.push_back(std::move(*o));
  return out;
}

// Updates `track` as a side effect, even when the payload then proves unreadable. An "event" or
// "your_turn" frame yields either its event or a log line, never both.
DecodedMessage decode_server_message(std::string_view text, ServerTrack& track) {
  DecodedMessage out;
  auto parsed = json::parse(text, server_frame_read_options());
  if (!parsed.ok()) return out;  // not JSON at all: dropped without a word
  const json::Value& top = *parsed;

  std::string t;
  if (const json::Value* m = member(top, "t"); m && m->is_string()) t = m->get<std::string>();
  // Stands in for a missing payload, so the branches below can look up members without a null
  // check. It is static, so the reference to it stays valid.
  static const json::Value kEmptyPayload = json::Value::object();
  const json::Value* payload_ptr = member(top, "payload");
  const json::Value& payload = payload_ptr ? *payload_ptr : kEmptyPayload;
  std::optional<std::uint64_t> seq;
  if (const json::Value* m = member(top, "seq")) seq = non_negative_integer(*m);
  std::optional<std::string> match_id = string_member(top, "match_id");
  out.t = t;

  if (t == "welcome") {
    // Used when the welcome names no valid timeout.
    std::uint64_t ms = 30000;
    if (const json::Value* m = member(payload, "action_timeout_ms"))
      if (auto v = non_negative_integer(*m)) ms = *v;
    out.events.push_back(SessionEvent::Welcome{ms});
  } else if (t == "match_started") {
    // Overwrites the old id even when the frame has none, and must run before match_started_event
    // reads it.
    track.match_id = std::move(match_id);
    if (const json::Value* m = member(payload, "action_timeout_ms"))
      if (auto v = non_negative_integer(*m)) out.events.push_back(SessionEvent::Welcome{*v});
    out.events.push_back(match_started_event(payload, track));
  } else if (t == "event") {
    // Raised before the payload is looked at: a resume must not ask again for an event the
    // server has sent, even one we could not read.
    if (seq && *seq > track.last_seq) track.last_seq = *seq;
    auto ev = parse_game_event(payload);
    if (ev.ok())
      out.events.push_back(SessionEvent::Event{std::move(ev.value()), seq.value_or(0)});
    else
      out.log_line = "[ws] 事件解析失败:" + log_safe(ev.error());
  } else if (t == "your_turn") {
    auto legal = visit_legal_set(payload);
    if (legal.ok())
      out.events.push_back(SessionEvent::YourTurn{std::move(legal.value())});
    else
      out.log_line = "[ws] your_turn 解析失败:" + log_safe(legal.error());
  } else if (t == "decision_feedback") {
    SessionEvent::DecisionFeedback f;
    f.verdict = string_member(payload, "verdict").value_or("yellow");
    f.ev_loss_bb = number_member(payload, "ev_loss_bb");
    if (auto c = number_member(payload, "confidence")) f.confidence = to_f32(*c);
    out.events.push_back(std::move(f));
  } else if (t == "timeout_fired") {
    out.events.push_back(SessionEvent::TimeoutFired{string_member(payload, "auto").value_or("Fold")});
  } else if (t == "action_rejected") {
    SessionEvent::ActionRejected r;
    r.code = string_member(payload, "code").value_or("unknown");
    // A null "legal" counts as absent. One that cannot be read is dropped without a log line, and
    // the rejection itself is still reported.
    if (const json::Value* legal = member(payload, "legal"); legal && !legal->is_null()) {
      auto read = visit_legal_set(*legal);
      if (read.ok()) r.legal = std::move(read.value());
    }
    out.events.push_back(std::move(r));
  } else if (t == "error") {
    SessionEvent::ServerError e;
    e.code = string_member(payload, "code").value_or("internal");
    e.detail = string_member(payload, "detail");
    out.events.push_back(std::move(e));
  } else if (t == "session_ended") {
    out.events.push_back(SessionEvent::SessionEnded{});
  } else if (t == "pong" || t == "resume_ok" || t == "session_started") {
    // Acknowledgements: nothing to tell the GUI.
  } else {
    // A frame without a text "t" also ends here, with an empty type in the line.
    out.log_line = "[ws] 未知消息类型:" + log_safe(t);
  }
  return out;
}

// The result of each send is ignored on purpose: `track` has already been updated by then and is
// not rolled back if an event finds no receiver.
void handle_server_message(std::string_view text, ServerTrack& track, const SessionEventSender& events) {
  DecodedMessage d = decode_server_message(text, track);
  if (d.log_line) std::fprintf(stderr, "%s\n", d.log_line->c_str());
  for (auto& e : d.events) (void)events.send(std::move(e));
}

}  // namespace quarro
