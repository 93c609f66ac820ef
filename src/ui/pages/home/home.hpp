#pragma once
// The training-centre page (the first page after start-up): its body below the page header.
#include <cstdint>
#include <string>

namespace quarro::ui {

class DesktopApp;
struct PlanDrill;

// The cards of the page: connection (while the account is unknown), today's training, insight,
// and the footer, inside the page column.
void home_page_body(DesktopApp& app);

// Starts a practice game sized by the configured table, or goes back to the running one.
void home_start_game(DesktopApp& app);

// The rows the today card embeds.
void home_table_size_picker(DesktopApp& app);
void home_ai_level_picker(DesktopApp& app);
void home_start_buttons(DesktopApp& app, std::uint64_t drill_count, const std::string& drill_street);

}  // namespace quarro::ui
