#include "ui/game_actions.hpp"

#include "ui/app.hpp"

namespace quarro::ui {

void end_session(DesktopApp& app) {
  if (!app.session) return;
  SessionHandle handle = std::move(*app.session);
  app.session.reset();
  handle.commands.send(SessionCommand{SessionCommand::Close{}});
  // Dropping the handle releases the event receiver, then the command sender.
}

void answer_drill(DesktopApp& app, const Action& action) {
  if (!app.drill) return;
  app.drill->chosen = fmt_action_debug(action);
  if (app.session) app.session->commands.send(SessionCommand{SessionCommand::Act{action}});
}

}  // namespace quarro::ui
