// Speed of the hand evaluator and of the loops built on it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

#include "baseline_forms.hpp"
#include "equity.hpp"
#include "eval.hpp"
#include "eval_tables.hpp"
#include "flop_turn_river.hpp"
#include "range.hpp"
#include "rng.hpp"

namespace {

using namespace quarro::solve;

// `count` random seven-card hands; with `flush_only`, only hands with five or more of one suit.
std::vector<std::array<Card, 7>> random_hands(std::size_t count, bool flush_only = false) {
  std::vector<std::array<Card, 7>> hands;
  hands.reserve(count);
  // The fixed seed gives the same hands on every call, so the rows for both evaluator forms
  // measure identical input.
  std::uint64_t state = 12345;
  while (hands.size() < count) {
    std::array<Card, 7> h{};
    CardMask taken = 0;
    // The header has no increment: i advances only when a card is accepted, so a card already in
    // the mask is simply drawn again and the seven cards are distinct.
    for (std::size_t i = 0; i < 7;) {
      const Card c = static_cast<Card>(splitmix64_next(state) % 52);
      if (taken & card_bit(c)) continue;
      taken |= card_bit(c);
      h[i++] = c;
    }
    std::array<int, 4> per_suit{};
    // The low two bits of a card are its suit, so this counts the cards of each suit.
    for (Card c : h) ++per_suit[c & 3];
    // A rejected hand does not count towards the total. About 3 in 100 random seven-card hands
    // hold five of a suit, so the flush set needs some 33 draws for each hand kept.
    if (flush_only && *std::max_element(per_suit.begin(), per_suit.end()) < 5) continue;
    hands.push_back(h);
  }
  return hands;
}

// The evaluator over 65536 hands, against the earlier form of it on the same hands in the same run.
template <bool kBaseline, bool kFlushOnly>
void BM_Evaluate7(benchmark::State& state) {
  const auto hands = random_hands(std::size_t{1} << 16, kFlushOnly);
  // Every hand goes through both forms before timing starts, and one difference ends the benchmark
  // with an error, so a speed is only reported for forms that agree on this set.
  for (const auto& h : hands) {
    if (evaluate7(h.data()) != baseline::evaluate7(h.data())) {
      state.SkipWithError("the two forms differ");
      return;
    }
  }
  std::size_t i = 0;
  // The sum uses each result, and handing it to DoNotOptimize after the loop keeps the compiler
  // from dropping the calls.
  HandValue acc = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < 1024; ++k) {
      // The mask wraps the index at 65536 and so depends on the size asked for above. With 1024
      // hands per iteration, the 65th starts at hand 0 again.
      const Card* cards = hands[(i + k) & 0xFFFF].data();
      acc += kBaseline ? baseline::evaluate7(cards) : evaluate7(cards);
    }
    i += 1024;
  }
  benchmark::DoNotOptimize(acc);
  // One item is one hand, so the reported rate is hands per second rather than batches.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_Evaluate7<false, false>)->Name("BM_Evaluate7Random");
BENCHMARK(BM_Evaluate7<true, false>)->Name("BM_Evaluate7Random/baseline");
BENCHMARK(BM_Evaluate7<false, true>)->Name("BM_Evaluate7Flush");
BENCHMARK(BM_Evaluate7<true, true>)->Name("BM_Evaluate7Flush/baseline");

void BM_TurnHandStrength(benchmark::State& state) {
  const std::array<Card, 4> board{make_card(12, 0), make_card(7, 1), make_card(3, 2), make_card(9, 0)};
  const std::array<Card, 2> hole{make_card(11, 0), make_card(11, 3)};
  for (auto _ : state) benchmark::DoNotOptimize(turn_hand_strength(board, hole));
}
BENCHMARK(BM_TurnHandStrength)->Unit(benchmark::kMicrosecond);

void BM_FlopHandStrength24(benchmark::State& state) {
  const std::array<Card, 3> board{make_card(12, 0), make_card(7, 1), make_card(3, 2)};
  const std::array<Card, 2> hole{make_card(11, 0), make_card(11, 3)};
  // The generator starts from 42 each time the function is entered, so every run begins with the
  // same state.
  std::uint64_t rng = 42;
  for (auto _ : state) benchmark::DoNotOptimize(flop_hand_strength(board, hole, 24, rng));
}
BENCHMARK(BM_FlopHandStrength24)->Unit(benchmark::kMicrosecond);

void BM_EquityFlopExactAnyTwo(benchmark::State& state) {
  // The preset name has to be one that range_preset knows, because its result is dereferenced
  // directly.
  const RangeWeights range = *range_preset("any-two");
  const std::array<Card, 3> board{make_card(11, 1), make_card(5, 2), make_card(0, 3)};
  for (auto _ : state)
    benchmark::DoNotOptimize(equity_vs_range(make_card(12, 0), make_card(12, 1), board, range));
}
BENCHMARK(BM_EquityFlopExactAnyTwo)->Unit(benchmark::kMillisecond);

// Preflop equity is sampled; each row runs one form of the walk over the villain hands, and the
// baseline rows the earlier forms, in the same run.
RangeWeights uneven_weights() {
  // Weights that do not add up exactly, as the workbench's sliders make them.
  RangeWeights range{};
  // Index 0 gets 0.3 and index 100 gets 0.7. Steps of 0.004 have no exact binary form, so the
  // rounded total can depend on the order of addition.
  for (std::size_t i = 0; i < range.size(); ++i) range[i] = 0.3 + 0.004 * static_cast<double>(i);
  return range;
}

// Checks one vector level against the baseline, then times whichever form kBaseline selects. The
// level and the baseline's walk are settings outside this function, so they are set before the
// first equity call and put back at the end.
template <VectorLevel kLevel, bool kUneven, bool kBaseline>
void BM_EquityPreflop(benchmark::State& state) {
  const RangeWeights range = kUneven ? uneven_weights() : *range_preset("any-two");
  eval_limit_vector_level(kLevel);
  // The baseline has just an on/off switch, so the avx2 and scalar rows are both checked against
  // its walk with vectors off.
  baseline::set_vector_walk(kLevel == VectorLevel::avx512);
  // The limit is only an upper bound. On a processor without the level the run still goes ahead,
  // and the label marks its time as belonging to a narrower form.
  if (eval_vector_level() != kLevel) state.SetLabel("this processor lacks the level: narrower form measured");
  // The comparison is exact, with no tolerance: a change that alters even the last bit of the
  // result, for instance by adding weights in another order, stops the row.
  if (equity_vs_range(make_card(12, 0), make_card(11, 0), {}, range) !=
      baseline::equity_vs_range(make_card(12, 0), make_card(11, 0), {}, range)) {
    state.SkipWithError("the two forms differ");
  } else {
    for (auto _ : state) {
      benchmark::DoNotOptimize(kBaseline ? baseline::equity_vs_range(make_card(12, 0), make_card(11, 0), {}, range)
                                         : equity_vs_range(make_card(12, 0), make_card(11, 0), {}, range));
    }
  }
  // The error branch also arrives here instead of returning early; otherwise the benchmarks that
  // follow would run under this row's limit.
  eval_limit_vector_level(VectorLevel::avx512);
  baseline::set_vector_walk(true);
}
BENCHMARK(BM_EquityPreflop<VectorLevel::avx512, false, false>)->Name("BM_EquityPreflopAnyTwo/avx512")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquityPreflop<VectorLevel::avx2, false, false>)->Name("BM_EquityPreflopAnyTwo/avx2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquityPreflop<VectorLevel::scalar, false, false>)->Name("BM_EquityPreflopAnyTwo/scalar")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquityPreflop<VectorLevel::avx512, false, true>)->Name("BM_EquityPreflopAnyTwo/baseline_avx512")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquityPreflop<VectorLevel::scalar, false, true>)->Name("BM_EquityPreflopAnyTwo/baseline_scalar")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquityPreflop<VectorLevel::avx512, true, false>)->Name("BM_EquityPreflopUneven/avx512")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquityPreflop<VectorLevel::avx2, true, false>)->Name("BM_EquityPreflopUneven/avx2")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquityPreflop<VectorLevel::scalar, true, false>)->Name("BM_EquityPreflopUneven/scalar")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquityPreflop<VectorLevel::avx512, true, true>)->Name("BM_EquityPreflopUneven/baseline")->Unit(benchmark::kMillisecond);

// All five board cards are given, so no card is left to come and the time goes into the walk over
// the villain hands.
void BM_EquityRiverPremium(benchmark::State& state) {
  const RangeWeights range = *range_preset("premium");
  const std::array<Card, 5> board{make_card(11, 1), make_card(5, 2), make_card(0, 3), make_card(8, 0),
                                  make_card(2, 1)};
  for (auto _ : state)
    benchmark::DoNotOptimize(equity_vs_range(make_card(12, 0), make_card(12, 1), board, range));
}
BENCHMARK(BM_EquityRiverPremium)->Unit(benchmark::kMicrosecond);

}  // namespace
