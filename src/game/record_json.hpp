#pragma once
// The two JSON forms of the practice records.
//
// Session file: compact text, members in declaration order, 32-bit floats in their own shortest
// digits. Cloud copy: a generic JSON value (keys in byte order), 32-bit floats widened exactly to
// 64 bits. One reader takes either form back, objects or positional arrays, strictly.
#include <optional>
#include <string>
#include <string_view>

#include "game/records.hpp"
#include "json/json.hpp"
#include "util/result.hpp"

namespace quarro {

// Session file text of a stored session.
std::string write_saved_session(const SavedSession& s);

// Each appends the record's compact JSON to `out`.
void write_session_summary(const SessionSummary& s, std::string& out);
void write_hand_rec(const HandRec& h, std::string& out);
void write_decision_rec(const DecisionRec& d, std::string& out);
void write_street_log(const StreetLog& l, std::string& out);
void write_range_row(const RangeRow& r, std::string& out);

// The cloud copy. These records always convert; the result type keeps the caller's "no copy on
// failure" path honest should a record ever gain a member that cannot.
Result<json::Value> serialize_saved_session(const SavedSession& s);
json::Value session_summary_to_value(const SessionSummary& s);
json::Value hand_rec_to_value(const HandRec& h);
json::Value decision_rec_to_value(const DecisionRec& d);
json::Value street_log_to_value(const StreetLog& l);
json::Value range_row_to_value(const RangeRow& r);
json::Value json_string_value(std::string_view text);

// Reads a stored session from the whole text of a session file (or of a pulled cloud copy written
// out as text). The error names what was expected and where; it never quotes the text.
Result<SavedSession> read_saved_session(std::string_view text);
// The same, for the callers that only care whether the file reads.
std::optional<SavedSession> parse_saved_session(std::string_view text);

// Record readers over an already parsed value (either form).
Result<SavedSession> visit_saved_session(const json::Value& v);
Result<SessionSummary> visit_session_summary(const json::Value& v);
Result<HandRec> visit_hand_rec(const json::Value& v);
Result<DecisionRec> visit_decision_rec(const json::Value& v);
Result<StreetLog> visit_street_log(const json::Value& v);
Result<RangeRow> visit_range_row(const json::Value& v);

}  // namespace quarro
