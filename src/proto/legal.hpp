#pragma once
// What the user may do at his turn: the whole payload of "your_turn", and the optional "legal"
// member of "action_rejected". Read in object or positional form; never written to the server.
#include <cstdint>
#include <optional>

#include "json/json.hpp"
#include "util/result.hpp"

namespace quarro {

// The allowed bet-to or raise-to totals. Nothing guarantees min_to <= max_to: the action controls
// must cope with a range the server got wrong.
struct BetRange {
  std::uint64_t min_to = 0;
  std::uint64_t max_to = 0;
  bool operator==(const BetRange&) const = default;
};

struct LegalSet {
  bool can_fold = false;
  bool can_check = false;
  std::optional<std::uint64_t> call_amt;
  std::optional<BetRange> range;
  std::optional<std::uint64_t> facing;  // the bet the user faces, as the server reports it
  bool operator==(const LegalSet&) const = default;
};

inline auto json_fields(json::Tag<BetRange>) {
  return json::fields("BetRange", json::field("min_to", &BetRange::min_to),
                      json::field("max_to", &BetRange::max_to));
}
inline auto json_fields(json::Tag<LegalSet>) {
  return json::fields("LegalSet", json::defaulted("can_fold", &LegalSet::can_fold),
                      json::defaulted("can_check", &LegalSet::can_check),
                      json::defaulted("call_amt", &LegalSet::call_amt),
                      json::defaulted("range", &LegalSet::range),
                      json::defaulted("facing", &LegalSet::facing));
}

Result<LegalSet> visit_legal_set(const json::Value& v);
Result<BetRange> visit_bet_range(const json::Value& v);

}  // namespace quarro
