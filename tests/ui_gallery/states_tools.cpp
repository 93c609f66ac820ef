#include "gallery_states.hpp"

namespace quarro::testing {

using ui::DesktopApp;
using ui::Route;

void add_tool_states(std::vector<GalleryState>& s) {
  s.push_back(at("charts", Route::Charts));
  s.push_back(at("workbench", Route::Workbench));
}

}  // namespace quarro::testing
