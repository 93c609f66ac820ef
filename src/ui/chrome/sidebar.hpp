#pragma once
#include <optional>
#include <vector>

#include "ui/state/routes.hpp"
#include "ui/kit/widgets_logic.hpp"

namespace quarro::ui {

// Draws the sidebar's rows and footer into the current window; returns the entry clicked.
std::optional<NavItem> draw_sidebar(const std::vector<NavItem>& items, Route current, const StatusLine& status);

// The vector icon of a sidebar entry, centred at `c`.
void draw_nav_icon(const char* key, float cx, float cy, unsigned int colour);

}  // namespace quarro::ui
