#pragma once
// Inside the equity: a setting for tests. The sampled draw over weights that do not add up exactly
// decides most tests from the weights in fixed point and sums the running total exactly only where
// that cannot decide; tests coarsen the fixed point so that the exact sums run often. The result
// is the same at every setting.

namespace quarro::solve {

// The most bits below the point that the fixed point may use (default: as many as fit).
void equity_limit_approximation_bits(int bits);
int equity_approximation_bits();

}  // namespace quarro::solve
