#pragma once
// The range-chart page (route 8): the built-in teaching chart and the chart configurations.
#include <cstdint>
#include <optional>

namespace quarro::ui {

class DesktopApp;

void range_charts_page(DesktopApp& app);

// "范围表 ↗": focuses the hand of the two cards (card codes; a missing one clears the focus) and
// opens the page. The drill table passes its scene's hole cards.
void open_charts_on_hand(DesktopApp& app, std::optional<std::uint8_t> first, std::optional<std::uint8_t> second);

// The table's "范围表 ↗": the hero's two hole-card slots (both empty without seats).
void open_charts_on_table_hand(DesktopApp& app);

// The sidebar chose the page: the hand focus ends and a configuration that failed may load again.
void charts_chosen_in_sidebar(DesktopApp& app);

}  // namespace quarro::ui
