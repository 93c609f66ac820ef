/*
 * Translates actions and game events between JSON and the program's types. Actions are read and
 * written by hand so that they keep their own error texts, while whole events go through the
 * generic reader, driven by the declarations in the header. When that reader meets an action or
 * one of the small seat records, the Codec specialisations below take over; the seat records
 * borrow the tuple codecs to get their array form.
 */
#include "proto/game_event.hpp"

#include <fmt/format.h>

#include <tuple>
#include <vector>

namespace quarro {

namespace {

using json::non_negative_integer;

// Copies the fixed tag array into the vector form handed to the error text builder.
std::vector<std::string_view> game_event_tag_list() {
  return std::vector<std::string_view>(kGameEventTags.begin(), kGameEventTags.end());
}

}  // namespace

const char* action_wire_name(ActionKind kind) {
  switch (kind) {
    case ActionKind::Fold: return "Fold";
    case ActionKind::Check: return "Check";
    case ActionKind::Call: return "Call";
    case ActionKind::BetTo: return "BetTo";
    case ActionKind::RaiseTo: return "RaiseTo";
  }
  // Reached only when `kind` holds a value outside the enum, such as one cast from an integer.
  return "Fold";
}

Result<Action> parse_action(const json::Value& v) {
  const json::Value* t = nullptr;
  if (v.is_object()) {
    auto it = v.find("t");
    if (it != v.end() && it->is_string()) t = &*it;
  }
  // `t` is still null for a non-object, a missing "t" and a "t" that is not a string, so all three
  // give this one error. Past this line `v` is known to be an object, which the later lookup of
  // "to" relies on.
  if (!t) return make_error("action 缺少 t 字段");
  const std::string& name = t->get_ref<const std::string&>();
  if (name == "Fold") return Action::fold();
  // Kinds without an amount ignore a stray "to": {"t": "Check", "to": 50} reads as a plain check
  // with `to` 0.
  if (name == "Check") return Action::check();
  if (name == "Call") return Action::call();
  if (name == "BetTo" || name == "RaiseTo") {
    std::optional<std::uint64_t> to;
    auto it = v.find("to");
    if (it != v.end()) to = non_negative_integer(*it);
    // A "to" that is present but not a non-negative integer gets the same error as a missing one.
    if (!to) return make_error(name + " 缺少 to");
    return name == "BetTo" ? Action::bet_to(*to) : Action::raise_to(*to);
  }
  return make_error("未知动作类型:" + name);
}

json::Value action_to_json(const Action& a) {
  json::Value o = json::Value::object();
  o["t"] = action_wire_name(a.kind);
  if (a.has_amount()) o["to"] = a.to;
  return o;
}

std::string fmt_action_debug(const Action& a) {
  if (a.has_amount()) return fmt::format("{}({})", action_wire_name(a.kind), a.to);
  return action_wire_name(a.kind);
}

// The position in kGameEventTags is returned as the kind number, so that array must keep the order
// of the alternatives in GameEvent: "street_dealt" gives 2, the index of StreetDealt.
Result<std::size_t> game_event_variant_id(std::string_view type) {
  for (std::size_t i = 0; i < kGameEventTags.size(); ++i)
    if (type == kGameEventTags[i]) return i;
  return make_error(json::detail::unknown_tag_text(type, game_event_tag_list()));
}

Result<GameEvent> parse_game_event(const json::Value& payload) { return json::from_value<GameEvent>(payload); }

}  // namespace quarro

namespace quarro::json {

bool Codec<Action>::read(const Value& v, Action& out, ReadContext& ctx) {
  auto a = parse_action(v);
  // On failure the parser's text is handed to the context and `out` is left untouched.
  if (!a.ok()) return ctx.fail(a.error());
  out = *a;
  return true;
}

// Writes straight to the output without building a Value. It must stay in step with
// action_to_json: the same keys, "t" before "to", and "to" only for the kinds that carry an
// amount.
void Codec<Action>::write(Writer& w, const Action& a) {
  w.begin_object();
  w.key("t");
  w.string(action_wire_name(a.kind));
  if (a.has_amount()) {
    w.key("to");
    w.unsigned_integer(a.to);
  }
  w.end_object();
}

Value Codec<Action>::to_value(const Action& a) { return action_to_json(a); }

namespace {
using SeatAmountTuple = std::tuple<std::uint8_t, std::uint64_t>;
using SeatHoleTuple = std::tuple<std::uint8_t, std::array<CardCode, 2>>;
using ShownHandTuple = std::tuple<std::uint8_t, std::array<CardCode, 2>, std::uint32_t>;
}  // namespace

// The tuple's element order is the wire order. Reading goes through a temporary, so `out` changes
// only when the whole array was accepted.
bool Codec<SeatAmount>::read(const Value& v, SeatAmount& out, ReadContext& ctx) {
  SeatAmountTuple t;
  if (!Codec<SeatAmountTuple>::read(v, t, ctx)) return false;
  out = SeatAmount{std::get<0>(t), std::get<1>(t)};
  return true;
}
void Codec<SeatAmount>::write(Writer& w, const SeatAmount& p) {
  Codec<SeatAmountTuple>::write(w, SeatAmountTuple{p.seat, p.amount});
}
Value Codec<SeatAmount>::to_value(const SeatAmount& p) {
  return Codec<SeatAmountTuple>::to_value(SeatAmountTuple{p.seat, p.amount});
}

// The nested card pair is read by the tuple codec as well: [3, [12, 25]] gives seat 3 with cards
// 12 and 25.
bool Codec<SeatHole>::read(const Value& v, SeatHole& out, ReadContext& ctx) {
  SeatHoleTuple t;
  if (!Codec<SeatHoleTuple>::read(v, t, ctx)) return false;
  out = SeatHole{std::get<0>(t), std::get<1>(t)};
  return true;
}
void Codec<SeatHole>::write(Writer& w, const SeatHole& p) {
  Codec<SeatHoleTuple>::write(w, SeatHoleTuple{p.seat, p.cards});
}
Value Codec<SeatHole>::to_value(const SeatHole& p) {
  return Codec<SeatHoleTuple>::to_value(SeatHoleTuple{p.seat, p.cards});
}

// Same scheme with a third element, the server's value for the hand, which must stay last.
bool Codec<ShownHand>::read(const Value& v, ShownHand& out, ReadContext& ctx) {
  ShownHandTuple t;
  if (!Codec<ShownHandTuple>::read(v, t, ctx)) return false;
  out = ShownHand{std::get<0>(t), std::get<1>(t), std::get<2>(t)};
  return true;
}
void Codec<ShownHand>::write(Writer& w, const ShownHand& p) {
  Codec<ShownHandTuple>::write(w, ShownHandTuple{p.seat, p.cards, p.value});
}
Value Codec<ShownHand>::to_value(const ShownHand& p) {
  return Codec<ShownHandTuple>::to_value(ShownHandTuple{p.seat, p.cards, p.value});
}

}  // namespace quarro::json
