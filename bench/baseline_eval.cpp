// The evaluator as it was before its table walk was tightened, kept as the benchmarks' baseline so
// that both forms are measured in one run. Its tables are its own copy, built the same way.
#include "baseline_forms.hpp"

#include <algorithm>
#include <bit>
#include <vector>

#include "eval.hpp"
#include "rng.hpp"

namespace quarro::solve::baseline {
namespace {

// The table layout of that form.
constexpr std::uint64_t kEvalKeyBase = 0x03030303ull << 32;
constexpr std::uint64_t kEvalFlushBits = 0x08080808ull << 32;
constexpr int kEvalBucketBits = 14;
constexpr int kEvalSlotBits = 16;

struct EvalTables {
  std::array<std::uint64_t, 256> card_key{};  // any byte indexes it; codes above 51 stay 0
  std::uint64_t hash_mul = 0;                  // one product gives both the bucket and the slot
  std::array<std::uint16_t, std::size_t{1} << kEvalBucketBits> displace{};
  std::array<HandValue, std::size_t{1} << kEvalSlotBits> rank_value{};
  std::array<HandValue, 8192> flush_value{};
};

// The slot of a hand without a flush, from the rank part of its key.
inline std::uint64_t eval_rank_slot(const EvalTables& t, std::uint64_t key) {
  const std::uint64_t h = static_cast<std::uint32_t>(key) * t.hash_mul;
  const std::uint64_t bucket = h >> (64 - kEvalBucketBits);
  const std::uint64_t slot = (h >> 24) + t.displace[bucket];
  return slot & ((std::uint64_t{1} << kEvalSlotBits) - 1);
}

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
  auto bucket_of = [&](std::uint32_t k) { return (std::uint64_t{k} * t.hash_mul) >> (64 - kEvalBucketBits); };
  auto slot_of = [&](std::uint32_t k) {
    return static_cast<std::uint32_t>((std::uint64_t{k} * t.hash_mul) >> 24) & kSlotMask;
  };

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
  std::uint32_t slots[16];
  for (std::uint32_t b : order) {
    const std::uint32_t n = start[b + 1] - start[b];
    if (n == 0) break;
    if (n > 16) return false;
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

  // The multipliers and the hash factor come from a fixed generator seed, so every run builds the
  // same tables. Multipliers stay below 2^32 / 7 so that seven of them never carry into the suit
  // bytes.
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
    if (std::adjacent_find(keys.begin(), keys.end()) == keys.end()) break;
  }
  for (;;) {
    t.hash_mul = splitmix64_next(state) | 1;
    t.displace.fill(0);
    if (place_rank_sets(t, sets)) break;
  }
  for (int c = 0; c < kDeckSize; ++c)
    t.card_key[c] = mult[c >> 2] | std::uint64_t{1} << (32 + 8 * (c & 3));
}

const EvalTables& eval_tables() {
  static const bool built = (build_tables(g_tables), true);
  (void)built;
  return g_tables;
}

}  // namespace

HandValue evaluate7(const Card* cards) {
  const EvalTables& t = eval_tables();
  std::uint64_t key = kEvalKeyBase;
  for (int i = 0; i < 7; ++i) key += t.card_key[cards[i]];
  const std::uint64_t flush = key & kEvalFlushBits;
  if (flush != 0) [[unlikely]] {
    const int suit = (std::countr_zero(flush) - 35) >> 3;
    std::uint32_t mask = 0;
    for (int i = 0; i < 7; ++i)
      if ((cards[i] & 3) == suit) mask |= 1u << ((cards[i] >> 2) & 15);
    return t.flush_value[mask & 0x1FFF];
  }
  return t.rank_value[eval_rank_slot(t, key)];
}

}  // namespace quarro::solve::baseline
