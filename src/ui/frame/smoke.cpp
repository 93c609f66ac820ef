/*
 * Drives the application without a user, one small step per frame, with its progress kept in
 * DesktopApp between calls. The first step starts a game; after that each hand's result stands for
 * a moment before the next hand is requested. When the session is over the practice is finished
 * and a clock starts, by which tour opens pages, runs a drill and a solve, and closes the window.
 * A run that has not reached the tour in time is closed as well.
 */
#include "ui/frame/smoke.hpp"

#include <cstdio>
#include <cstdlib>

#include "api/requests.hpp"
#include "game/decisions.hpp"
#include "ui/state/app.hpp"
#include "ui/flows/game_actions.hpp"
#include "ui/frame/pages.hpp"
#include "ui/pages/workbench/workbench_solve.hpp"
#include "ui/flows/request_actions.hpp"

namespace quarro::ui {

using namespace std::chrono_literals;

// Accepts one leading plus and at most three digits, so n stays below 1000 and cannot overflow.
// "+9" and "009" give 9, while "1", "10", "0009" and " 8" fall back to 6.
std::uint8_t smoke_seats(std::optional<std::string_view> value) {
  if (!value) return 6;
  std::string_view v = *value;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty() || v.size() > 3) return 6;
  unsigned n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 6;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  if (n > 255 || n < 2 || n > 9) return 6;
  return static_cast<std::uint8_t>(n);
}

namespace {

// Needs smoke_phase_since to be set. The thresholds are totals from that moment, not gaps between
// phases, and each call runs at most one phase. If drawing stalls until 9000 ms, phases 0, 1 and 2
// run in three successive calls, and phase 3 waits until 12000 ms have passed.
void tour(DesktopApp& app, const std::function<void()>& close) {
  auto t = std::chrono::duration_cast<std::chrono::milliseconds>(app.now() - *app.smoke_phase_since).count();
  static constexpr long long kThresholds[] = {1500, 5000, 8500, 12000, 15500, 17500, 19500, 21500, 23500};
  if (app.smoke_phase > 8 || t <= kThresholds[app.smoke_phase]) return;
  switch (app.smoke_phase) {
    case 0: navigate(app, Route::Review, PageEntry::Quiet); break;
    case 1: navigate(app, Route::Insights); break;
    case 2: navigate(app, Route::Me); break;
    case 3:
      navigate(app, Route::Drills, PageEntry::Quiet);
      // The answer goes through the drill table's own button once the question is asked.
      if (start_drill(app, "flop", std::nullopt, std::nullopt)) app.drills_page.scripted_press = DrillPress::CheckOrCall;
      break;
    case 4:
      // Withdrawn whether or not it was used, so that it cannot answer a later question.
      app.drills_page.scripted_press.reset();
      if (app.drill && app.drill->answered) app.drill->end_requested = true;
      break;
    case 5: navigate(app, Route::Progress); break;
    case 6:
      navigate(app, Route::Workbench, PageEntry::Quiet);
      start_solve(app.workbench, app.now());  // the default spot: its heat table shows within the phase
      break;
    case 7: navigate(app, Route::Review, PageEntry::Quiet); break;
    case 8:
      std::fprintf(stderr, "[smoke] DONE\n");
      close();
      return;  // the phase stays: DONE and the close repeat until the window is gone
  }
  ++app.smoke_phase;
}

}  // namespace

void smoke_step(DesktopApp& app, const std::function<void()>& close) {
  if (!app.smoke_started) {
    app.smoke_started = true;
    const char* env = std::getenv("TAVRO_SMOKE_SEATS");
    std::uint8_t seats = smoke_seats(env ? std::optional<std::string_view>(env) : std::nullopt);
    std::fprintf(stderr, "[smoke] 自动开始 %u 人桌对局\n", static_cast<unsigned>(seats));
    start_game(app, seats);
  }
  if (app.table.hand_result) {
    // The first frame that sees a result stamps the time; later frames compare against it until
    // 600 ms have passed.
    if (!app.smoke_step_at) app.smoke_step_at = app.now();
    if (app.now() - *app.smoke_step_at >= 600ms) {
      app.smoke_step_at.reset();
      if (app.table.hand_result->session_over) {
        std::fprintf(stderr, "[smoke] 打满 %u 手,生成小结\n", app.table.hand_no);
        finish_practice(app);
        // Set once, so passing here again does not restart the tour's clock.
        if (!app.smoke_phase_since) app.smoke_phase_since = app.now();
      } else {
        // Cleared before the next hand is requested; otherwise the same result would be found
        // again and a second StartHand sent 600 ms later.
        app.table.hand_result.reset();
        mark_deal_requested(app.table);
        if (app.session) app.session->commands.send(SessionCommand{SessionCommand::StartHand{}});
      }
    }
  }
  if (app.smoke_phase_since) {
    // The limit counts from the application's start and covers the game alone: once the tour's
    // clock is set, this branch is no longer reached.
    tour(app, close);
  } else if (app.now() - app.started_at > 180s) {
    std::fprintf(stderr, "[smoke] TIMEOUT\n");
    close();
  }
}

}  // namespace quarro::ui
