#include "solve_spec.hpp"

#include <array>
#include <cmath>
#include <map>
#include <numeric>

#include "eval.hpp"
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

// Player 0 before player 1 on each street, first street first. Only the flop draws from the deal
// generator, so a flop-to-river spec's deals diverge from a river spec's after the first one.
void bucket_street(SampledDeal& deal, std::uint64_t street_from_river, std::uint8_t buckets, std::uint64_t& rng) {
  const std::array<std::array<std::uint8_t, 2>, 2> holes{deal.p0_hole, deal.p1_hole};
  for (std::size_t p = 0; p < 2; ++p) {
    double strength = 0.0;
    if (street_from_river == 2) {
      const std::array<std::uint8_t, 3> flop{deal.board[0], deal.board[1], deal.board[2]};
      strength = flop_hand_strength(flop, holes[p], kFlopSamples, rng);
    } else if (street_from_river == 1) {
      const std::array<std::uint8_t, 4> turn{deal.board[0], deal.board[1], deal.board[2], deal.board[3]};
      strength = turn_hand_strength(turn, holes[p]);
    } else {
      strength = river_hand_strength(deal.board, holes[p]);
    }
    (p == 0 ? deal.p0_buckets : deal.p1_buckets).push_back(bucket_of(strength, buckets));
  }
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

std::vector<SampledDeal> sample_deals(const SolveSpec& spec) {
  const std::uint8_t buckets = static_cast<std::uint8_t>(spec.buckets);
  const std::uint64_t streets = scope_streets(spec.scope);
  // The state starts at the first output of a generator seeded with `seed`.
  std::uint64_t rng = splitmix64_mix(spec.seed + kSplitMix64Gamma);

  std::vector<SampledDeal> deals;
  deals.reserve(spec.deals);
  for (std::uint64_t n = 0; n < spec.deals; ++n) {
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

    for (std::uint64_t s = 0; s < streets; ++s) bucket_street(deal, streets - 1 - s, buckets, rng);

    const std::array<std::uint8_t, 7> hand0{deal.p0_hole[0], deal.p0_hole[1], deal.board[0], deal.board[1],
                                            deal.board[2],   deal.board[3],   deal.board[4]};
    const std::array<std::uint8_t, 7> hand1{deal.p1_hole[0], deal.p1_hole[1], deal.board[0], deal.board[1],
                                            deal.board[2],   deal.board[3],   deal.board[4]};
    const std::uint32_t v0 = evaluate7(hand0);
    const std::uint32_t v1 = evaluate7(hand1);
    deal.showdown = v0 > v1 ? 1 : (v1 > v0 ? 0 : 2);
    deals.push_back(std::move(deal));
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
