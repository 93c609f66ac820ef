#pragma once
// The share of the pot that a known two-card hand wins against an opponent drawn from a weighted
// range, with the rest of a 0..5 card board dealt out. A win counts 1, a tie one half.
//
// When the board can be completed in at most 500000 ways the result is exact: the plain mean, over
// every completion, of the weight-averaged score of the villain hands left possible on it. Otherwise
// (only a preflop question, in practice) it is a deterministic Monte-Carlo estimate from 100000
// samples, seeded from the input cards in their order; the same input always gives the same value.
//
// No villain hand left (an empty range, or every hand blocked on every board): 0.5. Input outside
// the callers' contract (a card above 51, a repeated card, more than five board cards, an infinite
// weight) also gives 0.5 rather than a meaningless number. A weight of NaN or at most 0 leaves its
// class out.
#include <cstdint>
#include <span>

#include "cards.hpp"
#include "range.hpp"

namespace quarro::solve {

inline constexpr std::uint64_t kEquityExactLimit = 500000;
inline constexpr std::uint64_t kEquitySamples = 100000;

double equity_vs_range(Card hero1, Card hero2, std::span<const Card> board, const RangeWeights& range);

// Exact binomial coefficient for n <= 64, k <= 64 (0 when k > n).
std::uint64_t binomial(unsigned n, unsigned k);

}  // namespace quarro::solve
