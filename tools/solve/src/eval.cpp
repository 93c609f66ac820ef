#include "eval.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <vector>

#include "eval_tables.hpp"
#include "rng.hpp"

namespace quarro::solve {
namespace {

constexpr std::array<std::uint8_t, 8192> make_straight_table() {
  std::array<std::uint8_t, 8192> t{};
  for (std::uint32_t mask = 0; mask < 8192; ++mask) {
    std::uint8_t e = 0;
    for (int top = 12; top >= 4 && e == 0; --top) {
      const std::uint32_t run = 0x1Fu << (top - 4);
      if ((mask & run) == run) e = static_cast<std::uint8_t>(top + 1);
    }
    if (e == 0 && (mask & 0x100Fu) == 0x100Fu) e = 4;  // the wheel, five-high
    t[mask] = e;
  }
  return t;
}

constexpr std::array<std::uint8_t, 8192> kStraight = make_straight_table();

int highest(std::uint32_t mask) { return 31 - std::countl_zero(mask); }

// The top `n` ranks of `mask`, packed as nibbles from bit `shift` downwards.
std::uint32_t top_ranks(std::uint32_t mask, int n, int shift) {
  std::uint32_t v = 0;
  for (int i = 0; i < n && mask != 0; ++i) {
    const int r = highest(mask);
    v |= static_cast<std::uint32_t>(r) << (shift - 4 * i);
    mask &= ~(1u << r);
  }
  return v;
}

// A flush hand's value from the flush suit's rank mask (five or more ranks).
HandValue flush_hand_value(std::uint32_t suit_mask) {
  const std::uint32_t e = kStraight[suit_mask];
  if (e != 0) return 8u << 24 | (e - 1) << 20;
  return 5u << 24 | top_ranks(suit_mask, 5, 20);
}

// A hand without a flush: its value follows from how many cards of each rank it holds.
HandValue rank_hand_value(const std::array<int, 13>& count) {
  std::uint32_t all = 0, two = 0, three = 0, four = 0;
  for (int r = 0; r < 13; ++r) {
    const std::uint32_t bit = 1u << r;
    if (count[r] >= 1) all |= bit;
    if (count[r] >= 2) two |= bit;
    if (count[r] >= 3) three |= bit;
    if (count[r] >= 4) four |= bit;
  }
  if (four != 0) {
    const int q = highest(four);
    return 7u << 24 | std::uint32_t(q) << 20 | std::uint32_t(highest(all & ~(1u << q))) << 16;
  }
  int t = -1;
  if (three != 0) {
    t = highest(three);
    const std::uint32_t pair = two & ~(1u << t);  // a second three of a kind supplies the pair
    if (pair != 0) return 6u << 24 | std::uint32_t(t) << 20 | std::uint32_t(highest(pair)) << 16;
  }
  const std::uint32_t e = kStraight[all];
  if (e != 0) return 4u << 24 | (e - 1) << 20;
  if (three != 0) return 3u << 24 | std::uint32_t(t) << 20 | top_ranks(all & ~(1u << t), 2, 16);
  if (std::popcount(two) >= 2) {
    const int p1 = highest(two);
    const int p2 = highest(two & ~(1u << p1));
    return 2u << 24 | std::uint32_t(p1) << 20 | std::uint32_t(p2) << 16 |
           top_ranks(all & ~(1u << p1) & ~(1u << p2), 1, 12);
  }
  if (two != 0) {
    const int p = highest(two);
    return 1u << 24 | std::uint32_t(p) << 20 | top_ranks(all & ~(1u << p), 3, 16);
  }
  return top_ranks(all, 5, 20);
}

struct RankSet {
  std::uint32_t key;
  HandValue value;
};

// Every multiset of seven ranks with at most four of each (49205 of them).
void collect_rank_sets(const std::array<std::uint32_t, 13>& mult, std::vector<RankSet>& out) {
  std::array<int, 13> count{};
  auto rec = [&](auto&& self, int r, int left, std::uint32_t key) -> void {
    if (r == 13) {
      if (left == 0) out.push_back({key, rank_hand_value(count)});
      return;
    }
    for (int k = 0; k <= 4 && k <= left; ++k) {
      count[r] = k;
      self(self, r + 1, left - k, key + static_cast<std::uint32_t>(k) * mult[r]);
    }
    count[r] = 0;
  };
  rec(rec, 0, 7, 0);
}

// Places every rank set in a slot of its own: the sets fall into buckets by one hash, and each
// bucket, largest first, gets the smallest displacement of a second hash that puts all its sets in
// free slots. Fails when two sets of one bucket share the second hash.
bool place_rank_sets(EvalTables& t, const std::vector<RankSet>& sets) {
  constexpr std::size_t kBuckets = std::size_t{1} << kEvalBucketBits;
  constexpr std::size_t kSlots = std::size_t{1} << kEvalSlotBits;
  constexpr std::uint32_t kSlotMask = kSlots - 1;
  auto bucket_of = [](std::uint32_t k) { return k & (kBuckets - 1); };
  auto slot_of = [](std::uint32_t k) { return (k >> kEvalBucketBits) & kSlotMask; };

  std::vector<std::uint32_t> start(kBuckets + 1, 0);
  for (const RankSet& s : sets) ++start[bucket_of(s.key) + 1];
  for (std::size_t b = 0; b < kBuckets; ++b) start[b + 1] += start[b];
  std::vector<std::uint32_t> member(sets.size());
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::uint32_t i = 0; i < sets.size(); ++i) member[fill[bucket_of(sets[i].key)]++] = i;
  }
  std::vector<std::uint32_t> order(kBuckets);
  for (std::uint32_t b = 0; b < kBuckets; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return start[a + 1] - start[a] > start[b + 1] - start[b];
  });

  std::vector<bool> used(kSlots, false);
  std::uint32_t slots[32];
  for (std::uint32_t b : order) {
    const std::uint32_t n = start[b + 1] - start[b];
    if (n == 0) break;
    if (n > 32) return false;
    bool placed = false;
    for (std::uint32_t d = 0; d < kSlots && !placed; ++d) {
      placed = true;
      for (std::uint32_t i = 0; i < n && placed; ++i) {
        const std::uint32_t s = (slot_of(sets[member[start[b] + i]].key) + d) & kSlotMask;
        if (used[s] || std::find(slots, slots + i, s) != slots + i) placed = false;
        slots[i] = s;
      }
      if (placed) {
        t.displace[b] = static_cast<std::uint16_t>(d);
        for (std::uint32_t i = 0; i < n; ++i) {
          used[slots[i]] = true;
          t.rank_value[slots[i]] = sets[member[start[b] + i]].value;
        }
      }
    }
    if (!placed) return false;
  }
  return true;
}

// Static storage, so that the hot loops address the tables directly.
EvalTables g_tables;

void build_tables(EvalTables& t) {
  for (std::uint32_t m = 0; m < 8192; ++m)
    if (std::popcount(m) >= 5) t.flush_value[m] = flush_hand_value(m);

  // The multipliers come from a fixed generator seed, so every run builds the same tables. They
  // stay below 2^32 / 7 so that seven of them never carry into the suit bytes. Being random, the low
  // bits of their sums serve as the bucket hash and the bits above as the slot hash without any
  // further mixing; multipliers whose sums collide, or fall so that no placement is found, are
  // drawn again.
  std::uint64_t state = 1;
  std::array<std::uint32_t, 13> mult{};
  std::vector<RankSet> sets;
  sets.reserve(49205);
  for (;;) {
    for (auto& m : mult) m = static_cast<std::uint32_t>(splitmix64_next(state) % 613566756u);
    sets.clear();
    collect_rank_sets(mult, sets);
    std::vector<std::uint32_t> keys(sets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) keys[i] = sets[i].key;
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) continue;
    t.displace.fill(0);
    t.rank_value.fill(0);
    if (place_rank_sets(t, sets)) break;
  }
  for (int c = 0; c < kDeckSize; ++c) {
    t.card_key[c] = mult[c >> 2] | std::uint64_t{1} << (32 + 8 * (c & 3));
    t.card_lane[c] = eval_lane(static_cast<Card>(c));
  }
  for (std::size_t c = 0; c < t.card_key.size(); ++c) {
    t.card_key_base[c] = t.card_key[c] + kEvalKeyBase;
  }
}

// The flush suit's rank mask from the OR of the cards' lanes: no branch on each card's suit, which
// would be mispredicted about every other card. Out of line, so that the common path keeps its
// registers free.
[[gnu::noinline]] HandValue flush_hand(const EvalTables& t, const Card* cards, std::uint64_t flush) {
  const auto& lane = t.card_lane;
  const std::uint64_t lanes = ((lane[cards[0]] | lane[cards[1]]) | (lane[cards[2]] | lane[cards[3]])) |
                              ((lane[cards[4]] | lane[cards[5]]) | lane[cards[6]]);
  const int suit = (std::countr_zero(flush) - 35) >> 3;
  return t.flush_value[(lanes >> (16 * suit)) & 0x1FFF];
}

std::atomic<bool> g_vector_paths{true};
std::atomic<bool> g_tables_ready{false};  // set once g_tables is built

}  // namespace

void eval_set_vector_paths(bool enabled) { g_vector_paths.store(enabled, std::memory_order_relaxed); }
bool eval_vector_paths_enabled() { return g_vector_paths.load(std::memory_order_relaxed); }

namespace {

std::atomic<int> g_vector_limit{static_cast<int>(VectorLevel::avx512)};

VectorLevel cpu_vector_level() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const VectorLevel level = [] {
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")) return VectorLevel::avx512;
    if (__builtin_cpu_supports("avx2")) return VectorLevel::avx2;
    return VectorLevel::scalar;
  }();
  return level;
#else
  return VectorLevel::scalar;
#endif
}

}  // namespace

VectorLevel eval_vector_level() {
  if (!eval_vector_paths_enabled()) return VectorLevel::scalar;
  return static_cast<VectorLevel>(
      std::min(static_cast<int>(cpu_vector_level()), g_vector_limit.load(std::memory_order_relaxed)));
}

void eval_limit_vector_level(VectorLevel widest) {
  g_vector_limit.store(static_cast<int>(widest), std::memory_order_relaxed);
}

const EvalTables& eval_tables() {
  static const bool built = (build_tables(g_tables), g_tables_ready.store(true, std::memory_order_release), true);
  (void)built;
  return g_tables;
}

namespace {

// The first call builds the tables and then evaluates as every later call does.
[[gnu::noinline, gnu::cold]] HandValue evaluate7_first_use(const Card* cards) {
  eval_tables();
  return evaluate7(cards);
}

}  // namespace

HandValue evaluate7(const Card* cards) {
  // Once the tables are built this is one load and one branch, and the path saves no registers
  // for the first-use call.
  if (!g_tables_ready.load(std::memory_order_acquire)) [[unlikely]]
    return evaluate7_first_use(cards);
  const EvalTables& t = g_tables;
  const auto& k = t.card_key;
  // Summed as a tree: three additions deep instead of six. The empty statement keeps the compiler
  // from folding the tree back into a chain (the sum is the same either way).
  std::uint64_t a = k[cards[0]] + k[cards[1]];
  std::uint64_t b = k[cards[2]] + k[cards[3]];
  std::uint64_t c = k[cards[4]] + k[cards[5]];
#if defined(__GNUC__)
  asm("" : "+r"(a), "+r"(b), "+r"(c));
#endif
  // The last card's entry carries kEvalKeyBase, which the flush test needs.
  const std::uint64_t key = (a + b) + (c + t.card_key_base[cards[6]]);
  const std::uint64_t flush = key & kEvalFlushBits;
  if (flush != 0) [[unlikely]]
    return flush_hand(t, cards, flush);
  return t.rank_value[eval_rank_slot(t, key)];
}

HandValue evaluate7(const std::array<Card, 7>& cards) { return evaluate7(cards.data()); }

std::uint8_t straight_entry(std::uint16_t rank_mask) { return kStraight[rank_mask & 0x1FFF]; }

const std::array<std::uint8_t, 8192>& straight_table() { return kStraight; }

}  // namespace quarro::solve
