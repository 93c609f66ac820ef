// The engine's solve against the plain reference forms: the same deals, the same regret and
// strategy-sum entries, the same generator states, the same exported strategy, rows, CSV text,
// version and exploitability, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dense_br.hpp"
#include "fixtures.hpp"
#include "ref_br.hpp"
#include "ref_workbench.hpp"
#include "workbench.hpp"

namespace quarro::solve {
namespace {

namespace ref = quarro::reference;

// (key text, action) -> the value's bits, so that -0.0 and 0.0 or two NaNs are told apart too.
using TableSnapshot = std::map<std::pair<std::string, std::string>, std::uint64_t>;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// The ordered map removes the hash table's iteration order, so two tables can be walked side by
// side.
TableSnapshot snapshot(const ref::ActionTable& table) {
  TableSnapshot out;
  for (const auto& [k, v] : table) out[{k.key, debug_tree_action(k.action)}] = bits(v);
  return out;
}

// Each infoset owns three consecutive slots, so infoset 2, slot 1 sits at index 7. Slots not
// marked as made are left out, which matches the hashed table, where an entry exists only once it
// has been updated. An entry made with value 0.0 is therefore kept apart from one that was never
// touched.
TableSnapshot snapshot(const DenseGame& game, const DenseTable& table) {
  TableSnapshot out;
  for (std::uint32_t inf = 0; inf < game.infosets; ++inf) {
    for (std::uint32_t slot = 0; slot < 3; ++slot) {
      const std::size_t at = std::size_t{inf} * 3 + slot;
      if (table.made[at]) out[{game.keys[inf], debug_tree_action(slot_action(game, inf, slot))}] = bits(table.value[at]);
    }
  }
  return out;
}

using StrategySnapshot = std::map<std::pair<std::string, std::string>, std::uint64_t>;

// A row without actions leaves no trace here, so a key with an empty row and a missing key compare
// as equal.
StrategySnapshot snapshot(const StrategyMap& m) {
  StrategySnapshot out;
  for (const auto& [key, row] : m) {
    for (const auto& [text, p] : row) out[{key, text}] = bits(p);
  }
  return out;
}

// The first difference of two snapshots, or the empty text.
template <class Map>
std::string first_difference(const Map& a, const Map& b) {
  // Comparing the sizes first lets the loop below advance both iterators together without running
  // past the end of b.
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
    if (x->first != y->first) return "entry " + x->first.first + " " + x->first.second + " against " + y->first.first;
    if (x->second != y->second) return "value of " + x->first.first + " " + x->first.second;
  }
  return "";
}

// The infoset keys needed for building a lock come from the betting tree and the buckets, so no
// deals have to be sampled for it.
BucketGame shape_only_game(const SolveSpec& spec) { return build_bucket_game(spec, {}); }

// A lock on every third infoset of `player` on the first street, with weights that leave some
// action out now and then, and that give nodes of two and three actions alike.
NodeLock some_lock(const SolveSpec& spec, std::uint64_t player) {
  NodeLock lock;
  lock.player = player;
  int n = 0;
  for (const InfosetListing& listing : collect_infoset_keys(shape_only_game(spec), player)) {
    if (n++ % 3 != 0) continue;
    std::vector<double> w;
    // The listings that get here have n at 1, 4, 7 and so on, so the weights run 1, 2, 0. A node
    // of two actions gets 1 and 2, and a node of three has its last action left out. They do not
    // sum to 1; normalising is left to the solve run.
    for (std::size_t k = 0; k < listing.actions.size(); ++k) w.push_back(static_cast<double>((n + k) % 3));
    if (w[0] + w[1] == 0.0) w[0] = 1.0;
    lock.strategies[listing.key] = w;
  }
  return lock;
}

// The cases below fill the fields by position, so a new field belongs at the end with a default. A
// value such as lock_player can only be given together with the stack and max_raises before it.
struct CompareCase {
  const char* name;
  StreetScope scope;
  bool es;
  std::uint64_t buckets;
  std::uint64_t deals;
  std::uint64_t iterations;
  std::uint64_t threads;
  double stack = 100.0;
  std::uint64_t max_raises = 2;
  int lock_player = -1;  // -1: none, 2: an empty lock on player 1
  bool large = false;    // skipped under the sanitizer
};

// GoogleTest finds this overload by argument type and prints the case's name instead of the bytes
// of the struct.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

SolveSpec spec_of(const CompareCase& c) {
  SolveSpec spec;
  spec.scope = c.scope;
  spec.algo_es = c.es;
  spec.buckets = c.buckets;
  spec.deals = c.deals;
  spec.iterations = c.iterations;
  spec.seed = 11;
  spec.stack = c.stack;
  spec.max_raises = c.max_raises;
  // This has to come last, since some_lock builds a game from the spec and needs its scope,
  // buckets, stack and raises already set. The empty lock of value 2 changes no node but still
  // sends the run through its locked branches, such as the one-sided exploitability.
  if (c.lock_player == 2) {
    spec.nodelock = NodeLock{{}, 1};
  } else if (c.lock_player >= 0) {
    spec.nodelock = some_lock(spec, static_cast<std::uint64_t>(c.lock_player));
  }
  return spec;
}

class AgainstReference : public ::testing::TestWithParam<CompareCase> {};

// Runs both solvers on one spec and compares from the inside out: deals, merged tables, generator
// states, strategy, then the finished result. The first failing check therefore points at the
// earliest stage where the two part.
TEST_P(AgainstReference, SameRunBitForBit) {
  const CompareCase& c = GetParam();
  if (c.large && kUnderSanitizer) GTEST_SKIP() << "too slow under the sanitizer";
  const SolveSpec spec = spec_of(c);

  // Deals drawn side by side equal the ones drawn one after another.
  const std::vector<SampledDeal> deals = ref::sample_deals(spec);
  EXPECT_EQ(sample_deals(spec, c.threads), deals);

  const SolveProgress fast_progress = make_solve_progress();
  const SolveProgress ref_progress = make_solve_progress();
  SolveTrace fast_trace;
  ref::SolveTrace ref_trace;
  const Result<WorkbenchResult> fast = run_solve_traced(spec, fast_progress, c.threads, &fast_trace);
  const Result<WorkbenchResult> slow = ref::run_solve_with_threads(spec, ref_progress, c.threads, &ref_trace);
  ASSERT_TRUE(fast.ok()) << fast.error();
  ASSERT_TRUE(slow.ok()) << slow.error();
  // The blocks add their chunks to the counter as they finish them, so it must end at exactly the
  // requested number of iterations, 0 included.
  EXPECT_EQ(fast_progress->load(), spec.iterations);
  EXPECT_EQ(ref_progress->load(), spec.iterations);

  // The traces are filled only by a run that succeeds, and the lines below dereference merged, so
  // these checks have to stop the test.
  ASSERT_TRUE(fast_trace.merged.has_value());
  ASSERT_TRUE(ref_trace.merged.has_value());
  // The explicit return type makes both alternatives yield the same base reference, which
  // std::visit requires; it also avoids copying the tables.
  const ref::BlockState& ref_state =
      std::visit([](const auto& s) -> const ref::BlockState& { return s; }, *ref_trace.merged);
  const TableSnapshot fast_regrets = snapshot(*fast_trace.game, fast_trace.merged->regrets);
  const TableSnapshot fast_sums = snapshot(*fast_trace.game, fast_trace.merged->strategy_sums);
  EXPECT_EQ(first_difference(fast_regrets, snapshot(ref_state.regrets)), "");
  EXPECT_EQ(first_difference(fast_sums, snapshot(ref_state.strategy_sums)), "");
  // Two empty tables would compare as equal too, so a run in which someone decides must have left
  // entries behind.
  if (spec.iterations > 0 && spec.stack > 1.0) {  // below the blind nobody ever decides
    EXPECT_FALSE(fast_sums.empty());
  }
  // SplitMix64 moves its state by a fixed step per draw, so equal end states from equal seeds mean
  // that a block drew equally many numbers in both runs.
  EXPECT_EQ(fast_trace.block_rngs, ref_trace.block_rngs);
  EXPECT_EQ(first_difference(snapshot(fast_trace.strategy), snapshot(ref_trace.strategy)), "");

  EXPECT_EQ(fast->version, slow->version);
  EXPECT_EQ(bits(fast->exploitability), bits(slow->exploitability)) << fast->exploitability << " " << slow->exploitability;
  EXPECT_EQ(result_csv(*fast), result_csv(*slow));
  // The loop indexes both row lists, so a difference in length has to end the test here; the same
  // holds for the action lists inside.
  ASSERT_EQ(fast->rows.size(), slow->rows.size());
  for (std::size_t b = 0; b < fast->rows.size(); ++b) {
    EXPECT_EQ(fast->rows[b].bucket, slow->rows[b].bucket);
    EXPECT_EQ(bits(fast->rows[b].ev), bits(slow->rows[b].ev)) << "bucket " << b;
    ASSERT_EQ(fast->rows[b].actions.size(), slow->rows[b].actions.size());
    for (std::size_t k = 0; k < fast->rows[b].actions.size(); ++k) {
      EXPECT_EQ(fast->rows[b].actions[k].action, slow->rows[b].actions[k].action);
      EXPECT_EQ(bits(fast->rows[b].actions[k].freq), bits(slow->rows[b].actions[k].freq)) << "bucket " << b;
    }
  }
  // The elapsed time differs from run to run and is dropped; all other meta values, the
  // exploitability among them, must agree.
  std::map<std::string, double> fast_meta = fast->meta;
  std::map<std::string, double> slow_meta = slow->meta;
  fast_meta.erase("seconds");
  slow_meta.erase("seconds");
  EXPECT_EQ(fast_meta, slow_meta);
}

using S = StreetScope;

// The values after the thread count are stack, max_raises, lock_player and large, so 100.0, 2, -1,
// true is a case without a lock that the sanitizer build skips. The lambda at the end turns each
// name into part of a test name, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Specs, AgainstReference,
    ::testing::Values(
        CompareCase{"river_cfr", S::River, false, 6, 40, 300, 1},
        CompareCase{"river_es", S::River, true, 6, 40, 3000, 1},
        CompareCase{"river_es_two_blocks", S::River, true, 5, 30, 65537, 4, 100.0, 2, -1, true},
        CompareCase{"river_cfr_two_blocks_locked", S::River, false, 4, 12, 65536, 2, 100.0, 2, 0, true},
        CompareCase{"river_cfr_lock_p1", S::River, false, 5, 25, 200, 3, 100.0, 2, 1},
        CompareCase{"river_es_lock_p0", S::River, true, 5, 25, 2000, 3, 100.0, 2, 0},
        CompareCase{"river_es_lock_p1", S::River, true, 5, 25, 2000, 1, 100.0, 2, 1},
        CompareCase{"river_es_empty_lock", S::River, true, 4, 20, 1000, 2, 100.0, 2, 2},
        CompareCase{"river_cfr_many_raises", S::River, false, 3, 10, 60, 2, 100.0, 5},
        CompareCase{"river_es_no_raises", S::River, true, 3, 10, 600, 2, 100.0, 0},
        CompareCase{"river_cfr_no_iterations", S::River, false, 4, 10, 0, 4},
        CompareCase{"turn_cfr", S::TurnRiver, false, 4, 8, 60, 1},
        CompareCase{"turn_es_two_blocks_locked", S::TurnRiver, true, 4, 5, 65536, 8, 100.0, 2, 1, true},
        CompareCase{"turn_es", S::TurnRiver, true, 5, 10, 1500, 3},
        CompareCase{"turn_cfr_lock_p0", S::TurnRiver, false, 3, 6, 40, 2, 100.0, 2, 0},
        CompareCase{"turn_es_lock_p1", S::TurnRiver, true, 4, 8, 800, 4, 100.0, 2, 1},
        CompareCase{"turn_es_stack_3", S::TurnRiver, true, 4, 8, 800, 2, 3.0},
        CompareCase{"turn_cfr_stack_2", S::TurnRiver, false, 4, 8, 60, 1, 2.0},
        CompareCase{"flop_cfr", S::FlopTurnRiver, false, 3, 3, 12, 1},
        CompareCase{"flop_es", S::FlopTurnRiver, true, 3, 4, 600, 2},
        CompareCase{"flop_es_lock_p0", S::FlopTurnRiver, true, 3, 4, 400, 3, 100.0, 2, 0},
        CompareCase{"flop_cfr_lock_p1", S::FlopTurnRiver, false, 2, 3, 10, 2, 100.0, 1, 1},
        CompareCase{"flop_es_stack_5", S::FlopTurnRiver, true, 3, 4, 600, 2, 5.0},
        CompareCase{"flop_cfr_stack_below_blind", S::FlopTurnRiver, false, 2, 3, 8, 1, 0.75},
        CompareCase{"flop_es_stack_3_no_raises", S::FlopTurnRiver, true, 3, 5, 600, 2, 3.0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The solvers on their own: the same tables and generator state whatever chunks the iterations
// come in, on one side in uneven chunks, on the other in one go.
TEST(DenseSolver, UnevenChunksGiveTheReferenceTables) {
  struct Case {
    StreetScope scope;
    bool es;
    int lock_player;
    std::uint64_t total;
  };
  // One round of these adds up to 24 iterations. The 0 checks that a call without iterations
  // leaves tables and generator alone, and the odd sizes put the chunk borders at different places
  // than a single call would.
  const std::vector<std::uint64_t> chunks{1, 0, 7, 2, 13, 1};
  for (const Case& c : std::vector<Case>{{S::River, false, -1, 24},
                                         {S::River, true, 1, 240},
                                         {S::TurnRiver, true, 0, 240},
                                         {S::TurnRiver, false, 1, 24},
                                         {S::FlopTurnRiver, true, -1, 120},
                                         {S::FlopTurnRiver, false, 0, 6}}) {
    // The 0 iterations do not matter here, because the solvers are called directly with their own
    // start and count.
    CompareCase cc{"chunks", c.scope, c.es, 4, 9, 0, 1, 100.0, 2, c.lock_player};
    const SolveSpec spec = spec_of(cc);
    const BucketGame game = build_bucket_game(spec, sample_deals(spec));
    std::optional<LockedStrategy> lock;
    if (spec.nodelock) {
      Result<LockedStrategy> l = normalise_node_lock(game, *spec.nodelock);
      ASSERT_TRUE(l.ok()) << l.error();
      lock = *l;
    }
    const std::uint64_t start = 1000;  // a later block: the weights carry the global numbers
    ref::BlockSolver slow = ref::new_block_solver(spec, game, lock);
    // Both solvers get the seed of block index 2, matching the later start number; the final
    // generator states can only agree when the seeds do.
    std::visit([&](auto& s) { s.rng = block_seed(spec.seed, 2); }, slow);
    std::uint64_t total = 0;
    for (const std::uint64_t n : chunks) total += n;
    total *= c.total / 24;
    std::visit(
        [&](auto& s) {
          // The two run functions take different state types, so the choice has to be made at
          // compile time: with a plain if, neither instantiation would compile.
          if constexpr (std::is_same_v<std::decay_t<decltype(s)>, ref::EsMccfrState>) {
            ref::mccfr_run_iterations(s, start, total);
          } else {
            ref::cfr_run_iterations(s, start, total);
          }
        },
        slow);

    const DenseGame dense = build_dense_game(game, lock);
    DenseSolver fast = new_dense_solver(dense, spec.algo_es);
    // The reference sets this exponent inside new_block_solver; the dense solver is built directly
    // here and needs it set by hand.
    if (spec.algo_es) fast.strategy_exponent = 1.5;
    fast.rng = block_seed(spec.seed, 2);
    std::uint64_t done = 0;
    // total is a multiple of the chunk list's sum, so whole rounds end exactly on it. done carries
    // on through the chunks and keeps the iteration numbers the same as in the single reference
    // call.
    while (done < total) {
      for (const std::uint64_t n : chunks) {
        dense_run_iterations(fast, start + done, n);
        done += n;
      }
    }
    const ref::BlockState& r = std::visit([](const auto& s) -> const ref::BlockState& { return s; }, slow);
    const std::string label = std::string(scope_name(c.scope)) + (c.es ? " es" : " cfr+");
    EXPECT_EQ(fast.rng, r.rng) << label;
    EXPECT_EQ(first_difference(snapshot(dense, fast.regrets), snapshot(r.regrets)), "") << label;
    EXPECT_EQ(first_difference(snapshot(dense, fast.strategy_sums), snapshot(r.strategy_sums)), "") << label;
    EXPECT_EQ(first_difference(snapshot(dense_average_strategy(fast, lock)), snapshot(ref::block_average_strategy(slow))),
              "")
        << label;
  }
}

// Exploitability and deal values on several threads and in small batches (the whole runs above
// are too small to start threads for them), of a trained profile and of profiles no solver exports:
// empty rows, rows that lack actions or name ones a node does not have, negative and all-zero rows.
TEST(DenseExploitability, ParallelWalksGiveTheReferenceValues) {
  SolveSpec spec;
  spec.scope = S::TurnRiver;
  spec.buckets = 3;
  spec.deals = 13;
  spec.seed = 4;
  const BucketGame game = build_bucket_game(spec, sample_deals(spec));
  const DenseGame dense = build_dense_game(game, std::nullopt);

  // Any profile would do for comparing the two walks; this one comes from 400 sampled iterations,
  // so its probabilities are not round numbers and rounding differences have a chance to show.
  DenseSolver trainer = new_dense_solver(dense, true);
  trainer.strategy_exponent = 1.5;
  trainer.rng = 77;
  dense_run_iterations(trainer, 0, 400);
  const StrategyMap trained = dense_average_strategy(trainer, std::nullopt);

  // Several rows do not sum to 1: Bet2 3.0 with Check -1.0 gives 2, and Raise1 2.0 with Call 1.0
  // gives 3. Both sides receive the rows exactly as written, so any difference in how they treat
  // raw weights reaches the compared values.
  StrategyMap odd;
  odd["P0:Tb0"] = {{"Check", 0.0}, {"Bet1", 0.0}};
  odd["P0:Tb1"] = {{"Bet2", 3.0}, {"Check", -1.0}};
  odd["P1:Tb0"] = {{"Bet1", 1.0}};
  odd["P1:Tb1:B1"] = {{"Raise1", 2.0}, {"Call", 1.0}};
  odd["P0:Rb2"] = {};
  odd["P1:Rb1:B2"] = {{"Fold", 1.0}, {"Raise9", 5.0}};
  odd["P0:Xb0"] = {{"Check", 1.0}};

  struct Walk {
    std::uint64_t threads;
    std::size_t batch;
  };
  for (const StrategyMap* profile : std::vector<const StrategyMap*>{&trained, &odd}) {
    // The reference values do not depend on threads or batches, so they are computed once per
    // profile and reused for all the walks.
    const double both = ref::exploitability(game, *profile, 4);
    const double one_side[2] = {ref::exploitability_one_side(game, 0, *profile, 3),
                                ref::exploitability_one_side(game, 1, *profile, 3)};
    // Without this the checks below could pass on two zeros and prove little.
    EXPECT_GT(both, 0.0);
    for (const Walk w : std::vector<Walk>{{1, 0}, {4, 0}, {3, 2}, {5, 1}, {2, 5}}) {
      const std::string label = std::to_string(w.threads) + " threads, batches of " + std::to_string(w.batch);
      EXPECT_EQ(bits(dense_exploitability(dense, *profile, 4, w.threads, w.batch)), bits(both)) << label;
      for (const std::uint64_t player : {0u, 1u}) {
        EXPECT_EQ(bits(dense_exploitability_one_side(dense, player, *profile, 3, w.threads, w.batch)),
                  bits(one_side[player]))
            << label << ", player " << player;
      }
      for (const std::uint64_t responder : {0u, 1u}) {
        // One pass's sums, with the seed's choices and with choices the reference found.
        ref::ChoiceMap choices = ref::initial_choices(game, *profile, responder);
        for (int pass = 0; pass < 2; ++pass) {
          // The root's weights as a pass takes them: each deal's probability over their sum.
          const double p = 1.0 / static_cast<double>(game.deals.size());
          // Thirteen rounded copies of 1/13 need not add up to exactly 1.0, so the weight is
          // divided by the sum as computed. Leaving the division out could change the last bits.
          double total = 0.0;
          for (std::size_t k = 0; k < game.deals.size(); ++k) total += p;
          ref::PassAccumulator slow;
          History h;
          for (std::size_t k = 0; k < game.deals.size(); ++k) {
            // Each walk starts again from a history that holds nothing but its deal, while slow
            // gathers the sums of all deals in deal order.
            h.assign(1, TreeAction::deal(k));
            ref::br_pass_value(game, h, responder, choices, *profile, slow, p / total, 1.0);
          }
          EXPECT_EQ(first_difference(snapshot(dense_pass_sums(dense, responder, choices, *profile, w.threads, w.batch)),
                                     snapshot(slow)),
                    "")
              << label << ", responder " << responder;
          // One reference pass supplies the choices for the second round. Both sides are given the
          // same ones, so a difference there comes from that round's sums and not from an earlier
          // choice.
          choices = ref::best_response(game, responder, *profile, choices, 1);
        }
      }
      const DenseProfile raw = dense_raw_profile(dense, *profile);
      const std::vector<double> ev = dense_deal_values(dense, raw, raw, w.threads);
      // The dense side values all deals in one call and the reference walks them one at a time;
      // comparing per deal shows which one differs, where a mean would hide it.
      for (std::size_t k = 0; k < game.deals.size(); ++k) {
        const TreeAction deal[] = {TreeAction::deal(k)};
        EXPECT_EQ(bits(ev[k]), bits(profile_ev(game, deal, *profile))) << label << ", deal " << k;
      }
    }
  }
}

}  // namespace
}  // namespace quarro::solve
