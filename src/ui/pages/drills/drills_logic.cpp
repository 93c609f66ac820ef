/*
 * Turns plain drill values into the texts, sizes, timings and seat places the drills page shows,
 * keeping no state between calls. Rates and bet sizes are computed in single precision and return
 * to whole amounts through one saturating conversion. The deal depends on elapsed milliseconds
 * alone: hole cards, board cards one by one, then the question, so callers can ask again each
 * frame. Seat places and angles share one rotation formula and therefore agree.
 */
#include "ui/pages/drills/drills_logic.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "ui/kit/theme.hpp"
#include "util/format.hpp"

namespace quarro::ui {

namespace {

// A single-precision figure taken as an unsigned amount: negative gives 0, too large the largest.
std::uint64_t to_amount(float x) {
  // Written as a negation so that NaN also gives 0.
  if (!(x > 0.0f)) return 0;
  // The bound is 2^64, which a float holds exactly, unlike the largest 64-bit integer. It has to
  // be tested before the cast, which is undefined for values out of range.
  if (x >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(x);
}

}  // namespace

DrillLayout drill_layout(bool drill_running, bool has_scene, bool has_legal) {
  if (!drill_running) return DrillLayout::Catalogue;
  // With neither scene nor legal set the question is still on its way, and the table form shows
  // the waiting text.
  if (!has_scene && has_legal) return DrillLayout::Panel;
  return DrillLayout::Table;
}

std::string difficulty_stars(double difficulty) {
  double r = std::round(difficulty * 5.0);
  // NaN would pass through clamp and make the cast undefined, so it becomes one star. A difficulty
  // of 0.5 gives 2.5, rounded to three stars; 0 still gives one.
  int filled = std::isnan(r) ? 1 : static_cast<int>(std::clamp(r, 1.0, 5.0));
  std::string out;
  for (int i = 0; i < 5; ++i) out += i < filled ? "★" : "☆";
  return out;
}

std::string catalogue_title(std::size_t courses) { return fmt::format("课程库 · {} 门课", courses); }

std::string course_card_subtitle(const std::string& subtitle, std::size_t scenarios) {
  return fmt::format("{} · {} 个场景", subtitle, scenarios);
}

std::string course_view_title(const std::string& title, std::size_t scenarios) {
  return fmt::format("{} · {} 个场景", title, scenarios);
}

float course_card_width(float available, float item_spacing) {
  // Rounded down so that two cards and the gap fit: 805 with a gap of 8 gives 398, not 398.5.
  return std::floor((available - item_spacing) * 0.5f);
}

float quick_tile_width(float available, float item_spacing) {
  // Four tiles have three gaps: with a gap of 8, a row of 600 gives (600 - 24) / 4 = 144, while
  // one of 800 would give 194 and is held at 170.
  return std::max(1.0f, std::min(170.0f, std::floor((available - 3.0f * item_spacing) / 4.0f)));
}

std::string drill_title(const std::optional<std::string>& label, const std::string& street_name) {
  return label ? *label : fmt::format("{} 决策题", street_name);
}

std::string panel_street_name(std::string_view key) {
  if (key == "preflop") return "翻前";
  if (key == "flop") return "翻牌";
  if (key == "turn") return "转牌";
  return "河牌";
}

std::uint64_t needed_win_rate(std::uint64_t call, std::uint64_t pot) {
  float c = static_cast<float>(call);
  float total = c + static_cast<float>(pot);
  // Nothing to call and an empty pot would divide 0 by 0. Otherwise a call of 50 into 150 needs 50
  // / 200, or 25 percent.
  if (!(total > 0.0f)) return 0;
  return to_amount(std::round(c / total * 100.0f));
}

std::string panel_situation_line(std::uint64_t facing, std::uint64_t call) {
  if (facing == 0) return "无人下注 · 你先行动";
  // Doubling stops at the largest value instead of wrapping round to a small pot. Facing 100 with
  // 100 to call, the pot counts as 200 and the rate is 33 percent.
  std::uint64_t pot = facing > std::numeric_limits<std::uint64_t>::max() / 2 ? std::numeric_limits<std::uint64_t>::max()
                                                                             : facing * 2;
  return fmt::format("面对下注 {} · 跟注 {} · 需胜率约 {}%", facing, call, needed_win_rate(call, pot));
}

std::string table_situation_line(std::uint64_t facing, std::uint64_t call, std::uint64_t pot) {
  if (facing > 0 && call > 0) {
    return fmt::format("面对下注 {} · 跟注 {} · 需胜率约 {}%", facing, call, needed_win_rate(call, pot));
  }
  if (facing > 0) return fmt::format("面对下注 {} · 可过牌", facing);
  return "无人下注 · 你先行动";
}

std::vector<std::uint64_t> panel_bet_sizes(std::uint64_t facing, std::uint64_t call, std::uint64_t lo,
                                           std::uint64_t hi) {
  hi = std::max(lo, hi);
  // The middle is taken from the difference, as lo + hi could overflow. Facing 100, calling 100,
  // in a range of 200 to 1000, the list starts as 200, 600, 1000; the loop adds 200 and 300, and
  // the result is 200, 300, 600.
  std::vector<std::uint64_t> sizes{lo, lo + (hi - lo) / 2, hi};
  for (float f : {0.5f, 1.0f}) {
    float x = facing > 0 ? static_cast<float>(facing) + f * (static_cast<float>(call) + static_cast<float>(facing))
                         : f * 2.0f * static_cast<float>(call);
    std::uint64_t amount = to_amount(std::round(x / 10.0f) * 10.0f);
    // Clamped after rounding, so a size moved to an end of the range need not be a multiple of
    // ten.
    sizes.push_back(std::clamp(amount, lo, hi));
  }
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  std::sort(sizes.begin(), sizes.end());
  // unique removes only neighbouring duplicates and so depends on the sort before it.
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  // The top of the range belongs to the all-in button. When both ends are equal the list comes
  // back empty.
  std::erase_if(sizes, [hi](std::uint64_t v) { return v >= hi; });
  return sizes;
}

Action panel_all_in(std::uint64_t facing, std::uint64_t min_to, std::uint64_t max_to) {
  std::uint64_t hi = std::max(min_to, max_to);
  return facing > 0 ? Action::raise_to(hi) : Action::bet_to(hi);
}

std::string bet_button_text(std::uint64_t facing, std::uint64_t amount) {
  return facing > 0 ? fmt::format("加注至 {}", amount) : fmt::format("下注 {}", amount);
}

GradeText drill_grade_text(std::optional<char32_t> verdict, bool panel) {
  if (!verdict) {
    return {panel ? "基准未覆盖 · 本题暂不评分,答案供练习参考" : "基准未覆盖 · 本题暂不评分", colour::grey};
  }
  switch (*verdict) {
    case U'g': return {"回答最佳 · A · 符合基线", colour::green};
    case U'y': return {"方向可行 · B · 可优化", colour::amber};
    // Every letter other than g and y gets the lowest grade.
    default: return {"显著偏离 · C", colour::red};
  }
}

std::optional<std::string> panel_ev_line(std::optional<double> ev_loss) {
  if (!ev_loss) return std::nullopt;
  return fmt::format("EV 损失 {}bb(服务端权威)", shortest_decimal(*ev_loss));
}

std::string drill_choice_line(const std::optional<std::string>& chosen, std::optional<double> ev_loss) {
  std::string line = chosen ? "你选择了:" + *chosen : "等待评价…";
  // A loss of 0 is still a figure and is shown; only a missing one is left out.
  if (ev_loss) line += fmt::format(" · EV 损失 {}bb", shortest_decimal(*ev_loss));
  return line;
}

NextQuestion next_question(const std::string& street, const std::optional<std::string>& scenario,
                           const std::optional<std::string>& label) {
  if (scenario && label) return {street, scenario, label};
  return {street, std::nullopt, std::nullopt};
}

std::int64_t board_card_due_ms(std::size_t k) { return 650 + 280 * static_cast<std::int64_t>(k); }

std::int64_t deal_reveal_end_ms(std::size_t board_cards) {
  // Ends one card interval after the last card appears: three cards come at 650, 930 and 1210 ms,
  // and the deal ends at 1490.
  return 650 + 280 * static_cast<std::int64_t>(std::max<std::size_t>(1, board_cards));
}

std::size_t visible_board_cards(std::size_t board_cards, std::optional<std::int64_t> elapsed_ms) {
  board_cards = std::min<std::size_t>(board_cards, 5);
  if (!elapsed_ms) return board_cards;
  // Counts the cards already due, in order: at 1000 ms two are shown, as the third is due at 1210.
  std::size_t shown = 0;
  while (shown < board_cards && *elapsed_ms >= board_card_due_ms(shown)) ++shown;
  return shown;
}

bool hole_cards_visible(std::optional<std::int64_t> elapsed_ms) { return !elapsed_ms || *elapsed_ms >= kHoleRevealMs; }

bool deal_finished(std::size_t board_cards, std::optional<std::int64_t> elapsed_ms) {
  return !elapsed_ms || *elapsed_ms >= deal_reveal_end_ms(board_cards);
}

std::size_t rotation_seat(std::size_t user_seat, std::size_t table_size) {
  if (table_size == 0) return 0;
  return user_seat < table_size ? user_seat : user_seat % table_size;
}

std::size_t drill_plate_index(std::size_t table_size, std::size_t rotation, std::size_t seat) {
  if (table_size == 0) return 0;
  // The table size is added before subtracting, as the unsigned difference could otherwise wrap.
  // With six seats and rotation 4, seat 1 gives 6 - 4 + 1 = 3, opposite the user.
  return (table_size - rotation % table_size + seat) % table_size;
}

double drill_seat_angle(std::size_t table_size, std::size_t rotation, std::size_t seat) {
  if (table_size == 0) return 90.0;
  // Screen y grows downwards, so 90 points down and growing angles run clockwise. Place 3 of 6
  // gives 270, the top. Results are not reduced to one turn: place 5 gives 390.
  return 360.0 / static_cast<double>(table_size) * static_cast<double>(drill_plate_index(table_size, rotation, seat)) +
         90.0;
}

}  // namespace quarro::ui
