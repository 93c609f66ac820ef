#pragma once
// The session summary (route 2): the body under the page header, inside the page column.
#include <cstdint>

namespace quarro::ui {

class DesktopApp;

void summary_page_body(DesktopApp& app);

// A costliest-decision row: opens the hand numbered `hand_no` of the session the summary shows;
// nothing when that session has no such hand.
void open_summary_hand(DesktopApp& app, std::uint32_t hand_no);

}  // namespace quarro::ui
