#pragma once
// The 169 preflop hand classes as a 13 x 13 grid, weighted ranges over that grid and the presets.
//
// Grid index g runs 0..12 for ace, king, .., deuce (g = 12 - rank index). Cell (row, col):
// row == col a pair ("AA"), row < col a suited class ("AKs" at 0,1), row > col an offsuit class
// ("AKo" at 1,0). The higher rank is that of grid index min(row, col).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarro::solve {

inline constexpr std::size_t kGridSize = 13;
inline constexpr std::size_t kHandClassCount = 169;

// Weight 0..1 per class in grid order: cell (row, col) is at row * 13 + col. A plain value.
using RangeWeights = std::array<double, kHandClassCount>;

struct RangeCell {
  std::string label;
  std::uint64_t row = 0;
  std::uint64_t col = 0;

  friend bool operator==(const RangeCell&, const RangeCell&) = default;
};

// The 169 cells in grid order (row outer, col inner), with fresh labels on every call.
std::vector<RangeCell> hand_classes();

// The label of one cell ("AA", "AKs", "AKo"); row and col must be below 13.
std::string hand_class_label(std::uint64_t row, std::uint64_t col);

// Concrete two-card hands in the class: 6 for a pair, 4 suited, 12 offsuit.
unsigned class_combo_count(std::uint64_t row, std::uint64_t col);

// Stores value clamped into 0..1 (NaN stores 0). An index of 169 or more changes nothing.
void set_range_weight(RangeWeights& weights, std::uint64_t index, double value);

// Sum over the cells, in grid order, of combinations x weight; 1326 for a full range.
double weighted_combo_count(const RangeWeights& weights);

// The fixed starting-hand score that ranks cells for the "tight" preset (a multiple of one half).
double starting_hand_score(std::uint64_t row, std::uint64_t col);

// "any-two", "premium" or "tight", matched exactly; any other name gives none.
std::optional<RangeWeights> range_preset(std::string_view name);

}  // namespace quarro::solve
