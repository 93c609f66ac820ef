#pragma once
// The parts of the shared widgets that are computation, not drawing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "update/client_version.hpp"

namespace quarro::ui {

// Width and left margin of a page's content column for an available width.
struct ColumnLayout {
  float width = 0;
  float margin = 0;
};
ColumnLayout column_layout(float available_width);

std::string street_key_label(std::string_view key);
// The label of a leak tag (the game model's one table).
std::string leak_tag_text(std::string_view tag);
std::string plan_item_text(const std::optional<std::string>& kind, const std::optional<std::uint64_t>& count);

// Text and dot colour (0xRRGGBB) of the sidebar's connection status line. `conn_state` is the
// session's last connection state (0 connecting, 1 connected, 2 reconnecting, 3 resumed, 4 closed).
struct StatusLine {
  std::string text;
  std::uint32_t colour = 0;
};
StatusLine connection_status(bool session_held, std::optional<std::uint8_t> conn_state, bool me_present);

}  // namespace quarro::ui
