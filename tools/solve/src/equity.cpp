#include "equity.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <vector>

#include "equity_paths.hpp"
#include "eval_tables.hpp"
#include "rng.hpp"

// The vector forms of the sampled equity's inner walk (AVX-512, and AVX2 with its 64-bit products
// built from 32-bit ones) are compiled in on x86-64 with GCC and chosen at run time by what the
// processor has; the scalar form serves everywhere else.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QUARRO_EQUITY_AVX512 1
#define QUARRO_EQUITY_AVX2 1
#include <immintrin.h>
#endif

namespace quarro::solve {
namespace {

// One concrete villain hand of the range.
struct Combo {
  double weight;
  CardMask mask;
  Card c1, c2;  // c1 from the class's higher rank
};

// Every hand of every class with a positive weight, in grid order; within a class pairs by suits
// (0,1) (0,2) (0,3) (1,2) (1,3) (2,3), suited by suit, offsuit by the higher card's suit then the
// lower card's. Blocked hands stay in the list: each board tests them.
std::vector<Combo> villain_combos(const RangeWeights& range) {
  std::vector<Combo> list;
  list.reserve(2028);
  for (std::uint64_t row = 0; row < kGridSize; ++row) {
    for (std::uint64_t col = 0; col < kGridSize; ++col) {
      const double w = range[row * kGridSize + col];
      if (!(w > 0)) continue;
      const int hi = 12 - static_cast<int>(std::min(row, col));
      const int lo = 12 - static_cast<int>(std::max(row, col));
      auto add = [&](int a, int b) {
        const Card x = make_card(hi, a), y = make_card(lo, b);
        list.push_back({w, card_bit(x) | card_bit(y), x, y});
      };
      if (row == col) {
        for (int a = 0; a < 4; ++a)
          for (int b = a + 1; b < 4; ++b) add(a, b);
      } else if (row < col) {
        for (int s = 0; s < 4; ++s) add(s, s);
      } else {
        for (int a = 0; a < 4; ++a)
          for (int b = 0; b < 4; ++b)
            if (b != a) add(a, b);
      }
    }
  }
  return list;
}

// A villain hand prepared for the loops: the list without the hands that the known cards block on
// every board (they are skipped everywhere, so leaving them out changes nothing), each with its two
// cards' evaluator entry.
struct Prepared {
  std::vector<double> weight;
  std::vector<CardMask> mask;
  std::vector<std::uint64_t> key;
  std::vector<std::uint64_t> lanes;
  std::size_t size() const { return weight.size(); }
};

Prepared prepare(const EvalTables& t, const std::vector<Combo>& list, CardMask dead) {
  Prepared p;
  for (const Combo& c : list) {
    if (c.mask & dead) continue;
    const EvalPair two = eval_pair(t, c.c1, c.c2);
    p.weight.push_back(c.weight);
    p.mask.push_back(c.mask);
    p.key.push_back(two.key);
    p.lanes.push_back(two.lanes);
  }
  return p;
}

double exact_equity(const EvalTables& t, Card h1, Card h2, std::span<const Card> board, const Prepared& p,
                    const std::vector<Card>& live, unsigned k) {
  const unsigned n = static_cast<unsigned>(live.size());
  EvalPartial known;
  for (Card c : board) known.add(t, c);
  const EvalPair hero_cards = eval_pair(t, h1, h2);

  double acc = 0;
  std::uint64_t counted = 0;
  std::array<unsigned, 5> idx{};
  for (unsigned i = 0; i < k; ++i) idx[i] = i;
  const std::size_t m = p.size();
  for (;;) {
    EvalPartial b = known;
    CardMask dealt = 0;
    for (unsigned i = 0; i < k; ++i) {
      b.add(t, live[idx[i]]);
      dealt |= card_bit(live[idx[i]]);
    }
    const HandValue hero = eval_with(t, b, hero_cards);
    double sum = 0, total = 0;
    for (std::size_t i = 0; i < m; ++i) {
      // Adding +0 for a blocked hand or a loss leaves the sums exactly as skipping it would.
      const bool open = (p.mask[i] & dealt) == 0;
      const HandValue v = eval_value(t, b.key + p.key[i], b.lanes | p.lanes[i]);
      const double w = open ? p.weight[i] : 0.0;
      sum += (hero > v ? w : (hero == v ? 0.5 * w : 0.0));
      total += w;
    }
    if (total > 0) {
      acc += sum / total;
      ++counted;
    }
    // The next k-subset of deck positions in lexicographic order.
    int i = static_cast<int>(k) - 1;
    while (i >= 0 && idx[static_cast<unsigned>(i)] == n - k + static_cast<unsigned>(i)) --i;
    if (i < 0) break;
    ++idx[static_cast<unsigned>(i)];
    for (unsigned j = static_cast<unsigned>(i) + 1; j < k; ++j) idx[j] = idx[j - 1] + 1;
  }
  return counted == 0 ? 0.5 : acc / static_cast<double>(counted);
}

double score_of(HandValue hero, HandValue villain) {
  return hero > villain ? 1.0 : (hero == villain ? 0.5 : 0.0);
}

// Weights in 0..1 that are all multiples of 2^-42 add up without rounding in any order (a range
// sums to at most 1326 < 2^11, so every partial sum fits in 53 bits). The presets and halves qualify.
constexpr double kUnitScale = 0x1.0p42;
bool weights_are_exact(const Prepared& p) {
  for (double w : p.weight) {
    const double s = w * kUnitScale;
    if (!(w <= 1.0) || s != std::floor(s)) return false;
  }
  return true;
}

std::uint64_t seed_of(Card h1, Card h2, std::span<const Card> board) {
  std::uint64_t h = 0x243F6A8885A308D3ull;
  h = h * 31 + h1;
  h = h * 31 + h2;
  for (Card c : board) h = h * 31 + c;
  return h;
}

// The last open hand of the list that passes its reservoir test, or p.size() when none does.
// `after` is the state of the last open hand's draw, `open_units` the open hands' total weight in
// units of 2^-42. Walking backwards, each open hand's draw state and running total follow by
// subtraction. The loop has no branch on whether a hand is open (a blocked hand is tested too and
// its result ignored), so the scattered blocked hands cost no mispredictions.
[[gnu::noinline]] std::size_t last_passing(const Prepared& p, const std::uint64_t* units, CardMask dealt,
                                           std::uint64_t after, std::uint64_t open_units) {
  const CardMask* masks = p.mask.data();
  const double* weights = p.weight.data();
  std::uint64_t draw_state = after;
  std::uint64_t remaining = open_units;
  for (std::size_t i = p.size(); i-- > 0;) {
    // All ones for an open hand, zero for a blocked one: the running values move only for open hands.
    const std::uint64_t open = static_cast<std::uint64_t>((masks[i] & dealt) != 0) - 1;
    const double total = static_cast<double>(static_cast<std::int64_t>(remaining)) * 0x1.0p-42;
    const double u =
        static_cast<double>(static_cast<std::int64_t>(splitmix64_mix(draw_state) >> 11)) * 0x1.0p-53;
    const bool pass = weights[i] > u * total;
    if (pass & (open != 0)) return i;
    draw_state -= kSplitMix64Gamma & open;
    remaining -= units[i] & open;
  }
  return p.size();
}

// When every hand weighs the same power of two w, the running total at the j-th open hand is j * w
// exactly and the test weight > u * total reads 1 > u * j, where u = Z * 2^-53 for the draw's top 53
// bits Z and the product rounds to nearest. That product stays below 1 exactly when Z * j < 2^53,
// i.e. Z < ceil(2^53 / j): one integer comparison per hand, with the thresholds computed once.
// The vector walks read the thresholds of a block as one load ending at the block's last open hand;
// the padding in front keeps that load inside the array.
constexpr std::size_t kThresholdPad = 8;
std::vector<std::uint64_t> unit_weight_thresholds(std::size_t count) {
  std::vector<std::uint64_t> thr(kThresholdPad + count + 1, 0);  // j = 0, no open hand left: nothing passes
  for (std::size_t j = 1; j <= count; ++j) thr[kThresholdPad + j] = ((std::uint64_t{1} << 53) + j - 1) / j;
  return thr;
}

bool weights_are_one_power_of_two(const Prepared& p) {
  if (p.size() == 0) return false;
  int exponent = 0;
  if (std::frexp(p.weight[0], &exponent) != 0.5) return false;
  for (double w : p.weight)
    if (w != p.weight[0]) return false;
  return true;
}

// The scalar walk for hands of equal power-of-two weight, from position `end` (exclusive) down;
// `j` open hands remain, the next of which draws from `draw_state`.
std::size_t walk_equal(const CardMask* masks, std::size_t end, const std::uint64_t* thresholds, CardMask dealt,
                       std::uint64_t draw_state, std::uint64_t j, std::size_t none) {
#pragma GCC unroll 4
  for (std::size_t i = end; i-- > 0;) {
    const std::uint64_t open = static_cast<std::uint64_t>((masks[i] & dealt) != 0) - 1;
    const bool pass = (splitmix64_mix(draw_state) >> 11) < thresholds[j];
    if (pass & (open != 0)) return i;
    draw_state -= kSplitMix64Gamma & open;
    j -= 1 & open;
  }
  return none;
}

#if defined(QUARRO_EQUITY_AVX512)
// Lane k of entry b: how many of the lanes above k are set in the 8-bit mask b, one byte per lane.
constexpr std::array<std::uint64_t, 256> make_above_counts() {
  std::array<std::uint64_t, 256> packed{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned k = 0; k < 8; ++k)
      packed[b] |= static_cast<std::uint64_t>(std::popcount(b >> (k + 1))) << (8 * k);
  return packed;
}
constexpr std::array<std::uint64_t, 256> kAboveCounts = make_above_counts();

// GCC 12 warns about the deliberately undefined upper halves inside its own AVX-512 headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The same walk, eight hands at a time: within a block the lanes above a hand (walked before it)
// say how many draws and open hands lie between it and the block's first, so every lane gets its
// own draw state and threshold without a loop-carried step.
__attribute__((target("avx512f,avx512dq"))) std::size_t walk_equal_avx512(
    const CardMask* masks, std::size_t end, const std::uint64_t* thresholds, CardMask dealt,
    std::uint64_t draw_state, std::uint64_t j, std::size_t none) {
  const __m512i vdealt = _mm512_set1_epi64(static_cast<long long>(dealt));
  const __m512i vgamma = _mm512_set1_epi64(static_cast<long long>(kSplitMix64Gamma));
  const __m512i m1 = _mm512_set1_epi64(static_cast<long long>(0xBF58476D1CE4E5B9ull));
  const __m512i m2 = _mm512_set1_epi64(static_cast<long long>(0x94D049BB133111EBull));
  // Only the count of open hands walked so far carries from block to block; the states and
  // thresholds follow from it.
  std::uint64_t seen = 0;
  while (end >= 8) {
    const std::size_t base = end - 8;
    const __m512i m = _mm512_loadu_si512(masks + base);
    const __mmask8 open = _mm512_testn_epi64_mask(m, vdealt);
    const __m512i above = _mm512_cvtepu8_epi64(_mm_cvtsi64_si128(static_cast<long long>(kAboveCounts[open])));
    const std::uint64_t block_state = draw_state - kSplitMix64Gamma * seen;
    __m512i z = _mm512_sub_epi64(_mm512_set1_epi64(static_cast<long long>(block_state)),
                                 _mm512_mullo_epi64(above, vgamma));
    // Lane k needs thresholds[j - seen - above_k]: the eight ending at j - seen, permuted.
    const __m512i window = _mm512_loadu_si512(thresholds + (j - seen) - 7);
    const __m512i thr = _mm512_permutexvar_epi64(_mm512_sub_epi64(_mm512_set1_epi64(7), above), window);
    z = _mm512_mullo_epi64(_mm512_xor_si512(z, _mm512_srli_epi64(z, 30)), m1);
    z = _mm512_mullo_epi64(_mm512_xor_si512(z, _mm512_srli_epi64(z, 27)), m2);
    z = _mm512_xor_si512(z, _mm512_srli_epi64(z, 31));
    const __mmask8 pass = _mm512_mask_cmplt_epu64_mask(open, _mm512_srli_epi64(z, 11), thr);
    if (pass != 0) return base + static_cast<std::size_t>(31 - std::countl_zero(static_cast<unsigned>(pass)));
    seen += static_cast<unsigned>(std::popcount(static_cast<unsigned>(open)));
    end = base;
  }
  return walk_equal(masks, end, thresholds, dealt, draw_state - kSplitMix64Gamma * seen, j - seen, none);
}
#pragma GCC diagnostic pop

#endif

#if defined(QUARRO_EQUITY_AVX2)
// Per 4-bit open mask, lane by lane: how many lanes above are open, and that many gammas.
// and the 32-bit lane order that moves the thresholds ending at the block's last hand into place.
struct AboveLanes {
  alignas(32) std::array<std::array<std::uint64_t, 4>, 16> gammas{};
  alignas(32) std::array<std::array<std::uint32_t, 8>, 16> order{};
};
constexpr AboveLanes make_above_lanes() {
  AboveLanes a{};
  for (unsigned b = 0; b < 16; ++b) {
    for (unsigned k = 0; k < 4; ++k) {
      const auto n = static_cast<unsigned>(std::popcount(b >> (k + 1)));
      a.gammas[b][k] = n * kSplitMix64Gamma;
      a.order[b][2 * k] = 2 * (3 - n);
      a.order[b][2 * k + 1] = 2 * (3 - n) + 1;
    }
  }
  return a;
}
constexpr AboveLanes kAboveLanes = make_above_lanes();

// z * m for 64-bit lanes (AVX2 has no 64-bit lane product): the low halves' full product, plus the
// two cross products, of which only the low 32 bits count, from one 32-bit product of z with m's
// halves swapped (`m_swapped`), summed into the high half.
__attribute__((target("avx2"))) inline __m256i mul64_avx2(__m256i z, __m256i m_lo, __m256i m_swapped) {
  const __m256i lo = _mm256_mul_epu32(z, m_lo);
  const __m256i cross = _mm256_mullo_epi32(z, m_swapped);
  const __m256i high = _mm256_and_si256(_mm256_add_epi64(cross, _mm256_slli_epi64(cross, 32)),
                                        _mm256_set1_epi64x(static_cast<long long>(0xFFFFFFFF00000000ull)));
  return _mm256_add_epi64(lo, high);
}

// One block of four hands of the equal-weight walk: the pass mask of its open lanes, and its open
// mask in `open_out`. `state` and `j` are those of the block's last hand.
__attribute__((target("avx2"))) inline unsigned block_equal_avx2(const CardMask* masks, const std::uint64_t* thresholds,
                                                                 __m256i vdealt, std::uint64_t state, std::uint64_t j,
                                                                 unsigned& open_out) {
  const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(masks));
  const __m256i open_lanes = _mm256_cmpeq_epi64(_mm256_and_si256(m, vdealt), _mm256_setzero_si256());
  const auto open = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(open_lanes)));
  open_out = open;
  const __m256i gammas = _mm256_load_si256(reinterpret_cast<const __m256i*>(kAboveLanes.gammas[open].data()));
  __m256i z = _mm256_sub_epi64(_mm256_set1_epi64x(static_cast<long long>(state)), gammas);
  // Lane k needs thresholds[j - above_k]: the four ending at j, permuted.
  const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(thresholds + j - 3));
  const __m256i thr = _mm256_permutevar8x32_epi32(
      window, _mm256_load_si256(reinterpret_cast<const __m256i*>(kAboveLanes.order[open].data())));
  const __m256i m1_lo = _mm256_set1_epi64x(0x1CE4E5B9ll), m1_swapped = _mm256_set1_epi64x(0x1CE4E5B9BF58476Dll);
  const __m256i m2_lo = _mm256_set1_epi64x(0x133111EBll), m2_swapped = _mm256_set1_epi64x(0x133111EB94D049BBll);
  z = mul64_avx2(_mm256_xor_si256(z, _mm256_srli_epi64(z, 30)), m1_lo, m1_swapped);
  z = mul64_avx2(_mm256_xor_si256(z, _mm256_srli_epi64(z, 27)), m2_lo, m2_swapped);
  z = _mm256_xor_si256(z, _mm256_srli_epi64(z, 31));
  // Both sides are below 2^53, so the signed comparison orders them as unsigned.
  const __m256i pass = _mm256_and_si256(_mm256_cmpgt_epi64(thr, _mm256_srli_epi64(z, 11)), open_lanes);
  return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(pass)));
}

// The equal-weight walk four hands at a time, two blocks per step so that their products overlap.
__attribute__((target("avx2"))) std::size_t walk_equal_avx2(const CardMask* masks, std::size_t end,
                                                            const std::uint64_t* thresholds, CardMask dealt,
                                                            std::uint64_t draw_state, std::uint64_t j,
                                                            std::size_t none) {
  const __m256i vdealt = _mm256_set1_epi64x(static_cast<long long>(dealt));
  std::uint64_t seen = 0;
  while (end >= 8) {
    const std::size_t base = end - 8;
    unsigned open_hi = 0, open_lo = 0;
    const unsigned pass_hi = block_equal_avx2(masks + base + 4, thresholds, vdealt,
                                              draw_state - kSplitMix64Gamma * seen, j - seen, open_hi);
    const auto seen_hi = static_cast<std::uint64_t>(std::popcount(open_hi));
    const unsigned pass_lo = block_equal_avx2(masks + base, thresholds, vdealt,
                                              draw_state - kSplitMix64Gamma * (seen + seen_hi), j - seen - seen_hi,
                                              open_lo);
    if (pass_hi != 0) return base + 4 + static_cast<std::size_t>(31 - std::countl_zero(pass_hi));
    if (pass_lo != 0) return base + static_cast<std::size_t>(31 - std::countl_zero(pass_lo));
    seen += seen_hi + static_cast<std::uint64_t>(std::popcount(open_lo));
    end = base;
  }
  return walk_equal(masks, end, thresholds, dealt, draw_state - kSplitMix64Gamma * seen, j - seen, none);
}
#endif

// last_passing for hands of equal power-of-two weight; `open_count` hands are open.
std::size_t last_passing_equal(const Prepared& p, const std::uint64_t* thresholds, CardMask dealt,
                               std::uint64_t after, std::uint64_t open_count) {
  switch (eval_vector_level()) {
#if defined(QUARRO_EQUITY_AVX512)
    case VectorLevel::avx512:
      return walk_equal_avx512(p.mask.data(), p.size(), thresholds, dealt, after, open_count, p.size());
#endif
#if defined(QUARRO_EQUITY_AVX2)
    case VectorLevel::avx2:
      return walk_equal_avx2(p.mask.data(), p.size(), thresholds, dealt, after, open_count, p.size());
#endif
    default:
      return walk_equal(p.mask.data(), p.size(), thresholds, dealt, after, open_count, p.size());
  }
}

// Whether open hand `i` passes its test with the draw `u`, its running total summed front to back
// as the draw defines it.
bool passes_exactly(const Prepared& p, CardMask dealt, std::size_t i, double u) {
  double total = 0;
  for (std::size_t k = 0; k <= i; ++k)
    if ((p.mask[k] & dealt) == 0) total += p.weight[k];
  return p.weight[i] > u * total;
}

// The bound, for every open hand of a sample, on how far the running total T at the j-th open hand
// lies from its fixed-point form `remaining` units of 2^-shift: the rounding of j <= open_count
// weights to units, at most j roundings of the running sum (whose values stay below the sample's
// open total) and the conversion of `remaining` to double. Four times that bound also covers the
// roundings of the few operations that apply it.
double near_slack(double open_count, double open_total, double unit) {
  return 4.0 * (open_count * 0.5 * unit + (open_count + 4.0) * 0x1.0p-53 * (open_total + open_count * 0.5 * unit));
}

// last_passing for weights of any form, from position `end` (exclusive) down, with the draw state
// and the open units left there. T, the sum of the open weights so far rounded after every
// addition, only a front-to-back pass gives; the weights rounded to units add up exactly, and their
// sum lies within `slack` of T. The test weight > u * T is decided by the two ends of that interval
// (a product rounds monotonically), and only where they disagree is T summed exactly.
std::size_t walk_near(const Prepared& p, const std::uint64_t* units, CardMask dealt, std::size_t end,
                      std::uint64_t draw_state, std::uint64_t remaining, double unit, double slack) {
  const CardMask* masks = p.mask.data();
  const double* weights = p.weight.data();
  for (std::size_t i = end; i-- > 0;) {
    const std::uint64_t open = static_cast<std::uint64_t>((masks[i] & dealt) != 0) - 1;
    const double u =
        static_cast<double>(static_cast<std::int64_t>(splitmix64_mix(draw_state) >> 11)) * 0x1.0p-53;
    const double approx = static_cast<double>(static_cast<std::int64_t>(remaining)) * unit;
    const double w = weights[i];
    const bool sure_pass = w > u * (approx + slack);
    const bool sure_fail = !(w > u * (approx - slack));
    if (sure_pass & (open != 0)) return i;
    if (!sure_pass & !sure_fail & (open != 0)) [[unlikely]] {
      if (passes_exactly(p, dealt, i, u)) return i;
    }
    draw_state -= kSplitMix64Gamma & open;
    remaining -= units[i] & open;
  }
  return p.size();
}

// For a block of the vector walks starting at `base`: its last passing lane, the lanes that may
// pass (`not_fail`) taken from the top, as the scalar walk meets them. `sure_pass` lanes pass;
// the others are tested with their running totals summed exactly. p.size() when none passes.
std::size_t settle_block(const Prepared& p, CardMask dealt, std::size_t base, unsigned sure_pass, unsigned not_fail,
                         const double* lane_u) {
  while (not_fail != 0) {
    const int k = 31 - std::countl_zero(not_fail);
    const std::size_t i = base + static_cast<std::size_t>(k);
    if (((sure_pass >> k) & 1) != 0 || passes_exactly(p, dealt, i, lane_u[k])) return i;
    not_fail &= ~(1u << k);
  }
  return p.size();
}

#if defined(QUARRO_EQUITY_AVX512)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The same walk, eight hands at a time: a lane's draw state and open units follow from the open
// lanes above it, as in the equal-weight walk; lanes that the interval cannot decide are settled
// one by one from the top, as the scalar walk would meet them.
__attribute__((target("avx512f,avx512dq"))) std::size_t walk_near_avx512(const Prepared& p, const std::uint64_t* units,
                                                                          CardMask dealt, std::uint64_t draw_state,
                                                                          std::uint64_t remaining, double unit,
                                                                          double slack) {
  const CardMask* masks = p.mask.data();
  const double* weights = p.weight.data();
  const __m512i vdealt = _mm512_set1_epi64(static_cast<long long>(dealt));
  const __m512i vgamma = _mm512_set1_epi64(static_cast<long long>(kSplitMix64Gamma));
  const __m512i m1 = _mm512_set1_epi64(static_cast<long long>(0xBF58476D1CE4E5B9ull));
  const __m512i m2 = _mm512_set1_epi64(static_cast<long long>(0x94D049BB133111EBull));
  const __m512i zero = _mm512_setzero_si512();
  const __m512d vunit = _mm512_set1_pd(unit);
  const __m512d vslack = _mm512_set1_pd(slack);
  const __m512d vscale = _mm512_set1_pd(0x1.0p-53);
  std::size_t end = p.size();
  while (end >= 8) {
    const std::size_t base = end - 8;
    const __m512i m = _mm512_loadu_si512(masks + base);
    const __mmask8 open = _mm512_testn_epi64_mask(m, vdealt);
    const __m512i above = _mm512_cvtepu8_epi64(_mm_cvtsi64_si128(static_cast<long long>(kAboveCounts[open])));
    __m512i z = _mm512_sub_epi64(_mm512_set1_epi64(static_cast<long long>(draw_state)), _mm512_mullo_epi64(above, vgamma));
    z = _mm512_mullo_epi64(_mm512_xor_si512(z, _mm512_srli_epi64(z, 30)), m1);
    z = _mm512_mullo_epi64(_mm512_xor_si512(z, _mm512_srli_epi64(z, 27)), m2);
    z = _mm512_xor_si512(z, _mm512_srli_epi64(z, 31));
    const __m512d u = _mm512_mul_pd(_mm512_cvtepu64_pd(_mm512_srli_epi64(z, 11)), vscale);
    // The open units of the lanes above each lane: suffix sums over the block.
    const __m512i own = _mm512_maskz_loadu_epi64(open, units + base);
    __m512i suffix = _mm512_add_epi64(own, _mm512_alignr_epi64(zero, own, 1));
    suffix = _mm512_add_epi64(suffix, _mm512_alignr_epi64(zero, suffix, 2));
    suffix = _mm512_add_epi64(suffix, _mm512_alignr_epi64(zero, suffix, 4));
    const __m512i left = _mm512_add_epi64(_mm512_sub_epi64(_mm512_set1_epi64(static_cast<long long>(remaining)), suffix), own);
    const __m512d approx = _mm512_mul_pd(_mm512_cvtepi64_pd(left), vunit);
    const __m512d w = _mm512_loadu_pd(weights + base);
    const __mmask8 sure_pass =
        _mm512_mask_cmp_pd_mask(open, w, _mm512_mul_pd(u, _mm512_add_pd(approx, vslack)), _CMP_GT_OQ);
    unsigned not_fail = _mm512_mask_cmp_pd_mask(open, w, _mm512_mul_pd(u, _mm512_sub_pd(approx, vslack)), _CMP_GT_OQ);
    if (not_fail != 0) {
      alignas(64) double lane_u[8];
      _mm512_store_pd(lane_u, u);
      if (const std::size_t i = settle_block(p, dealt, base, sure_pass, not_fail, lane_u); i != p.size()) return i;
    }
    draw_state -= kSplitMix64Gamma * static_cast<std::uint64_t>(std::popcount(static_cast<unsigned>(open)));
    remaining -= static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm512_castsi512_si128(suffix)));
    end = base;
  }
  return walk_near(p, units, dealt, end, draw_state, remaining, unit, slack);
}
#pragma GCC diagnostic pop
#endif

#if defined(QUARRO_EQUITY_AVX2)
// A lane's value below 2^62 as a double, rounded once: its two halves convert exactly by placing
// them in the mantissa of 2^52 and 2^84 (AVX2 has no 64-bit integer conversion).
__attribute__((target("avx2"))) inline __m256d to_double_avx2(__m256i x) {
  const __m256i low = _mm256_blend_epi32(x, _mm256_set1_epi64x(0x4330000000000000ll), 0xAA);
  const __m256i high = _mm256_or_si256(_mm256_srli_epi64(x, 32), _mm256_set1_epi64x(0x4530000000000000ll));
  const __m256d high_part = _mm256_sub_pd(_mm256_castsi256_pd(high), _mm256_set1_pd(0x1.0p84 + 0x1.0p52));
  return _mm256_add_pd(high_part, _mm256_castsi256_pd(low));
}

// The fixed-point walk four hands at a time, as walk_near_avx512 does it eight at a time.
__attribute__((target("avx2"))) std::size_t walk_near_avx2(const Prepared& p, const std::uint64_t* units,
                                                           CardMask dealt, std::uint64_t draw_state,
                                                           std::uint64_t remaining, double unit, double slack) {
  const CardMask* masks = p.mask.data();
  const double* weights = p.weight.data();
  const __m256i vdealt = _mm256_set1_epi64x(static_cast<long long>(dealt));
  const __m256i zero = _mm256_setzero_si256();
  const __m256i m1_lo = _mm256_set1_epi64x(0x1CE4E5B9ll), m1_swapped = _mm256_set1_epi64x(0x1CE4E5B9BF58476Dll);
  const __m256i m2_lo = _mm256_set1_epi64x(0x133111EBll), m2_swapped = _mm256_set1_epi64x(0x133111EB94D049BBll);
  const __m256d vunit = _mm256_set1_pd(unit);
  const __m256d vslack = _mm256_set1_pd(slack);
  const __m256d vscale = _mm256_set1_pd(0x1.0p-53);
  std::size_t end = p.size();
  while (end >= 4) {
    const std::size_t base = end - 4;
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(masks + base));
    const __m256i open_lanes = _mm256_cmpeq_epi64(_mm256_and_si256(m, vdealt), zero);
    const auto open = static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(open_lanes)));
    const __m256i gammas = _mm256_load_si256(reinterpret_cast<const __m256i*>(kAboveLanes.gammas[open].data()));
    __m256i z = _mm256_sub_epi64(_mm256_set1_epi64x(static_cast<long long>(draw_state)), gammas);
    z = mul64_avx2(_mm256_xor_si256(z, _mm256_srli_epi64(z, 30)), m1_lo, m1_swapped);
    z = mul64_avx2(_mm256_xor_si256(z, _mm256_srli_epi64(z, 27)), m2_lo, m2_swapped);
    z = _mm256_xor_si256(z, _mm256_srli_epi64(z, 31));
    // Below 2^53, so the conversion is exact, as the scalar walk's is.
    const __m256d u = _mm256_mul_pd(to_double_avx2(_mm256_srli_epi64(z, 11)), vscale);
    // The open units of the lanes above each lane: suffix sums over the block.
    const __m256i own =
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + base)), open_lanes);
    __m256i suffix = _mm256_add_epi64(
        own, _mm256_blend_epi32(_mm256_permute4x64_epi64(own, _MM_SHUFFLE(3, 3, 2, 1)), zero, 0xC0));
    suffix = _mm256_add_epi64(
        suffix, _mm256_blend_epi32(_mm256_permute4x64_epi64(suffix, _MM_SHUFFLE(3, 3, 3, 2)), zero, 0xF0));
    const __m256i left =
        _mm256_add_epi64(_mm256_sub_epi64(_mm256_set1_epi64x(static_cast<long long>(remaining)), suffix), own);
    const __m256d approx = _mm256_mul_pd(to_double_avx2(left), vunit);
    const __m256d w = _mm256_loadu_pd(weights + base);
    const unsigned sure_pass =
        open & static_cast<unsigned>(_mm256_movemask_pd(
                   _mm256_cmp_pd(w, _mm256_mul_pd(u, _mm256_add_pd(approx, vslack)), _CMP_GT_OQ)));
    unsigned not_fail = open & static_cast<unsigned>(_mm256_movemask_pd(
                                   _mm256_cmp_pd(w, _mm256_mul_pd(u, _mm256_sub_pd(approx, vslack)), _CMP_GT_OQ)));
    if (not_fail != 0) {
      alignas(32) double lane_u[4];
      _mm256_store_pd(lane_u, u);
      if (const std::size_t i = settle_block(p, dealt, base, sure_pass, not_fail, lane_u); i != p.size()) return i;
    }
    draw_state -= kSplitMix64Gamma * static_cast<std::uint64_t>(std::popcount(open));
    remaining -= static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(suffix)));
    end = base;
  }
  return walk_near(p, units, dealt, end, draw_state, remaining, unit, slack);
}
#endif

std::size_t last_passing_near(const Prepared& p, const std::uint64_t* units, CardMask dealt, std::uint64_t after,
                              std::uint64_t open_units, std::uint64_t open_count, double unit) {
  const double slack = near_slack(static_cast<double>(open_count),
                                  static_cast<double>(static_cast<std::int64_t>(open_units)) * unit, unit);
#if defined(QUARRO_EQUITY_AVX512)
  if (eval_vector_level() == VectorLevel::avx512)
    return walk_near_avx512(p, units, dealt, after, open_units, unit, slack);
#endif
#if defined(QUARRO_EQUITY_AVX2)
  if (eval_vector_level() == VectorLevel::avx2) return walk_near_avx2(p, units, dealt, after, open_units, unit, slack);
#endif
  return walk_near(p, units, dealt, p.size(), after, open_units, unit, slack);
}

// The sampled estimate. Each sample deals the board by a partial shuffle and then picks one villain
// hand by weighted reservoir sampling: every open hand, in list order, adds its weight to a running
// total, takes one draw u and becomes the choice when weight > u * total.
//
// The choice is the last hand that passes its test, and the n-th draw of a sample is
// mix(state + n * gamma), so when the running totals are exact the hands can be tested from the end
// of the list backwards, stopping at the first that passes; the state then jumps past all the
// sample's draws. Otherwise the hands are tested front to back.
double sampled_equity(const EvalTables& t, Card h1, Card h2, std::span<const Card> board, const Prepared& p,
                      std::vector<Card> live, unsigned k) {
  const unsigned n = static_cast<unsigned>(live.size());
  const std::size_t m = p.size();
  EvalPartial known;
  for (Card c : board) known.add(t, c);
  const EvalPair hero_cards = eval_pair(t, h1, h2);
  std::uint64_t state = seed_of(h1, h2, board);

  const bool exact_totals = weights_are_exact(p);
  const bool equal_totals = exact_totals && weights_are_one_power_of_two(p);
  // Other weights are taken in fixed point, as many bits below the point as keep the total below
  // 2^61; weights too large or too small for that take the plain front-to-back draw.
  double weight_sum = 0;
  for (double w : p.weight) weight_sum += w;
  const int near_shift = 60 - std::ilogb(weight_sum);
  const bool near_totals = !exact_totals && m > 0 && near_shift >= 0 && near_shift <= 900;
  const int shift = exact_totals ? 42 : std::min(near_shift, equity_approximation_bits());
  const std::vector<std::uint64_t> thresholds =
      equal_totals ? unit_weight_thresholds(m) : std::vector<std::uint64_t>(kThresholdPad + 1, 0);
  // For the backward scan: the weights in units of 2^-42, the total over the list, and per card and
  // per pair of cards the number and weight of the hands holding them, so that a sample's open
  // total follows from its dealt cards by inclusion and exclusion.
  std::vector<std::uint64_t> units;
  std::uint64_t all_units = 0;
  std::array<std::uint64_t, kDeckSize> card_units{}, card_count{};
  std::vector<std::uint64_t> pair_units, pair_count;
  if (exact_totals || near_totals) {
    units.resize(m);
    pair_units.assign(kDeckSize * kDeckSize, 0);
    pair_count.assign(kDeckSize * kDeckSize, 0);
    for (std::size_t i = 0; i < m; ++i) {
      units[i] = static_cast<std::uint64_t>(std::nearbyint(std::ldexp(p.weight[i], shift)));
      all_units += units[i];
      const int a = std::countr_zero(p.mask[i]);
      const int b = 63 - std::countl_zero(p.mask[i]);
      card_units[a] += units[i];
      card_units[b] += units[i];
      ++card_count[a];
      ++card_count[b];
      pair_units[a * kDeckSize + b] += units[i];
      pair_units[b * kDeckSize + a] += units[i];
      ++pair_count[a * kDeckSize + b];
      ++pair_count[b * kDeckSize + a];
    }
  }

  double score_sum = 0;
  std::array<unsigned, 5> swapped{};
  for (std::uint64_t s = 0; s < kEquitySamples; ++s) {
    for (unsigned l = 0; l < k; ++l) {
      const double u = splitmix64_uniform(state);
      const unsigned span = n - l;
      const unsigned j = l + static_cast<unsigned>(static_cast<std::uint64_t>(std::floor(u * span)) % span);
      std::swap(live[l], live[j]);
      swapped[l] = j;
    }
    EvalPartial b = known;
    CardMask dealt = 0;
    for (unsigned l = 0; l < k; ++l) {
      b.add(t, live[l]);
      dealt |= card_bit(live[l]);
    }

    std::size_t chosen = m;
    if (exact_totals || near_totals) {
      std::uint64_t open_units = all_units, open_count = m;
      for (unsigned x = 0; x < k; ++x) {
        const Card cx = live[x];
        open_units -= card_units[cx];
        open_count -= card_count[cx];
        for (unsigned y = 0; y < x; ++y) {
          open_units += pair_units[cx * kDeckSize + live[y]];
          open_count += pair_count[cx * kDeckSize + live[y]];
        }
      }
      const std::uint64_t after = splitmix64_jump(state, open_count);
      chosen = equal_totals   ? last_passing_equal(p, thresholds.data() + kThresholdPad, dealt, after, open_count)
               : exact_totals ? last_passing(p, units.data(), dealt, after, open_units)
                              : last_passing_near(p, units.data(), dealt, after, open_units, open_count,
                                                  std::ldexp(1.0, -shift));
      state = after;
    } else {
      double total = 0;
      for (std::size_t i = 0; i < m; ++i) {
        if (p.mask[i] & dealt) continue;
        total += p.weight[i];
        const double u = splitmix64_uniform(state);
        if (p.weight[i] > u * total) chosen = i;
      }
    }

    if (chosen == m) {
      score_sum += 0.5;
    } else {
      const HandValue hero = eval_with(t, b, hero_cards);
      const HandValue villain = eval_value(t, b.key + p.key[chosen], b.lanes | p.lanes[chosen]);
      score_sum += score_of(hero, villain);
    }
    // Undo the swaps so that the next sample starts from the ascending deck again.
    for (unsigned l = k; l-- > 0;) std::swap(live[l], live[swapped[l]]);
  }
  return score_sum / static_cast<double>(kEquitySamples);
}

}  // namespace

namespace {
std::atomic<int> g_approximation_bits{1 << 20};
}  // namespace

void equity_limit_approximation_bits(int bits) { g_approximation_bits.store(bits, std::memory_order_relaxed); }
int equity_approximation_bits() { return g_approximation_bits.load(std::memory_order_relaxed); }

std::uint64_t binomial(unsigned n, unsigned k) {
  if (k > n) return 0;
  k = std::min(k, n - k);
  unsigned __int128 r = 1;
  for (unsigned i = 0; i < k; ++i) r = r * (n - i) / (i + 1);  // exact: each step is C(n, i + 1)
  return static_cast<std::uint64_t>(r);
}

double equity_vs_range(Card hero1, Card hero2, std::span<const Card> board, const RangeWeights& range) {
  // Outside the callers' contract there is no meaningful answer; stay neutral.
  if (board.size() > 5) return 0.5;
  CardMask dead = 0;
  auto take = [&](Card c) {
    if (!is_valid_card(c) || (dead & card_bit(c))) return false;
    dead |= card_bit(c);
    return true;
  };
  if (!take(hero1) || !take(hero2)) return 0.5;
  for (Card c : board)
    if (!take(c)) return 0.5;

  for (double w : range)
    if (std::isinf(w)) return 0.5;  // an infinite weight swamps every average into NaN

  const std::vector<Combo> list = villain_combos(range);
  if (list.empty()) return 0.5;

  std::vector<Card> live;
  live.reserve(kDeckSize);
  for (int c = 0; c < kDeckSize; ++c)
    if (!(dead & card_bit(static_cast<Card>(c)))) live.push_back(static_cast<Card>(c));
  const unsigned n = static_cast<unsigned>(live.size());
  const unsigned k = 5 - static_cast<unsigned>(board.size());

  const EvalTables& t = eval_tables();
  const Prepared p = prepare(t, list, dead);
  if (k >= 1 && k <= n && binomial(n, k) > kEquityExactLimit)
    return sampled_equity(t, hero1, hero2, board, p, std::move(live), k);
  return exact_equity(t, hero1, hero2, board, p, live, k);
}

}  // namespace quarro::solve
