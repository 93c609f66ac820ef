/*
 * Ranks seven cards by testing categories from the strongest down, then builds hand strength and
 * equity on that ranking by counting wins as 1 and ties as one half. A card is rank * 4 + suit,
 * and sets of ranks or cards are kept as bit masks. The strength functions go through every
 * opposing holding, with the flop sampling its turn and river. The equity function expands a
 * weighted range into concrete holdings, then either enumerates the boards or samples them from a
 * seed derived from the cards. Sampled results depend on the exact order of the random draws, and
 * on the order of the holdings in the list.
 */
#pragma once
// Plain, step-by-step forms of the evaluator, the street strengths and the equity, written for
// reading rather than speed. The engine's fast forms must return exactly the same numbers, bit for
// bit; the tests compare the two.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "cards.hpp"
#include "range.hpp"
#include "rng.hpp"

namespace quarro::solve::reference {

// Needs a non-zero mask; zero would give -1, which callers would then use as a shift or a rank.
// For 0x100F there are 19 leading zeros, so the result is 12.
inline int highest(std::uint32_t mask) { return 31 - std::countl_zero(mask); }
inline std::uint32_t without(std::uint32_t mask, int rank) { return mask & ~(std::uint32_t{1} << rank); }

inline std::array<std::uint8_t, 8192> make_straight_table() {
  std::array<std::uint8_t, 8192> t{};
  for (std::uint32_t mask = 0; mask < 8192; ++mask) {
    std::uint8_t e = 0;
    // Going from the ace down and stopping at the first full run keeps the highest straight. For
    // 0x003F the run 0x3E matches at top 5, so the entry is 6 and the lower run is never tried.
    for (int top = 12; top >= 4; --top) {
      const std::uint32_t run = 0x1Fu << (top - 4);
      if ((mask & run) == run) {
        e = static_cast<std::uint8_t>(top + 1);
        break;
      }
    }
    // The wheel is the lowest straight, so it counts only when no other run was found. The ace at
    // bit 12 plays low and the entry is that of a five-high hand.
    if (e == 0 && (mask & 0x100Fu) == 0x100Fu) e = 4;
    t[mask] = e;
  }
  return t;
}

inline const std::array<std::uint8_t, 8192>& straight_table() {
  // Built on the first call. Initialisation of a local static is thread-safe, so several threads
  // may evaluate hands at once.
  static const auto t = make_straight_table();
  return t;
}

// Needs seven distinct cards: a repeated card would merge into one bit and could leave too few
// ranks for the kickers. Each return relies on the stronger categories above it having been ruled
// out, so the order of the blocks matters.
inline std::uint32_t evaluate7(const Card* cards) {
  std::uint32_t suit[4] = {0, 0, 0, 0};
  for (int i = 0; i < 7; ++i) suit[cards[i] % 4] |= std::uint32_t{1} << (cards[i] / 4);

  int flush = -1;
  for (int s = 0; s < 4; ++s) {
    if (std::popcount(suit[s]) >= 5) {
      flush = s;
      // Seven cards cannot hold five of two suits, so the first suit found is the only one.
      break;
    }
  }
  const auto& st = straight_table();
  if (flush >= 0) {
    // Only the flush suit's ranks are looked up, so an offsuit card cannot extend the straight:
    // with 5s to 9s and Th the result stays nine-high.
    const std::uint32_t e = st[suit[flush]];
    if (e != 0) return 8u << 24 | (e - 1) << 20;
  }

  const std::uint32_t all = suit[0] | suit[1] | suit[2] | suit[3];
  const std::uint32_t four = suit[0] & suit[1] & suit[2] & suit[3];
  std::uint32_t three = 0, two = 0;
  for (int r = 0; r < 13; ++r) {
    int n = 0;
    for (int s = 0; s < 4; ++s) n += (suit[s] >> r) & 1;
    if (n >= 3) three |= 1u << r;
    if (n >= 2) two |= 1u << r;
  }

  if (four != 0) {
    const int q = highest(four);
    // The kicker comes from all ranks, so a pair or three of a kind beside the quads can supply
    // it.
    const int k = highest(without(all, q));
    return 7u << 24 | std::uint32_t(q) << 20 | std::uint32_t(k) << 16;
  }
  int t = -1;
  if (three != 0) {
    t = highest(three);
    // Any rank in three is also in two, so a second three of a kind serves as the pair. With K K K
    // 7 7 7 2, t is 11 and rest holds bit 5, giving 0x06B50000.
    const std::uint32_t rest = without(two, t);
    if (rest != 0) return 6u << 24 | std::uint32_t(t) << 20 | std::uint32_t(highest(rest)) << 16;
  }
  if (flush >= 0) {
    std::uint32_t m = suit[flush];
    std::uint32_t v = 5u << 24;
    // Takes the five highest suited ranks, so a sixth or seventh suited card drops out. The shifts
    // run from 20 down to 4.
    for (int i = 0; i < 5; ++i) {
      const int r = highest(m);
      v |= std::uint32_t(r) << (20 - 4 * i);
      m = without(m, r);
    }
    return v;
  }
  const std::uint32_t e = st[all];
  if (e != 0) return 4u << 24 | (e - 1) << 20;
  if (three != 0) {
    // No other rank is paired at this point, so four single ranks remain besides t and both
    // kickers exist.
    std::uint32_t m = without(all, t);
    const int k1 = highest(m);
    m = without(m, k1);
    const int k2 = highest(m);
    return 3u << 24 | std::uint32_t(t) << 20 | std::uint32_t(k1) << 16 | std::uint32_t(k2) << 12;
  }
  if (std::popcount(two) >= 2) {
    const int p1 = highest(two);
    const int p2 = highest(without(two, p1));
    // The kicker is taken from all and not from the unpaired ranks, so a third pair can provide
    // it: K K Q Q J J 2 gives 0x02BA9000.
    const int k = highest(without(without(all, p1), p2));
    return 2u << 24 | std::uint32_t(p1) << 20 | std::uint32_t(p2) << 16 | std::uint32_t(k) << 12;
  }
  if (two != 0) {
    const int p = highest(two);
    std::uint32_t m = without(all, p);
    std::uint32_t v = 1u << 24 | std::uint32_t(p) << 20;
    for (int i = 0; i < 3; ++i) {
      // One pair in seven cards leaves five other ranks, of which the best three count.
      const int r = highest(m);
      v |= std::uint32_t(r) << (16 - 4 * i);
      m = without(m, r);
    }
    return v;
  }
  std::uint32_t m = all;
  std::uint32_t v = 0;
  for (int i = 0; i < 5; ++i) {
    const int r = highest(m);
    v |= std::uint32_t(r) << (20 - 4 * i);
    m = without(m, r);
  }
  return v;
}

inline std::uint32_t evaluate7(const std::array<Card, 7>& cards) { return evaluate7(cards.data()); }

inline bool is_dead(std::span<const Card> dead, int c) {
  return std::find(dead.begin(), dead.end(), static_cast<Card>(c)) != dead.end();
}

inline double score(std::uint32_t mine, std::uint32_t theirs) {
  return mine > theirs ? 1.0 : (mine == theirs ? 0.5 : 0.0);
}

inline double river_hand_strength(const std::array<Card, 5>& board, const std::array<Card, 2>& hole) {
  // The array is both the list of blocked cards and the player's own seven-card hand.
  const std::array<Card, 7> dead{board[0], board[1], board[2], board[3], board[4], hole[0], hole[1]};
  const std::uint32_t mine = evaluate7(dead);
  double sum = 0;
  std::uint64_t count = 0;
  for (int i = 0; i < 52; ++i) {
    if (is_dead(dead, i)) continue;
    // Starting j above i counts each holding once. The 45 unseen cards give 990 holdings.
    for (int j = i + 1; j < 52; ++j) {
      if (is_dead(dead, j)) continue;
      const std::array<Card, 7> opp{board[0], board[1], board[2], board[3], board[4], Card(i), Card(j)};
      // Terms are 0, 0.5 or 1, so the sum is exact and does not depend on the order of the loops.
      sum += score(mine, evaluate7(opp));
      ++count;
    }
  }
  return sum / static_cast<double>(count);
}

inline double turn_hand_strength(const std::array<Card, 4>& board, const std::array<Card, 2>& hole) {
  const std::array<Card, 6> dead{board[0], board[1], board[2], board[3], hole[0], hole[1]};
  double sum = 0;
  std::uint64_t count = 0;
  for (int r = 0; r < 52; ++r) {
    if (is_dead(dead, r)) continue;
    const std::array<Card, 7> me{board[0], board[1], board[2], board[3], Card(r), hole[0], hole[1]};
    const std::uint32_t mine = evaluate7(me);
    for (int i = 0; i < 52; ++i) {
      // The river card is no longer available to the opponent either. That makes 46 rivers of 990
      // holdings, 45540 comparisons in all.
      if (is_dead(dead, i) || i == r) continue;
      for (int j = i + 1; j < 52; ++j) {
        if (is_dead(dead, j) || j == r) continue;
        const std::array<Card, 7> opp{board[0], board[1], board[2], board[3], Card(r), Card(i), Card(j)};
        sum += score(mine, evaluate7(opp));
        ++count;
      }
    }
  }
  return sum / static_cast<double>(count);
}

inline double flop_hand_strength(const std::array<Card, 3>& board, const std::array<Card, 2>& hole,
                                 std::uint64_t samples, std::uint64_t& state) {
  // Five known cards leave a deck of 47, which is where the fixed 47, 46 and last index 46 below
  // come from. samples must be at least 1, because the final division is by the number of
  // comparisons.
  const std::array<Card, 5> dead{board[0], board[1], board[2], hole[0], hole[1]};
  std::vector<Card> deck;
  for (int c = 0; c < 52; ++c)
    if (!is_dead(dead, c)) deck.push_back(Card(c));
  double sum = 0;
  std::uint64_t count = 0;
  for (std::uint64_t s = 0; s < samples; ++s) {
    std::uint64_t z = splitmix64_next(state);
    // The first two steps of a Fisher-Yates shuffle pick the turn and river. The deck is not
    // restored between samples, so each draw acts on the order left by the one before, and
    // restoring it would change the result for a given state.
    std::swap(deck[0], deck[z % 47]);
    z = splitmix64_next(state);
    std::swap(deck[1], deck[1 + z % 46]);
    const std::array<Card, 7> me{board[0], board[1], board[2], deck[0], deck[1], hole[0], hole[1]};
    const std::uint32_t mine = evaluate7(me);
    // Positions 0 and 1 hold the board cards just drawn, so the opponent's 990 holdings come from
    // positions 2 to 46.
    for (int p = 2; p <= 46; ++p) {
      for (int q = p + 1; q <= 46; ++q) {
        const std::array<Card, 7> opp{board[0], board[1], board[2], deck[0], deck[1], deck[p], deck[q]};
        sum += score(mine, evaluate7(opp));
        ++count;
      }
    }
  }
  return sum / static_cast<double>(count);
}

// The mask has one bit for each of the two cards, so a single AND tells whether a holding collides
// with known cards.
struct VillainCombo {
  double weight;
  std::uint64_t mask;
  Card c1, c2;
};

inline std::vector<VillainCombo> villain_combos(const RangeWeights& range) {
  std::vector<VillainCombo> list;
  // 169 classes of at most 12 combinations is an upper bound, so the list never reallocates.
  list.reserve(2028);
  for (int row = 0; row < 13; ++row) {
    for (int col = 0; col < 13; ++col) {
      const double w = range[row * 13 + col];
      // Written as a negation so that NaN is dropped along with zero and negative weights.
      if (!(w > 0)) continue;
      // Row and column 0 are the ace, so the smaller of the two gives the higher rank. Row 1,
      // column 0 gives h = 12 and l = 11.
      const int h = 12 - std::min(row, col), l = 12 - std::max(row, col);
      auto add = [&](int a, int b) {
        const Card x = Card(h * 4 + a), y = Card(l * 4 + b);
        list.push_back({w, (std::uint64_t{1} << x) | (std::uint64_t{1} << y), x, y});
      };
      // The diagonal gives 6 suit pairs, the cells above it 4 matching suits, and the cells below
      // it 12 unequal ones. The second loop runs over ordered suits because the two ranks differ.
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

inline std::uint64_t choose(unsigned n, unsigned k) {
  if (k > n) return 0;
  unsigned __int128 r = 1;
  // Before each step r is n choose i, so after multiplying by n - i the division by i + 1 leaves
  // no remainder. Dividing first would lose it. choose(47, 2) goes 1, 47, 1081.
  for (unsigned i = 0; i < k; ++i) r = r * (n - i) / (i + 1);
  return static_cast<std::uint64_t>(r);
}

// Callers' contract: distinct cards, board of at most five.
inline double equity_vs_range(Card h1, Card h2, std::span<const Card> board, const RangeWeights& range) {
  const std::vector<VillainCombo> list = villain_combos(range);
  // With no holding to play against, the result is an even 0.5.
  if (list.empty()) return 0.5;
  std::uint64_t dead = (std::uint64_t{1} << h1) | (std::uint64_t{1} << h2);
  for (Card c : board) dead |= std::uint64_t{1} << c;
  std::vector<Card> live;
  for (int c = 0; c < 52; ++c)
    if (!(dead >> c & 1)) live.push_back(Card(c));
  const unsigned n = static_cast<unsigned>(live.size());
  // The subtraction is unsigned, so a board of more than five cards would wrap to a huge k.
  const unsigned k = 5 - static_cast<unsigned>(board.size());

  auto eval_on = [](Card a, Card b, const std::array<Card, 5>& B) {
    const std::array<Card, 7> h{a, b, B[0], B[1], B[2], B[3], B[4]};
    return evaluate7(h);
  };

  // With distinct cards only the empty board passes this limit: 50 choose 5 is 2118760, while one
  // board card leaves 49 choose 4, or 211876. Everything else is enumerated exactly.
  if (k >= 1 && k <= n && choose(n, k) > 500000) {
    std::uint64_t h = 0x243F6A8885A308D3ull;
    // The seed depends on the cards alone, so repeated calls give the same answer. It also depends
    // on their order, so swapping h1 and h2 may draw other samples.
    h = h * 31 + h1;
    h = h * 31 + h2;
    for (Card c : board) h = h * 31 + c;
    std::uint64_t state = h;
    double total_score = 0;
    for (int s = 0; s < 100000; ++s) {
      // Each sample starts from the same card order, unlike the flop sampling above.
      std::vector<Card> copy = live;
      for (unsigned l = 0; l < k; ++l) {
        const double u = splitmix64_uniform(state);
        const std::uint64_t span = n - l;
        // Picks one of the positions l to n - 1. The remainder keeps j in range even if the
        // product rounds up to span.
        const std::uint64_t j = l + static_cast<std::uint64_t>(std::floor(u * static_cast<double>(span))) % span;
        std::swap(copy[l], copy[j]);
      }
      std::array<Card, 5> B{};
      std::uint64_t blocked = dead;
      for (std::size_t i = 0; i < board.size(); ++i) B[i] = board[i];
      for (unsigned i = 0; i < k; ++i) {
        B[board.size() + i] = copy[i];
        blocked |= std::uint64_t{1} << copy[i];
      }
      const VillainCombo* chosen = nullptr;
      double total = 0;
      for (const VillainCombo& e : list) {
        // Blocked holdings are passed over before the draw and use up no random number; moving the
        // draw above this line would shift all later ones.
        if (e.mask & blocked) continue;
        total += e.weight;
        const double u = splitmix64_uniform(state);
        // Weighted choice in one pass: each holding replaces the current one with probability
        // weight / total. With weights 1 and 0.5, the second wins when u is below 0.5 / 1.5, one
        // third, which leaves the first two thirds.
        if (e.weight > u * total) chosen = &e;
      }
      total_score += chosen ? score(eval_on(h1, h2, B), eval_on(chosen->c1, chosen->c2, B)) : 0.5;
    }
    return total_score / 100000.0;
  }

  double acc = 0;
  std::uint64_t counted = 0;
  std::vector<unsigned> idx(k);
  // Starts at the first subset, 0 to k - 1. On a full board k is 0, so the loop body runs once and
  // then ends.
  for (unsigned i = 0; i < k; ++i) idx[i] = i;
  while (true) {
    std::array<Card, 5> B{};
    std::uint64_t blocked = dead;
    for (std::size_t i = 0; i < board.size(); ++i) B[i] = board[i];
    for (unsigned i = 0; i < k; ++i) {
      B[board.size() + i] = live[idx[i]];
      blocked |= std::uint64_t{1} << live[idx[i]];
    }
    const std::uint32_t hv = eval_on(h1, h2, B);
    double sum = 0, total = 0;
    for (const VillainCombo& e : list) {
      if (e.mask & blocked) continue;
      sum += score(hv, eval_on(e.c1, e.c2, B)) * e.weight;
      total += e.weight;
    }
    // Each board adds its own weighted average and all boards count alike, however much of the
    // range they block. A board that blocks the whole range is left out of the average.
    if (total > 0) {
      acc += sum / total;
      ++counted;
    }
    // next k-subset of positions, lexicographic
    int i = static_cast<int>(k) - 1;
    while (i >= 0 && idx[i] == n - k + static_cast<unsigned>(i)) --i;
    // No position can move further up, so the last subset has been handled.
    if (i < 0) break;
    // Raises the rightmost position that still has room and packs the later ones right behind it.
    // With n = 47 and k = 2, {0, 46} is followed by {1, 2}.
    ++idx[i];
    for (unsigned j = static_cast<unsigned>(i) + 1; j < k; ++j) idx[j] = idx[j - 1] + 1;
  }
  // Zero here means that the known cards block the range on every board, which is treated like an
  // empty range.
  return counted == 0 ? 0.5 : acc / static_cast<double>(counted);
}

}  // namespace quarro::solve::reference
