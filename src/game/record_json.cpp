/*
 * Binds the practice records to the generic JSON library: each function fixes one record type and
 * passes it to a json template, with no state between calls. The field lists and codecs in
 * records.hpp decide keys, order and what may be missing, so the shape of a record is changed
 * there and not here. Session text enters through read_saved_session, while the visit functions
 * take a value that is already parsed.
 */
#include "game/record_json.hpp"

namespace quarro {

std::string write_saved_session(const SavedSession& s) { return json::write(s); }

void write_session_summary(const SessionSummary& s, std::string& out) { json::write_to(out, s); }
void write_hand_rec(const HandRec& h, std::string& out) { json::write_to(out, h); }
void write_decision_rec(const DecisionRec& d, std::string& out) { json::write_to(out, d); }
void write_street_log(const StreetLog& l, std::string& out) { json::write_to(out, l); }
void write_range_row(const RangeRow& r, std::string& out) { json::write_to(out, r); }

Result<json::Value> serialize_saved_session(const SavedSession& s) { return json::to_value(s); }
json::Value session_summary_to_value(const SessionSummary& s) { return json::to_value(s); }
json::Value hand_rec_to_value(const HandRec& h) { return json::to_value(h); }
json::Value decision_rec_to_value(const DecisionRec& d) { return json::to_value(d); }
json::Value street_log_to_value(const StreetLog& l) { return json::to_value(l); }
json::Value range_row_to_value(const RangeRow& r) { return json::to_value(r); }
json::Value json_string_value(std::string_view text) { return json::to_value(std::string(text)); }

Result<SavedSession> read_saved_session(std::string_view text) { return json::read<SavedSession>(text); }

// Goes through read_saved_session, so both accept exactly the same text; only the reason for a
// failure is lost. The result is cast to an rvalue so that the session can be moved out rather
// than copied.
std::optional<SavedSession> parse_saved_session(std::string_view text) {
  auto r = read_saved_session(text);
  if (!r.ok()) return std::nullopt;
  return std::move(r).value();
}

Result<SavedSession> visit_saved_session(const json::Value& v) { return json::from_value<SavedSession>(v); }
Result<SessionSummary> visit_session_summary(const json::Value& v) { return json::from_value<SessionSummary>(v); }
Result<HandRec> visit_hand_rec(const json::Value& v) { return json::from_value<HandRec>(v); }
Result<DecisionRec> visit_decision_rec(const json::Value& v) { return json::from_value<DecisionRec>(v); }
Result<StreetLog> visit_street_log(const json::Value& v) { return json::from_value<StreetLog>(v); }
Result<RangeRow> visit_range_row(const json::Value& v) { return json::from_value<RangeRow>(v); }

}  // namespace quarro
