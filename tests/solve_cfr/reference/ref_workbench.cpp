/*
 * Takes a solve spec through the whole run on plain data structures and returns rows, version,
 * exploitability and meta values. run_solve_with_threads turns exceptions into failed results
 * around solve_on_this_thread, which samples the deals, builds the game and normalises the lock.
 * The iterations are then split into blocks that own their game, lock and generator, so workers
 * share nothing they change but the progress counter. Finally the blocks are merged in index
 * order, and the strategy, exploitability and rows are read from the merged state.
 */
#include "ref_workbench.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <new>
#include <numeric>

#include "eval.hpp"
#include "flop_turn_river.hpp"
#include "parallel.hpp"
#include "ref_br.hpp"
#include "rng.hpp"
#include "solve_text.hpp"

namespace quarro::reference {
namespace {

constexpr const char* kPanicText = "workbench 求解线程 panic";
// Reported for all three first actions of a bucket whose strategy row is missing or has no weight.
constexpr double kUntouchedFreq = 0.3333333333333333;

// Appends one bucket per player for one street, so the caller must go from the first street to the
// river. The flop branch draws from rng, player 0 before player 1; swapping the two would change
// the flop strengths and what is dealt afterwards.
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

Result<WorkbenchResult> solve_on_this_thread(const SolveSpec& spec, const SolveProgress& progress,
                                             std::uint64_t hardware_threads, SolveTrace* trace) {
  const auto started = std::chrono::steady_clock::now();

  if (Status s = validate_solve_spec(spec); !s) return fail(s.error());
  BucketGame game = build_bucket_game(spec, reference::sample_deals(spec));
  std::optional<LockedStrategy> lock;
  if (spec.nodelock) {
    Result<LockedStrategy> normalised = normalise_node_lock(game, *spec.nodelock);
    if (!normalised) return fail(normalised.error());
    lock = std::move(normalised).value();
  }

  const std::vector<SolveBlock> blocks = split_blocks(spec.iterations, hardware_threads);
  Result<std::vector<BlockSolver>> solved = reference::run_blocks_scoped(blocks, spec, game, lock, progress);
  if (!solved) return fail(solved.error());
  // The generator states are copied out now because merge_blocks takes the blocks over and keeps
  // only block 0's state.
  std::vector<std::uint64_t> rngs;
  for (const BlockSolver& b : *solved) rngs.push_back(std::visit([](const auto& s) { return s.rng; }, b));
  Result<BlockSolver> merged = reference::merge_blocks(std::move(solved).value());
  if (!merged) return fail(merged.error());

  const StrategyMap strategy = reference::block_average_strategy(*merged);
  const BucketGame& base_game = std::visit([](const auto& s) -> const BucketGame& { return s.game; }, *merged);
  // With a lock, the player passed is the one who is not locked: 1 - 0 = 1 for a locked player 0.
  // lock holds a value whenever spec.nodelock does.
  const double exploit = spec.nodelock ? exploitability_one_side(base_game, 1 - lock->player, strategy, kBestResponsePasses)
                                       : exploitability(base_game, strategy, kBestResponsePasses);

  WorkbenchResult result;
  result.rows = reference::result_rows(spec, base_game, strategy);
  // The version depends on scope, bucket count, algorithm and the first 12 hex digits of the
  // strategy's digest, so timing has no influence on it.
  const std::string digest = sha256_hex(strategy_fingerprint_text(strategy));
  result.version = concat({"wb-", scope_name(spec.scope), dec(spec.buckets), "-", spec.algo_es ? "esdcfr" : "cfrp", "-",
                            std::string_view(digest).substr(0, 12)});
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
  result.seconds = static_cast<double>(whole.count()) + static_cast<double>(nanos.count()) / 1e9;
  result.exploitability = exploit;

  auto& meta = result.meta;
  meta["iterations"] = static_cast<double>(spec.iterations);
  meta["buckets"] = static_cast<double>(spec.buckets);
  meta["deals"] = static_cast<double>(spec.deals);
  meta["stack"] = spec.stack;
  meta["bet1"] = spec.bet1;
  meta["bet2"] = spec.bet2;
  meta["max_raises"] = static_cast<double>(spec.max_raises);
  meta["streets"] = static_cast<double>(scope_streets(spec.scope));
  // The number of blocks the iterations were split into, which need not equal hardware_threads.
  meta["threads"] = static_cast<double>(blocks.size());
  if (spec.algo_es) meta["algo_es"] = 1.0;
  if (spec.nodelock) meta["nodelock"] = 1.0;
  meta["exploitability"] = result.exploitability;
  meta["seconds"] = result.seconds;
  // base_game refers into merged, so the game is copied before merged is moved out, and nothing
  // may read base_game after that move.
  if (trace != nullptr) {
    trace->game = base_game;
    trace->block_rngs = std::move(rngs);
    trace->strategy = strategy;
    trace->merged = std::move(merged).value();
  }
  return result;
}

}  // namespace

std::vector<SampledDeal> sample_deals(const SolveSpec& spec) {
  const std::uint8_t buckets = static_cast<std::uint8_t>(spec.buckets);
  const std::uint64_t streets = scope_streets(spec.scope);
  std::uint64_t rng = splitmix64_mix(spec.seed + kSplitMix64Gamma);

  std::vector<SampledDeal> deals;
  deals.reserve(spec.deals);
  for (std::uint64_t n = 0; n < spec.deals; ++n) {
    std::array<std::uint8_t, 52> deck{};
    std::iota(deck.begin(), deck.end(), std::uint8_t{0});
    // A partial Fisher-Yates shuffle: nine swaps settle positions 51 down to 43, exactly the cards
    // read below, two for each player and five for the board. Position i swaps with some j from 0
    // to i, so no card can appear twice.
    for (std::size_t i = 51; i >= 43; --i) {
      const std::uint64_t j = splitmix64_next(rng) % (i + 1);
      std::swap(deck[i], deck[j]);
    }
    SampledDeal deal;
    deal.p0_hole = {deck[43], deck[44]};
    deal.p1_hole = {deck[45], deck[46]};
    deal.board = {deck[47], deck[48], deck[49], deck[50], deck[51]};

    // With three streets the second argument runs 2, 1, 0, that is flop, turn, river. The first
    // bucket in each list therefore belongs to the first street, which result_rows relies on when
    // it calls front().
    for (std::uint64_t s = 0; s < streets; ++s) bucket_street(deal, streets - 1 - s, buckets, rng);

    const std::array<std::uint8_t, 7> hand0{deal.p0_hole[0], deal.p0_hole[1], deal.board[0], deal.board[1],
                                            deal.board[2],   deal.board[3],   deal.board[4]};
    const std::array<std::uint8_t, 7> hand1{deal.p1_hole[0], deal.p1_hole[1], deal.board[0], deal.board[1],
                                            deal.board[2],   deal.board[3],   deal.board[4]};
    const std::uint32_t v0 = evaluate7(hand0);
    const std::uint32_t v1 = evaluate7(hand1);
    // 1 when player 0's hand has the higher value, 0 when player 1's has, 2 when they are equal.
    deal.showdown = v0 > v1 ? 1 : (v1 > v0 ? 0 : 2);
    deals.push_back(std::move(deal));
  }
  return deals;
}

std::vector<BucketRow> result_rows(const SolveSpec& spec, const BucketGame& game, const StrategyMap& strategy) {
  const std::string letter(first_street_letter(spec.scope));
  const std::array<TreeAction, 3> first_actions{TreeAction::check(), TreeAction::bet(0), TreeAction::bet(1)};
  std::vector<BucketRow> rows;
  rows.reserve(spec.buckets);
  for (std::uint64_t b = 0; b < spec.buckets; ++b) {
    const std::string key = concat({"P0:", letter, "b", dec(b)});
    const auto row = strategy.find(key);
    double m = 0.0;
    if (row != strategy.end()) {
      for (const auto& [text, p] : row->second) m += p;
    }
    BucketRow out;
    out.bucket = b;
    for (const TreeAction& a : first_actions) {
      const std::string text = fmt_tree_action(a);
      double freq = kUntouchedFreq;
      // A bucket without a row leaves m at 0.0 and keeps kUntouchedFreq, so the row is looked into
      // only after this check. An action missing from a row that has weight is reported as 0.0,
      // not as a third.
      if (m > kEmptySum) {
        const auto it = row->second.find(text);
        freq = it == row->second.end() ? 0.0 : it->second;
      }
      out.actions.push_back({text, freq});
    }
    double sum = 0.0;
    std::uint64_t n = 0;
    for (std::size_t k = 0; k < game.deals.size(); ++k) {
      // The mean is taken over the deals whose first-street bucket for player 0 is b; a bucket no
      // deal falls into reports 0.0.
      if (game.deals[k].p0_buckets.front() != b) continue;
      const TreeAction deal[] = {TreeAction::deal(k)};
      sum += profile_ev(game, deal, strategy);
      ++n;
    }
    out.ev = n == 0 ? 0.0 : sum / static_cast<double>(n);
    rows.push_back(std::move(out));
  }
  return rows;
}

// The exponent 1.5 replaces the state's default of 1.0. The generator is still 0 here and has to
// be seeded before sampling, as solve_block does.
BlockSolver new_block_solver(const SolveSpec& spec, BucketGame game, std::optional<LockedStrategy> lock) {
  if (spec.algo_es) {
    EsMccfrState state = reference::new_mccfr_state(std::move(game));
    state.strategy_exponent = 1.5;
    state.lock = std::move(lock);
    return state;
  }
  CfrPlusState state = reference::new_cfr_state(std::move(game));
  state.lock = std::move(lock);
  return state;
}

BlockSolver solve_block(std::uint64_t index, const SolveBlock& block, const SolveSpec& spec, BucketGame game,
                        std::optional<LockedStrategy> lock, const SolveProgress& progress) {
  BlockSolver solver = reference::new_block_solver(spec, std::move(game), std::move(lock));
  // Seeding from the block's index, not from the worker, keeps the draws independent of thread
  // scheduling.
  std::visit([&](auto& state) { state.rng = block_seed(spec.seed, index); }, solver);
  const std::uint64_t chunk = block_chunk(block.count);
  std::uint64_t done = 0;
  while (done < block.count) {
    // The last chunk takes what is left: a count of 10 in chunks of 4 runs 4, 4, 2. Adding
    // block.start keeps the iteration numbers global, which the averaging weights depend on.
    const std::uint64_t n = std::min(chunk, block.count - done);
    if (auto* es = std::get_if<EsMccfrState>(&solver)) {
      mccfr_run_iterations(*es, block.start + done, n);
    } else {
      cfr_run_iterations(std::get<CfrPlusState>(solver), block.start + done, n);
    }
    done += n;
    if (progress) progress->fetch_add(n, std::memory_order_seq_cst);
  }
  return solver;
}

Result<std::vector<BlockSolver>> run_blocks_scoped(std::span<const SolveBlock> blocks, const SolveSpec& spec,
                                                   const BucketGame& game, const std::optional<LockedStrategy>& lock,
                                                   const SolveProgress& progress) {
  // Each block gets its own copies before any worker starts. A worker moves out only the elements
  // at its own index, so an index must not be run twice.
  std::vector<BucketGame> games(blocks.size(), game);
  std::vector<std::optional<LockedStrategy>> locks(blocks.size(), lock);
  const auto work = [&](std::size_t i) {
    return reference::solve_block(i, blocks[i], spec, std::move(games[i]), std::move(locks[i]), progress);
  };
  return run_scoped_workers<BlockSolver>(blocks.size(), work, kPanicText);
}

Result<BlockSolver> merge_blocks(std::vector<BlockSolver> blocks) {
  if (blocks.empty()) return fail("至少一个求解块");
  BlockSolver base = std::move(blocks.front());
  // The order is fixed by index because floating-point sums depend on the order of their terms,
  // and the results are compared bit for bit.
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    if (blocks[i].index() != base.index()) {
      return fail("internal error: entered unreachable code: 算法配置不一致的块合并");
    }
    std::visit(
        [&](auto& first) {
          using State = std::decay_t<decltype(first)>;
          merge_block_state(first, std::get<State>(blocks[i]));
        },
        base);
    // Frees the tables just added, so memory shrinks while the merge goes on.
    blocks[i] = BlockSolver{};
  }
  return base;
}

StrategyMap block_average_strategy(const BlockSolver& solver) {
  if (const auto* es = std::get_if<EsMccfrState>(&solver)) return mccfr_average_strategy(*es);
  return cfr_average_strategy(std::get<CfrPlusState>(solver));
}

Result<WorkbenchResult> run_solve_with_threads(const SolveSpec& spec, const SolveProgress& progress,
                                               std::uint64_t hardware_threads, SolveTrace* trace) {
  // bad_alloc derives from std::exception and so has to be caught first to keep its own message.
  // Failures returned as results pass through unchanged.
  try {
    return solve_on_this_thread(spec, progress, hardware_threads, trace);
  } catch (const std::bad_alloc&) {
    return fail("求解内存不足");
  } catch (const std::exception& e) {
    return fail(concat({"求解内部错误:", e.what()}));
  } catch (...) {
    return fail("求解内部错误");
  }
}

}  // namespace quarro::reference
