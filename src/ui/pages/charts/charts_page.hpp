#pragma once
// The range-chart page (route 8): the built-in teaching chart and the chart configurations.
namespace quarro::ui {

class DesktopApp;

void range_charts_page(DesktopApp& app);

// The table's "范围表 ↗": focuses the hero's two hole cards and opens the page.
void open_charts_on_table_hand(DesktopApp& app);

// The sidebar chose the page: the hand focus ends and a configuration that failed may load again.
void charts_chosen_in_sidebar(DesktopApp& app);

}  // namespace quarro::ui
