#include "gallery_states.hpp"

namespace quarro::testing {

using ui::DesktopApp;
using ui::Route;

void add_data_states(std::vector<GalleryState>& s) {
  s.push_back(at("insights", Route::Insights));
  s.push_back(at("me", Route::Me));
  s.push_back(at("progress", Route::Progress));
}

}  // namespace quarro::testing
