#include "gallery_states.hpp"

namespace quarro::testing {

using ui::DesktopApp;
using ui::Route;

void add_record_states(std::vector<GalleryState>& s) {
  s.push_back(at("summary", Route::Summary, finished_session));
  s.push_back(at("review", Route::Review, finished_session));
  s.push_back(at("hand-review", Route::HandReview, finished_session));
}

}  // namespace quarro::testing
