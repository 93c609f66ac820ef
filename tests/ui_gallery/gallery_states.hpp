#pragma once
// The page gallery's states: each one seeds a fresh application object so that one route is drawn
// in one of its states. A page adds its states here, so that every state is drawn in a real window
// and kept as a screenshot.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/state/app.hpp"

namespace quarro::testing {

struct GalleryState {
  std::string name;  // file name of its screenshots: lower case, digits and '-'
  std::function<void(ui::DesktopApp&)> seed;
  // When set, the application's clock: a state that shows one moment of an animation.
  ui::NowFn clock = {};
};

std::vector<GalleryState> gallery_states();

// Each area adds its pages' states, in the order they are drawn.
void add_shell_states(std::vector<GalleryState>& s);   // home and the game table
void add_record_states(std::vector<GalleryState>& s);  // summary, review centre, single hand, real hands
void add_drill_states(std::vector<GalleryState>& s);   // the drills page and the drill table
void add_data_states(std::vector<GalleryState>& s);    // insights, 我的, progress
void add_tool_states(std::vector<GalleryState>& s);    // range charts, solver workbench

// Seeds shared by the areas.
void signed_in(ui::DesktopApp& app);  // a guest who has accepted the statement
void deal(ui::DesktopApp& app, std::uint64_t seats);  // a hand on the flop, hero to act next
void hand_result(ui::DesktopApp& app, std::uint64_t seats, int winners);
void hero_turn(ui::DesktopApp& app, std::uint64_t seats);
void finished_session(ui::DesktopApp& app);  // one finished hand, its summary in memory
// A state of `route`: signed in, then `more` seeds the rest.
GalleryState at(std::string name, ui::Route route, std::function<void(ui::DesktopApp&)> more = {});

}  // namespace quarro::testing

namespace quarro::testing {

// A server answer of `kind` with the JSON `body`, handed over as the API thread would: the first
// frame's update takes it.
void answer(ui::DesktopApp& app, api::ApiKind kind, const std::string& body);

}  // namespace quarro::testing
