#pragma once
// The drills page's computations: which form route 5 takes, the catalogue's texts, the question's
// situation lines and bet sizes, the deal clock of the drill table and its seat rotation, and the
// grade texts. Plain functions, no window needed. Colours are 0xRRGGBB.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "proto/game_event.hpp"

namespace quarro::ui {

// ---- layout and catalogue ---------------------------------------------------------------------

enum class DrillLayout {
  Catalogue,  // no drill runs: header and the course catalogue
  Table,      // a drill with a scene, or one still waiting for its question
  Panel,      // a drill dealt with the legal set only: header and the question card
};
DrillLayout drill_layout(bool drill_running, bool has_scene, bool has_legal);

// Five stars, round(difficulty x 5) of them filled, at least one and at most five.
std::string difficulty_stars(double difficulty);

// "课程库 · {} 门课", "{} · {} 个场景" (course card) and the course view's header text.
std::string catalogue_title(std::size_t courses);
std::string course_card_subtitle(const std::string& subtitle, std::size_t scenarios);
std::string course_view_title(const std::string& title, std::size_t scenarios);

// The width of one course card: half of what is left after the gap between two cards.
float course_card_width(float available, float item_spacing);
// The width of one of the four quick-practice tiles: 170, or an equal share of a narrower row.
float quick_tile_width(float available, float item_spacing);

// Title of the question: the label, else "{} 决策题" with the street name.
std::string drill_title(const std::optional<std::string>& label, const std::string& street_name);

// The no-scene panel names every street key other than preflop, flop and turn the river.
std::string panel_street_name(std::string_view key);

// ---- the question -----------------------------------------------------------------------------

// The needed win rate in whole percent: call / (call + pot) x 100 in single precision, rounded,
// negative results taken as 0.
std::uint64_t needed_win_rate(std::uint64_t call, std::uint64_t pot);

// The no-scene panel's line: the pot is estimated as twice the bet faced.
std::string panel_situation_line(std::uint64_t facing, std::uint64_t call);
// The drill table's line, with the scene's pot.
std::string table_situation_line(std::uint64_t facing, std::uint64_t call, std::uint64_t pot);

// The no-scene panel's bet buttons (before "全下"): the range's ends and middle and two sizes by
// the pot, rounded to tens, clamped to the range, ascending, without duplicates, all below `hi`.
std::vector<std::uint64_t> panel_bet_sizes(std::uint64_t facing, std::uint64_t call, std::uint64_t lo,
                                           std::uint64_t hi);
// The panel's "全下": the top of the range as the rest of the bar has it, also when the range came
// inverted; a raise when a bet is faced, else a bet.
Action panel_all_in(std::uint64_t facing, std::uint64_t min_to, std::uint64_t max_to);
// "加注至 {}" when a bet is faced, else "下注 {}".
std::string bet_button_text(std::uint64_t facing, std::uint64_t amount);

// ---- grading ----------------------------------------------------------------------------------

struct GradeText {
  std::string text;
  std::uint32_t colour = 0;
  bool operator==(const GradeText&) const = default;
};
// By the grade letter (none: not scored); the panel's not-scored text says a little more.
GradeText drill_grade_text(std::optional<char32_t> verdict, bool panel);
// "EV 损失 {}bb(服务端权威)", or none when there is no figure ("本题暂无 EV 数值" then).
std::optional<std::string> panel_ev_line(std::optional<double> ev_loss);
// "你选择了:{}" or "等待评价…", and " · EV 损失 {}bb" when there is a figure.
std::string drill_choice_line(const std::optional<std::string>& chosen, std::optional<double> ev_loss);

// What the next question is started with: the scenario and the label only when both are known.
struct NextQuestion {
  std::string street;
  std::optional<std::string> scenario;
  std::optional<std::string> label;
  bool operator==(const NextQuestion&) const = default;
};
NextQuestion next_question(const std::string& street, const std::optional<std::string>& scenario,
                           const std::optional<std::string>& label);

// ---- the drill table --------------------------------------------------------------------------

inline constexpr std::int64_t kHoleRevealMs = 350;
// Board card k shows at 650 + 280 k ms; the question is asked once the last card has shown (the
// preflop question after the time of one card).
std::int64_t board_card_due_ms(std::size_t k);
std::int64_t deal_reveal_end_ms(std::size_t board_cards);
// How many of the board's cards are visible after `elapsed_ms`; none recorded means all.
std::size_t visible_board_cards(std::size_t board_cards, std::optional<std::int64_t> elapsed_ms);
bool hole_cards_visible(std::optional<std::int64_t> elapsed_ms);
bool deal_finished(std::size_t board_cards, std::optional<std::int64_t> elapsed_ms);

// The seat drawn at the bottom: the user's seat, or that seat modulo the table size.
std::size_t rotation_seat(std::size_t user_seat, std::size_t table_size);
// Seat i's place around the felt counted from the bottom centre, clockwise on screen: the index
// of its plate among the table's `seat_plates`.
std::size_t drill_plate_index(std::size_t table_size, std::size_t rotation, std::size_t seat);
// The angle of that place in degrees (90 = bottom centre).
double drill_seat_angle(std::size_t table_size, std::size_t rotation, std::size_t seat);

}  // namespace quarro::ui
