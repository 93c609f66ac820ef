#pragma once
// Street hand strength: how often two hole cards beat, or tie, one random opponent hand on a board,
// with the rest of the board dealt out as needed. A win counts 1, a tie one half; the result is in
// 0..1. The deal sampler turns it into a bucket.
//
// River and turn are exact (every opponent pair, and on the turn every river card). The flop samples
// turn-and-river runouts from the caller's SplitMix64 state and enumerates every opponent pair for
// each runout.
//
// Callers pass distinct cards 0..51. A call outside that contract returns 0.5 instead of a
// meaningless number.
#include <array>
#include <cstdint>

#include "cards.hpp"

namespace quarro::solve {

// Exact: the mean score over the 990 opponent pairs of the 45 live cards.
double river_hand_strength(const std::array<Card, 5>& board, const std::array<Card, 2>& hole);

// Exact: the mean score over 46 river cards x 990 opponent pairs (45540 scored hands).
double turn_hand_strength(const std::array<Card, 4>& board, const std::array<Card, 2>& hole);

// `samples` runouts; each takes exactly two outputs of `state` (two steps of a forward Fisher-Yates
// shuffle of the 47 live cards, carried over from one sample to the next) and scores all 990
// opponent pairs of the 45 remaining cards. The state advances by 2 * samples steps.
// With samples == 0 the result is 0.5 and the state is left as it is.
double flop_hand_strength(const std::array<Card, 3>& board, const std::array<Card, 2>& hole,
                          std::uint64_t samples, std::uint64_t& state);

}  // namespace quarro::solve
