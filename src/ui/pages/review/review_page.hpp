#pragma once
// The review centre (route 3) and the single-hand review (route 4): their bodies under the page
// header, and the actions their rows and buttons take.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/records.hpp"

namespace quarro::ui {

class DesktopApp;

// When no session is held: reads the newest stored session into the summary and its hands, once
// on entering the page and again after sessions were pulled.
void review_choose_session(DesktopApp& app);
// The page with a session, and the empty state.
void review_page_body(DesktopApp& app);
void review_empty_body(DesktopApp& app);

// The imported real hands at the top of the review centre: the import panel with its list, and the
// view of the open hand.
void real_hands_section(DesktopApp& app);
// "解析并导入": parses and stores the paste box's text on a worker (nothing while a job runs).
void import_pasted_hands(DesktopApp& app);
// Takes the result of the section's background job (reading the folder, importing a paste).
void poll_real_hands(DesktopApp& app);

// A drill-down row: opens that hand of the session the page shows.
void open_review_hand(DesktopApp& app, std::uint32_t hand_no, std::size_t row);

// The hands the single-hand review indexes: the running game's when it was opened from the table,
// else those of the session the summary and the review centre show.
const std::vector<HandRec>& review_hand_list(const DesktopApp& app);
void hand_review_body(DesktopApp& app);

// "← 返回": back to the running game when the review was opened from its table, else the review
// centre.
void hand_review_back(DesktopApp& app);

// "在此求解 ↗": hands the decision's street scope to the solver workbench and opens it.
void solve_here(DesktopApp& app, std::uint8_t scope);

}  // namespace quarro::ui
