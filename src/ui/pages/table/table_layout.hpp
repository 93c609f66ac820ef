#pragma once
// The table page's layout: the control panel along the bottom, sized to what it shows, the hand
// header along the top, the hand log on the right and the felt in what is left.
#include <cstddef>

#include "ui/pages/table/table_logic.hpp"

namespace quarro::ui {

class DesktopApp;

inline constexpr float kTableHeaderHeight = 48.0f;
inline constexpr float kHandLogWidth = 300.0f;
inline constexpr float kControlMarginX = 18.0f, kControlMarginY = 12.0f;
// Vertical spacing between the rows inside the control panel.
inline constexpr float kControlRowGap = 4.0f;

// What the control panel holds, enough to know its height.
struct ControlContent {
  ControlMode mode = ControlMode::Status;
  std::size_t result_rows = 0;  // award rows of a hand result
  bool busted = false;
  bool reconnecting = false;  // the status line's second line
};
ControlContent control_content(const DesktopApp& app);

// Height of the control panel's content, margins excluded.
float control_content_height(const ControlContent& content);
// Height of the whole panel: content and margins, at least 20.
float control_panel_height(const ControlContent& content);

struct TableRegions {
  Rect header, felt, log, controls;
};
// The four regions of a page area at (x, y) of size w x h.
TableRegions table_regions(float x, float y, float w, float h, float control_height);

// Draws the page into the current window's whole content region.
void table_page(DesktopApp& app);

}  // namespace quarro::ui
