#pragma once
// Texts, verdicts, outlines, geometry and orders of the range-chart page: plain functions over
// the page state and the chart data, without drawing. Frequencies are 32-bit floats and are
// compared and scaled as such, so a 0.7 reads 70 %, never 69 %.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "charts/asset.hpp"
#include "charts/matrix.hpp"
#include "api/answers.hpp"
#include "json/json.hpp"
#include "ui/pages/charts/charts_state.hpp"

namespace quarro::ui {

// Action numbers of the cell colours: 0 raise/open, 1 3bet, 2 call, 3 fold or out of range.
inline constexpr std::array<std::uint32_t, 4> kChartActionColours = {0xF59E0B, 0xEF4444, 0x34D399, 0x3A4450};

struct CellVerdict {
  int action = 3;
  float freq = 0.0f;
  bool operator==(const CellVerdict&) const = default;
};

enum class CellOutline { none, selection, focus, own_play };

// ----- grid geometry and painting figures -----

float chart_cell_size(float width);                // clamp((W - 24) / 13, 22, 40)
float chart_grid_width(float cell);                // 13 cells and 12 gaps of 2 px
bool chart_side_by_side(float width, float cell);  // room for a 396 px panel beside the grid
// Alpha of a cell's action colour for frequency f (0 when nothing is filled).
int chart_cell_alpha(float f);
// Heights of the raise bar and the call bar of a stacked cell of height h.
std::pair<int, int> mixed_bar_heights(float raise, float call, float h);

// f x 100 rounded to a whole number (halves away from zero), in 32-bit float.
long percent_rounded(float f);
// f x 100 truncated toward zero, in 32-bit float.
long percent_truncated(float f);
// "{:.0}" of f x 100.
std::string percent_text(float f);

// ----- teaching view -----

inline constexpr std::array<std::string_view, 9> kRfiPositionNames = charts::kRfiPositions;

std::vector<std::string> sorted_defense_keys(const charts::Asset& asset);
// The position name on the opening tab; the matchup key on the defence tab ("" past the list).
std::string teaching_spot_key(const ChartPageState& s, const std::vector<std::string>& keys);
// A matchup key as the tabs and the hand card show it: "BB-vs-UTG" reads "BB vs UTG".
std::string matchup_label(std::string_view key);

CellVerdict rfi_cell_verdict(float f, ChartLevel level);
CellVerdict defense_cell_verdict(float t, float c, ChartLevel level);
// The cell text: the class, and at level 2 a line with the frequency in percent.
std::string teaching_cell_text(const std::string& h, float freq, ChartLevel level);
std::string rfi_hover_text(const std::string& h, float f);
std::string defense_hover_text(const std::string& h, float t, float c);

// Conclusion and summary of the explanation card.
std::string rfi_conclusion(const std::string& h, const std::string& position, float f);
std::string defense_conclusion(float t, float c);
std::string rfi_summary(float f);
std::string defense_summary(float t, float c);

// The user's own record with a class in a spot, from the preflop statistics answer.
struct OwnRecord {
  std::uint64_t n = 0, raise = 0, call = 0, fold = 0;
  double ev_loss = 0.0;
};
std::optional<OwnRecord> own_record(const api::PreflopStats* stats, const std::string& spot_key, const std::string& h);
// The own rate is more than 0.25 away from the chart's value (opening: raise / n; defence:
// (raise + call) / n against the larger of 3bet and call).
bool own_play_deviates(const api::PreflopStats* stats, const std::string& spot_key, const std::string& h, bool defence,
                       float chart_value);
// "你的实际:..." and whether it is drawn red (the cell loses money).
std::pair<std::string, bool> own_record_line(const OwnRecord& r);

CellOutline teaching_outline(const ChartPageState& s, int row, int col, const std::string& h, bool deviates);

// The teaching legend's rate text on the opening tab: "{} 开池率 {:.1}%".
std::string teaching_rate_text(const charts::Asset& asset, std::string_view position);

// ----- configuration view -----

struct MatrixCell {
  bool reachable = false;
  int action = 3;
  float freq = 0.0f;
  float raise = 0.0f;  // raise part, all-in included, at most 1
  float call = 0.0f;   // at most 1
  float allin = 0.0f;
  std::string text;
};
MatrixCell matrix_cell(const charts::MatrixSpot& spot, const std::string& h, ChartLevel level);
std::string matrix_hover_text(const MatrixCell& cell, const std::string& h);
// "加注 {}% · 跟注 {}% · 弃牌 {}%" or "不在到达范围(弃牌)".
std::string matrix_verdict_text(const charts::MatrixSpot& spot, const std::string& h);

std::string spot_label(std::string_view family, std::string_view rest);
std::string precision_label(std::string_view precision);
// "开池率 x%" / "继续率 x%" / "" for the spot selector line.
std::string spot_rate_text(const charts::MatrixSpot& spot);

struct SpotEntry {
  std::string rest;
  std::string label;
};
// The spots of a family, in sort order (positions by their order, then bytes).
std::vector<SpotEntry> family_spots(const charts::MatrixConfig& config, std::size_t family);

inline constexpr std::array<std::string_view, 6> kSpotFamilyLabels = {"率先入池", "对抗开池", "对抗3bet",
                                                                       "对抗4bet", "开池+跟注后", "开池+3bet后"};

// ----- page -----

// "教学口径 v1", the label of the chosen configuration, or "—".
std::string calibre_name(const ChartPageState& s);
// An index entry as the calibre list shows it ("[带straddle] " before a straddle configuration).
std::string calibre_entry_text(const charts::MatrixIndexEntry& e);
// The first visit takes the level from the profile ("new" 0, "reg" 1), once per run.
void init_level_from_profile(ChartPageState& s, const std::optional<std::string>& profile_level);

// Points the page at a hand: the class of the two cards on the opening tab of the teaching chart,
// selected and outlined. A missing card clears the focus and nothing else.
void focus_chart_on_hand(ChartPageState& s, std::optional<std::uint8_t> first, std::optional<std::uint8_t> second);

struct GlossaryEntry {
  const char* term;
  const char* text;
};
extern const std::array<GlossaryEntry, 23> kChartGlossary;

}  // namespace quarro::ui
