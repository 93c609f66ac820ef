#pragma once
// The 169 preflop hand classes: pairs ("AA"), suited ("AKs") and offsuit ("AKo") combinations of
// two ranks, the higher rank first.
#include <array>
#include <string>
#include <string_view>

namespace quarro::charts {

inline constexpr std::string_view kRanks = "AKQJT98765432";  // grid index 0 is the ace
inline constexpr int kHandClassCount = 169;
inline constexpr int kTotalCombos = 1326;

// The class at a cell of the 13x13 grid: a pair on the diagonal, suited above it (row's rank
// first), offsuit below it (column's rank first). Rows and columns are 0..12.
std::string hand_class_name(int row, int col);

// Every class, row by row over the grid.
const std::array<std::string, kHandClassCount>& all_hand_classes();

// Card combinations of a class: 6 for a pair (a two-letter name), 4 for suited ("s"), 12 otherwise.
int hand_class_combos(std::string_view name);

}  // namespace quarro::charts
