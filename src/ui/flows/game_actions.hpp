#pragma once
// Starting and stopping play.
#include <cstdint>
#include <optional>
#include <string>

#include "proto/game_event.hpp"

namespace quarro::ui {

class DesktopApp;
struct DrillState;

// Starts a practice match against the AI for `seats` seats and shows the table.
void start_game(DesktopApp& app, std::uint8_t seats);
// Starts one drill question of a street (and a course's scenario when given). False when the
// client is too old to start it (a toast says so).
bool start_drill(DesktopApp& app, const std::string& street, const std::optional<std::string>& scenario,
                 const std::optional<std::string>& label);

// The AI level to play: the configured one when it names a level, else "skilled".
std::string match_ai_level(const std::string& configured);

// Closes the running session, if any, without telling the server (Close, then both ends dropped).
void end_session(DesktopApp& app);

// Ends the practice game properly: "end_session" to the server, the summary, the stored session
// and its cloud copy, then the summary page.
void finish_practice(DesktopApp& app);

// Stores the answer's text in `drill` (`shown`, else the action's own text form) and sends the
// action when a session is held. A question takes one answer: once one is stored nothing more is
// sent, and false is returned.
bool answer_drill(DesktopApp& app, DrillState& drill, const Action& action,
                  const std::optional<std::string>& shown = std::nullopt);

}  // namespace quarro::ui
