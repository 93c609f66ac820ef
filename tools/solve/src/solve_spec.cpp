#include "solve_spec.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <initializer_list>
#include <cmath>
#include <map>
#include <numeric>

#include "eval.hpp"
#include "eval_tables.hpp"
#include "parallel.hpp"
#include "flop_turn_river.hpp"
#include "rng.hpp"
#include "solve_text.hpp"

namespace quarro::solve {
namespace {

bool positive_finite(double x) { return std::isfinite(x) && x > 0.0; }

std::string quoted_list(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += concat({"\"", texts[i], "\""});
  }
  return out + "]";
}

// Outputs of the deal generator one deal takes: nine shuffle steps, and on the flop two per
// runout for each player's strength.
std::uint64_t deal_steps(std::uint64_t streets) { return 9 + (streets == 3 ? 2 * 2 * kFlopSamples : 0); }

// Twice the score of one hand value against the values of opponent pairs, counting only the pairs
// that hold neither of the hand's cards. `pairs` lists each pair's cards and value.
struct PairValue {
  CardMask cards;
  HandValue value;
};

std::uint64_t halves_against(const std::vector<PairValue>& pairs, std::uint8_t a, std::uint8_t b, HandValue mine) {
  const CardMask hand = card_bit(a) | card_bit(b);
  std::uint64_t halves = 0;
  for (const PairValue& p : pairs) {
    const std::uint64_t live = (p.cards & hand) == 0 ? 1 : 0;
    halves += live * (static_cast<std::uint64_t>(mine > p.value) * 2 + static_cast<std::uint64_t>(mine == p.value));
  }
  return halves;
}

// The hand values of every pair of the cards outside `dead`, on a five-card board.
void board_pairs(const EvalTables& t, const EvalPartial& board, CardMask dead, std::vector<PairValue>& out) {
  out.clear();
  std::uint8_t live[kDeckSize];
  int n = 0;
  for (int c = 0; c < kDeckSize; ++c)
    if (!(dead & card_bit(static_cast<Card>(c)))) live[n++] = static_cast<std::uint8_t>(c);
  for (int x = 0; x + 1 < n; ++x) {
    EvalPartial with_x = board;
    with_x.add(t, live[x]);
    for (int y = x + 1; y < n; ++y) {
      const HandValue v = eval_value(t, with_x.key + t.card_key[live[y]], with_x.lanes | eval_lane(live[y]));
      out.push_back({card_bit(live[x]) | card_bit(live[y]), v});
    }
  }
}

double mean_of_halves(std::uint64_t halves, std::uint64_t count) {
  return static_cast<double>(halves) * 0.5 / static_cast<double>(count);
}

CardMask mask_of(std::initializer_list<std::uint8_t> cards) {
  CardMask m = 0;
  for (std::uint8_t c : cards) m |= card_bit(c);
  return m;
}

// Both players' river strengths from one evaluation of every opponent pair on the board: each player
// scores the pairs that hold neither of its cards, 990 of them, as river_hand_strength does.
std::array<double, 2> river_strengths(const SampledDeal& d, std::vector<PairValue>& pairs) {
  const EvalTables& t = eval_tables();
  EvalPartial b;
  for (Card c : d.board) b.add(t, c);
  board_pairs(t, b, mask_of({d.board[0], d.board[1], d.board[2], d.board[3], d.board[4]}), pairs);
  const std::array<std::array<std::uint8_t, 2>, 2> holes{d.p0_hole, d.p1_hole};
  std::array<double, 2> out{};
  for (std::size_t p = 0; p < 2; ++p) {
    const HandValue mine = eval_with(t, b, eval_pair(t, holes[p][0], holes[p][1]));
    out[p] = mean_of_halves(halves_against(pairs, holes[p][0], holes[p][1], mine), 990);
  }
  return out;
}

// Both players' turn strengths: for every river card the pairs are evaluated once and each player
// whose hand does not hold that card scores them, 46 rivers of 990 pairs each.
std::array<double, 2> turn_strengths(const SampledDeal& d, std::vector<PairValue>& pairs) {
  const EvalTables& t = eval_tables();
  EvalPartial b4;
  for (std::size_t k = 0; k < 4; ++k) b4.add(t, d.board[k]);
  const CardMask board = mask_of({d.board[0], d.board[1], d.board[2], d.board[3]});
  const std::array<std::array<std::uint8_t, 2>, 2> holes{d.p0_hole, d.p1_hole};
  std::array<std::uint64_t, 2> halves{};
  for (int r = 0; r < kDeckSize; ++r) {
    const Card river = static_cast<Card>(r);
    if (board & card_bit(river)) continue;
    EvalPartial b5 = b4;
    b5.add(t, river);
    board_pairs(t, b5, board | card_bit(river), pairs);
    for (std::size_t p = 0; p < 2; ++p) {
      if (holes[p][0] == river || holes[p][1] == river) continue;
      const HandValue mine = eval_with(t, b5, eval_pair(t, holes[p][0], holes[p][1]));
      halves[p] += halves_against(pairs, holes[p][0], holes[p][1], mine);
    }
  }
  return {mean_of_halves(halves[0], 46 * 990), mean_of_halves(halves[1], 46 * 990)};
}

// One deal from the generator: the nine-step shuffle, then the buckets street by street (player 0
// before player 1; only the flop draws from the generator), then the showdown. `shared` counts the
// turn and river strengths of both players together; otherwise each is asked for on its own.
SampledDeal sample_one_deal(std::uint64_t& rng, std::uint64_t streets, std::uint8_t buckets, bool shared) {
  std::array<std::uint8_t, 52> deck{};
  std::iota(deck.begin(), deck.end(), std::uint8_t{0});
  // Nine steps of a Fisher-Yates shuffle from the top: just the cards one deal needs.
  for (std::size_t i = 51; i >= 43; --i) {
    const std::uint64_t j = splitmix64_next(rng) % (i + 1);
    std::swap(deck[i], deck[j]);
  }
  SampledDeal deal;
  deal.p0_hole = {deck[43], deck[44]};
  deal.p1_hole = {deck[45], deck[46]};
  deal.board = {deck[47], deck[48], deck[49], deck[50], deck[51]};
  deal.p0_buckets.reserve(streets);
  deal.p1_buckets.reserve(streets);

  const std::array<std::array<std::uint8_t, 2>, 2> holes{deal.p0_hole, deal.p1_hole};
  std::vector<PairValue> pairs;
  if (shared) pairs.reserve(1081);
  for (std::uint64_t s = 0; s < streets; ++s) {
    const std::uint64_t from_river = streets - 1 - s;
    std::array<double, 2> strength{};
    if (from_river == 2) {
      const std::array<std::uint8_t, 3> flop{deal.board[0], deal.board[1], deal.board[2]};
      for (std::size_t p = 0; p < 2; ++p) strength[p] = flop_hand_strength(flop, holes[p], kFlopSamples, rng);
    } else if (from_river == 1) {
      const std::array<std::uint8_t, 4> turn{deal.board[0], deal.board[1], deal.board[2], deal.board[3]};
      if (shared) {
        strength = turn_strengths(deal, pairs);
      } else {
        for (std::size_t p = 0; p < 2; ++p) strength[p] = turn_hand_strength(turn, holes[p]);
      }
    } else if (shared) {
      strength = river_strengths(deal, pairs);
    } else {
      for (std::size_t p = 0; p < 2; ++p) strength[p] = river_hand_strength(deal.board, holes[p]);
    }
    deal.p0_buckets.push_back(bucket_of(strength[0], buckets));
    deal.p1_buckets.push_back(bucket_of(strength[1], buckets));
  }

  const std::array<std::uint8_t, 7> hand0{deal.p0_hole[0], deal.p0_hole[1], deal.board[0], deal.board[1],
                                          deal.board[2],   deal.board[3],   deal.board[4]};
  const std::array<std::uint8_t, 7> hand1{deal.p1_hole[0], deal.p1_hole[1], deal.board[0], deal.board[1],
                                          deal.board[2],   deal.board[3],   deal.board[4]};
  const std::uint32_t v0 = evaluate7(hand0);
  const std::uint32_t v1 = evaluate7(hand1);
  deal.showdown = v0 > v1 ? 1 : (v1 > v0 ? 0 : 2);
  return deal;
}

}  // namespace

std::uint64_t scope_streets(StreetScope scope) { return static_cast<std::uint64_t>(scope) + 1; }

std::string_view scope_name(StreetScope scope) {
  switch (scope) {
    case StreetScope::River: return "river";
    case StreetScope::TurnRiver: return "turnriver";
    case StreetScope::FlopTurnRiver: return "ftr";
  }
  return "ftr";
}

std::string_view first_street_letter(StreetScope scope) { return street_letters(scope_streets(scope)).front(); }

Status validate_solve_spec(const SolveSpec& spec) {
  if (spec.buckets == 0 || spec.buckets > kMaxBuckets) {
    return fail(concat({"buckets 必须在 1..=255（got ", dec(spec.buckets), "）"}));
  }
  if (spec.deals == 0) return fail("deals 必须 ≥ 1");
  if (!positive_finite(spec.bet1) || !positive_finite(spec.bet2)) return fail("bet1/bet2 必须为正有限数");
  if (spec.max_raises > kMaxRaisesLimit) {
    return fail(concat({"max_raises ≤ ", dec(kMaxRaisesLimit), "（got ", dec(spec.max_raises), "）"}));
  }
  if (!positive_finite(spec.stack)) return fail("stack 必须为正有限数（bb）");
  if (spec.nodelock && spec.nodelock->player >= 2) return fail("nodelock.player 必须是 0 或 1");
  if (static_cast<std::uint8_t>(spec.scope) > static_cast<std::uint8_t>(StreetScope::FlopTurnRiver)) {
    return fail(concat({"scope 必须是 0、1 或 2（got ", dec(static_cast<unsigned>(spec.scope)), "）"}));
  }
  // Sizes beyond what a solve can sensibly hold: refused before anything is allocated.
  if (spec.deals > kMaxDeals) {
    return fail(concat({"deals 不能超过 ", dec(kMaxDeals), "（got ", dec(spec.deals), "）"}));
  }
  if (spec.iterations > kMaxIterations) {
    return fail(concat({"iterations 不能超过 ", dec(kMaxIterations), "（got ", dec(spec.iterations), "）"}));
  }
  if (spec.stack > kMaxStack) {
    return fail(concat({"stack 不能超过 ", format_plain(kMaxStack), " bb（got ", format_plain(spec.stack), "）"}));
  }
  return {};
}

std::uint8_t bucket_of(double strength, std::uint8_t buckets) {
  if (buckets == 0) return 0;
  const double x = std::floor(strength * static_cast<double>(buckets));
  std::uint8_t byte = 0;
  if (x >= 255.0) {
    byte = 255;
  } else if (x > 0.0) {
    byte = static_cast<std::uint8_t>(x);
  }
  return std::min<std::uint8_t>(byte, static_cast<std::uint8_t>(buckets - 1));
}

std::vector<SampledDeal> sample_deals(const SolveSpec& spec, std::uint64_t threads) {
  const std::uint8_t buckets = static_cast<std::uint8_t>(spec.buckets);
  const std::uint64_t streets = scope_streets(spec.scope);
  // The state starts at the first output of a generator seeded with `seed`.
  const std::uint64_t first = splitmix64_mix(spec.seed + kSplitMix64Gamma);
  const std::uint64_t steps = deal_steps(streets);

  // Every deal takes the same number of outputs, so deal n starts where n such deals leave the
  // generator and the deals can be drawn side by side. Each deal checks that it took exactly that
  // many; should one not have, the deals are drawn again one after another from a single generator.
  std::vector<SampledDeal> deals(spec.deals);
  std::atomic<bool> uneven{false};
  parallel_ranges(deals.size(), threads, [&](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t n = begin; n < end; ++n) {
      const std::uint64_t start = splitmix64_jump(first, n * steps);
      std::uint64_t rng = start;
      deals[n] = sample_one_deal(rng, streets, buckets, true);
      if (rng != splitmix64_jump(start, steps)) uneven.store(true);
    }
  });
  if (uneven.load()) {
    std::uint64_t rng = first;
    for (SampledDeal& deal : deals) deal = sample_one_deal(rng, streets, buckets, false);
  }
  return deals;
}

BucketGame build_bucket_game(const SolveSpec& spec, std::vector<SampledDeal> deals) {
  BucketGame game;
  game.deals = std::move(deals);
  game.streets = scope_streets(spec.scope);
  game.bet1 = spec.bet1;
  game.bet2 = spec.bet2;
  game.max_raises = spec.max_raises;
  game.stack = spec.stack;
  game.buckets = static_cast<std::uint8_t>(spec.buckets);
  return game;
}

Result<LockedStrategy> normalise_node_lock(const BucketGame& game, const NodeLock& lock) {
  std::map<std::string, std::vector<std::string>, std::less<>> known;
  for (const InfosetListing& listing : collect_infoset_keys(game, lock.player)) {
    std::vector<std::string> texts;
    for (const TreeAction& a : listing.actions) texts.push_back(fmt_tree_action(a));
    known.emplace(listing.key, std::move(texts));
  }

  LockedStrategy locked;
  locked.player = lock.player;
  for (const auto& [key, weights] : lock.strategies) {
    const auto it = known.find(key);
    if (it == known.end()) {
      return fail(concat({"nodelock 未知信息集键 ", key, "（合法键形如 P1:Rb3 / P0:Rb3:CB1，见 workbench 模块文档）"}));
    }
    const std::vector<std::string>& texts = it->second;
    if (weights.size() != texts.size()) {
      return fail(concat({"nodelock ", key, " 概率向量长度 ", dec(weights.size()), " 与动作数 ", dec(texts.size()),
                         " 不符（动作序 ", quoted_list(texts), "）"}));
    }
    double sum = -0.0;
    for (double w : weights) sum += w;
    if (!positive_finite(sum)) return fail(concat({"nodelock ", key, " 概率向量之和必须为正有限数"}));
    StrategyRow& row = locked.rows[key];
    for (std::size_t k = 0; k < texts.size(); ++k) row[texts[k]] = weights[k] / sum;
  }
  return locked;
}

}  // namespace quarro::solve
