#pragma once
// The game table page's computations: texts, seat geometry, colour choices, raise sizing, the
// countdowns and which actions the current legal set allows. Plain functions, no window needed.
// Colours are 0xRRGGBB.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/decisions.hpp"
#include "game/records.hpp"
#include "game/table.hpp"
#include "proto/game_event.hpp"
#include "proto/legal.hpp"
#include "proto/session_types.hpp"

namespace quarro::ui {

// ---- page and header --------------------------------------------------------------------------

// The pot as the page shows it: collected pot plus every bet of the open street (saturating).
std::uint64_t pot_figure(const TableState& table);

// "翻前", "翻牌", "转牌", "河牌" (3 and above).
std::string table_street_name(std::uint64_t street);
// "第 {}/{} 手 · {}", or "准备中" before the first hand.
std::string hand_title(std::uint32_t hand_no, std::uint32_t hands_target, std::uint64_t street);
// "AI {}" with badge and label; none when the badge is empty.
std::optional<std::string> ai_level_text(const std::string& badge, const std::string& label);
// "· 局号 {}" with at most 13 characters of the id; none for an empty id.
std::optional<std::string> match_id_text(const std::string& match_id);

enum class ControlMode { Result, ActionBar, Status, ConnectionLost };
ControlMode control_mode(const TableState& table);
// The same, and ConnectionLost once the session has given up reconnecting: the game cannot go on
// and the panel offers only the way out.
ControlMode control_mode(const TableState& table, std::optional<ConnState> state);
bool connection_lost(std::optional<ConnState> state);
std::string status_line_text(const std::string& status);
bool shows_reconnect_line(std::optional<ConnState> state);
// "退出对局" finishes at once (no confirmation) before the first hand or once finished.
bool exit_finishes_at_once(std::uint32_t hand_no, bool practice_finished);

// ---- felt geometry ----------------------------------------------------------------------------

struct Rect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float width() const { return x1 - x0; }
  float height() const { return y1 - y0; }
  float cx() const { return (x0 + x1) * 0.5f; }
  float cy() const { return (y0 + y1) * 0.5f; }
  bool operator==(const Rect&) const = default;
};

Rect keep_rect_inside(const Rect& r, const Rect& container);
// The felt inside a panel area; none when the area is too small to hold a table.
std::optional<Rect> felt_rect(const Rect& area);
float felt_radius(const Rect& felt);
float felt_inner_radius(const Rect& felt);

// Seats laid out: at least 2; the table size otherwise.
std::uint64_t layout_seat_count(std::uint64_t table_size);
float seat_scale(std::uint64_t table_size, float felt_width);
// The hero's plate is never narrower: its cards, its label and its stack figure side by side.
inline constexpr float kHeroPlateMinWidth = 172.0f;
// One plate per seat of layout_seat_count(table_size); `hero[i]` (when present) enlarges seat i.
std::vector<Rect> seat_plates(const Rect& felt, std::uint64_t table_size, const std::vector<bool>& hero);
// The same with the plates at seat scale `s` instead of seat_scale()'s, on an ellipse and within
// bounds `spread` px wider than the felt's.
std::vector<Rect> seat_plates_scaled(const Rect& felt, std::uint64_t table_size, const std::vector<bool>& hero,
                                     float s, float spread = 0.0f);

// What a seat painter needs of one seat.
struct SeatView {
  std::string label;
  std::string action_text;
  std::uint64_t stack = 0;
  std::uint64_t bet = 0;
  std::array<std::optional<CardCode>, 2> hole;
  bool hero = false;
  bool folded = false;
  bool all_in = false;
  bool shown = false;
  bool winner = false;
  bool face_down = false;
};
std::string seat_label(const std::string& pos, const std::string& name);
SeatView seat_view(const SeatState& seat);
// On the game table: the seat's action text only when it was taken on the current street.
SeatView seat_view(const SeatState& seat, std::uint64_t current_street);

struct Stroke {
  std::uint32_t colour = 0;
  float width = 0;
  bool operator==(const Stroke&) const = default;
};
// Fill colour and its alpha (255 opaque).
struct Fill {
  std::uint32_t colour = 0;
  std::uint8_t alpha = 255;
  bool operator==(const Fill&) const = default;
};
Fill plate_fill(bool folded, bool acting);
Stroke plate_border(bool winner, bool acting);

// The chip's text: the action text when it names an amount, else the bet.
std::string bet_chip_text(const std::string& action_text, std::uint64_t bet);
struct Point {
  float x = 0, y = 0;
};
Point bet_chip_centre(const Rect& plate, float felt_cx, float felt_cy);
// The chip's centre for a chip of this size: the point above, moved further towards the felt's
// centre when the chip would cover its own plate (and the seat's label on it).
Point bet_chip_centre(const Rect& plate, float felt_cx, float felt_cy, float chip_w, float chip_h);
std::uint32_t seat_action_colour(bool winner, bool folded);
std::string acting_label(bool hero);
// The bottom of the acting label.
float acting_label_bottom(const Rect& plate, float label_floor, bool hero_with_bet);

// The two hole-card rectangles of a plate.
std::array<Rect, 2> hole_card_rects(const Rect& plate, bool hero, float scale);
enum class CardFace { Empty, Face, FaceDimmed, Back, BackDimmed };
CardFace hole_card_face(const SeatView& seat, bool present);

// Board slot i (0..4) around the felt centre; `scale` shrinks the slots and their gaps.
Rect board_slot_rect(float cx, float cy, int i, float scale = 1.0f);
// What the centre of the felt holds: the pot line, the five board slots and the street name.
Rect board_block_rect(float cx, float cy, float board_scale);

bool rects_overlap(const Rect& a, const Rect& b);

// The seats and the board fitted to one felt: the plates as the ellipse places them, shrunk (the
// plates first, then the board too) only as far as needed so that no plate covers another, the
// board, or the hero's acting label and chip above the hero's plate; the board moves up or down
// from the felt's centre when that frees it.
struct TableScene {
  std::vector<Rect> plates;
  float seat_scale = 1.0f;
  float board_scale = 1.0f;
  float board_cy = 0.0f;  // the board's centre height: the felt's centre unless seats crowd it
  bool fits = true;  // false: even the smallest scales collide (a felt far below the window minimum)
};
TableScene fit_table_scene(const Rect& felt, std::uint64_t table_size, const std::vector<bool>& hero);
// The band above the hero's plate that holds "轮到你行动" and the hero's bet chip.
Rect hero_label_band(const Rect& plate);

// ---- action bar -------------------------------------------------------------------------------

struct BarAmounts {
  std::uint64_t call = 0;
  std::uint64_t facing = 0;
  std::uint64_t stack = 0;
};
BarAmounts bar_amounts(const TableState& table, const LegalSet& legal);

// The two buttons and the raise area as the legal set allows them.
struct BarButtons {
  bool fold_enabled = false;
  HeroMove check_or_call = HeroMove::Check;
  std::string check_or_call_text;
  bool check_or_call_enabled = false;
  bool raise_area = false;  // the range and a stack are there
};
BarButtons bar_buttons(const LegalSet& legal, std::uint64_t hero_stack);

// Widths in the bar that give way when the row is wider than the panel (the smallest window):
// first the amount slider down to the preset row's width, then the check-or-call button by at most
// 30 px, then the slider down to 120.
struct BarWidths {
  float call = 170.0f;
  float slider = 220.0f;
};
BarWidths bar_widths(float available, std::size_t presets, bool raise_area, bool countdown);
// The row's width with these widths.
float bar_row_width(const BarWidths& w, std::size_t presets, bool raise_area, bool countdown);

// The action a move sends, or none when the legal set does not allow it. A bet or raise is taken
// into the range first.
std::optional<Action> hero_action(const LegalSet& legal, HeroMove move, std::uint64_t raise_to,
                                  std::uint64_t hero_stack);

std::uint64_t clamp_raise(std::uint64_t raise_to, const BetRange& range);
std::uint64_t range_max(const BetRange& range);

struct RaisePreset {
  std::string label;
  std::uint64_t amount = 0;
  bool operator==(const RaisePreset&) const = default;
};
std::vector<RaisePreset> raise_presets(std::uint64_t facing, std::uint64_t call, std::uint64_t pot,
                                       std::uint64_t min_to, std::uint64_t max);

std::string raise_button_label(std::uint64_t raise_to, std::uint64_t max, std::uint64_t facing);
// Chips in big blinds, one decimal, shortest form.
std::string chips_bb_text(std::uint64_t chips);
std::string raise_slider_label(std::uint64_t raise_to, std::uint64_t max, std::uint64_t facing);

// Fraction of the action time left, 1 down to 0.
double countdown_left(double elapsed_ms, std::uint64_t timeout_ms);
std::string countdown_text(std::uint64_t timeout_ms, double left);
bool countdown_urgent(double left);
std::uint32_t countdown_bar_colour(double left);
double countdown_bar_fraction(double left);

// ---- hand log and result ----------------------------------------------------------------------

std::uint32_t log_actor_colour(bool hero);
std::string pot_line_text(bool showdown, std::uint32_t hand_no, std::uint32_t hands_target);
std::uint32_t award_name_colour(const std::string& name, bool winner);
std::optional<std::string> award_amount_text(std::uint64_t won);
std::string hand_result_text(double result_bb);
std::uint32_t hand_result_colour(double result_bb);

struct ColouredText {
  std::string text;
  std::uint32_t colour = 0;
  bool operator==(const ColouredText&) const = default;
};
ColouredText key_decision_line(const std::optional<DecisionRec>& worst);
std::string continue_label(bool session_over);
// Index of the hand "复盘本手" opens; none while no hand has finished.
std::optional<std::uint64_t> review_hand_index(std::size_t finished_hands);

inline constexpr std::uint64_t kAutoContinueMs = 3500;
std::uint64_t auto_continue_remaining(std::uint64_t elapsed_ms);
std::string auto_continue_text(std::uint64_t remaining_ms, bool session_over);

}  // namespace quarro::ui
