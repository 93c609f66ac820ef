#pragma once
// Seven-card hand values. Comparing two values as unsigned integers orders the best five-card hands
// that the two sets of seven cards contain; equal values split the pot.
//
// Value layout (bits): 24..27 category, then five rank nibbles at 20, 16, 12, 8 and 4 (rank index
// 0..12, unused nibbles 0), bits 0..3 and 28..31 always 0.
//   8 straight flush (top card)      4 straight (top card)
//   7 four of a kind (quad, kicker)  3 three of a kind (trips, two kickers)
//   6 full house (trips, pair)       2 two pair (high pair, low pair, kicker)
//   5 flush (five highest, desc.)    1 one pair (pair, three kickers)
//                                    0 high card (five highest, descending)
// The wheel A-2-3-4-5 is a straight whose top card is the five (rank index 3).
//
// evaluate7 is pure and allocation-free; its tables are built once, on first use, by one thread
// (thread-safe static initialisation) and only read afterwards.
#include <array>
#include <cstdint>
#include <span>

#include "cards.hpp"

namespace quarro::solve {

using HandValue = std::uint32_t;

enum class HandCategory : std::uint8_t {
  HighCard = 0,
  OnePair = 1,
  TwoPair = 2,
  ThreeOfAKind = 3,
  Straight = 4,
  Flush = 5,
  FullHouse = 6,
  FourOfAKind = 7,
  StraightFlush = 8,
};

constexpr HandCategory hand_category(HandValue v) { return static_cast<HandCategory>((v >> 24) & 0xF); }
// Rank nibble i (0 = the one at bit 20 .. 4 = the one at bit 4).
constexpr int hand_nibble(HandValue v, int i) { return static_cast<int>((v >> (20 - 4 * i)) & 0xF); }

// Seven distinct cards 0..51, in any order. Other input (repeats, codes above 51) gives some value
// without reading outside the tables, but no meaningful one.
HandValue evaluate7(const std::array<Card, 7>& cards);
HandValue evaluate7(const Card* cards);  // points at seven cards

// Straight table: for a 13-bit rank mask, 1 + rank index of the top card of the highest straight
// in the mask, or 0 when it holds none (the wheel gives 4). 8192 entries.
std::uint8_t straight_entry(std::uint16_t rank_mask);
const std::array<std::uint8_t, 8192>& straight_table();

}  // namespace quarro::solve
