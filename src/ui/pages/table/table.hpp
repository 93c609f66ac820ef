#pragma once
// The game table page: four regions, each drawn into the current ImGui window by the page
// dispatcher, plus the painters the drill table shares.
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/kit/painted_button.hpp"
#include "ui/pages/table/table_logic.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {

class DesktopApp;

// Bottom panel: the result of the hand just ended, the action bar of the user's turn, or the
// status line.
void table_control_panel(DesktopApp& app);
// Top panel: hand number, street, AI level, pot, match id, "范围表 ↗" and "退出对局".
void table_hand_header(DesktopApp& app);
// Right panel: the current hand street by street.
void table_hand_log_panel(DesktopApp& app);
// Central panel: the felt with seats, board and pot.
void table_felt(DesktopApp& app);

// Painters shared with the drill table. They paint only.
std::optional<Rect> paint_table_felt(ImDrawList* painter, const Rect& area);
// Takes the rest of the current window for the felt and paints it there; none when no room is left.
std::optional<Rect> claim_table_felt();
void paint_seat(ImDrawList* painter, const SeatView& seat, const Rect& plate, float felt_cx, float felt_cy,
                float scale, bool acting, bool button, float label_floor);
void paint_card(ImDrawList* painter, bool present, std::uint8_t code, const Rect& rect);
void paint_pot(ImDrawList* painter, const Rect& felt, std::uint64_t pot,
               const std::array<std::optional<CardCode>, 5>& board, const std::string& street_name);
// The same with the board slots and their offsets scaled by `board_scale` (a crowded felt).
void paint_pot(ImDrawList* painter, const Rect& felt, std::uint64_t pot,
               const std::array<std::optional<CardCode>, 5>& board, const std::string& street_name, float board_scale);

// A vertical separator between two items of a row.
void separator_v();

// The raise sizing, shared with the drill's answer bar. raise_to_button returns true when clicked.
void raise_preset_row(const std::vector<RaisePreset>& presets, std::uint64_t& raise_to);
bool raise_to_button(std::uint64_t& raise_to, std::uint64_t max, std::uint64_t facing, std::uint64_t min_to,
                     const LegalSet& legal, float slider_width = 220.0f);

// The user's move at the table, from a button: sent only when the legal set allows it.
void perform_table_action(DesktopApp& app, HeroMove move);
// "继续" / "查看会话小结".
void table_continue(DesktopApp& app);

}  // namespace quarro::ui
