/*
 * Checks evaluate7 and straight_table in three ways: against hand-written values, against a
 * ranking built here from five-card subsets, and against the step-by-step forms in reference.hpp.
 * Every check relies on one layout, with the category in bits 24 to 27 and up to five ranks in the
 * nibbles below, so comparing two values as integers compares the hands. Random cases start from
 * fixed seeds held in a local state that each draw advances, so a failing index can be reproduced.
 * The last test walks all seven-card sets on several threads and asserts only after they have
 * joined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <atomic>
#include <thread>
#include <vector>

#include "eval.hpp"
#include "reference.hpp"
#include "test_util.hpp"

namespace quarro::solve {
namespace {

using testing::array_of;
using testing::random_cards;

// Ranks run from 0 for a deuce to 12 for an ace, and the lowest nibble stays zero. Kings full of
// sevens is value_of(6, 11, 5), which gives 0x06B50000. Nibbles left out are zero, which is also
// the rank of a deuce, so the deuce kicker in value_of(7, 7, 0) is written out only for the
// reader.
HandValue value_of(int category, int n1, int n2 = 0, int n3 = 0, int n4 = 0, int n5 = 0) {
  return HandValue(category) << 24 | HandValue(n1) << 20 | HandValue(n2) << 16 | HandValue(n3) << 12 |
         HandValue(n4) << 8 | HandValue(n5) << 4;
}

struct HandCase {
  const char* cards;
  HandValue expected;
  const char* why;
};

// Most rows hold cards that tempt an evaluator into a wrong choice, such as a second three of a
// kind or a sixth suited card. Straights carry only their top rank, and the wheel counts as
// five-high, so its nibble is 3 and not the ace's 12.
const HandCase kHands[] = {
    {"As Ks Qs Js Ts 2h 3d", value_of(8, 12), "royal flush"},
    {"As 2s 3s 4s 5s Kh Kd", value_of(8, 3), "wheel straight flush beats the pair"},
    {"5s 6s 7s 8s 9s Th 2d", value_of(8, 7), "nine-high straight flush, not the ten-high straight"},
    {"Ah 2s 3d 4c 5h 9s Kd", value_of(4, 3), "wheel"},
    {"2h 3s 4d 5c 6h 9s Kd", value_of(4, 4), "six-high straight"},
    {"Kh Kd Ks 7h 7d 7c 2s", value_of(6, 11, 5), "two threes of a kind: the lower one is the pair"},
    {"Ah Ad As Ac Kh Kd 2s", value_of(7, 12, 11), "quads kicker is the king"},
    {"Kh Kd Qh Qd Jh Jd 2s", value_of(2, 11, 10, 9), "three pairs: the third pair is the kicker"},
    {"8h 8d 5s 5c 3h 3d Ac", value_of(2, 6, 3, 12), "ace kicker beats the third pair"},
    {"Ah Kh 9h 7h 5h 3h 2c", value_of(5, 12, 11, 7, 5, 3), "six hearts: the lowest drops out"},
    {"Ah Kd 9h 7c 5h 3s 2c", value_of(0, 12, 11, 7, 5, 3), "high card"},
    {"Ah Ad Kh 9c 7d 4s 2c", value_of(1, 12, 11, 7, 5), "one pair"},
    {"Jh Jd Js Ah Kd 4s 2c", value_of(3, 9, 12, 11), "three of a kind"},
    {"Ah Kh Qh Jh 9h Td 2c", value_of(5, 12, 11, 10, 9, 7), "a flush that comes with a straight is the flush"},
    {"Ah Kd Qh Jc Ts 9h 8d", value_of(4, 12), "seven to a straight: the highest counts"},
    {"9h 9d 9s 9c 2h 2d 2s", value_of(7, 7, 0), "quads beside a three of a kind"},
    {"Th Td Ts 4h 4d 2s 2c", value_of(6, 8, 2), "full house takes the higher pair"},
};

TEST(Evaluate7, KnownHandsInEveryCardOrder) {
  std::uint64_t state = 7;
  for (const HandCase& c : kHands) {
    std::array<Card, 7> cards = array_of<7>(c.cards);
    EXPECT_EQ(evaluate7(cards), c.expected) << c.cards << " (" << c.why << ")";
    EXPECT_EQ(reference::evaluate7(cards), c.expected) << c.cards << " (reference)";
    for (int k = 0; k < 20; ++k) {
      // A Fisher-Yates shuffle: position i swaps with one of 0 to i. It works on the already
      // shuffled array, and state is never reset, so the orders differ from round to round and
      // from hand to hand.
      for (int i = 6; i > 0; --i) std::swap(cards[i], cards[splitmix64_next(state) % (i + 1)]);
      ASSERT_EQ(evaluate7(cards), c.expected) << c.cards << " reordered";
    }
  }
}

TEST(Evaluate7, ValuesKeepTheirFixedLayout) {
  std::uint64_t state = 11;
  for (int i = 0; i < 200000; ++i) {
    const HandValue v = evaluate7(random_cards<7>(state));
    // The mask covers the four bits above the category and the unused lowest nibble. A stray bit
    // in either would upset integer comparison between hands of equal strength.
    ASSERT_EQ(v & 0xF000000Fu, 0u);
    ASSERT_LE(v >> 24, 8u);
    for (int n = 0; n < 5; ++n) ASSERT_LE(hand_nibble(v, n), 12);
  }
}

TEST(Evaluate7, HandsPlayingTheBoardTie) {
  // Both players play the board's straight flush, whatever they hold.
  const auto a = array_of<7>("2c 3d 9s Ts Js Qs Ks");
  // The ace also makes a ten-to-ace straight here, but the king-high straight flush outranks it,
  // so both hands come to 0x08B00000.
  const auto b = array_of<7>("Ac Ad 9s Ts Js Qs Ks");
  EXPECT_EQ(evaluate7(a), evaluate7(b));
  // Broadway on board: the pocket pairs below it do not play.
  EXPECT_EQ(evaluate7(array_of<7>("2c 2d Ah Kd Qs Jc Th")), evaluate7(array_of<7>("3c 3d Ah Kd Qs Jc Th")));
}

// An entry is the top rank of the best straight plus one, so that 0 can mean no straight. Bit r of
// the index stands for rank r: 0x1F00 holds ten to ace and gives 12 + 1 = 13.
TEST(StraightTable, FollowsTheRule) {
  const auto& table = straight_table();
  struct Entry {
    std::uint16_t mask;
    int entry;
  };
  // The mixed masks pin down priority. 0x102F holds the wheel and a loose seven, so it stays at 4,
  // while 0x103F also holds the six and the longer run lifts it to 6. 0x100E lacks the deuce and
  // has no straight at all.
  const Entry cases[] = {{0x1F00, 13}, {0x100F, 4}, {0x001F, 5}, {0x003F, 6}, {0x1F80, 13},
                         {0x0000, 0},  {0x1E0F, 4}, {0x100E, 0}, {0x0F0F, 0}, {0x1FFF, 13},
                         {0x102F, 4}, {0x103F, 6}};
  for (const Entry& e : cases) {
    EXPECT_EQ(int{table[e.mask]}, e.entry) << std::hex << e.mask;
    EXPECT_EQ(int{straight_entry(e.mask)}, e.entry) << std::hex << e.mask;
  }
  int with_straight = 0;
  std::array<int, 14> per_entry{};
  const auto& ref = reference::straight_table();
  // Thirteen ranks give 8192 masks, so this loop covers the whole table.
  for (std::uint32_t m = 0; m < 8192; ++m) {
    ASSERT_EQ(table[m], ref[m]) << m;
    with_straight += table[m] != 0;
    ++per_entry[table[m]];
  }
  EXPECT_EQ(with_straight, 1378);
  // Entries 1..3 cannot occur: no straight tops below the five.
  EXPECT_EQ(per_entry[1] + per_entry[2] + per_entry[3], 0);
}

// An independent ranking: the best of the 21 five-card hands, each classified on its own, encoded
// in the same layout as the evaluator's values.
HandValue best_five_of_seven(const std::array<Card, 7>& seven) {
  // Zero is a safe start because no hand encodes below it.
  HandValue best = 0;
  // Leaving out each pair skip1 < skip2 once gives 7 * 6 / 2 = 21 hands.
  for (int skip1 = 0; skip1 < 7; ++skip1) {
    for (int skip2 = skip1 + 1; skip2 < 7; ++skip2) {
      int ranks[5], suits[5], n = 0;
      for (int i = 0; i < 7; ++i) {
        if (i == skip1 || i == skip2) continue;
        ranks[n] = seven[i] / 4;
        suits[n] = seven[i] % 4;
        ++n;
      }
      // Ranks ordered by how often they occur, then by rank.
      int count[13] = {};
      for (int r : ranks) ++count[r];
      std::array<std::pair<int, int>, 5> group_store{};  // (count, rank)
      std::size_t group_count = 0;
      // Going down from the ace leaves equal counts in falling rank order, and the stable sort
      // below keeps that order. For 5 5 K K A the groups become (2,11), (2,3), (1,12).
      for (int r = 12; r >= 0; --r)
        if (count[r] > 0) group_store[group_count++] = {count[r], r};
      // The span leaves out the unused slots, so groups.size() is the number of distinct ranks.
      const std::span<std::pair<int, int>> groups(group_store.data(), group_count);
      std::stable_sort(groups.begin(), groups.end(), [](auto x, auto y) { return x.first > y.first; });
      const bool flush = std::all_of(suits, suits + 5, [&](int s) { return s == suits[0]; });
      int top = -1;
      // Five distinct ranks spanning exactly four must be consecutive. For the wheel, an ace
      // followed by rank 3 leaves only 2, 1 and 0 for the other three cards.
      if (groups.size() == 5) {
        if (groups[0].second - groups[4].second == 4) top = groups[0].second;
        if (groups[0].second == 12 && groups[1].second == 3) top = 3;  // A-5-4-3-2
      }
      int category;
      // Tested from the strongest category down, so a hand takes the first that fits. Reading
      // groups[1] is in range because five cards always hold at least two ranks.
      if (top >= 0 && flush) category = 8;
      else if (groups[0].first == 4) category = 7;
      else if (groups[0].first == 3 && groups[1].first == 2) category = 6;
      else if (flush) category = 5;
      else if (top >= 0) category = 4;
      else if (groups[0].first == 3) category = 3;
      else if (groups[0].first == 2 && groups[1].first == 2) category = 2;
      else if (groups[0].first == 2) category = 1;
      else category = 0;
      HandValue v = HandValue(category) << 24;
      if (category == 8 || category == 4) {
        // Only the top rank goes in. Listing all ranks of a wheel would put the ace first and rank
        // it above a six-high straight.
        v |= HandValue(top) << 20;
      } else {
        // The sorted groups are already in order of importance, so pairs come before kickers. Five
        // groups at most use shifts 20 down to 4.
        for (std::size_t g = 0; g < groups.size(); ++g) v |= HandValue(groups[g].second) << (20 - 4 * g);
      }
      best = std::max(best, v);
    }
  }
  return best;
}

TEST(Evaluate7, AgreesWithBestOfTwentyOneFiveCardHands) {
  std::uint64_t state = 2024;
  for (int i = 0; i < testing::scaled(300000); ++i) {
    const auto seven = random_cards<7>(state);
    ASSERT_EQ(evaluate7(seven), best_five_of_seven(seven)) << i;
  }
}

TEST(Evaluate7, OrdersRandomPairsLikeTheBruteForceRanking) {
  std::uint64_t state = 99;
  int ties = 0;
  for (int i = 0; i < testing::scaled(200000); ++i) {
    // Two hands on one board, as callers compare them.
    const auto all = random_cards<9>(state);
    // Cards 0 to 3 are the two holdings and 4 to 8 the shared board. All nine come from one draw,
    // so no card appears in both holdings.
    const std::array<Card, 7> a{all[0], all[1], all[4], all[5], all[6], all[7], all[8]};
    const std::array<Card, 7> b{all[2], all[3], all[4], all[5], all[6], all[7], all[8]};
    const HandValue ea = evaluate7(a), eb = evaluate7(b);
    const HandValue ba = best_five_of_seven(a), bb = best_five_of_seven(b);
    // Less-than and equality together settle all three outcomes: win, loss and tie.
    ASSERT_EQ(ea < eb, ba < bb) << i;
    ASSERT_EQ(ea == eb, ba == bb) << i;
    ties += ea == eb;
  }
  EXPECT_GT(ties, testing::scaled(1000));  // the comparison saw split pots, not only winners
}

// Every seven-card set, against the step-by-step form. Under the sanitizers a sampled subset stands
// in for the full enumeration.
TEST(Evaluate7, EqualsTheStepByStepFormOnEverySevenCardSet) {
  if (testing::kSanitizerBuild) {
    std::uint64_t state = 5;
    for (int i = 0; i < 2000000; ++i) {
      const auto seven = random_cards<7>(state);
      ASSERT_EQ(evaluate7(seven), reference::evaluate7(seven));
    }
    // Skipping also returns from the test, so the full enumeration below does not run in this
    // build.
    GTEST_SKIP() << "sanitizer build: checked 2000000 random sets instead of all";
  }
  std::atomic<std::uint64_t> checked{0}, mismatches{0};
  // Threads claim the lowest card of the set one at a time, because the work is very uneven: card
  // 0 leads 18009460 sets and card 45 just one. The bound is 46 because six higher cards must
  // still follow.
  std::atomic<int> next_first{0};
  std::atomic<std::uint64_t> first_bad{~std::uint64_t{0}};
  auto work = [&] {
    // Plain local counters keep the innermost loop free of atomic operations; they are added to
    // the shared totals once, when the thread runs out of work.
    std::uint64_t local = 0, bad = 0;
    for (int a = next_first++; a < 46; a = next_first++) {
      std::array<Card, 7> h{};
      h[0] = Card(a);
      for (int b = a + 1; b < 47; ++b) {
        h[1] = Card(b);
        for (int c = b + 1; c < 48; ++c) {
          h[2] = Card(c);
          for (int d = c + 1; d < 49; ++d) {
            h[3] = Card(d);
            for (int e = d + 1; e < 50; ++e) {
              h[4] = Card(e);
              for (int f = e + 1; f < 51; ++f) {
                h[5] = Card(f);
                for (int g = f + 1; g < 52; ++g) {
                  h[6] = Card(g);
                  ++local;
                  if (evaluate7(h) != reference::evaluate7(h)) {
                    // Each thread stores only its first mismatch, and a later thread may overwrite
                    // it, so the message shows one example and not necessarily the lowest set.
                    if (bad++ == 0) {
                      std::uint64_t packed = 0;
                      // Seven cards take 56 bits with h[0] in the highest used byte, so a packed
                      // set can never equal the all-ones start value.
                      for (Card x : h) packed = packed << 8 | x;
                      first_bad = packed;
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
    checked += local;
    mismatches += bad;
  };
  // hardware_concurrency may return 0 when the count is unknown; the clamp still gives one thread.
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
  // The workers hold references to this test's locals, so they must finish before the totals are
  // read and before the test returns.
  for (auto& th : pool) th.join();
  // This is 52 choose 7. It proves the loops visited every set, without which zero mismatches
  // would mean little.
  EXPECT_EQ(checked.load(), 133784560u);
  EXPECT_EQ(mismatches.load(), 0u) << "first differing set (packed bytes) " << std::hex << first_bad.load();
}

}  // namespace
}  // namespace quarro::solve
