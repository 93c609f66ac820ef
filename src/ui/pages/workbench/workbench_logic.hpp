#pragma once
// The workbench's texts, colours, clamps and rules: plain functions, no drawing.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cards.hpp"
#include "range.hpp"
#include "solve_spec.hpp"
#include "ui/pages/workbench/workbench_records.hpp"
#include "util/result.hpp"
#include "workbench.hpp"

namespace quarro::ui {

struct WorkbenchPage;

// ----- page layout -----

struct WorkbenchColumns {
  float body = 0;   // W: the column width minus its margins
  float left = 0;   // L
  float right = 0;  // R
};
WorkbenchColumns workbench_columns(float page_column_width);

// ----- range editor -----

struct RangePreset {
  const char* key;
  const char* label;
};
inline constexpr std::array<RangePreset, 3> kRangePresets = {
    RangePreset{"any-two", "任意两张"}, RangePreset{"premium", "强牌"}, RangePreset{"tight", "紧手"}};

// The weight after a primary click: the next 25 % step, from 100 % (or beyond) back to 0.
double cycle_weight(double weight);
// Fill of a cell as 0xRRGGBB: #1C232E when empty, else the green ramp up to #34D399.
std::uint32_t range_cell_fill(double weight);
// The percentage printed in a partly weighted cell; nothing for an empty or full one.
std::optional<std::string> range_cell_text(double weight);
std::string combo_count_text(const solve::RangeWeights& range);

// ----- card entry and equity -----

inline constexpr const char* kHandError = "手牌写法应为两张牌,如 AhKd / QsQc";
inline constexpr const char* kBoardError = "公共牌应为 0 或 3-5 张,如 Ks 7h 2c";
inline constexpr const char* kOverlapError = "手牌与公共牌有重复牌";

std::optional<std::vector<solve::Card>> parse_cards(std::string_view text, std::size_t min, std::size_t max);

// A checked equity question: the hand, the board.
struct EquityInput {
  solve::Card hero1 = 0, hero2 = 0;
  std::vector<solve::Card> board;
};
// The input of an equity check, or its error text.
Result<EquityInput> equity_input(std::string_view hand_text, std::string_view board_text);
// The whole check as one call (the page runs the computation off the GUI thread).
Result<double> check_equity(std::string_view hand_text, std::string_view board_text, const solve::RangeWeights& range);
std::uint32_t equity_colour(double equity);
std::string equity_text(double equity);

// The picker: the cards the other input blocks, the limits of the target, the texts.
std::vector<solve::Card> picker_blocked(bool for_hand, std::string_view hand_text, std::string_view board_text);
std::size_t picker_max(bool for_hand);
bool picker_can_confirm(bool for_hand, std::size_t selected);
// A click on a card: a selected card leaves, another is added while there is room.
void picker_toggle(std::vector<solve::Card>& selected, solve::Card card, bool for_hand);
std::string picker_status_text(bool for_hand, std::span<const solve::Card> selected);
std::string picker_result_text(bool for_hand, std::span<const solve::Card> selected);
// Text colour of a picker card as 0xRRGGBB.
std::uint32_t picker_card_colour(solve::Card card, bool blocked);

// ----- parameters and run -----

struct StreetChoice {
  UiStreet street;
  const char* label;
};
inline constexpr std::array<StreetChoice, 3> kStreetChoices = {StreetChoice{UiStreet::River, "河牌(单街)"},
                                                               StreetChoice{UiStreet::TurnRiver, "转牌+河牌(两街)"},
                                                               StreetChoice{UiStreet::FlopTurnRiver, "翻牌+转牌+河牌(三街)"}};

struct IterPreset {
  const char* label;
  float exponent;
};
inline constexpr std::array<IterPreset, 3> kIterPresets = {IterPreset{"10万", 5.0f}, IterPreset{"100万", 6.0f},
                                                           IterPreset{"500万", 6.7f}};

inline constexpr float kIterExponentMin = 4.0f;
inline constexpr float kIterExponentMax = 7.3f;

// The bet sizes after the sliders: two decimals, and the big bet never below the small one.
void write_back_bets(WorkbenchUiSpec& spec, float b1, float b2);
// The integer sliders' values as the page's solve settings keep them.
void write_back_integers(WorkbenchUiSpec& spec, int max_raises, int buckets, int deals);
// The slider's value for this frame: taken from `iters` when unset, never above 7.3.
float prepared_exponent(float exponent, std::uint64_t iters);

// 10 ^ exponent as a whole count: truncated, negative or NaN gives 0, overflow the largest value.
std::uint64_t exponent_count(float exponent);
// 10 ^ exponent clamped to the solve's 10,000..20,000,000 iterations.
std::uint64_t solve_iterations(float exponent);
std::string iter_slider_text(float exponent);   // "20 万"
std::string count_text(std::uint64_t n);        // "999", "200k", "1.0M"
std::string duration_text(double seconds);      // "3s", "1m15s"
std::string run_progress_line(std::uint64_t done, std::uint64_t total, double elapsed_seconds);
float progress_fraction(std::uint64_t done, std::uint64_t total);

// ----- results -----

// The Chinese label of an engine action name, with the bet sizes of the current spec.
std::string action_label(std::string_view action, const WorkbenchUiSpec& spec);
// The header labels of a result: those of its first row's actions.
std::vector<std::string> result_headers(const solve::WorkbenchResult& result, const WorkbenchUiSpec& spec);
// Fill of a heat cell as 0xRRGGBB (#1C232E at 0 up to #34D399 at 1) and its text colour.
std::uint32_t heat_fill(double freq);
std::uint32_t heat_text_colour(double freq);
std::string heat_text(double freq);     // "50%"
std::string ev_text(double ev);         // "+0.00bb", "-1.23bb"
std::uint32_t ev_colour(double ev);
std::string exploitability_text(double bb);  // "可利用度 0.95bb"
std::uint32_t exploitability_colour(double bb);
std::string seconds_text(double seconds);    // "· 耗时 1.2s"

// ----- node lock -----

inline constexpr const char* kNoResultToLock = "还没有求解结果:先求解一次,再「锁定当前结果」";
// Copies the last result's frequencies into the lock rows that exist; a message without a result.
void lock_current_result(WorkbenchPage& page);
void lock_uniform(std::vector<std::array<double, 3>>& rows);

// ----- scenarios -----

inline constexpr std::size_t kScenarioNameChars = 24;
// The name as a file stem: trimmed, without white space and \ / : * ? " < > |, at most 24
// characters.
std::string clean_scenario_name(std::string_view name);
// A loaded or pulled spec with its sizes brought into the page's ranges before anything is sized
// by them.
WorkbenchUiSpec bounded_loaded_spec(WorkbenchUiSpec spec);

// ----- the solve -----

// The solve settings a run starts from: every value limited to what the page offers. `lock_rows` is sized
// to the settings' bucket count first (before the clamp), as the lock editor shows it.
WorkbenchUiSpec clamped_solve_spec(const WorkbenchUiSpec& spec, float iter_exponent, bool lock_enabled,
                                   std::uint64_t lock_player, std::vector<std::array<double, 3>>& lock_rows);
// Rows appended as [1/3, 1/3, 1/3] or dropped to reach `count`.
void resize_lock_rows(std::vector<std::array<double, 3>>& rows, std::uint64_t count);
// "P1:Rb0": the lock key of one bucket.
std::string lock_key(std::uint64_t player, UiStreet street, std::uint64_t bucket);
// The engine's spec of a page spec (bucket count bounded, lock applied only when it fits).
solve::SolveSpec engine_spec(const WorkbenchUiSpec& spec);

}  // namespace quarro::ui
