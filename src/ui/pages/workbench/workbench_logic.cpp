/*
 * Turns what the workbench page edits into engine input, and engine output into texts and colours.
 * Slider values are written back to the UI spec, bounded by clamped_solve_spec and then mapped by
 * engine_spec; hand and board texts are parsed and checked before an equity is computed. The
 * functions keep no state of their own: what changes is the spec, card list, lock rows or page
 * handed in by reference.
 */
#include "ui/pages/workbench/workbench_logic.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "equity.hpp"
#include "handhistory/text_scan.hpp"
#include "ui/pages/workbench/workbench_state.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {

// The left column takes 46% of the body up to 430, and the right one the rest less a gap of 16: a
// width of 1028 gives body 1000, left 430, right 554. The right column's floor of 240 wins over
// the body's width, so 428 gives body 400 with columns of 184 and 240.
WorkbenchColumns workbench_columns(float page_column_width) {
  WorkbenchColumns c;
  c.body = page_column_width - 28.0f;
  c.left = std::min(0.46f * c.body, 430.0f);
  c.right = std::max(c.body - c.left - 16.0f, 240.0f);
  return c;
}

// Steps a weight by a quarter and wraps after the full one, working in whole percent: 0.75 becomes
// 75 + 25 = 100, and 1.0 becomes 125 % 125 = 0.
double cycle_weight(double weight) {
  auto pct = static_cast<long long>(std::round(weight * 100.0));
  return static_cast<double>((pct + 25) % 125) / 100.0;
}

// The negated test also catches a weight that is not a number, which must not reach the integer
// casts. Weights above 1 are drawn as 1; a weight of 0.5 gives red 37, green 119 and blue 95, as
// the casts cut off fractions.
std::uint32_t range_cell_fill(double weight) {
  if (!(weight > 0.0)) return colour::dark_button;
  double f = std::min(weight, 1.0);
  auto r = static_cast<std::uint32_t>(22.0 + 30.0 * f);
  auto g = static_cast<std::uint32_t>(28.0 + 183.0 * f);
  auto b = static_cast<std::uint32_t>(37.0 + 116.0 * f);
  return (r << 16) | (g << 8) | b;
}

std::optional<std::string> range_cell_text(double weight) {
  if (!(weight > 0.0 && weight < 1.0)) return std::nullopt;
  return fmt::format("{}", static_cast<long long>(std::round(weight * 100.0)));
}

std::string combo_count_text(const solve::RangeWeights& range) {
  return fmt::format("组合 {:.0f}/1326", solve::weighted_combo_count(range));
}

std::optional<std::vector<solve::Card>> parse_cards(std::string_view text, std::size_t min, std::size_t max) {
  return solve::parse_cards(text, min, max);
}

// The hand is checked first, so its error is the one reported when both texts are bad. An empty
// board is accepted, while one or two cards are refused because no street has such a board.
Result<EquityInput> equity_input(std::string_view hand_text, std::string_view board_text) {
  auto hand = parse_cards(hand_text, 2, 2);
  if (!hand) return make_error(kHandError);
  auto board = parse_cards(board_text, 0, 5);
  if (!board || board->size() == 1 || board->size() == 2) return make_error(kBoardError);
  for (solve::Card c : *board)
    if (c == (*hand)[0] || c == (*hand)[1]) return make_error(kOverlapError);
  return EquityInput{(*hand)[0], (*hand)[1], std::move(*board)};
}

Result<double> check_equity(std::string_view hand_text, std::string_view board_text, const solve::RangeWeights& range) {
  auto in = equity_input(hand_text, board_text);
  if (!in) return make_error(in.error());
  return solve::equity_vs_range(in->hero1, in->hero2, in->board, range);
}

std::uint32_t equity_colour(double equity) {
  if (equity >= 0.55) return colour::green;
  if (equity >= 0.45) return colour::amber;
  return colour::red;
}

std::string equity_text(double equity) { return fmt::format("胜率 {:.1f}%", equity * 100.0); }

// Blocks the cards held by the other field, so the hand and the board cannot share one. If that
// text does not parse, for instance a board of fewer than three cards, nothing is blocked.
std::vector<solve::Card> picker_blocked(bool for_hand, std::string_view hand_text, std::string_view board_text) {
  auto cards = for_hand ? parse_cards(board_text, 3, 5) : parse_cards(hand_text, 2, 2);
  return cards ? *cards : std::vector<solve::Card>{};
}

std::size_t picker_max(bool for_hand) { return for_hand ? 2 : 5; }

bool picker_can_confirm(bool for_hand, std::size_t selected) {
  return for_hand ? selected == 2 : (selected >= 3 && selected <= 5);
}

// A card already selected is removed even when the selection is full; a new one is then ignored.
// The order of picking is kept and shows in the resulting text.
void picker_toggle(std::vector<solve::Card>& selected, solve::Card card, bool for_hand) {
  auto it = std::find(selected.begin(), selected.end(), card);
  if (it != selected.end()) {
    selected.erase(it);
  } else if (selected.size() < picker_max(for_hand)) {
    selected.push_back(card);
  }
}

std::string picker_status_text(bool for_hand, std::span<const solve::Card> selected) {
  std::string tail;
  if (!selected.empty()) tail = " · " + solve::cards_code_text(selected, " ");
  return fmt::format("已选 {}/{}{}", selected.size(), for_hand ? "2" : "3-5", tail);
}

std::string picker_result_text(bool for_hand, std::span<const solve::Card> selected) {
  return solve::cards_code_text(selected, for_hand ? "" : " ");
}

std::uint32_t picker_card_colour(solve::Card card, bool blocked) {
  if (blocked) return colour::dim_text;
  switch (solve::card_suit(card)) {
    case 1: return 0xD63C4A;
    case 2: return colour::amber;
    default: return colour::strong_text;
  }
}

// Rounds to whole percent and divides as double, so a float slider's 0.33 is stored as the double
// 0.33 without the float's stray digits. The second bet is never left below the first.
void write_back_bets(WorkbenchUiSpec& spec, float b1, float b2) {
  spec.bet1 = static_cast<double>(std::round(b1 * 100.0f)) / 100.0;
  // fmax takes the other value when one is not a number.
  spec.bet2 = std::fmax(static_cast<double>(std::round(b2 * 100.0f)) / 100.0, spec.bet1);
}

// The limits are applied while the values are still signed; a negative number cast first would
// become a huge unsigned one.
void write_back_integers(WorkbenchUiSpec& spec, int max_raises, int buckets, int deals) {
  spec.max_raises = static_cast<std::uint64_t>(std::max(max_raises, 0));
  spec.buckets = static_cast<std::uint64_t>(std::clamp(buckets, 8, 40));
  spec.deals = static_cast<std::uint64_t>(std::max(deals, 100));
}

// An exponent of exactly 0 means it has not been set yet and is derived from the iteration count:
// 1000000 gives 6. A count of 0 gives minus infinity, which solve_iterations later raises to its
// minimum.
float prepared_exponent(float exponent, std::uint64_t iters) {
  if (exponent == 0.0f) exponent = static_cast<float>(std::log10(static_cast<double>(iters)));
  if (exponent > kIterExponentMax) exponent = kIterExponentMax;
  return exponent;
}

// Casting a double outside the 64-bit range is undefined, so both ends are handled before the
// cast; the upper limit is 2 to the power 64. The negated test also turns a value that is not a
// number into 0.
std::uint64_t exponent_count(float exponent) {
  double n = std::pow(10.0, static_cast<double>(exponent));
  if (!(n > 0.0)) return 0;
  if (n >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(n);
}

std::uint64_t solve_iterations(float exponent) {
  return std::clamp<std::uint64_t>(exponent_count(exponent), 10000, 20000000);
}

std::string iter_slider_text(float exponent) {
  return fmt::format("{:.0f} 万", std::pow(10.0, static_cast<double>(exponent)) / 10000.0);
}

std::string count_text(std::uint64_t n) {
  if (n < 1000) return fmt::format("{}", n);
  if (n < 1000000) return fmt::format("{:.0f}k", static_cast<double>(n) / 1000.0);
  return fmt::format("{:.1f}M", static_cast<double>(n) / 1000000.0);
}

std::string duration_text(double seconds) {
  // Rounded first, so that 119.7 s reads 2m0s and never 1m60s.
  double s = std::round(seconds);
  // Negative values and those that are not a number read as 0s.
  if (!(s > 0.0)) s = 0.0;
  if (s < 60.0) return fmt::format("{:.0f}s", s);
  double minutes = std::min(std::floor(s / 60.0), 4294967295.0);
  return fmt::format("{}m{:.0f}s", static_cast<std::uint64_t>(minutes), std::fmod(s, 60.0));
}

std::string run_progress_line(std::uint64_t done, std::uint64_t total, double elapsed_seconds) {
  double remaining = 0.0;
  // Assumes the pace so far holds: 200000 of 1000000 done in 10 s leaves 800000 * 10 / 200000 = 40
  // s. Subtracting as doubles keeps a count past the total from wrapping around, and with nothing
  // done yet the estimate stays 0.
  if (done > 0) remaining = std::max(static_cast<double>(total) - static_cast<double>(done), 0.0) * elapsed_seconds / static_cast<double>(done);
  return fmt::format("已完成 {}/{} 次迭代 · 已耗时 {} · 预计剩余 {}", count_text(done), count_text(total),
                     duration_text(elapsed_seconds), duration_text(remaining));
}

// A total of 0 is taken as 1 to avoid dividing by zero.
float progress_fraction(std::uint64_t done, std::uint64_t total) {
  double t = total == 0 ? 1.0 : static_cast<double>(total);
  return static_cast<float>(std::min(static_cast<double>(done) / t, 1.0));
}

// Rows that remain keep their values and only added ones start uniform; rows dropped by a smaller
// count are lost, even if the count grows again.
void resize_lock_rows(std::vector<std::array<double, 3>>& rows, std::uint64_t count) {
  rows.resize(static_cast<std::size_t>(count), {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0});
}

// The spec is bounded on a copy, but the caller's lock rows are resized in place, even with the
// lock disabled. The iteration count comes from the slider's exponent and replaces the one in the
// given spec.
WorkbenchUiSpec clamped_solve_spec(const WorkbenchUiSpec& in, float iter_exponent, bool lock_enabled,
                                   std::uint64_t lock_player, std::vector<std::array<double, 3>>& lock_rows) {
  WorkbenchUiSpec spec = in;
  // The lock editor follows the solve settings' own bucket count; bounded, since a loaded file may bring any.
  resize_lock_rows(lock_rows, std::min(spec.buckets, solve::kMaxBuckets));
  spec.bet1 = std::clamp(spec.bet1, 0.1, 2.0);
  // Bounded first, then raised to the first bet: 0.75 and 0.5 become 0.75 and 0.75.
  spec.bet2 = std::max(std::clamp(spec.bet2, 0.1, 2.0), spec.bet1);
  spec.max_raises = std::min<std::uint64_t>(spec.max_raises, 8);
  spec.buckets = std::clamp<std::uint64_t>(spec.buckets, 8, 40);
  spec.iters = solve_iterations(iter_exponent);
  if (lock_enabled) {
    spec.nodelock = UiNodelock{lock_player, lock_rows};
  } else {
    spec.nodelock.reset();
  }
  return spec;
}

// Player 1 and bucket 7 give "P1:", the street's letter, then "b7".
std::string lock_key(std::uint64_t player, UiStreet street, std::uint64_t bucket) {
  return fmt::format("P{}:{}b{}", player, solve::first_street_letter(static_cast<solve::StreetScope>(street)), bucket);
}

// Zero counts are raised to 1 for buckets, deals and iterations. A lock is passed on only if it
// has one row per bucket as bounded here and its player is 0 or 1; otherwise the solve runs
// without it.
solve::SolveSpec engine_spec(const WorkbenchUiSpec& spec) {
  const std::uint64_t buckets = spec.buckets == 0 ? 1 : std::min<std::uint64_t>(spec.buckets, 255);
  solve::SolveSpec out;
  out.bet1 = spec.bet1;
  out.bet2 = spec.bet2;
  out.max_raises = spec.max_raises;
  out.buckets = buckets;
  out.deals = spec.deals == 0 ? 1 : spec.deals;
  out.iterations = spec.iters == 0 ? 1 : spec.iters;
  out.seed = spec.seed;
  out.stack = spec.stack;
  out.algo_es = spec.algo_es;
  // The street is carried over by its number, here and in lock_key, so both enums must keep
  // matching values.
  out.scope = static_cast<solve::StreetScope>(spec.street);
  const auto& lock = spec.nodelock;
  if (lock && lock->rows.size() == buckets && lock->player <= 1) {
    solve::NodeLock nl;
    nl.player = lock->player;
    for (std::size_t i = 0; i < lock->rows.size(); ++i)
      nl.strategies[lock_key(lock->player, spec.street, i)] = {lock->rows[i][0], lock->rows[i][1], lock->rows[i][2]};
    out.nodelock = std::move(nl);
  }
  return out;
}

}  // namespace quarro::ui

namespace quarro::ui {

// Bet sizes are read from the given spec, not from the result, so the labels are right only with
// the spec that was solved. "Raise2" becomes "加注×2", and an unknown action is returned unchanged.
std::string action_label(std::string_view action, const WorkbenchUiSpec& spec) {
  if (action == "Check") return "过牌";
  if (action == "Bet1") return fmt::format("下注 {:.0f}% 池", spec.bet1 * 100.0);
  if (action == "Bet2") return fmt::format("下注 {:.0f}% 池", spec.bet2 * 100.0);
  if (action == "Fold") return "弃牌";
  if (action == "Call") return "跟注";
  if (action.starts_with("Raise")) return fmt::format("加注×{}", action.substr(5));
  return std::string(action);
}

// Only the first row is read, so the headers fit the other rows only if those list their actions
// in the same order.
std::vector<std::string> result_headers(const solve::WorkbenchResult& result, const WorkbenchUiSpec& spec) {
  std::vector<std::string> out;
  if (result.rows.empty()) return out;
  for (const solve::ActionFreq& a : result.rows.front().actions) out.push_back(action_label(a.action, spec));
  return out;
}

namespace {
// std::clamp would hand back a value that is not a number, and casting that to an integer in
// heat_fill is undefined.
double unit(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }
}  // namespace

std::uint32_t heat_fill(double freq) {
  double c = unit(freq);
  auto r = static_cast<std::uint32_t>(28.0 + 24.0 * c);
  auto g = static_cast<std::uint32_t>(35.0 + 176.0 * c);
  auto b = static_cast<std::uint32_t>(46.0 + 107.0 * c);
  return (r << 16) | (g << 8) | b;
}

std::uint32_t heat_text_colour(double freq) { return unit(freq) > 0.55 ? colour::panel : colour::strong_text; }

std::string heat_text(double freq) { return fmt::format("{:.0f}%", freq * 100.0); }

std::string ev_text(double ev) { return fmt::format("{:+.2f}bb", ev); }

std::uint32_t ev_colour(double ev) { return ev < 0.0 ? colour::red : colour::green; }

std::string exploitability_text(double bb) { return fmt::format("可利用度 {:.2f}bb", bb); }

std::uint32_t exploitability_colour(double bb) { return bb < 1.0 ? colour::green : colour::amber; }

std::string seconds_text(double seconds) { return fmt::format("· 耗时 {:.1f}s", seconds); }

void lock_uniform(std::vector<std::array<double, 3>>& rows) {
  for (auto& r : rows) r = {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0};
}

// Copies the three frequencies in the order the result lists its actions. Rows with another number
// of actions, or a bucket beyond the editor's rows, are skipped, and the lock rows they would have
// filled keep their values.
void lock_current_result(WorkbenchPage& page) {
  if (!page.last_result) {
    page.message = kNoResultToLock;
    return;
  }
  for (const solve::BucketRow& row : page.last_result->rows) {
    if (row.bucket >= page.lock_rows.size() || row.actions.size() != 3) continue;
    page.lock_rows[row.bucket] = {row.actions[0].freq, row.actions[1].freq, row.actions[2].freq};
  }
}

// Drops spaces, undecodable bytes and the characters Windows forbids in file names, so "a b/c"
// becomes "abc". The limit counts kept characters, not bytes, so a multi-byte character is never
// cut; the result can be empty.
std::string clean_scenario_name(std::string_view name) {
  std::string out;
  std::size_t chars = 0;
  std::size_t i = 0;
  while (i < name.size() && chars < kScenarioNameChars) {
    std::size_t space = hh::space_at(name, i);
    if (space > 0) {
      i += space;
      continue;
    }
    char32_t cp = 0;
    std::size_t len = hh::decode_at(name, i, cp);
    if (len == 1 && static_cast<unsigned char>(name[i]) >= 0x80) {  // a byte that is no character
      ++i;
      continue;
    }
    static constexpr std::u32string_view kForbidden = U"\\/:*?\"<>|";
    if (kForbidden.find(cp) == std::u32string_view::npos) {
      out.append(name.substr(i, len));
      ++chars;
    }
    i += len;
  }
  return out;
}

// Bets pass through as loaded, since clamped_solve_spec bounds them before a solve. The stack gets
// only an upper limit, and one that is not finite is left unchanged.
WorkbenchUiSpec bounded_loaded_spec(WorkbenchUiSpec spec) {
  spec.buckets = std::clamp<std::uint64_t>(spec.buckets, 8, 40);
  spec.deals = std::clamp<std::uint64_t>(spec.deals, 100, 20000);
  spec.iters = std::clamp<std::uint64_t>(spec.iters, 10000, 20000000);
  spec.max_raises = std::min<std::uint64_t>(spec.max_raises, 8);
  if (std::isfinite(spec.stack)) spec.stack = std::min(spec.stack, solve::kMaxStack);
  return spec;
}

}  // namespace quarro::ui
