#pragma once
// The page gallery's states: each one seeds a fresh application object so that one route is drawn
// in one of its states. A page adds its states here, so that every state is drawn in a real window
// and kept as a screenshot.
#include <functional>
#include <string>
#include <vector>

#include "ui/app.hpp"

namespace quarro::testing {

struct GalleryState {
  std::string name;  // file name of its screenshots: lower case, digits and '-'
  std::function<void(ui::DesktopApp&)> seed;
};

std::vector<GalleryState> gallery_states();

}  // namespace quarro::testing
