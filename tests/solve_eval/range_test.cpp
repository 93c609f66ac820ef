/*
 * Checks the 13 by 13 grid of starting hands, the weights laid over it, the named presets and the
 * score that orders the cells. A cell's position is row * 13 + col, and the same position indexes
 * its weight, so the helpers can translate between labels and weights. Expected values are
 * compared exactly, even as doubles, because the weights and scores used are sums of halves and
 * quarters or are stored unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "range.hpp"

namespace quarro::solve {
namespace {

// An unknown label records a failure and returns 0, which is still a valid index, so the calling
// test can go on without reading out of bounds.
std::size_t index_of(std::string_view label) {
  const auto cells = hand_classes();
  for (std::size_t i = 0; i < cells.size(); ++i)
    if (cells[i].label == label) return i;
  ADD_FAILURE() << "no class " << label;
  return 0;
}

// Fits only presets that take a cell fully or not at all; a fractional weight fails the check and
// its label is left out of the set.
std::set<std::string> labels_of(const RangeWeights& w) {
  std::set<std::string> out;
  const auto cells = hand_classes();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_TRUE(w[i] == 0.0 || w[i] == 1.0) << cells[i].label;
    if (w[i] == 1.0) out.insert(cells[i].label);
  }
  return out;
}

TEST(HandClasses, GridOrderAndLabels) {
  const auto cells = hand_classes();
  ASSERT_EQ(cells.size(), 169u);
  EXPECT_EQ(cells[0], (RangeCell{"AA", 0, 0}));
  // Row 0 and column 0 are the ace. Above the diagonal the hand is suited, below it offsuit, so
  // AKs at (0, 1) and AKo at (1, 0) mirror each other.
  EXPECT_EQ(cells[1], (RangeCell{"AKs", 0, 1}));
  EXPECT_EQ(cells[13], (RangeCell{"AKo", 1, 0}));
  EXPECT_EQ(cells[14], (RangeCell{"KK", 1, 1}));
  EXPECT_EQ(cells[12], (RangeCell{"A2s", 0, 12}));
  EXPECT_EQ(cells[156], (RangeCell{"A2o", 12, 0}));
  EXPECT_EQ(cells[168], (RangeCell{"22", 12, 12}));
  std::set<std::string> all;
  int pairs = 0, suited = 0, offsuit = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i].row * 13 + cells[i].col, i);
    all.insert(cells[i].label);
    // Pair labels end in a digit or a capital letter, so a lowercase s or o is enough to tell the
    // three kinds apart.
    const char last = cells[i].label.back();
    if (last == 's') ++suited;
    else if (last == 'o') ++offsuit;
    else ++pairs;
  }
  // A set drops duplicates, so a full 169 proves that no label occurs twice.
  EXPECT_EQ(all.size(), 169u);
  EXPECT_EQ(pairs, 13);
  EXPECT_EQ(suited, 78);
  EXPECT_EQ(offsuit, 78);
}

TEST(HandClasses, CombinationCounts) {
  unsigned total = 0;
  for (const RangeCell& c : hand_classes()) total += class_combo_count(c.row, c.col);
  // 13 pairs of 6, 78 suited classes of 4 and 78 offsuit classes of 12 make 78 + 312 + 936 = 1326,
  // the number of two-card holdings in 52 cards.
  EXPECT_EQ(total, 1326u);
  EXPECT_EQ(class_combo_count(0, 0), 6u);
  EXPECT_EQ(class_combo_count(0, 1), 4u);
  EXPECT_EQ(class_combo_count(1, 0), 12u);
}

TEST(RangeWeights, WeightedComboCount) {
  struct Case {
    const char* preset;
    double expected;
  };
  // Premium is 13 pairs and 4 offsuit classes: 78 + 48 = 126. Tight is 7 pairs, 14 suited and 4
  // offsuit classes: 42 + 56 + 48 = 146.
  for (const Case& c : {Case{"any-two", 1326}, Case{"premium", 126}, Case{"tight", 146}}) {
    const auto w = range_preset(c.preset);
    ASSERT_TRUE(w.has_value()) << c.preset;
    EXPECT_EQ(weighted_combo_count(*w), c.expected) << c.preset;
  }
  RangeWeights w{};
  EXPECT_EQ(weighted_combo_count(w), 0.0);
  // Half of the four suited combinations counts as 2.
  set_range_weight(w, index_of("AKs"), 0.5);
  EXPECT_EQ(weighted_combo_count(w), 2.0);
}

TEST(RangeWeights, SetWeightClampsAndIgnoresBadIndexes) {
  struct Case {
    double value;
    double stored;
  };
  const Case cases[] = {{1.7, 1.0},  {-0.2, 0.0}, {0.25, 0.25}, {1.0, 1.0}, {0.0, 0.0},
                        {std::numeric_limits<double>::infinity(), 1.0},
                        {-std::numeric_limits<double>::infinity(), 0.0},
                        {std::numeric_limits<double>::quiet_NaN(), 0.0}};
  for (const Case& c : cases) {
    RangeWeights w{};
    // No case expects 0.5, so a call that left the old weight in place would be noticed. NaN in
    // particular must store 0 and not be ignored.
    w[5] = 0.5;
    set_range_weight(w, 5, c.value);
    EXPECT_EQ(w[5], c.stored) << c.value;
  }
  RangeWeights w{};
  w.fill(0.3);
  const RangeWeights before = w;
  set_range_weight(w, 169, 1.0);
  // The largest index catches a bounds check that adds to the index and wraps round to a small
  // number.
  set_range_weight(w, ~std::uint64_t{0}, 1.0);
  EXPECT_EQ(w, before);
  // 168 is the last valid cell, so the bound must not be one too strict.
  set_range_weight(w, 168, 1.0);
  EXPECT_EQ(w[168], 1.0);
}

TEST(RangePresets, NamesAreMatchedExactly) {
  for (const char* name : {"any-two", "premium", "tight"}) EXPECT_TRUE(range_preset(name).has_value()) << name;
  for (const char* name : {"", "Premium", "TIGHT", "premium ", " premium", "any two", "any-two\n", "loose"})
    EXPECT_FALSE(range_preset(name).has_value()) << '"' << name << '"';
}

TEST(RangePresets, PremiumAndAnyTwo) {
  const auto any = *range_preset("any-two");
  for (double w : any) EXPECT_EQ(w, 1.0);
  const std::set<std::string> premium = labels_of(*range_preset("premium"));
  const std::set<std::string> expected{"AA", "KK", "QQ", "JJ", "TT", "99", "88", "77", "66", "55", "44",
                                       "33", "22", "AKo", "AQo", "AJo", "ATo"};
  EXPECT_EQ(premium, expected);
}

// Several classes tie at the cut, and the lower grid index wins. A9s and A8s sit at 5 and 6 and
// get in; KJo also scores 7 but sits at 3 * 13 + 1 = 40 and stays out.
TEST(RangePresets, TightTakesTheTwentyFiveBestScoresWithGridOrderBreakingTies) {
  const std::set<std::string> tight = labels_of(*range_preset("tight"));
  const std::set<std::string> expected{
      "AA",  "KK",  "QQ",  "JJ",  "TT",  "99",  "88",  "AKs", "AQs", "AJs", "ATs", "A9s", "A8s",
      "KQs", "KJs", "KTs", "QJs", "QTs", "JTs", "T9s", "98s", "AKo", "AQo", "AJo", "KQo"};
  EXPECT_EQ(tight, expected);
  for (const char* out : {"A7s", "KJo", "77", "QJo", "87s"}) EXPECT_FALSE(tight.count(out)) << out;
}

TEST(StartingHandScore, Examples) {
  struct Case {
    const char* label;
    double score;
  };
  const Case cases[] = {{"AA", 20},  {"KK", 16},   {"QQ", 14},  {"JJ", 12},  {"TT", 10}, {"99", 9},
                        {"66", 6},   {"55", 5},    {"44", 5},   {"22", 5},   {"AKs", 12}, {"AKo", 10},
                        {"QJs", 9},  {"JTs", 9},   {"T9s", 8},  {"98s", 7.5}, {"87s", 7}, {"KJo", 7},
                        {"54s", 5.5}, {"32o", 2.5}, {"72o", -1.5}, {"A9s", 7}, {"A2s", 7}, {"Q9s", 7},
                        {"J9s", 7},  {"JTo", 7},   {"AQs", 11}, {"KTs", 8},  {"T8s", 6},  {"T7o", 3},
                        {"96s", 4.5}, {"A5o", 5}};
  const auto cells = hand_classes();
  for (const Case& c : cases) {
    const RangeCell& cell = cells[index_of(c.label)];
    EXPECT_EQ(starting_hand_score(cell.row, cell.col), c.score) << c.label;
  }
  // Exactly fifteen cells score 7, the score at which the cut falls.
  int sevens = 0;
  for (const RangeCell& cell : cells) {
    const double s = starting_hand_score(cell.row, cell.col);
    // Scores are whole multiples of one half, which a double holds exactly, so comparing with ==
    // is sound here. A negative score gives -0.0, which still equals 0.0.
    EXPECT_EQ(std::fmod(s * 2, 1.0), 0.0) << cell.label;
    sevens += s == 7;
  }
  EXPECT_EQ(sevens, 15);
}

}  // namespace
}  // namespace quarro::solve
