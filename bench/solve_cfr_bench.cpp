// The solver at the workbench's default spot (bet1 0.5, bet2 1, 2 raises, 25 buckets, 5000 deals,
// 100 bb, seed 42, 200,000 iterations) for each street scope and both algorithms: the engine's
// dense forms and, where the test tree is configured, the plain reference forms they reproduce, in
// the same run. Each case's label says what it ran.
//
// The reference replays every node's history and hashes every table key, so its whole solves and
// its best response are only timed where they finish in reasonable time (fewer deals or iterations
// further up the streets; the label says so).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <thread>

#include "dense_br.hpp"
#include "dense_solvers.hpp"
#include "workbench.hpp"

#if defined(QUARRO_HAVE_SOLVE_REFERENCE)
#include "ref_br.hpp"
#include "ref_workbench.hpp"
#endif

namespace quarro::solve {
namespace {

constexpr std::uint64_t kWholeSolveThreads = 8;

SolveSpec default_spec(StreetScope scope, bool es) {
  SolveSpec s;  // the workbench defaults
  s.scope = scope;
  s.algo_es = es;
  return s;
}

std::uint64_t machine_threads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

std::string scope_label(StreetScope scope) { return std::string(scope_name(scope)); }
std::string algo_label(bool es) { return es ? " esdcfr" : " cfrp"; }

// The sampled game of a spec, drawn once per process and scope (the deals are the same for both
// algorithms and both forms).
const BucketGame& default_game(StreetScope scope) {
  static std::optional<BucketGame> games[3];
  auto& g = games[static_cast<int>(scope)];
  if (!g) {
    const SolveSpec spec = default_spec(scope, true);
    g = build_bucket_game(spec, sample_deals(spec, machine_threads()));
  }
  return *g;
}

// ---- Deal sampling ----

void BM_SampleDeals(benchmark::State& state) {
  const auto scope = static_cast<StreetScope>(state.range(0));
  const SolveSpec spec = default_spec(scope, true);
  const std::uint64_t threads = static_cast<std::uint64_t>(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(sample_deals(spec, threads));
  state.SetLabel("dense " + scope_label(scope) + ", 5000 deals, " + std::to_string(threads) + " threads");
}
BENCHMARK(BM_SampleDeals)
    ->ArgsProduct({{0, 1, 2}, {1, 8}})
    ->ArgNames({"scope", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- One iteration on one block ----

// One solver iteration per benchmark iteration, on one block state: the cost of an iteration at the
// spot's current stage of learning (tables warm after the first few).
void BM_DenseIteration(benchmark::State& state) {
  const auto scope = static_cast<StreetScope>(state.range(0));
  const bool es = state.range(1) != 0;
  const SolveSpec spec = default_spec(scope, es);
  const DenseGame game = build_dense_game(default_game(scope), std::nullopt);
  DenseSolver solver = new_dense_solver(game, es);
  if (es) solver.strategy_exponent = 1.5;
  solver.rng = block_seed(spec.seed, 0);
  std::uint64_t done = 0;
  for (auto _ : state) {
    dense_run_iterations(solver, done, 1);
    ++done;
  }
  state.SetLabel("dense " + scope_label(scope) + algo_label(es) + ", 5000 deals");
}
BENCHMARK(BM_DenseIteration)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"scope", "es"})
    ->Unit(benchmark::kMicrosecond);

#if defined(QUARRO_HAVE_SOLVE_REFERENCE)
void BM_ReferenceIteration(benchmark::State& state) {
  const auto scope = static_cast<StreetScope>(state.range(0));
  const bool es = state.range(1) != 0;
  const SolveSpec spec = default_spec(scope, es);
  reference::BlockSolver solver = reference::new_block_solver(spec, default_game(scope), std::nullopt);
  std::visit([&](auto& s) { s.rng = block_seed(spec.seed, 0); }, solver);
  std::uint64_t done = 0;
  for (auto _ : state) {
    if (auto* m = std::get_if<reference::EsMccfrState>(&solver)) {
      reference::mccfr_run_iterations(*m, done, 1);
    } else {
      reference::cfr_run_iterations(std::get<reference::CfrPlusState>(solver), done, 1);
    }
    ++done;
  }
  state.SetLabel("reference " + scope_label(scope) + algo_label(es) + ", 5000 deals");
}
BENCHMARK(BM_ReferenceIteration)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"scope", "es"})
    ->Unit(benchmark::kMicrosecond);
#endif

// ---- Exploitability of a briefly trained strategy (4 best-response passes per player) ----

StrategyMap trained_strategy(const DenseGame& game) {
  DenseSolver s = new_dense_solver(game, true);
  s.strategy_exponent = 1.5;
  s.rng = block_seed(42, 0);
  dense_run_iterations(s, 0, 20000);
  return dense_average_strategy(s, std::nullopt);
}

void BM_DenseExploitability(benchmark::State& state) {
  const auto scope = static_cast<StreetScope>(state.range(0));
  const std::uint64_t threads = static_cast<std::uint64_t>(state.range(1));
  const DenseGame game = build_dense_game(default_game(scope), std::nullopt);
  const StrategyMap avg = trained_strategy(game);
  for (auto _ : state) benchmark::DoNotOptimize(dense_exploitability(game, avg, kBestResponsePasses, threads));
  state.SetLabel("dense " + scope_label(scope) + ", 5000 deals, " + std::to_string(threads) + " threads");
}
BENCHMARK(BM_DenseExploitability)
    ->ArgsProduct({{0, 1, 2}, {1, 8}})
    ->ArgNames({"scope", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#if defined(QUARRO_HAVE_SOLVE_REFERENCE)
// The reference on the river at the defaults; further up it would take minutes, so it is timed on
// the first 500 (turn) or 50 (flop) deals, against the dense form on the same reduced game.
void BM_ReferenceExploitability(benchmark::State& state) {
  const auto scope = static_cast<StreetScope>(state.range(0));
  const bool dense = state.range(1) != 0;
  BucketGame game = default_game(scope);
  const std::size_t deals = scope == StreetScope::River ? 5000 : scope == StreetScope::TurnRiver ? 500 : 50;
  game.deals.resize(deals);
  const DenseGame dgame = build_dense_game(game, std::nullopt);
  const StrategyMap avg = trained_strategy(dgame);
  for (auto _ : state) {
    if (dense) {
      benchmark::DoNotOptimize(dense_exploitability(dgame, avg, kBestResponsePasses, 1));
    } else {
      benchmark::DoNotOptimize(reference::exploitability(game, avg, kBestResponsePasses));
    }
  }
  state.SetLabel(std::string(dense ? "dense" : "reference") + " " + scope_label(scope) + ", " +
                 std::to_string(deals) + " deals, 1 thread");
}
BENCHMARK(BM_ReferenceExploitability)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"scope", "dense"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
#endif

// ---- Whole solves ----

void report(benchmark::State& state, const Result<WorkbenchResult>& r) {
  if (!r.ok()) {
    state.SkipWithError(r.error().c_str());
    return;
  }
  state.counters["exploitability"] = r->exploitability;
  state.counters["threads"] = r->meta.at("threads");
}

// run_solve at the defaults on 8 threads: deals, blocks, merge, export, exploitability, rows.
void BM_WholeSolve(benchmark::State& state) {
  const auto scope = static_cast<StreetScope>(state.range(0));
  const bool es = state.range(1) != 0;
  const SolveSpec spec = default_spec(scope, es);
  for (auto _ : state) {
    const SolveProgress progress = make_solve_progress();
    report(state, run_solve_with_threads(spec, progress, kWholeSolveThreads));
  }
  state.SetLabel("dense " + scope_label(scope) + algo_label(es) + ", 5000 deals, 200000 iterations, 8 threads");
}
BENCHMARK(BM_WholeSolve)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"scope", "es"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

#if defined(QUARRO_HAVE_SOLVE_REFERENCE)
// The reference's whole run: the default river solve with ES-DCFR, and the same with a tenth of the
// iterations for CFR+ (its passes walk the whole deal tree and scan the deal list at the root).
void BM_ReferenceWholeSolve(benchmark::State& state) {
  const bool es = state.range(0) != 0;
  SolveSpec spec = default_spec(StreetScope::River, es);
  if (!es) spec.iterations = 20000;
  for (auto _ : state) {
    const SolveProgress progress = make_solve_progress();
    report(state, reference::run_solve_with_threads(spec, progress, kWholeSolveThreads));
  }
  state.SetLabel("reference river" + algo_label(es) + ", 5000 deals, " + std::to_string(spec.iterations) +
                 " iterations, 8 threads");
}
BENCHMARK(BM_ReferenceWholeSolve)->Arg(1)->Arg(0)->ArgName("es")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
#endif

}  // namespace
}  // namespace quarro::solve
