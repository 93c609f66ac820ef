/*
 * Turns protocol values into text for failed checks, mostly by writing them as JSON, and parses
 * the JSON literals that tests feed to the readers. The PrintTo overloads must stay in the
 * namespace of the types they print, because gtest finds them by argument-dependent lookup.
 * Session events go through describe, which a test can also call to build its own message.
 */
#pragma once
// Readable failure output: gtest otherwise prints our records as raw bytes.
#include <ostream>
#include <string>

#include "json/json.hpp"
#include "proto/drill.hpp"
#include "proto/game_event.hpp"
#include "proto/legal.hpp"
#include "proto/session_types.hpp"

namespace quarro {

inline void PrintTo(const Action& a, std::ostream* os) { *os << fmt_action_debug(a); }
inline void PrintTo(const GameEvent& e, std::ostream* os) { *os << json::write(e); }
inline void PrintTo(const LegalSet& l, std::ostream* os) { *os << json::write(l); }
inline void PrintTo(const DrillScene& s, std::ostream* os) { *os << json::write(s); }
inline void PrintTo(const DrillSeat& s, std::ostream* os) { *os << json::write(s); }

// Tries the alternatives one by one and returns at the first match, so a kind without a branch
// prints as "?". A missing optional prints as "-", which keeps it apart from an empty string.
inline std::string describe(const SessionEvent& e) {
  using E = SessionEvent;
  if (auto* w = e.get_if<E::Welcome>()) return "Welcome(" + std::to_string(w->action_timeout_ms) + ")";
  if (auto* m = e.get_if<E::MatchStarted>()) {
    std::string s = "MatchStarted(id=" + m->match_id + " street=" + m->street.value_or("-") +
                    " scene=" + (m->scene ? json::write(*m->scene) : "-") +
                    " badge=" + m->level_badge.value_or("-") + " label=" + m->level_label.value_or("-") +
                    " drill=" + (m->drill ? "1" : "0") + " opponents=";
    // Two opponents come out as "Ava@1,Bo@2,".
    for (const auto& o : m->opponents) s += o.label + "@" + std::to_string(o.seat) + ",";
    return s + ")";
  }
  if (auto* ev = e.get_if<E::Event>()) return "Event(" + json::write(ev->event) + ", seq " + std::to_string(ev->seq) + ")";
  if (auto* y = e.get_if<E::YourTurn>()) return "YourTurn(" + json::write(y->legal) + ")";
  if (auto* f = e.get_if<E::DecisionFeedback>())
    return "DecisionFeedback(" + f->verdict + ", " + (f->ev_loss_bb ? std::to_string(*f->ev_loss_bb) : "-") + ", " +
           (f->confidence ? std::to_string(*f->confidence) : "-") + ")";
  if (auto* t = e.get_if<E::TimeoutFired>()) return "TimeoutFired(" + t->auto_action + ")";
  if (auto* r = e.get_if<E::ActionRejected>())
    return "ActionRejected(" + r->code + ", " + (r->legal ? json::write(*r->legal) : "-") + ")";
  if (auto* s = e.get_if<E::ServerError>()) return "ServerError(" + s->code + ", " + s->detail.value_or("-") + ")";
  if (e.get_if<E::SessionEnded>()) return "SessionEnded";
  if (auto* st = e.get_if<E::Status>()) return "Status(" + std::to_string(static_cast<int>(st->state)) + ")";
  if (auto* c = e.get_if<E::ConnectionFailed>()) return "ConnectionFailed(" + c->reason + ")";
  return "?";
}
inline void PrintTo(const SessionEvent& e, std::ostream* os) { *os << describe(e); }

// Throws on malformed text instead of passing the error on. Otherwise a typo in a row that expects
// a failure could pass for the reader refusing the value.
inline json::Value jv(const char* text) {
  auto v = json::parse(text);
  if (!v.ok()) throw std::runtime_error(std::string("bad test JSON: ") + text);
  return *v;
}

}  // namespace quarro
