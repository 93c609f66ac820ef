#pragma once
// Starting and stopping play.
#include <optional>
#include <string>

#include "proto/game_event.hpp"

namespace quarro::ui {

class DesktopApp;

// Closes the running session, if any, without telling the server (Close, then both ends dropped).
void end_session(DesktopApp& app);

// Stores the answer's text in the drill and sends it when a session is held.
void answer_drill(DesktopApp& app, const Action& action);

}  // namespace quarro::ui
