/*
 * Swaps one session for another: ends the running one, clears what it left on the application
 * object and spawns the next, whose events the frame loop then drains. A match and a drill share
 * app.session, the paced queue and the connection state; app.drill tells the event code which of
 * the two is running. The version check comes before anything is touched, so a refused start
 * leaves the current play as it was.
 */
#include "ui/flows/game_actions.hpp"

#include "game/session_files.hpp"
#include "game/summary.hpp"
#include "ui/flows/request_actions.hpp"
#include "session/session.hpp"
#include "ui/state/app.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets_logic.hpp"

namespace quarro::ui {

namespace {

// The server's minimum client version is above ours: refuse with the given toast.
bool client_too_old(DesktopApp& app, const char* refusal) {
  // With no client data yet, or no minimum in it, play is allowed.
  if (app.client_meta && app.client_meta->min && version_newer(*app.client_meta->min, kClientVersion)) {
    push_toast(app, refusal, colour::red);
    return true;
  }
  return false;
}

std::optional<std::string> session_token(const DesktopApp& app) {
  if (!app.config.token) return std::nullopt;
  return app.config.token->token;
}

}  // namespace

std::string match_ai_level(const std::string& configured) {
  // The match is exact: "pro" is kept, while "Pro" becomes "skilled".
  for (const char* level : {"novice", "skilled", "semipro", "pro", "elite"}) {
    if (configured == level) return configured;
  }
  return "skilled";
}

void start_game(DesktopApp& app, std::uint8_t seats) {
  if (client_too_old(app, "当前客户端版本过旧,请下载新版本后再开局(顶部横幅可下载)")) return;
  end_session(app);
  // A drill still on screen would swallow every game event as its own.
  app.drill.reset();
  app.table = TableState{};
  reset_table(app.table, seats);
  if (app.smoke) app.table.hands_target = 3;
  // Entries of the previous session still waiting here would otherwise be applied to the new
  // table.
  app.delayed_events.clear();
  app.conn_state.reset();
  app.session_saved = false;
  SessionMode mode{SessionMode::Match{match_ai_level(app.config.ai_level), seats}};
  app.session = spawn_session(api::build_ws_url(app.config), mode, session_token(app), app.session_settings);
  navigate(app, Route::Table, PageEntry::Quiet);
}

bool start_drill(DesktopApp& app, const std::string& street, const std::optional<std::string>& scenario,
                 const std::optional<std::string>& label) {
  if (client_too_old(app, "当前客户端版本过旧,请下载新版本后再练习(顶部横幅可下载)")) return false;
  end_session(app);
  DrillState drill;
  drill.street = street;
  drill.scenario = scenario;
  drill.label = label;
  // Set before the session is spawned, because on_match_started fills in the question only when a
  // drill is present.
  app.drill = std::move(drill);
  app.delayed_events.clear();
  app.conn_state.reset();
  SessionMode mode{SessionMode::Drill{street, scenario}};
  app.session = spawn_session(api::build_ws_url(app.config), mode, session_token(app), app.session_settings);
  return true;
}

void end_session(DesktopApp& app) {
  if (!app.session) return;
  // Moved to a local first, so app.session already reads as empty when Close is sent.
  SessionHandle handle = std::move(*app.session);
  app.session.reset();
  handle.commands.send(SessionCommand{SessionCommand::Close{}});
  // Dropping the handle releases the event receiver, then the command sender.
}

void finish_practice(DesktopApp& app) {
  if (app.session) {
    // "end_session" first; the session task closes the connection shortly after.
    app.session->commands.send(SessionCommand{SessionCommand::EndSession{}});
    app.session.reset();
  }
  // Game events still waiting out their pause are discarded, so they no longer reach the table the
  // summary is made from.
  app.delayed_events.clear();
  FinishOutcome outcome = quarro::finish_practice(
      PracticeState{app.table, app.last_summary, app.session_hands, app.session_saved}, app.config.token,
      app.wall_clock);
  if (outcome.cloud_items) upload_user_data(app, RecordKind::session, std::move(*outcome.cloud_items));
  navigate(app, Route::Summary, PageEntry::Quiet);
}

bool answer_drill(DesktopApp& app, DrillState& drill, const Action& action, const std::optional<std::string>& shown) {
  // `chosen` doubles as the lock; a rejection clears it again unless the grade has already
  // arrived.
  if (drill.chosen) return false;
  drill.chosen = shown ? *shown : fmt_action_debug(action);
  if (app.session) app.session->commands.send(SessionCommand{SessionCommand::Act{action}});
  return true;
}

}  // namespace quarro::ui
