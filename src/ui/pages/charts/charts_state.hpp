#pragma once
// State of the range-chart page: one member of DesktopApp, kept for the whole run.
#include <cstdint>
#include <optional>
#include <string>

#include "charts/chart_dir.hpp"
#include "charts/matrix.hpp"

namespace quarro::ui {

// Display level: 0 "简版(新手)" pure actions, 1 "标准" dominant action, 2 "全频率" mixed frequencies.
using ChartLevel = std::uint8_t;

struct ChartPageState {
  std::optional<std::string> selected_hand;
  std::optional<charts::MatrixIndex> matrix_index;  // read once per run
  std::optional<std::string> focus_label;           // present: a hand from the table is focused
  std::uint64_t focus_row = 0;
  std::uint64_t focus_col = 0;
  charts::MatrixConfigSlot loaded;  // the configuration of the chosen calibre (loaded_config, loaded_calibre)
  std::uint64_t rfi_position = 0;
  std::uint64_t defense_matchup = 0;
  std::uint64_t calibre = 0;  // 0 the teaching chart, n the n-th configuration of the index
  std::uint64_t spot_family = 0;
  std::uint64_t spot_index = 0;
  std::uint8_t teaching_tab = 0;  // 0 opening ranges, 1 defence ranges
  bool glossary_open = false;
  bool level_initialised = false;
  bool index_loaded = false;
  ChartLevel level = 0;
  std::optional<int> drawn_frame;  // the GUI frame that last drew the page (a gap: opened again)
};

}  // namespace quarro::ui
