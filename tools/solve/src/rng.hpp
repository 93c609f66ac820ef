#pragma once
// The engine's only random generator. Every draw is seeded from the solve's seed or from the input
// cards, never from the operating system, so equal inputs give equal results everywhere.
#include <cstdint>

namespace quarro::solve {

inline constexpr std::uint64_t kSplitMix64Gamma = 0x9E3779B97F4A7C15ull;

// The published SplitMix64 finaliser on its own: a bijection of 64-bit words.
constexpr std::uint64_t splitmix64_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// One output: step the state, then mix a copy of the new state.
constexpr std::uint64_t splitmix64_next(std::uint64_t& state) {
  state += kSplitMix64Gamma;
  return splitmix64_mix(state);
}

// 53 random bits as a double in [0, 1).
constexpr double splitmix64_unit(std::uint64_t z) {
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

// One output taken as a uniform number in [0, 1).
constexpr double splitmix64_uniform(std::uint64_t& state) {
  return splitmix64_unit(splitmix64_next(state));
}

// The state after n more outputs. Each output only adds the gamma, so jumping ahead is one
// multiplication; the n-th output from `state` is splitmix64_mix(splitmix64_jump(state, n)).
constexpr std::uint64_t splitmix64_jump(std::uint64_t state, std::uint64_t n) {
  return state + n * kSplitMix64Gamma;
}

// The same generator as a small value type, for code that prefers an object.
struct SplitMix64 {
  std::uint64_t state = 0;

  constexpr std::uint64_t next() { return splitmix64_next(state); }
  constexpr double uniform() { return splitmix64_uniform(state); }
};

}  // namespace quarro::solve
