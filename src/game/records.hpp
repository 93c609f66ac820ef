#pragma once
// The records a practice session leaves behind: one per decision of the user, per street of a hand,
// per finished hand, per preflop position, the session's figures, and the stored session that binds
// them. Plain values: every record owns its texts and lists, copies are deep.
//
// Member names are the JSON keys and the declaration order is the order of the session file, so do
// not reorder members. Chips are unsigned integers; big blinds are doubles (20 chips = 1 bb).
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/json.hpp"

namespace quarro {

using CardCode = std::uint8_t;

// One decision of the user at the table. `verdict` absent = still waiting for the server's grade.
struct DecisionRec {
  std::uint32_t hand_no = 0;
  std::uint64_t street = 0;  // 0 preflop, 1 flop, 2 turn, 3 river
  std::string street_name;
  std::string pos;
  std::string act_text;
  std::string hole_str;
  std::string board_str;
  std::uint64_t to_call = 0;
  std::optional<char32_t> verdict;  // g, y, r or n
  std::optional<double> ev;         // EV loss in big blinds
  // JSON key "auto" (a C++ keyword): the record was made for an action the user did not take at
  // the table (the server acted when the user's time ran out).
  bool is_auto = false;
  std::optional<float> confidence;

  bool operator==(const DecisionRec&) const = default;
};

// One entry of a street's log: who acted, what they did, and whether it was the user.
struct StreetAct {
  std::string actor;
  std::string text;
  bool by_user = false;

  bool operator==(const StreetAct&) const = default;
};

struct StreetLog {
  std::string name;             // 翻前, 翻牌, 转牌 or 河牌
  std::vector<CardCode> cards;  // the board up to and including this street
  std::vector<StreetAct> acts;

  bool operator==(const StreetLog&) const = default;
};

struct HandRec {
  std::uint32_t hand_no = 0;
  std::string pos;
  std::vector<CardCode> hole;  // only the cards the client learnt
  std::vector<StreetLog> streets;
  double pot_bb = 0.0;
  std::optional<double> result_bb;  // absent only in hands read from old files
  std::optional<DecisionRec> worst;
  char32_t verdict = U'g';
  double ev = 0.0;

  bool operator==(const HandRec&) const = default;
};

struct RangeRow {
  std::string pos;
  std::uint32_t n = 0;
  std::uint32_t vpip = 0;  // whole percent
  std::uint32_t pfr = 0;   // whole percent

  bool operator==(const RangeRow&) const = default;
};

struct StreetEv {
  std::string street;  // display name
  double ev = 0.0;

  bool operator==(const StreetEv&) const = default;
};

struct LeakNote {
  char32_t severity = U'y';  // y, or r for a serious leak
  std::string title;
  std::string detail;

  bool operator==(const LeakNote&) const = default;
};

struct SessionSummary {
  std::uint32_t hands = 0;
  double bb100 = 0.0;
  std::uint32_t cnt_g = 0;
  std::uint32_t cnt_y = 0;
  std::uint32_t cnt_r = 0;
  double ev_total = 0.0;
  bool has_ev = false;
  std::vector<DecisionRec> top;
  std::vector<StreetEv> street_ev;
  std::vector<RangeRow> range;
  std::vector<LeakNote> leaks;
  bool exam = false;

  bool operator==(const SessionSummary&) const = default;
};

struct SavedSession {
  std::uint64_t saved_at = 0;  // Unix seconds; also the session's key
  SessionSummary summary;
  std::vector<HandRec> hand_log;

  bool operator==(const SavedSession&) const = default;
};

// Records own everything they hold, so a copy is already independent; these names exist so that the
// places that keep a copy say so.
inline DecisionRec clone_decision_rec(const DecisionRec& d) { return d; }
inline SessionSummary clone_session_summary(const SessionSummary& s) { return s; }

// ----- JSON form -----
// Objects carry every member; a few may be missing when read (older files, hand-made fixtures), and
// a decision written before confidences existed may be a positional array of 11 elements.

inline auto json_fields(json::Tag<DecisionRec>) {
  using R = DecisionRec;
  return json::fields("DecisionRec", json::field("hand_no", &R::hand_no), json::field("street", &R::street),
                      json::field("street_name", &R::street_name), json::field("pos", &R::pos),
                      json::field("act_text", &R::act_text), json::field("hole_str", &R::hole_str),
                      json::field("board_str", &R::board_str), json::field("to_call", &R::to_call),
                      json::optional_field("verdict", &R::verdict), json::optional_field("ev", &R::ev),
                      json::field("auto", &R::is_auto), json::defaulted("confidence", &R::confidence));
}

inline auto json_fields(json::Tag<StreetLog>) {
  using R = StreetLog;
  return json::fields("StreetLog", json::field("name", &R::name), json::field("cards", &R::cards),
                      json::field("acts", &R::acts));
}

inline auto json_fields(json::Tag<HandRec>) {
  using R = HandRec;
  return json::fields("HandRec", json::field("hand_no", &R::hand_no), json::field("pos", &R::pos),
                      json::field("hole", &R::hole), json::field("streets", &R::streets),
                      json::field("pot_bb", &R::pot_bb), json::optional_field("result_bb", &R::result_bb),
                      json::optional_field("worst", &R::worst), json::field("verdict", &R::verdict),
                      json::field("ev", &R::ev));
}

inline auto json_fields(json::Tag<RangeRow>) {
  using R = RangeRow;
  return json::fields("RangeRow", json::field("pos", &R::pos), json::field("n", &R::n),
                      json::field("vpip", &R::vpip), json::field("pfr", &R::pfr));
}

inline auto json_fields(json::Tag<SessionSummary>) {
  using R = SessionSummary;
  return json::fields("SessionSummary", json::field("hands", &R::hands), json::field("bb100", &R::bb100),
                      json::field("cnt_g", &R::cnt_g), json::field("cnt_y", &R::cnt_y),
                      json::field("cnt_r", &R::cnt_r), json::field("ev_total", &R::ev_total),
                      json::field("has_ev", &R::has_ev), json::field("top", &R::top),
                      json::field("street_ev", &R::street_ev), json::field("range", &R::range),
                      json::field("leaks", &R::leaks), json::field("exam", &R::exam));
}

inline auto json_fields(json::Tag<SavedSession>) {
  using R = SavedSession;
  return json::fields("SavedSession", json::field("saved_at", &R::saved_at), json::field("summary", &R::summary),
                      json::field("hand_log", &R::hand_log));
}

}  // namespace quarro

namespace quarro::json {

// The small tuples of the records travel as arrays of exactly their members, in both forms.
template <class T, class Tuple>
struct TupleRecordCodec {
  static bool read(const Value& v, T& out, ReadContext& ctx) {
    Tuple t;
    if (!Codec<Tuple>::read(v, t, ctx)) return false;
    // Brace initialisation: clang 14 cannot build an aggregate from parentheses.
    out = std::apply([](auto&&... m) { return T{std::forward<decltype(m)>(m)...}; }, std::move(t));
    return true;
  }
  static void write(Writer& w, const T& v) { Codec<Tuple>::write(w, as_tuple(v)); }
  static Value to_value(const T& v) { return Codec<Tuple>::to_value(as_tuple(v)); }
  static Tuple as_tuple(const T& v);
};

template <>
inline std::tuple<std::string, std::string, bool>
TupleRecordCodec<StreetAct, std::tuple<std::string, std::string, bool>>::as_tuple(const StreetAct& v) {
  return {v.actor, v.text, v.by_user};
}
template <>
inline std::tuple<std::string, double> TupleRecordCodec<StreetEv, std::tuple<std::string, double>>::as_tuple(
    const StreetEv& v) {
  return {v.street, v.ev};
}
template <>
inline std::tuple<char32_t, std::string, std::string>
TupleRecordCodec<LeakNote, std::tuple<char32_t, std::string, std::string>>::as_tuple(const LeakNote& v) {
  return {v.severity, v.title, v.detail};
}

template <>
struct Codec<StreetAct> : TupleRecordCodec<StreetAct, std::tuple<std::string, std::string, bool>> {};
template <>
struct Codec<StreetEv> : TupleRecordCodec<StreetEv, std::tuple<std::string, double>> {};
template <>
struct Codec<LeakNote> : TupleRecordCodec<LeakNote, std::tuple<char32_t, std::string, std::string>> {};

}  // namespace quarro::json
