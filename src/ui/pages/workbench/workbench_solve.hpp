#pragma once
// The solve run: the clamps and the start on the "wb-solve" thread, the engine call on that
// thread, and the hand-over of its one outcome in the frame update. The equity check runs on a
// thread of its own in the same manner, so that a weighted preflop check never stalls a frame.
#include <functional>

#include "ui/pages/workbench/workbench_state.hpp"
#include "ui/kit/toasts.hpp"
#include "workbench.hpp"

namespace quarro::ui {

class DesktopApp;

// The engine's solve; tests put their own in its place.
using SolveEngine =
    std::function<solve::Result<solve::WorkbenchResult>(const solve::SolveSpec&, const solve::SolveProgress&)>;

inline constexpr const char* kSolveDone = "求解完成,结果在下方热表 √";
inline constexpr const char* kSolveThreadLost = "求解失败:求解线程意外结束,未返回结果";

// Runs on the solve thread: the engine's result, or its error as "求解失败:{}".
SolveOutcome solve_from_ui_spec(const WorkbenchUiSpec& spec, const solve::SolveProgress& progress,
                                const SolveEngine& engine);

// Starts a solve of the page's spec unless one runs already.
void start_solve(WorkbenchPage& page, Instant now, const SolveEngine& engine = solve::run_solve);

// Once per frame: takes the solve's outcome when it has arrived (or the loss of its thread) and
// shows it. True when the page changed.
bool take_solve_outcome(DesktopApp& app);

// Once per frame, after the solve's outcome: the pending scenario upload and delete are taken. A
// delete waits in the page's queue while another is in flight, so none is lost.
void sync_workbench_scenarios(DesktopApp& app);

// Checks the inputs at once (errors go to the page message) and computes the equity off the GUI
// thread; a newer check replaces one still running.
void start_equity_check(WorkbenchPage& page);
// Once per frame: takes the equity when it has arrived. True when the page changed.
bool take_equity_outcome(WorkbenchPage& page);

}  // namespace quarro::ui
