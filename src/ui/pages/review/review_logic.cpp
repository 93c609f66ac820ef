/*
 * Works out what the review centre shows from stored sessions, range rows and hand records: texts,
 * colours, bar fractions and row order. The functions keep no state, and only
 * `newest_saved_session` touches the disk. The page calls the others while drawing, so they take
 * plain records and return ready values.
 */
#include "ui/pages/review/review_logic.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "game/archive_files.hpp"
#include "game/labels.hpp"
#include "game/session_files.hpp"
#include "game/summary.hpp"
#include "ui/kit/theme.hpp"
#include "util/format.hpp"

namespace quarro::ui {

std::optional<SavedSession> newest_saved_session(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> paths = list_saved_session_paths(dir);
  // Newest means last by path, not by file time. Files are then read one at a time, so older ones
  // are not parsed once one succeeds.
  std::sort(paths.begin(), paths.end());
  std::reverse(paths.begin(), paths.end());
  for (const auto& p : paths) {
    std::vector<SavedSession> one = read_saved_sessions({p});
    if (!one.empty()) return std::move(one.front());
  }
  return std::nullopt;
}

ReviewBand review_vpip_band(const std::string& pos) {
  if (auto b = vpip_band(pos)) return {b->low, b->high};
  return {20, 30};
}

RangeMark range_mark(const RangeRow& row) {
  ReviewBand band = review_vpip_band(row.pos);
  if (row.n < 2) return {"样本少", colour::amber};
  // One is added to the row's side because `band.low` is unsigned and subtracting from zero would
  // wrap. With a band of 20..30, 19 and 31 still pass, 18 is tight and 32 is loose.
  if (row.vpip + 1 < band.low) return {"偏紧", colour::amber};
  if (row.vpip > band.high + 1) return {"偏松", colour::red};
  return {"√", colour::green};
}

RangeBarGeometry range_bar_geometry(const RangeRow& row) {
  ReviewBand band = review_vpip_band(row.pos);
  // A band of 20..30 with a VPIP of 75 gives 0.33, 0.5 and a marker held at 1.
  return {band.low / 60.0f, std::min(band.high / 60.0f, 1.0f), std::min(row.vpip / 60.0f, 1.0f)};
}

std::uint32_t street_ev_colour(double ev) { return ev >= 1.5 ? colour::red : colour::amber; }

float street_ev_fraction(double ev) {
  // Caught first because `std::clamp` would pass a NaN on to the bar's width. Otherwise 1.75 fills
  // half, and 0.1 is raised to 0.04.
  if (!std::isfinite(ev)) return 1.0f;
  return static_cast<float>(std::clamp(std::fabs(ev) / 3.5, 0.04, 1.0));
}

std::uint32_t review_verdict_colour(char32_t verdict) {
  switch (verdict) {
    case U'g': return colour::green;
    case U'y': return colour::amber;
    case U'n': return colour::grey;
    default: return colour::red;
  }
}

std::vector<std::size_t> drill_down_order(const std::vector<HandRec>& hands) {
  std::vector<std::size_t> order(hands.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return hands[a].ev > hands[b].ev; });
  return order;
}

std::string drill_row_title(const HandRec& h) {
  return fmt::format("#{} · {}位 · 终池 {}bb", h.hand_no, h.pos, shortest_decimal(h.pot_bb));
}

std::string drill_row_cards(const HandRec& h) { return join_card_texts(h.hole); }

std::optional<RowResult> drill_row_result(const HandRec& h) {
  if (!h.result_bb) return std::nullopt;
  double v = *h.result_bb;
  return RowResult{(v > 0 ? "+" : "") + shortest_decimal(v) + "bb", v >= 0 ? colour::green : colour::red};
}

std::string drill_row_loss(const HandRec& h) { return "-" + shortest_decimal(h.ev) + "bb"; }

std::size_t drill_row_target(const std::vector<HandRec>& hands, std::uint32_t hand_no, std::size_t row) {
  for (std::size_t i = 0; i < hands.size(); ++i) {
    if (hands[i].hand_no == hand_no) return i;
  }
  return row;
}

}  // namespace quarro::ui
