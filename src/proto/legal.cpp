/*
 * Reads the allowed actions and bet range through the header's field declarations.
 */
#include "proto/legal.hpp"

namespace quarro {

Result<LegalSet> visit_legal_set(const json::Value& v) { return json::from_value<LegalSet>(v); }
Result<BetRange> visit_bet_range(const json::Value& v) { return json::from_value<BetRange>(v); }

}  // namespace quarro
