/*
 * Builds the client's outgoing messages and turns them into frame text. Each builder fills a JSON
 * payload object and passes it to stamped(), which adds the message type, the optional match id
 * and action counter, and the current time. Nothing is remembered between calls, so the caller
 * supplies the token, match id and counters each time.
 */
#include "proto/envelope.hpp"

namespace quarro {

namespace {

// The practice table the client always asks for: blinds 10/20, no ante, 2000 chips a seat, and
// the user in seat 0.
constexpr std::uint64_t kSmallBlind = 10;
constexpr std::uint64_t kBigBlind = 20;
constexpr std::uint64_t kStartingStack = 2000;
constexpr std::uint64_t kUserSeat = 0;

// The single place where envelopes are put together. `v` is not set here and keeps the default
// from Envelope; `ts` is read when the message is built, not when it is sent.
Envelope stamped(std::string t, std::optional<std::string> match_id, std::optional<std::uint64_t> seq,
                 json::Value payload) {
  Envelope e;
  e.t = std::move(t);
  e.match_id = std::move(match_id);
  e.seq = seq;
  e.payload = std::move(payload);
  e.ts = envelope_ts_now();
  return e;
}

void put_token(json::Value& payload, const std::optional<std::string>& token) {
  // Only an absent token omits the key; a token that is present but empty is still written.
  if (token) payload["token"] = *token;
}

}  // namespace

std::uint64_t envelope_ts(std::chrono::system_clock::time_point now) {
  const auto since = now.time_since_epoch();
  // A negative count cast to unsigned would turn into a huge timestamp, so this test must come
  // before the cast.
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

std::uint64_t envelope_ts_now() { return envelope_ts(std::chrono::system_clock::now()); }

std::string envelope_text(const Envelope& env) { return json::write(env); }

Envelope start_match_message(const SessionMode::Match& mode, const std::optional<std::string>& token) {
  json::Value table = json::Value::object();
  table["ante"] = std::uint64_t{0};
  table["bb"] = kBigBlind;
  table["sb"] = kSmallBlind;
  // Brace initialisation widens the seat count to 64 bits and would not compile if the conversion
  // could lose values.
  table["seats"] = std::uint64_t{mode.seats};
  table["starting_stack"] = kStartingStack;
  json::Value p = json::Value::object();
  p["level"] = mode.level;
  p["mode"] = "free_play";
  p["table"] = std::move(table);
  put_token(p, token);
  p["user_seat"] = kUserSeat;
  return stamped("start_match", std::nullopt, std::nullopt, std::move(p));
}

Envelope start_drill_message(const SessionMode::Drill& mode, const std::optional<std::string>& token) {
  json::Value p = json::Value::object();
  // With no scenario chosen the key is missing from the payload, not null.
  if (mode.scenario) p["scenario"] = *mode.scenario;
  p["street"] = mode.street;
  put_token(p, token);
  p["user_seat"] = kUserSeat;
  return stamped("start_drill", std::nullopt, std::nullopt, std::move(p));
}

Envelope start_message(const SessionMode& mode, const std::optional<std::string>& token) {
  if (const auto* m = std::get_if<SessionMode::Match>(&mode.v)) return start_match_message(*m, token);
  // A mode that is not a Match must hold a Drill: std::get throws std::bad_variant_access
  // otherwise, so a new alternative needs its own branch above.
  return start_drill_message(std::get<SessionMode::Drill>(mode.v), token);
}

Envelope resume_message(const std::string& match_id, std::uint64_t last_seq,
                        const std::optional<std::string>& token) {
  json::Value p = json::Value::object();
  p["last_seq"] = last_seq;
  p["match_id"] = match_id;
  put_token(p, token);
  // The match id goes out twice, in the payload and on the envelope. The last seen number travels
  // only in the payload, and the envelope's `seq` stays null.
  return stamped("resume", match_id, std::nullopt, std::move(p));
}

Envelope action_message(const std::optional<std::string>& match_id, std::uint64_t seq, const Action& action) {
  json::Value p = json::Value::object();
  p["action"] = action_to_json(action);
  return stamped("action", match_id, seq, std::move(p));
}

Envelope start_hand_message(const std::optional<std::string>& match_id) {
  return stamped("start_hand", match_id, std::nullopt, json::Value::object());
}

Envelope end_session_message(const std::optional<std::string>& match_id) {
  return stamped("end_session", match_id, std::nullopt, json::Value::object());
}

Envelope ping_message() { return stamped("ping", std::nullopt, std::nullopt, json::Value::object()); }

}  // namespace quarro
