#include "gallery_states.hpp"

namespace quarro::testing {

using ui::DesktopApp;
using ui::Route;

void add_drill_states(std::vector<GalleryState>& s) {
  s.push_back(at("drills", Route::Drills));
}

}  // namespace quarro::testing
