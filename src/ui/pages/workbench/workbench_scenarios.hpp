#pragma once
// The saved-scenario folder as the workbench lists it.
#include <filesystem>
#include <optional>
#include <vector>

#include "ui/pages/workbench/workbench_state.hpp"

namespace quarro::ui {

// The entries of an open listing that qualify: extension exactly "json", a stem that is valid
// UTF-8; anything unreadable is skipped. In listing order.
std::vector<ScenarioEntry> list_scenario_files(std::filesystem::directory_iterator listing);

// Sorted by name (UTF-8 bytes), then by path; stable.
void sort_scenarios(std::vector<ScenarioEntry>& entries);

// Empties the list, reads the folder again and sets the list-loaded flag.
void refresh_scenarios(WorkbenchPage& page, const std::optional<std::filesystem::path>& folder);

}  // namespace quarro::ui
