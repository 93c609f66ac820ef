/*
 * Maps cells of the 13 x 13 grid to labels, combination counts and scores, and builds weight
 * arrays from them. The row-by-row order of hand_classes matches the row * 13 + col layout of the
 * weights, so the "tight" preset can use a position in that list directly as a weight index. Only
 * set_range_weight checks its index and clamps; the other functions take their arguments as given.
 */
#include "range.hpp"

#include <algorithm>
#include <cmath>

namespace quarro::solve {
namespace {

constexpr std::string_view kRankLetters = "23456789TJQKA";

// The letters run from deuce up while the grid runs from ace down, hence the reversal: g = 0 reads
// 'A', g = 12 reads '2'. A g above 12 would wrap the unsigned subtraction.
char grid_letter(std::uint64_t g) { return kRankLetters[12 - g]; }

RangeWeights zero_range() {
  RangeWeights w;
  w.fill(0.0);
  return w;
}

}  // namespace

std::string hand_class_label(std::uint64_t row, std::uint64_t col) {
  const std::uint64_t hi = std::min(row, col), lo = std::max(row, col);
  std::string s{grid_letter(hi), grid_letter(lo)};
  if (row < col) s += 's';
  if (row > col) s += 'o';
  return s;
}

std::vector<RangeCell> hand_classes() {
  std::vector<RangeCell> cells;
  cells.reserve(kHandClassCount);
  for (std::uint64_t row = 0; row < kGridSize; ++row)
    for (std::uint64_t col = 0; col < kGridSize; ++col) cells.push_back({hand_class_label(row, col), row, col});
  return cells;
}

unsigned class_combo_count(std::uint64_t row, std::uint64_t col) {
  if (row == col) return 6;
  return row < col ? 4 : 12;
}

void set_range_weight(RangeWeights& weights, std::uint64_t index, double value) {
  if (index >= kHandClassCount) return;
  weights[index] = std::isnan(value) ? 0.0 : std::min(1.0, std::max(0.0, value));
}

double weighted_combo_count(const RangeWeights& weights) {
  double total = 0;
  for (std::uint64_t row = 0; row < kGridSize; ++row)
    for (std::uint64_t col = 0; col < kGridSize; ++col)
      total += static_cast<double>(class_combo_count(row, col)) * weights[row * kGridSize + col];
  return total;
}

// Suited ace-king scores 10 + 2 + 0 = 12; offsuit seven-deuce scores 3.5 - 5 = -1.5, so results
// can be negative.
double starting_hand_score(std::uint64_t row, std::uint64_t col) {
  const std::uint64_t m = std::min(row, col);
  const double v = static_cast<double>(12 - m) + 2;  // rank value of the higher card, 2..14
  if (row == col) {
    static constexpr double kTopPairs[5] = {20, 16, 14, 12, 10};
    // Nines and lower score their rank value, with a floor of 5: 99 gives 9, 22 gives 5.
    return m < 5 ? kTopPairs[m] : std::max(v, 5.0);
  }
  static constexpr double kBase[5] = {10, 8, 7, 6, 5};
  double score = m < 5 ? kBase[m] : v / 2;
  if (row < col) score += 2;
  const std::uint64_t d = 12 - m;
  // At least 1 here, since pairs have already returned.
  const std::uint64_t gap = std::max(row, col) - m;
  switch (gap) {
    case 1: score += d <= 9 ? 1 : 0; break;  // connectors jack-high and lower
    case 2: score -= 1; break;
    case 3: score -= 2; break;
    case 4: score -= 4; break;
    default: score -= 5; break;
  }
  return score;
}

std::optional<RangeWeights> range_preset(std::string_view name) {
  if (name == "any-two") {
    RangeWeights w;
    w.fill(1.0);
    return w;
  }
  if (name == "premium") {
    RangeWeights w = zero_range();
    // The diagonal holds all thirteen pairs, down to deuces.
    for (std::uint64_t g = 0; g < kGridSize; ++g) w[g * kGridSize + g] = 1.0;
    for (std::uint64_t row = 1; row <= 4; ++row) w[row * kGridSize + 0] = 1.0;  // AKo, AQo, AJo, ATo
    return w;
  }
  if (name == "tight") {
    struct Ranked {
      double score;
      std::size_t index;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(kHandClassCount);
    const std::vector<RangeCell> cells = hand_classes();
    for (std::size_t i = 0; i < cells.size(); ++i) ranked.push_back({starting_hand_score(cells[i].row, cells[i].col), i});
    // Stability keeps equal scores in grid order, so the cut below is deterministic.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
    RangeWeights w = zero_range();
    // Counts classes, not combinations.
    for (std::size_t i = 0; i < 25; ++i) w[ranked[i].index] = 1.0;
    return w;
  }
  return std::nullopt;
}

}  // namespace quarro::solve
