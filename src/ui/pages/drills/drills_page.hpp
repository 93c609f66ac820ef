#pragma once
// Route 5: the course catalogue, the drill table and the question panel.
#include "ui/pages/drills/drills_state.hpp"

namespace quarro::ui {

class DesktopApp;
struct DrillState;

// The content of route 5, in the form the running drill asks for.
void drills_page(DesktopApp& app);
// The scrolling body under the header: the question card of a drill without a scene, or else
// the catalogue.
void drills_page_body(DesktopApp& app);
// The drill table: top strip, felt and bottom card.
void drill_table_page(DesktopApp& app);

// After route 5 has been drawn: acts on the drill's next and end requests, else keeps `drawn`
// (the drill as this frame's drawing left it) as the drill.
void finish_drill_frame(DesktopApp& app, DrillState drawn);

}  // namespace quarro::ui
