#pragma once
// The session's events on the GUI thread: status, grades, time-outs, rejections and errors act at
// once; game events and turn prompts go into a paced queue so that the table animates.
#include <chrono>
#include <cstdint>

#include "proto/legal.hpp"
#include "proto/session_types.hpp"

namespace quarro::ui {

class DesktopApp;

// The pause a queued entry waits after the one before it.
std::chrono::milliseconds event_pause(const SessionEvent& event);

// Handles one event as it arrives (step 3 of the frame).
void handle_session_event(DesktopApp& app, SessionEvent event);
// Takes every waiting event of the session, then handles them in arrival order. True when any came.
bool drain_session_events(DesktopApp& app);
// Applies the queued entries whose time has come (step 5 of the frame).
void apply_delayed_events(DesktopApp& app);

// 2.5 times the bet faced (40 chips when none), kept inside the raise range when there is one.
std::uint64_t default_raise_target(const LegalSet& legal);

// The grade toast of a decision feedback: text and colour.
struct GradeMessage {
  char32_t letter = U'n';
  std::string grade;    // "A", "B", "C" or "—(未评分)"
  std::string message;  // the plain toast text
  std::uint32_t colour = 0;
};
GradeMessage grade_message(const std::string& verdict, std::optional<double> ev_loss_bb, std::optional<float> confidence);

}  // namespace quarro::ui
