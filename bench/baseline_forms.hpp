#pragma once
// Earlier forms of the evaluator and of the equity against a range, kept for the benchmarks as the
// baseline of their speed. Their results are the engine's, bit for bit; only their speed differs.
#include <span>

#include "cards.hpp"
#include "eval.hpp"
#include "range.hpp"

namespace quarro::solve::baseline {

// With its own copy of its tables, built as they were.
HandValue evaluate7(const Card* cards);

double equity_vs_range(Card hero1, Card hero2, std::span<const Card> board, const RangeWeights& range);
// Off: the walk for equal weights runs without its AVX-512 form.
void set_vector_walk(bool enabled);

}  // namespace quarro::solve::baseline
