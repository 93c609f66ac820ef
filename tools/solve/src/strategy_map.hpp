#pragma once
// The profile type every solver reads and writes, and the node lock in the form the solvers use.
#include <cstdint>
#include <map>
#include <string>

namespace quarro::solve {

// A sum of probabilities, positive regrets or strategy weights at or below this (2^-52) counts as
// empty, and the actions in question fall back to the uniform distribution.
inline constexpr double kEmptySum = 2.220446049250313e-16;

// Action display text -> probability or weight. Ordered maps keep every sum over a row and every
// text written from a profile in one fixed order, so equal inputs give bit-equal results.
using StrategyRow = std::map<std::string, double, std::less<>>;

// Infoset key text -> row. A missing row, or one that sums to at most kEmptySum, reads as uniform.
using StrategyMap = std::map<std::string, StrategyRow, std::less<>>;

// A validated node lock: each row sums to 1 over its node's actions; `player` is 0 or 1.
struct LockedStrategy {
  StrategyMap rows;
  std::uint64_t player = 0;
};

}  // namespace quarro::solve
