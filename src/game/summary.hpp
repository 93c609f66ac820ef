#pragma once
// The session summary: the client's own figures of a finished practice game, from the decisions
// and hands that the table recorded. No server figure enters it.
#include <cstdint>
#include <optional>
#include <string_view>

#include "game/records.hpp"
#include "game/table.hpp"

namespace quarro {

// Reference band for voluntarily putting chips in before the flop, in percent.
struct VpipBand {
  std::string_view pos;
  std::uint32_t low = 0;
  std::uint32_t high = 0;
};

// The band of a position name (exact match), or none.
std::optional<VpipBand> vpip_band(std::string_view pos);

SessionSummary build_session_summary(const TableState& table);

}  // namespace quarro
