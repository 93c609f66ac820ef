/*
 * Names the cells of the 13x13 hand grid and counts the card combinations behind a name; the full
 * list is built once, on first use.
 */
#include "charts/hand_class.hpp"

namespace quarro::charts {

std::string hand_class_name(int row, int col) {
  std::string name;
  if (row == col) {
    name = {kRanks[row], kRanks[row]};
  } else if (row < col) {
    name = {kRanks[row], kRanks[col], 's'};
  } else {
    name = {kRanks[col], kRanks[row], 'o'};
  }
  return name;
}

const std::array<std::string, kHandClassCount>& all_hand_classes() {
  static const std::array<std::string, kHandClassCount> classes = [] {
    std::array<std::string, kHandClassCount> out;
    for (int r = 0; r < 13; ++r)
      for (int c = 0; c < 13; ++c) out[r * 13 + c] = hand_class_name(r, c);
    return out;
  }();
  return classes;
}

int hand_class_combos(std::string_view name) {
  if (name.size() == 2) return 6;
  // Only the last letter is looked at, so an empty name counts 12 as well.
  return !name.empty() && name.back() == 's' ? 4 : 12;
}

}  // namespace quarro::charts
