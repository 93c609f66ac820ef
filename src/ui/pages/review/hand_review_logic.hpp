#pragma once
// What the single-hand review shows: result texts, grade labels, the confidence line, the written
// review, the short label of a decision's action and the solver scope of a street. Plain
// functions, no drawing. Colours are 0xRRGGBB.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/records.hpp"

namespace quarro::ui {

// The header's result: "+" from zero up ("+0bb"), "—" without a result.
std::string hand_header_result(const std::optional<double>& result_bb);
// The written review's result: "+" only above zero ("0bb"), "—" without a result.
std::string hand_review_result(const std::optional<double>& result_bb);

struct GradeLabel {
  std::string text;
  std::uint32_t colour = 0;
  bool operator==(const GradeLabel&) const = default;
};
// g A, y B, n "基准未覆盖", any other letter C.
GradeLabel grade_label(char32_t verdict);

// The line under the decision for a confidence c in 0..1: grey from 0.3 up, amber below.
GradeLabel confidence_line(float confidence);

// The tab shown for a hand of `street_count` streets: min(last street, the chosen tab), 0 for none.
std::size_t shown_street(std::size_t street_count, std::uint64_t review_street);

// The street scope the solver workbench takes for a decision's street name: 2 (flop to river) for
// preflop and flop, 1 (turn and river) for the turn, 0 (river only) otherwise.
std::uint8_t workbench_scope_for_street(std::string_view street_name);

std::string deviation_tag_label(std::string_view act_text);

// The written review, line by line.
std::vector<std::string> hand_review_text(const HandRec& hand);

}  // namespace quarro::ui
