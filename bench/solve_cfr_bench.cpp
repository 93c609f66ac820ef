// The solver at the workbench's default spot (bet1 0.5, bet2 1, 2 raises, 25 buckets, 5000 deals,
// 100 bb, seed 42) for each street scope and both algorithms.
//
// This is the readable form of the solver: every node is found by replaying its history and every
// table entry is found by hashing its key text. At the defaults a flop-to-river solve takes minutes
// (its best response alone walks 5000 three-street trees eight times), so the turn and flop cases
// use fewer deals, and some whole solves fewer iterations; each case's label says what it ran.
#include <benchmark/benchmark.h>

#include <optional>

#include "br.hpp"
#include "workbench.hpp"

namespace quarro::solve {
namespace {

SolveSpec default_spec(StreetScope scope, bool es) {
  SolveSpec s;  // the workbench defaults
  s.scope = scope;
  s.algo_es = es;
  return s;
}

// Deals per scope for the per-iteration cases: the defaults on the river, fewer further up (the
// turn and flop strengths of 5000 deals alone take seconds).
std::uint64_t bench_deals(StreetScope scope) {
  switch (scope) {
    case StreetScope::River: return 5000;
    case StreetScope::TurnRiver: return 500;
    case StreetScope::FlopTurnRiver: return 100;
  }
  return 100;
}

std::string scope_label(StreetScope scope) { return std::string(scope_name(scope)); }

void BM_SampleDeals(benchmark::State& state) {
  const auto scope = static_cast<StreetScope>(state.range(0));
  SolveSpec spec = default_spec(scope, true);
  spec.deals = bench_deals(scope);
  for (auto _ : state) benchmark::DoNotOptimize(sample_deals(spec));
  state.SetLabel(scope_label(scope) + ", " + std::to_string(spec.deals) + " deals");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * spec.deals));
}
BENCHMARK(BM_SampleDeals)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One solver iteration per benchmark iteration, on one block state: the reported time is the cost
// of one iteration at the spot's current stage of learning (tables warm after the first few).
void BM_SolverIteration(benchmark::State& state) {
  const auto scope = static_cast<StreetScope>(state.range(0));
  const bool es = state.range(1) != 0;
  SolveSpec spec = default_spec(scope, es);
  spec.deals = bench_deals(scope);
  BlockSolver solver = new_block_solver(spec, build_bucket_game(spec, sample_deals(spec)), std::nullopt);
  std::visit([&](auto& s) { s.rng = block_seed(spec.seed, 0); }, solver);
  std::uint64_t done = 0;
  for (auto _ : state) {
    if (auto* m = std::get_if<EsMccfrState>(&solver)) {
      mccfr_run_iterations(*m, done, 1);
    } else {
      cfr_run_iterations(std::get<CfrPlusState>(solver), done, 1);
    }
    ++done;
  }
  state.SetLabel(scope_label(scope) + (es ? " esdcfr, " : " cfrp, ") + std::to_string(spec.deals) +
                 " deals");
}
BENCHMARK(BM_SolverIteration)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"scope", "es"})
    ->Unit(benchmark::kMicrosecond);

// Exploitability (4 best-response passes per player) of a briefly trained strategy.
void BM_Exploitability(benchmark::State& state) {
  const auto scope = static_cast<StreetScope>(state.range(0));
  SolveSpec spec = default_spec(scope, true);
  spec.deals = bench_deals(scope);
  BlockSolver solver = new_block_solver(spec, build_bucket_game(spec, sample_deals(spec)), std::nullopt);
  auto& s = std::get<EsMccfrState>(solver);
  s.rng = block_seed(spec.seed, 0);
  mccfr_run_iterations(s, 0, 2000);
  const StrategyMap avg = mccfr_average_strategy(s);
  for (auto _ : state) benchmark::DoNotOptimize(exploitability(s.game, avg, kBestResponsePasses));
  state.SetLabel(scope_label(scope) + ", " + std::to_string(spec.deals) + " deals");
}
BENCHMARK(BM_Exploitability)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole run_solve on the machine's threads: deals, blocks, merge, export, exploitability, rows.
// River runs at the defaults for both algorithms, and so does the turn with ES-DCFR. Turn CFR+ gets
// a tenth of the iterations (one block of ~300 us iterations would otherwise take over a minute) and
// the flop a tenth of the deals, since its best response walks every deal's three-street tree.
void BM_WholeSolve(benchmark::State& state) {
  const auto scope = static_cast<StreetScope>(state.range(0));
  const bool es = state.range(1) != 0;
  SolveSpec spec = default_spec(scope, es);
  if (scope == StreetScope::TurnRiver && !es) spec.iterations = 20000;
  if (scope == StreetScope::FlopTurnRiver) {
    spec.deals = 500;
    spec.iterations = es ? 200000 : 2000;
  }
  for (auto _ : state) {
    const SolveProgress progress = make_solve_progress();
    const Result<WorkbenchResult> r = run_solve(spec, progress);
    if (!r.ok()) {
      state.SkipWithError(r.error().c_str());
      break;
    }
    state.counters["exploitability"] = r->exploitability;
    state.counters["threads"] = r->meta.at("threads");
  }
  state.SetLabel(scope_label(scope) + (es ? " esdcfr, " : " cfrp, ") + std::to_string(spec.deals) + " deals, " +
                 std::to_string(spec.iterations) + " iterations");
}
BENCHMARK(BM_WholeSolve)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"scope", "es"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
}  // namespace quarro::solve
