#pragma once
// Small helpers shared by the evaluator tests.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <vector>

#include "cards.hpp"
#include "rng.hpp"

namespace quarro::solve::testing {

// Sanitizer builds run the evaluator about a hundred times slower: the long loops sample less there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif
#else
inline constexpr bool kSanitizerBuild = false;
#endif

inline int scaled(int full) { return kSanitizerBuild ? full / 10 : full; }

// Cards from their text form ("As Kd 7h"); the test fails on text that does not read.
inline std::vector<Card> cards_of(std::string_view text) {
  auto cards = parse_cards(text, 0, 52);
  EXPECT_TRUE(cards.has_value()) << text;
  return cards.value_or(std::vector<Card>{});
}

template <std::size_t N>
std::array<Card, N> array_of(std::string_view text) {
  const std::vector<Card> v = cards_of(text);
  std::array<Card, N> a{};
  EXPECT_EQ(v.size(), N) << text;
  for (std::size_t i = 0; i < N && i < v.size(); ++i) a[i] = v[i];
  return a;
}

// `count` distinct random cards drawn with the engine's own generator (tests stay repeatable).
template <std::size_t N>
std::array<Card, N> random_cards(std::uint64_t& state, CardMask taken = 0) {
  std::array<Card, N> out{};
  for (std::size_t i = 0; i < N;) {
    const Card c = static_cast<Card>(splitmix64_next(state) % 52);
    if (taken & card_bit(c)) continue;
    taken |= card_bit(c);
    out[i++] = c;
  }
  return out;
}

template <std::size_t N>
CardMask mask_of(const std::array<Card, N>& cards) {
  CardMask m = 0;
  for (Card c : cards) m |= card_bit(c);
  return m;
}

// True when `value` is a whole number of half points divided by `count`, as a mean of scores
// 1, 0.5 and 0 over `count` hands must be.
inline bool is_mean_of_halves(double value, double count) {
  const double halves = value * count * 2;
  return std::fabs(halves - std::round(halves)) < 1e-6;
}

}  // namespace quarro::solve::testing
