#pragma once
// What the review centre shows: the stored session it falls back to, the VPIP bands and marks of
// the range card, the street-EV bars and the drill-down rows. Plain functions, no drawing.
// Colours are 0xRRGGBB.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/records.hpp"

namespace quarro::ui {

// The newest stored session of the folder that reads: files whose extension is "json", by name
// descending; unreadable files are skipped. Reading stops at the first that parses.
std::optional<SavedSession> newest_saved_session(const std::filesystem::path& dir);

// The reference band of a position, 20..30 for a name the table does not know.
struct ReviewBand {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
};
ReviewBand review_vpip_band(const std::string& pos);

struct RangeMark {
  std::string text;
  std::uint32_t colour = 0;
  bool operator==(const RangeMark&) const = default;
};
// "样本少" under two hands, then "偏紧" / "偏松" outside the band with one point of tolerance, else "√".
RangeMark range_mark(const RangeRow& row);

// Fractions of the range bar (its scale runs from 0 to 60 % VPIP).
struct RangeBarGeometry {
  float band_from = 0, band_to = 0;  // the green reference band
  float marker = 0;                  // the row's VPIP
  bool operator==(const RangeBarGeometry&) const = default;
};
RangeBarGeometry range_bar_geometry(const RangeRow& row);

// Street EV: red from 1.5 bb up, amber below; the bar fills |v| / 3.5, at least a 4 % stub.
std::uint32_t street_ev_colour(double ev);
float street_ev_fraction(double ev);

// Dot and loss colour of a drill-down row: g green, y amber, n grey, any other letter red.
std::uint32_t review_verdict_colour(char32_t verdict);

// The hands' indexes by EV loss, largest first; equal losses keep their session order.
std::vector<std::size_t> drill_down_order(const std::vector<HandRec>& hands);
// "#{} · {}位 · 终池 {}bb".
std::string drill_row_title(const HandRec& hand);
// The hole cards as card texts joined by one space.
std::string drill_row_cards(const HandRec& hand);
// "+2.5bb", "0bb", "-3bb"; none without a result. Green from zero up, red below.
struct RowResult {
  std::string text;
  std::uint32_t colour = 0;
  bool operator==(const RowResult&) const = default;
};
std::optional<RowResult> drill_row_result(const HandRec& hand);
std::string drill_row_loss(const HandRec& hand);

// The hand a drill-down row opens: the first hand with the row's number, else the row's own
// position in the sorted list.
std::size_t drill_row_target(const std::vector<HandRec>& hands, std::uint32_t hand_no, std::size_t row);

}  // namespace quarro::ui
