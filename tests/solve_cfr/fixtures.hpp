#pragma once
// Small hand-built games whose values can be worked out on paper.
#include <cstdint>
#include <vector>

#include "bucket_game.hpp"
#include "rng.hpp"

// The literal solver is slow under AddressSanitizer; the largest whole solves are skipped there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizer = true;
#else
inline constexpr bool kUnderSanitizer = false;
#endif

namespace quarro::solve::testing {

inline SampledDeal make_deal(std::vector<std::uint8_t> p0, std::vector<std::uint8_t> p1, std::uint8_t showdown) {
  SampledDeal d;
  d.p0_buckets = std::move(p0);
  d.p1_buckets = std::move(p1);
  d.showdown = showdown;
  return d;
}

// bet1 0.5, bet2 1, no raises, 100 bb: after a check or a bet the tree is two levels deep.
inline BucketGame small_river_game(std::vector<SampledDeal> deals, std::uint8_t buckets = 1,
                                   std::uint64_t max_raises = 0) {
  BucketGame g;
  g.deals = std::move(deals);
  g.streets = 1;
  g.bet1 = 0.5;
  g.bet2 = 1.0;
  g.max_raises = max_raises;
  g.stack = 100.0;
  g.buckets = buckets;
  return g;
}

// Player 0 holds the nuts (bucket 1) or air (bucket 0) with equal chance; player 1 always holds the
// same bluff catcher. Both bets are pot-sized and there are no raises. At equilibrium player 0 bets
// the nuts, bluffs half its air, player 1 calls half the time, and the game is worth 0.5 bb to
// player 0.
inline BucketGame polarised_river_game() {
  BucketGame g = small_river_game({make_deal({1}, {0}, 1), make_deal({0}, {0}, 0)}, 2, 0);
  g.bet1 = 1.0;
  g.bet2 = 1.0;
  return g;
}

// The number of generator outputs taken between two states: each output adds the gamma, which is
// odd and so invertible modulo 2^64.
inline std::uint64_t draws_between(std::uint64_t before, std::uint64_t after) {
  std::uint64_t inverse = kSplitMix64Gamma;  // Newton steps double the correct low bits each time
  for (int i = 0; i < 6; ++i) inverse *= 2 - kSplitMix64Gamma * inverse;
  return (after - before) * inverse;
}

}  // namespace quarro::solve::testing
