/*
 * Runs the solve and the equity check on threads of their own and brings each outcome back through
 * a channel polled by the frame update. A present receiver marks a run in progress: start_solve
 * refuses to start a second one, whereas start_equity_check replaces the first. The take functions
 * clear the receiver before they publish a result or an error, so an outcome is shown once. The
 * scenario sync hands saved and deleted scenarios to the request layer and starts a delete only
 * while none is pending.
 */
#include "ui/pages/workbench/workbench_solve.hpp"

#include <fmt/format.h>

#include <utility>

#include "equity.hpp"
#include "api/requests.hpp"
#include "game/archive.hpp"
#include "ui/state/app.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/pages/workbench/workbench_logic.hpp"
#include "ui/kit/theme.hpp"
#include "util/thread.hpp"

namespace quarro::ui {

SolveOutcome solve_from_ui_spec(const WorkbenchUiSpec& spec, const solve::SolveProgress& progress,
                                const SolveEngine& engine) {
  auto result = engine(engine_spec(spec), progress);
  if (!result) return fmt::format("求解失败:{}", result.error());
  return std::move(result).value();
}

void start_solve(WorkbenchPage& page, Instant now, const SolveEngine& engine) {
  if (page.solving()) return;
  // The thread works on this copy, so edits made during the solve do not reach it. The lines below
  // write clamped values back, so the page agrees with what is being computed.
  WorkbenchUiSpec run = clamped_solve_spec(page.spec, page.iter_exponent, page.lock_enabled, page.lock_player, page.lock_rows);
  page.spec.bet1 = run.bet1;
  page.spec.bet2 = run.bet2;
  page.spec.max_raises = run.max_raises;
  page.spec.buckets = run.buckets;
  page.spec.iters = run.iters;
  page.spec.nodelock = run.nodelock;
  page.message.reset();
  page.last_result.reset();
  page.last_result_spec.reset();

  solve::SolveProgress progress = solve::make_solve_progress();
  auto [tx, rx] = make_channel<SolveOutcome>();
  // tx moves into the job, so the error callback needs a sender of its own, copied before that
  // move.
  Sender<SolveOutcome> error_tx = tx;
  // When the thread cannot start, both senders go with the job and the frame update finds the
  // channel closed, which ends the run as a failure.
  spawn_named(
      "wb-solve", [run, progress, tx = std::move(tx), engine] { tx.send(solve_from_ui_spec(run, progress, engine)); },
      [error_tx](const std::string& what) { error_tx.send(fmt::format("求解失败:{}", what)); });
  // From here solving() is true, until take_solve_outcome resets the receiver.
  page.solve_receiver = std::move(rx);
  page.solve_started = now;
  page.solve_progress = std::move(progress);
  page.solve_total = run.iters;
  page.solve_spec = std::move(run);
}

bool take_solve_outcome(DesktopApp& app) {
  WorkbenchPage& page = app.workbench;
  if (!page.solve_receiver) return false;
  std::optional<SolveOutcome> outcome = page.solve_receiver->try_recv();
  if (!outcome) {
    // Empty but open means the solve is still running. Empty and closed means the thread ended
    // without a message, so a fixed error text takes the outcome's place.
    if (!page.solve_receiver->disconnected()) return false;
    outcome = std::string(kSolveThreadLost);
  }
  page.solve_receiver.reset();
  page.solve_progress.reset();
  page.solve_started.reset();
  // Moving from an optional leaves it engaged, hence the explicit reset after this line.
  std::optional<WorkbenchUiSpec> spec = std::move(page.solve_spec);
  page.solve_spec.reset();
  if (auto* result = std::get_if<solve::WorkbenchResult>(&*outcome)) {
    page.last_result = std::move(*result);
    // This is the spec the run was started with; page.spec may have been edited since.
    page.last_result_spec = std::move(spec);
    push_toast(app, kSolveDone, colour::green);
  } else {
    const std::string& error = std::get<std::string>(*outcome);
    page.message = error;
    push_toast(app, error, colour::red);
  }
  return true;
}

void sync_workbench_scenarios(DesktopApp& app) {
  WorkbenchPage& page = app.workbench;
  // The exchange empties the slot first, so an upload is taken once, and text that does not parse
  // is dropped instead of being tried every frame.
  if (auto upload = std::exchange(page.pending_upload, std::nullopt)) {
    if (auto value = json::parse(upload->second)) {
      // The time starts at 0 and stays 0 when saved_at is absent or not a non-negative integer.
      SyncItem item{upload->first, 0, *value};
      if (const json::Value* at = json::member(*value, "saved_at"))
        item.saved_at = json::non_negative_integer(*at).value_or(0);
      json::Value items = json::Value::array();
      items.push_back(sync_item_value(item));
      upload_user_data(app, RecordKind::scenario, std::move(items));
    }
  }
  const bool cloud = api::is_hosted_auth_login(app.config.token) && !app.cloud_sync_unavailable;
  if (auto name = std::exchange(page.pending_delete, std::nullopt)) {
    // Without a usable cloud login the delete stays local and its name is not queued.
    if (cloud) page.delete_queue.push_back(std::move(*name));
  }
  if (!cloud) {
    page.delete_queue.clear();
    return;
  }
  // One name goes out at a time. After deleting A, B and C, A is sent first, and B waits until
  // SyncScenarioDel has left pending_kinds.
  if (page.delete_queue.empty() || app.pending_kinds.count(api::ApiKind::SyncScenarioDel)) return;
  if (!api::take_api_auth(app.config)) {
    page.delete_queue.clear();
    return;
  }
  // Copied out, because pop_front destroys the string that front() refers to.
  std::string name = page.delete_queue.front();
  page.delete_queue.pop_front();
  start_tracked(app, api::ApiKind::SyncScenarioDel, [&](const api::ApiAuth& auth) {
    return api::spawn_user_data_delete(app.api_tx, auth, record_kind_word(RecordKind::scenario), name);
  });
}

void start_equity_check(WorkbenchPage& page) {
  auto input = equity_input(page.hand_text, page.board_text);
  if (!input) {
    page.equity.reset();
    // Refused input also drops a check still running, so its late result cannot appear beside the
    // new text.
    page.equity_receiver.reset();
    page.message = input.error();
    return;
  }
  // page.equity keeps its previous value while the new check runs; take_equity_outcome then
  // overwrites or clears it.
  auto [tx, rx] = make_channel<EquityOutcome>();
  Sender<EquityOutcome> error_tx = tx;
  // The thread gets its own copy, since the page's range can change while it computes.
  solve::RangeWeights range = page.range;
  spawn_named(
      "wb-equity",
      [in = std::move(*input), range, tx = std::move(tx)] {
        tx.send(solve::equity_vs_range(in.hero1, in.hero2, in.board, range));
      },
      [error_tx](const std::string& what) { error_tx.send(fmt::format("胜率计算失败:{}", what)); });
  page.equity_receiver = std::move(rx);  // a check still running is dropped with its receiver
}

bool take_equity_outcome(WorkbenchPage& page) {
  if (!page.equity_receiver) return false;
  std::optional<EquityOutcome> outcome = page.equity_receiver->try_recv();
  if (!outcome) {
    if (!page.equity_receiver->disconnected()) return false;
    outcome = std::string("胜率计算失败:计算线程意外结束");
  }
  page.equity_receiver.reset();
  if (auto* e = std::get_if<double>(&*outcome)) {
    page.equity = *e;
    page.message.reset();
  } else {
    page.equity.reset();
    page.message = std::get<std::string>(*outcome);
  }
  return true;
}

}  // namespace quarro::ui
