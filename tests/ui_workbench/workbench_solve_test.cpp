// The solve run with an engine of the test's own: one solve at a time, errors, exceptions and a
// lost thread all bring the page back to idle; then one real small solve through the engine.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "temp_app.hpp"
#include "ui/state/app.hpp"
#include "ui/pages/workbench/workbench_logic.hpp"
#include "ui/pages/workbench/workbench_solve.hpp"
#include "workbench.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs solves and equity checks through a workbench page and polls for their outcome, as the
// program's frames do. start_solve runs the engine on another thread, and the result waits in a
// channel until take_solve_outcome moves it to the page. Until then page.solving() stays true and
// another start is ignored. Most tests pass in a small engine to control timing, errors and the
// spec they see; one uses the real engine and compares it with a direct run.
class SolveRunTest : public TempAppTest {
 protected:
  // Frames until the outcome has been taken, as the frame update does.
  bool wait_idle(std::chrono::seconds limit = 60s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      // The outcome reaches the page only through this call, so sleeping alone would never make
      // the page idle. It comes before the check, so an outcome that is already waiting ends the
      // loop on the first pass.
      take_solve_outcome(*app_);
      if (!app_->workbench.solving()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
};

// One row per bucket, numbered from 0, with all weight on Check. The row count is what the tests
// use to see that the bucket setting reached the engine.
solve::WorkbenchResult fake_result(std::uint64_t buckets) {
  solve::WorkbenchResult r;
  r.version = "test";
  for (std::uint64_t b = 0; b < buckets; ++b) r.rows.push_back({{{"Check", 1.0}, {"Bet1", 0.0}, {"Bet2", 0.0}}, b, 0.0});
  return r;
}

TEST_F(SolveRunTest, DoubleClickStartsOneSolveAndTheResultArrives) {
  // Atomic because the engine counts on its own thread.
  std::atomic<int> calls{0};
  std::promise<void> release;
  // The engine blocks on this gate, so the run can't end before the second click and the checks on
  // the running state. Without it a fast engine might finish first and the second click would
  // start a real second run.
  std::shared_future<void> gate = release.get_future().share();
  // Written by the engine thread without a lock, so it is read only after wait_idle, when the
  // engine has returned.
  solve::SolveSpec seen;
  SolveEngine engine = [&](const solve::SolveSpec& spec, const solve::SolveProgress& progress) -> solve::Result<solve::WorkbenchResult> {
    ++calls;
    seen = spec;
    progress->fetch_add(spec.iterations / 2);
    gate.wait();
    return fake_result(spec.buckets);
  };
  WorkbenchPage& page = app_->workbench;
  page.message = "旧错误";
  // The start derives the iteration count from the exponent: 10^5 gives the 100000 expected in
  // solve_total, spec.iters and the engine's own spec.
  page.iter_exponent = 5.0f;
  start_solve(page, app_->now(), engine);
  start_solve(page, app_->now(), engine);  // the second click while running does nothing
  ASSERT_TRUE(page.solving());
  EXPECT_FALSE(page.message);
  EXPECT_EQ(page.solve_total, 100000u);
  EXPECT_EQ(page.spec.iters, 100000u);
  take_solve_outcome(*app_);  // nothing yet
  EXPECT_TRUE(page.solving());
  release.set_value();
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(calls.load(), 1);
  ASSERT_TRUE(page.last_result);
  EXPECT_EQ(page.last_result->rows.size(), 25u);
  ASSERT_TRUE(page.last_result_spec);
  // The spec is kept with its result, so later edits to page.spec don't change what the result is
  // said to come from.
  EXPECT_EQ(page.last_result_spec->iters, 100000u);
  EXPECT_FALSE(page.solve_progress);
  EXPECT_EQ(last_toast(), kSolveDone);
  EXPECT_EQ(seen.iterations, 100000u);
  EXPECT_EQ(seen.seed, 42u);
  EXPECT_EQ(seen.scope, solve::StreetScope::River);
  EXPECT_FALSE(seen.nodelock);

  // Edits during a run apply to the next one; a new run clears the old result.
  start_solve(page, app_->now(), [](const solve::SolveSpec& s, const solve::SolveProgress&) -> solve::Result<solve::WorkbenchResult> {
    return fake_result(s.buckets);
  });
  // The start itself clears the old result. This holds even if the new engine has already
  // finished, because its outcome has not been taken yet.
  EXPECT_FALSE(page.last_result);
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(SolveRunTest, FailuresEndTheRunAndTheNextClickStartsAgain) {
  struct Case {
    const char* name;
    SolveEngine engine;
    std::string message;
  };
  // An engine can fail by returning an error or by throwing. Both must end as a message with the
  // same prefix; an exception that escaped the thread would end the whole process.
  const Case cases[] = {
      {"engine error",
       [](const solve::SolveSpec&, const solve::SolveProgress&) -> solve::Result<solve::WorkbenchResult> {
         return solve::fail("筹码深度无效");
       },
       "求解失败:筹码深度无效"},
      {"exception",
       [](const solve::SolveSpec&, const solve::SolveProgress&) -> solve::Result<solve::WorkbenchResult> {
         throw std::runtime_error("worker died");
       },
       "求解失败:worker died"},
  };
  for (const Case& c : cases) {
    WorkbenchPage& page = app_->workbench;
    // A result is planted so that the check below shows a failed run leaves none behind.
    page.last_result = fake_result(3);
    start_solve(page, app_->now(), c.engine);
    ASSERT_TRUE(wait_idle()) << c.name;
    EXPECT_EQ(page.message, c.message) << c.name;
    EXPECT_EQ(last_toast(), c.message) << c.name;
    EXPECT_EQ(app_->toasts.back().colour, 0xEF4444u) << c.name;
    EXPECT_FALSE(page.last_result) << c.name;
  }
  // The page is usable again.
  start_solve(app_->workbench, app_->now(), [](const solve::SolveSpec& s, const solve::SolveProgress&) -> solve::Result<solve::WorkbenchResult> {
    return fake_result(s.buckets);
  });
  ASSERT_TRUE(wait_idle());
  EXPECT_TRUE(app_->workbench.last_result);
  EXPECT_FALSE(app_->workbench.message);
}

TEST_F(SolveRunTest, ABrokenChannelEndsAsAFailure) {
  WorkbenchPage& page = app_->workbench;
  {
    // Builds the state of a running solve by hand. The receiver moves into the page and outlives
    // the block, while tx is destroyed at its end.
    auto [tx, rx] = make_channel<SolveOutcome>();
    page.solve_receiver = std::move(rx);
    page.solve_progress = solve::make_solve_progress();
  }  // the sender is gone without a message
  // A closed channel with no message counts as an outcome. If it were taken for "nothing yet", the
  // page would stay in its solving state for good.
  EXPECT_TRUE(take_solve_outcome(*app_));
  EXPECT_FALSE(page.solving());
  EXPECT_EQ(page.message, kSolveThreadLost);
}

TEST_F(SolveRunTest, LockAndDealsReachTheEngine) {
  WorkbenchPage& page = app_->workbench;
  page.spec.street = UiStreet::FlopTurnRiver;
  // Zero deals is raised to 1 before the spec reaches the engine.
  page.spec.deals = 0;
  page.lock_enabled = true;
  page.lock_player = 1;
  solve::SolveSpec seen;
  start_solve(page, app_->now(), [&](const solve::SolveSpec& s, const solve::SolveProgress&) -> solve::Result<solve::WorkbenchResult> {
    seen = s;
    return fake_result(s.buckets);
  });
  ASSERT_TRUE(wait_idle());
  EXPECT_EQ(seen.deals, 1u);
  ASSERT_TRUE(seen.nodelock);
  EXPECT_EQ(seen.nodelock->strategies.size(), 25u);
  // The keys carry the locked player and the bucket: P1 from lock_player, and 24 as the last of
  // the buckets 0 to 24.
  EXPECT_TRUE(seen.nodelock->strategies.count("P1:Fb24"));
  ASSERT_TRUE(page.spec.nodelock);
  EXPECT_EQ(page.lock_rows.size(), 25u);

  // The earlier start left a lock in page.spec, so the next one has to remove it, not merely skip
  // adding one.
  page.lock_enabled = false;
  start_solve(page, app_->now(), [&](const solve::SolveSpec& s, const solve::SolveProgress&) -> solve::Result<solve::WorkbenchResult> {
    seen = s;
    return fake_result(s.buckets);
  });
  ASSERT_TRUE(wait_idle());
  EXPECT_FALSE(page.spec.nodelock);
  EXPECT_FALSE(seen.nodelock);
}

TEST_F(SolveRunTest, ARealSmallSolveMatchesTheEngine) {
  WorkbenchPage& page = app_->workbench;
  page.spec.buckets = 8;
  page.spec.deals = 500;
  // 10^4, so 10000 iterations, the number the progress counter must reach.
  page.iter_exponent = 4.0f;
  start_solve(page, app_->now());
  // Keeps a share of the counter, because the page drops its own when the outcome is taken.
  solve::SolveProgress progress = page.solve_progress;
  ASSERT_TRUE(wait_idle(120s));
  ASSERT_TRUE(page.last_result) << page.message.value_or("");
  EXPECT_EQ(progress->load(), 10000u) << "every iteration was counted";
  EXPECT_EQ(page.last_result->rows.size(), 8u);

  // Repeats the solve from the spec stored with the result. The values are compared exactly, not
  // within a tolerance, so a solve must be repeatable for the same spec and seed.
  auto direct = solve::run_solve(engine_spec(*page.last_result_spec), solve::make_solve_progress());
  ASSERT_TRUE(direct);
  ASSERT_EQ(direct->rows.size(), page.last_result->rows.size());
  EXPECT_EQ(direct->version, page.last_result->version);
  for (std::size_t i = 0; i < direct->rows.size(); ++i) {
    EXPECT_EQ(direct->rows[i].ev, page.last_result->rows[i].ev);
    ASSERT_EQ(direct->rows[i].actions.size(), 3u);
    for (std::size_t a = 0; a < 3; ++a)
      EXPECT_EQ(direct->rows[i].actions[a].freq, page.last_result->rows[i].actions[a].freq);
  }
}

TEST_F(SolveRunTest, EquityCheckRunsOffTheFrameAndReportsErrorsAtOnce) {
  WorkbenchPage& page = app_->workbench;
  // Three characters are not two cards. The error is set during the call and no receiver is made,
  // so there is nothing to poll for.
  page.hand_text = "AhK";
  page.equity = 0.5;
  start_equity_check(page);
  EXPECT_FALSE(page.equity);
  EXPECT_FALSE(page.equity_receiver);
  EXPECT_EQ(page.message, kHandError);

  page.hand_text = "AhKd";
  page.board_text = "";  // preflop against the weighted premium range: sampled, off the GUI thread
  start_equity_check(page);
  ASSERT_TRUE(page.equity_receiver);
  auto end = std::chrono::steady_clock::now() + 60s;
  // The receiver is reset once its outcome is taken, which ends the loop; the time limit keeps a
  // lost answer from hanging the test.
  while (page.equity_receiver && std::chrono::steady_clock::now() < end) {
    take_equity_outcome(page);
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_TRUE(page.equity);
  EXPECT_FALSE(page.message) << "a successful check clears the message";
  auto direct = check_equity("AhKd", "", page.range);
  ASSERT_TRUE(direct);
  // Exact equality although the check samples: the same cards and range must give the same number
  // each time.
  EXPECT_EQ(*page.equity, *direct);
}

}  // namespace
}  // namespace quarro::ui
