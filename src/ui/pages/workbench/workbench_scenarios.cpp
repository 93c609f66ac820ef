#include "ui/pages/workbench/workbench_scenarios.hpp"

#include <algorithm>
#include <system_error>

#include "json/json.hpp"

namespace quarro::ui {

namespace fs = std::filesystem;

std::vector<ScenarioEntry> list_scenario_files(fs::directory_iterator listing) {
  std::vector<ScenarioEntry> out;
  std::error_code ec;
  for (auto it = listing; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    if (path.extension() != ".json") continue;
    std::string stem = path.stem().string();
    if (stem.empty() || !json::is_valid_utf8(stem)) continue;
    out.push_back({std::move(stem), path});
  }
  return out;
}

void sort_scenarios(std::vector<ScenarioEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const ScenarioEntry& a, const ScenarioEntry& b) {
    if (a.name != b.name) return a.name < b.name;  // std::string compares bytes
    return a.path < b.path;                         // component by component
  });
}

void refresh_scenarios(WorkbenchPage& page, const std::optional<fs::path>& folder) {
  page.scenarios.clear();
  page.scenarios_loaded = true;
  if (!folder) return;
  std::error_code ec;
  fs::directory_iterator listing(*folder, ec);
  if (ec) return;
  page.scenarios = list_scenario_files(std::move(listing));
  sort_scenarios(page.scenarios);
}

}  // namespace quarro::ui
