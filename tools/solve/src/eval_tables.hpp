#pragma once
// Inside the evaluator: the tables behind evaluate7, for the engine's own loops that evaluate many
// hands on one board (the board's part of the sum is taken once, each opponent adds two cards).
//
// Every card has a 64-bit key: the low 32 bits a rank multiplier (the multipliers are chosen so
// that the sums of any seven ranks, at most four of each, are all different), and one byte per suit
// at bit 32 + 8 * suit counting the cards of that suit. A hand's key starts at kEvalKeyBase, which
// puts every suit byte at 3: a suit byte reaches 8 (bit 3) exactly when five or more cards share that
// suit. Without a flush the value depends only on the ranks, found through a perfect hash of the
// rank sum; with a flush only on the flush suit's rank mask. The lanes of a card, bit
// 16 * suit + rank index, give the four suit masks of a hand by OR.
#include <array>
#include <bit>
#include <cstdint>

#include "cards.hpp"
#include "eval.hpp"

namespace quarro::solve {

inline constexpr std::uint64_t kEvalKeyBase = 0x03030303ull << 32;
inline constexpr std::uint64_t kEvalFlushBits = 0x08080808ull << 32;
inline constexpr int kEvalBucketBits = 13;
inline constexpr int kEvalSlotBits = 16;

struct EvalTables {
  std::array<std::uint64_t, 256> card_key{};  // any byte indexes it; codes above 51 stay 0
  std::array<std::uint16_t, std::size_t{1} << kEvalBucketBits> displace{};
  std::array<HandValue, std::size_t{1} << kEvalSlotBits> rank_value{};
  std::array<HandValue, 8192> flush_value{};
  std::array<std::uint64_t, 256> card_lane{};  // eval_lane of each card; codes above 51 stay 0
  std::array<std::uint64_t, 256> card_key_base{};  // card_key plus kEvalKeyBase, for one card of seven
};

// Built on first use (thread-safe), read-only afterwards.
const EvalTables& eval_tables();

inline std::uint64_t eval_lane(Card c) { return std::uint64_t{1} << ((16 * (c & 3) + (c >> 2)) & 63); }

// The slot of a hand without a flush, from the rank part of its key.
// The low bits of the rank sum pick the bucket, the bits above them the slot before the bucket's
// displacement: no multiplication on the way to the value.
inline std::uint64_t eval_rank_slot(const EvalTables& t, std::uint64_t key) {
  const std::uint32_t rank_sum = static_cast<std::uint32_t>(key);
  const std::uint32_t bucket = rank_sum & ((std::uint32_t{1} << kEvalBucketBits) - 1);
  const std::uint32_t slot = (rank_sum >> kEvalBucketBits) + t.displace[bucket];
  return slot & ((std::uint32_t{1} << kEvalSlotBits) - 1);
}

// The value of a hand from the sum of its card keys (plus kEvalKeyBase) and the OR of its lanes.
inline HandValue eval_value(const EvalTables& t, std::uint64_t key, std::uint64_t lanes) {
  const std::uint64_t flush = key & kEvalFlushBits;
  if (flush != 0) [[unlikely]] {
    const int suit = (std::countr_zero(flush) - 35) >> 3;
    return t.flush_value[(lanes >> (16 * suit)) & 0x1FFF];
  }
  return t.rank_value[eval_rank_slot(t, key)];
}

// Some cards of a hand, extended one card at a time.
struct EvalPartial {
  std::uint64_t key = kEvalKeyBase;
  std::uint64_t lanes = 0;

  void add(const EvalTables& t, Card c) {
    key += t.card_key[c];
    lanes |= eval_lane(c);
  }
  HandValue value(const EvalTables& t) const { return eval_value(t, key, lanes); }
};

// Two cards taken together, as the loops over opponent hands keep them.
struct EvalPair {
  std::uint64_t key = 0;
  std::uint64_t lanes = 0;
};

inline EvalPair eval_pair(const EvalTables& t, Card a, Card b) {
  return {t.card_key[a] + t.card_key[b], eval_lane(a) | eval_lane(b)};
}

inline HandValue eval_with(const EvalTables& t, const EvalPartial& p, const EvalPair& two) {
  return eval_value(t, p.key + two.key, p.lanes | two.lanes);
}

// The engine picks vector forms of its inner loops where the processor has them; their results are
// identical to the scalar forms. Tests switch them off to compare the two.
void eval_set_vector_paths(bool enabled);
bool eval_vector_paths_enabled();

// The vector instruction sets those forms are written for, narrowest first.
enum class VectorLevel : int { scalar = 0, avx2 = 1, avx512 = 2 };
// The widest level that the processor has, at most the limit set below (and scalar while
// eval_set_vector_paths(false) holds).
VectorLevel eval_vector_level();
// The widest level the loops may use; tests and benchmarks lower it to run each form on a processor
// that has them all. The default is avx512.
void eval_limit_vector_level(VectorLevel widest);

}  // namespace quarro::solve
