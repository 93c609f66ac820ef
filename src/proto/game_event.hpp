#pragma once
// What the game server reports for every step of a hand, and what a player does at his turn.
// Both travel as JSON: events in the payload of "event" messages, actions inside "action_taken"
// events and in the client's own "action" message.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/json.hpp"
#include "util/result.hpp"

namespace quarro {

using CardCode = std::uint8_t;

// ---------------------------------------------------------------------------------------------
// Action
// ---------------------------------------------------------------------------------------------

enum class ActionKind : std::uint8_t { Fold = 0, Check = 1, Call = 2, BetTo = 3, RaiseTo = 4 };

// `to` is the total the actor's street bet is brought to, not the increment; it is 0 for the
// three kinds that carry no amount, so two equal actions always compare equal.
struct Action {
  ActionKind kind = ActionKind::Fold;
  std::uint64_t to = 0;

  static constexpr Action fold() { return {ActionKind::Fold, 0}; }
  static constexpr Action check() { return {ActionKind::Check, 0}; }
  static constexpr Action call() { return {ActionKind::Call, 0}; }
  static constexpr Action bet_to(std::uint64_t to) { return {ActionKind::BetTo, to}; }
  static constexpr Action raise_to(std::uint64_t to) { return {ActionKind::RaiseTo, to}; }

  constexpr bool has_amount() const { return kind == ActionKind::BetTo || kind == ActionKind::RaiseTo; }
  bool operator==(const Action&) const = default;
};

// "Fold", "Check", "Call", "BetTo", "RaiseTo".
const char* action_wire_name(ActionKind kind);

// Reads an action object {"t": ..., "to": ...}. The error texts are the ones the log shows:
// "action 缺少 t 字段", "BetTo 缺少 to", "RaiseTo 缺少 to", "未知动作类型:{t}".
Result<Action> parse_action(const json::Value& v);
// {"t": "RaiseTo", "to": 1200}, {"t": "Check"}.
json::Value action_to_json(const Action& a);
// Fold, Check, Call, BetTo(300), RaiseTo(1200).
std::string fmt_action_debug(const Action& a);

// ---------------------------------------------------------------------------------------------
// Game events
// ---------------------------------------------------------------------------------------------

// [seat, amount]
struct SeatAmount {
  std::uint8_t seat = 0;
  std::uint64_t amount = 0;
  bool operator==(const SeatAmount&) const = default;
};

// [seat, [card, card]]
struct SeatHole {
  std::uint8_t seat = 0;
  std::array<CardCode, 2> cards{};
  bool operator==(const SeatHole&) const = default;
};

// [seat, [card, card], value]; the value is the server's number for the shown hand, kept but not
// used by the table.
struct ShownHand {
  std::uint8_t seat = 0;
  std::array<CardCode, 2> cards{};
  std::uint32_t value = 0;
  bool operator==(const ShownHand&) const = default;
};

struct HandStarted {
  std::uint32_t hand_no = 0;
  std::uint8_t button = 0;
  std::vector<SeatAmount> blinds_posted;
  bool operator==(const HandStarted&) const = default;
};

struct CardsDealt {
  std::uint32_t hand_no = 0;
  std::vector<SeatHole> holes;
  bool operator==(const CardsDealt&) const = default;
};

// One board card per event: a flop arrives as three of them.
struct StreetDealt {
  std::uint32_t hand_no = 0;
  std::string street;
  CardCode card = 0;
  bool operator==(const StreetDealt&) const = default;
};

struct ActionTaken {
  std::uint32_t hand_no = 0;
  std::uint64_t seq = 0;  // the server's number of the action, not the envelope's seq
  std::uint8_t seat = 0;
  std::string street;
  Action action;
  bool is_allin = false;
  std::optional<SeatAmount> uncalled_returned;
  std::uint64_t pot_after = 0;
  bool operator==(const ActionTaken&) const = default;
};

struct HandEnded {
  std::uint32_t hand_no = 0;
  std::optional<std::vector<ShownHand>> showdown;
  std::vector<SeatAmount> awards;
  bool operator==(const HandEnded&) const = default;
};

// The variant's index is the event's kind number (0 hand_started ... 4 hand_ended); the table's
// pacing of events is indexed by it.
struct GameEvent {
  std::variant<HandStarted, CardsDealt, StreetDealt, ActionTaken, HandEnded> v;
  std::size_t kind() const { return v.index(); }
  bool operator==(const GameEvent&) const = default;
};

inline constexpr std::array<std::string_view, 5> kGameEventTags = {"hand_started", "cards_dealt",
                                                                   "street_dealt", "action_taken",
                                                                   "hand_ended"};

// The kind number of a "type" text (exact, case-sensitive), or an error naming the five tags.
Result<std::size_t> game_event_variant_id(std::string_view type);

// Object form {"type": "street_dealt", ...} or positional form ["street_dealt", 3, "flop", 38].
// Widths are checked, values are not (a card above 51 or a seat beyond the table reads fine).
Result<GameEvent> parse_game_event(const json::Value& payload);

// ----- JSON declarations (found by argument-dependent lookup) -----

inline const char* json_variant_tag(json::Tag<HandStarted>) { return "hand_started"; }
inline const char* json_variant_tag(json::Tag<CardsDealt>) { return "cards_dealt"; }
inline const char* json_variant_tag(json::Tag<StreetDealt>) { return "street_dealt"; }
inline const char* json_variant_tag(json::Tag<ActionTaken>) { return "action_taken"; }
inline const char* json_variant_tag(json::Tag<HandEnded>) { return "hand_ended"; }

inline auto json_fields(json::Tag<HandStarted>) {
  return json::fields(json::defaulted("hand_no", &HandStarted::hand_no),
                      json::defaulted("button", &HandStarted::button),
                      json::defaulted("blinds_posted", &HandStarted::blinds_posted));
}
inline auto json_fields(json::Tag<CardsDealt>) {
  return json::fields(json::defaulted("hand_no", &CardsDealt::hand_no),
                      json::defaulted("holes", &CardsDealt::holes));
}
inline auto json_fields(json::Tag<StreetDealt>) {
  return json::fields(json::defaulted("hand_no", &StreetDealt::hand_no),
                      json::defaulted("street", &StreetDealt::street),
                      json::defaulted("card", &StreetDealt::card));
}
inline auto json_fields(json::Tag<ActionTaken>) {
  return json::fields(json::defaulted("hand_no", &ActionTaken::hand_no),
                      json::defaulted("seq", &ActionTaken::seq),
                      json::defaulted("seat", &ActionTaken::seat),
                      json::defaulted("street", &ActionTaken::street),
                      json::field("action", &ActionTaken::action),
                      json::defaulted("is_allin", &ActionTaken::is_allin),
                      json::defaulted("uncalled_returned", &ActionTaken::uncalled_returned),
                      json::defaulted("pot_after", &ActionTaken::pot_after));
}
inline auto json_fields(json::Tag<HandEnded>) {
  return json::fields(json::defaulted("hand_no", &HandEnded::hand_no),
                      json::defaulted("showdown", &HandEnded::showdown),
                      json::defaulted("awards", &HandEnded::awards));
}
inline auto json_union(json::Tag<GameEvent>) { return json::tagged_union("type", &GameEvent::v, "GameEvent"); }

}  // namespace quarro

namespace quarro::json {

// An action is always an object on the wire and has its own error texts.
template <>
struct Codec<Action> {
  static bool read(const Value& v, Action& out, ReadContext& ctx);
  static void write(Writer& w, const Action& a);
  static Value to_value(const Action& a);
};

// The pairs and triples of the events are arrays of exactly that many elements, never objects.
template <>
struct Codec<SeatAmount> {
  static bool read(const Value& v, SeatAmount& out, ReadContext& ctx);
  static void write(Writer& w, const SeatAmount& p);
  static Value to_value(const SeatAmount& p);
};
template <>
struct Codec<SeatHole> {
  static bool read(const Value& v, SeatHole& out, ReadContext& ctx);
  static void write(Writer& w, const SeatHole& p);
  static Value to_value(const SeatHole& p);
};
template <>
struct Codec<ShownHand> {
  static bool read(const Value& v, ShownHand& out, ReadContext& ctx);
  static void write(Writer& w, const ShownHand& p);
  static Value to_value(const ShownHand& p);
};

}  // namespace quarro::json
