#pragma once
// What the session summary shows, computed from the stored summary and its hands: tile texts and
// colours, the baseline tooltip, the quality bar, the three findings and the costliest-decision
// rows. Plain functions, no drawing. Colours are 0xRRGGBB.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/answers.hpp"
#include "api/config.hpp"
#include "game/records.hpp"

namespace quarro::ui {

struct SummaryTile {
  std::string value;
  std::string label;
  std::uint32_t colour = 0;
  std::optional<std::string> tooltip;
};
// Hands, bb/100 and the total EV loss, left to right.
std::vector<SummaryTile> summary_tiles(const SessionSummary& summary);
// "+12.5" above zero, "0" and "-3" otherwise (the tile's sign rule).
std::string bb100_text(double bb100);

// The sign-in offer shows unless the saved login belongs to the hosted sign-in service.
bool shows_guest_card(const std::optional<api::TokenSave>& login);

// The baseline row's hover text: method and the two verdict gates.
std::string baseline_gates_tooltip(const api::BaselineInfo& info);

// One coloured part of the quality bar, from x0 to x1 (offsets into a bar of the given width).
struct BarSegment {
  float x0 = 0, x1 = 0;
  std::uint32_t colour = 0;
  bool operator==(const BarSegment&) const = default;
};
// Green, amber and red from left to right; counts of 0 give no segment, a total of 0 none at all.
std::vector<BarSegment> quality_segments(std::uint32_t g, std::uint32_t y, std::uint32_t r, float width);
std::string quality_bar_tooltip(std::uint32_t total);

// The worst decisions of the hands, grouped by street.
struct StreetGroup {
  std::string street;
  std::uint32_t count = 0;
  double avg = 0.0;
  bool operator==(const StreetGroup&) const = default;
};
// Largest average first; groups of equal average keep the order their street first appears in.
std::vector<StreetGroup> street_groups(const std::vector<HandRec>& hands);

// The findings card: ①, then ② and ③ when a group exists, then the attribution line when `top`
// holds decisions. Empty when there are no hands.
std::vector<std::string> findings_lines(const std::vector<HandRec>& hands, const std::vector<DecisionRec>& top);
// "Top3 归因:…" over the first three decisions, labels in byte order; none for an empty list.
std::optional<std::string> attribution_line(const std::vector<DecisionRec>& top);

// Dot and loss colour of a costliest-decision row: g green, n grey, r red, y or none amber.
std::uint32_t decision_verdict_colour(std::optional<char32_t> verdict);
std::string top_heading(std::size_t count);
// "#{} · {} · {}位 {}".
std::string decision_row_title(const DecisionRec& d);
// The hole cards, one blank, then "· {board}" when there is a board.
std::string decision_row_detail(const DecisionRec& d);
// "-{}bb", or "—" for a decision that carries no EV loss.
std::string decision_row_loss(const DecisionRec& d);

// The index of the hand numbered `hand_no` in the session's hands, or none.
std::optional<std::size_t> hand_index_of(const std::vector<HandRec>& hands, std::uint32_t hand_no);

}  // namespace quarro::ui
