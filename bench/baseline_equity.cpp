// The equity against a range as it was before its walks were reworked, kept as the benchmarks'
// baseline so that both forms are measured in one run. It reads the engine's evaluator tables.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "baseline_forms.hpp"
#include "equity.hpp"
#include "eval_tables.hpp"
#include "rng.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QUARRO_BASELINE_AVX512 1
#include <immintrin.h>
#endif

namespace quarro::solve::baseline {
namespace {

bool g_vector_walk = true;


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
std::vector<std::uint64_t> unit_weight_thresholds(std::size_t count) {
  std::vector<std::uint64_t> thr(count + 1);
  thr[0] = 0;  // no open hand left: nothing passes
  for (std::size_t j = 1; j <= count; ++j) thr[j] = ((std::uint64_t{1} << 53) + j - 1) / j;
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

#if defined(QUARRO_BASELINE_AVX512)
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
    const __m512i jv = _mm512_sub_epi64(_mm512_set1_epi64(static_cast<long long>(j - seen)), above);
    const __m512i thr = _mm512_i64gather_epi64(jv, reinterpret_cast<const long long*>(thresholds), 8);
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

bool cpu_has_avx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
  return has;
}
#endif

// last_passing for hands of equal power-of-two weight; `open_count` hands are open.
std::size_t last_passing_equal(const Prepared& p, const std::uint64_t* thresholds, CardMask dealt,
                               std::uint64_t after, std::uint64_t open_count) {
#if defined(QUARRO_BASELINE_AVX512)
  if (cpu_has_avx512() && g_vector_walk)
    return walk_equal_avx512(p.mask.data(), p.size(), thresholds, dealt, after, open_count, p.size());
#endif
  return walk_equal(p.mask.data(), p.size(), thresholds, dealt, after, open_count, p.size());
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
  const std::vector<std::uint64_t> thresholds =
      equal_totals ? unit_weight_thresholds(m) : std::vector<std::uint64_t>{};
  // For the backward scan: the weights in units of 2^-42, the total over the list, and per card and
  // per pair of cards the number and weight of the hands holding them, so that a sample's open
  // total follows from its dealt cards by inclusion and exclusion.
  std::vector<std::uint64_t> units;
  std::uint64_t all_units = 0;
  std::array<std::uint64_t, kDeckSize> card_units{}, card_count{};
  std::vector<std::uint64_t> pair_units, pair_count;
  if (exact_totals) {
    units.resize(m);
    pair_units.assign(kDeckSize * kDeckSize, 0);
    pair_count.assign(kDeckSize * kDeckSize, 0);
    for (std::size_t i = 0; i < m; ++i) {
      units[i] = static_cast<std::uint64_t>(p.weight[i] * kUnitScale);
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
    if (exact_totals) {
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
      chosen = equal_totals ? last_passing_equal(p, thresholds.data(), dealt, after, open_count)
                            : last_passing(p, units.data(), dealt, after, open_units);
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

void set_vector_walk(bool enabled) { g_vector_walk = enabled; }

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

}  // namespace quarro::solve::baseline
