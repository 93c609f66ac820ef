#pragma once
// What a solve is asked to do, its checks, and how it becomes the game the solvers play: sampled
// deals with a strength bucket per player and street, and the node lock in normalised form.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bucket_game.hpp"
#include "solve_result.hpp"
#include "strategy_map.hpp"

namespace quarro::solve {

enum class StreetScope : std::uint8_t { River = 0, TurnRiver = 1, FlopTurnRiver = 2 };

// Fixed action weights for one player at chosen infosets; each list follows the infoset's action
// order and need not sum to 1.
struct NodeLock {
  std::map<std::string, std::vector<double>, std::less<>> strategies;
  std::uint64_t player = 0;
};

struct SolveSpec {
  double bet1 = 0.5;                // first bet, as a fraction of the pot when it is made
  double bet2 = 1.0;                // second bet; also the base of every raise
  std::uint64_t max_raises = 2;     // raises allowed on one street after a bet
  std::uint64_t buckets = 25;       // strength buckets per street
  std::uint64_t deals = 5000;       // sampled deals
  std::uint64_t iterations = 200000;
  std::uint64_t seed = 42;
  std::optional<NodeLock> nodelock;
  double stack = 100.0;  // each player's whole stack in bb, counting the 1 bb already in the pot
  StreetScope scope = StreetScope::River;
  bool algo_es = true;  // true: external-sampling discounted MCCFR; false: CFR+
};

// The most the engine accepts beyond the checks on the game's own shape: anything larger would
// allocate or run for longer than any solve is worth, so it is refused before anything is built.
inline constexpr std::uint64_t kMaxBuckets = 255;
inline constexpr std::uint64_t kMaxRaisesLimit = 32;
inline constexpr std::uint64_t kMaxDeals = 100000;
inline constexpr std::uint64_t kMaxIterations = 100000000;
inline constexpr double kMaxStack = 1000000.0;

// Samples per flop strength.
inline constexpr std::uint64_t kFlopSamples = 24;

std::uint64_t scope_streets(StreetScope scope);
std::string_view scope_name(StreetScope scope);       // "river", "turnriver", "ftr"
std::string_view first_street_letter(StreetScope scope);  // "R", "T", "F"

Status validate_solve_spec(const SolveSpec& spec);

// Bucket of a strength in 0..1: floor(strength * buckets), held to a byte and below `buckets`.
std::uint8_t bucket_of(double strength, std::uint8_t buckets);

// Deals in sampling order. They are drawn side by side on up to `threads` threads; the result does
// not depend on the thread count.
std::vector<SampledDeal> sample_deals(const SolveSpec& spec, std::uint64_t threads = 1);

BucketGame build_bucket_game(const SolveSpec& spec, std::vector<SampledDeal> deals);

Result<LockedStrategy> normalise_node_lock(const BucketGame& game, const NodeLock& lock);

}  // namespace quarro::solve
