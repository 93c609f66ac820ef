#include "flop_turn_river.hpp"

#include <utility>

#include "eval_tables.hpp"
#include "rng.hpp"

namespace quarro::solve {
namespace {

// The mask of the cards, or 0 when one of them is not a card or occurs twice.
template <std::size_t N>
CardMask distinct_mask(const std::array<Card, N>& cards) {
  CardMask m = 0;
  for (Card c : cards) {
    if (!is_valid_card(c) || (m & card_bit(c))) return 0;
    m |= card_bit(c);
  }
  return m;
}

// Twice the score of `mine` against each opponent pair from `live` (count cards) on one board.
// Scores are counted in halves as integers, which is exact in any order.
std::uint64_t score_pairs(const EvalTables& t, const EvalPartial& board, HandValue mine,
                          const EvalPair* live, int count) {
  std::uint64_t halves = 0;
  for (int i = 0; i + 1 < count; ++i) {
    EvalPartial with_i = board;
    with_i.key += live[i].key;
    with_i.lanes |= live[i].lanes;
    for (int j = i + 1; j < count; ++j) {
      const HandValue v = eval_value(t, with_i.key + live[j].key, with_i.lanes | live[j].lanes);
      halves += static_cast<std::uint64_t>(mine > v) * 2 + static_cast<std::uint64_t>(mine == v);
    }
  }
  return halves;
}

EvalPair single(const EvalTables& t, Card c) { return {t.card_key[c], eval_lane(c)}; }

double mean_score(std::uint64_t halves, std::uint64_t count) {
  // The sum of the scores is halves / 2 exactly; one division by the count, as a plain sum would.
  return static_cast<double>(halves) * 0.5 / static_cast<double>(count);
}

}  // namespace

double river_hand_strength(const std::array<Card, 5>& board, const std::array<Card, 2>& hole) {
  const CardMask dead = distinct_mask(std::array<Card, 7>{board[0], board[1], board[2], board[3],
                                                          board[4], hole[0], hole[1]});
  if (dead == 0) return 0.5;
  const EvalTables& t = eval_tables();
  EvalPartial b;
  for (Card c : board) b.add(t, c);
  const HandValue mine = eval_with(t, b, eval_pair(t, hole[0], hole[1]));

  EvalPair live[kDeckSize];
  int n = 0;
  for (int c = 0; c < kDeckSize; ++c)
    if (!(dead & card_bit(static_cast<Card>(c)))) live[n++] = single(t, static_cast<Card>(c));
  const std::uint64_t count = static_cast<std::uint64_t>(n) * (n - 1) / 2;
  return mean_score(score_pairs(t, b, mine, live, n), count);
}

double turn_hand_strength(const std::array<Card, 4>& board, const std::array<Card, 2>& hole) {
  const CardMask dead =
      distinct_mask(std::array<Card, 6>{board[0], board[1], board[2], board[3], hole[0], hole[1]});
  if (dead == 0) return 0.5;
  const EvalTables& t = eval_tables();
  EvalPartial b4;
  for (Card c : board) b4.add(t, c);

  Card rest[kDeckSize];
  int n = 0;
  for (int c = 0; c < kDeckSize; ++c)
    if (!(dead & card_bit(static_cast<Card>(c)))) rest[n++] = static_cast<Card>(c);

  std::uint64_t halves = 0, count = 0;
  EvalPair live[kDeckSize];
  for (int r = 0; r < n; ++r) {
    EvalPartial b5 = b4;
    b5.add(t, rest[r]);
    const HandValue mine = eval_with(t, b5, eval_pair(t, hole[0], hole[1]));
    int m = 0;
    for (int i = 0; i < n; ++i)
      if (i != r) live[m++] = single(t, rest[i]);
    halves += score_pairs(t, b5, mine, live, m);
    count += static_cast<std::uint64_t>(m) * (m - 1) / 2;
  }
  return mean_score(halves, count);
}

double flop_hand_strength(const std::array<Card, 3>& board, const std::array<Card, 2>& hole,
                          std::uint64_t samples, std::uint64_t& state) {
  const CardMask dead =
      distinct_mask(std::array<Card, 5>{board[0], board[1], board[2], hole[0], hole[1]});
  if (dead == 0 || samples == 0) return 0.5;
  const EvalTables& t = eval_tables();
  EvalPartial b3;
  for (Card c : board) b3.add(t, c);

  // The deck keeps the order the previous sample's swaps left; it is never reset.
  Card deck[47];
  int n = 0;
  for (int c = 0; c < kDeckSize; ++c)
    if (!(dead & card_bit(static_cast<Card>(c)))) deck[n++] = static_cast<Card>(c);

  std::uint64_t halves = 0;
  EvalPair live[45];
  for (std::uint64_t s = 0; s < samples; ++s) {
    std::swap(deck[0], deck[splitmix64_next(state) % 47]);
    std::swap(deck[1], deck[1 + splitmix64_next(state) % 46]);
    EvalPartial b5 = b3;
    b5.add(t, deck[0]);
    b5.add(t, deck[1]);
    const HandValue mine = eval_with(t, b5, eval_pair(t, hole[0], hole[1]));
    for (int i = 0; i < 45; ++i) live[i] = single(t, deck[2 + i]);
    halves += score_pairs(t, b5, mine, live, 45);
  }
  return mean_score(halves, samples * 990);
}

}  // namespace quarro::solve
