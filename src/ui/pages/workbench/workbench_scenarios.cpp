/*
 * Lists, saves, loads and deletes scenario files, keeping the page's list, its message and its
 * hand-over to the cloud in step with the folder. Saving clears scenarios_loaded rather than
 * editing the list, while deleting removes the entry at once. Both leave a pending item that
 * sync_workbench_scenarios later takes. Loading works on an index into the current list, so that
 * index must come from the list as it stands.
 */
#include "ui/pages/workbench/workbench_scenarios.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "json/json.hpp"
#include "platform/files.hpp"
#include "ui/pages/workbench/workbench_logic.hpp"

namespace quarro::ui {

namespace fs = std::filesystem;

std::vector<ScenarioEntry> list_scenario_files(fs::directory_iterator listing) {
  std::vector<ScenarioEntry> out;
  std::error_code ec;
  // increment(ec) reports a failure through ec where ++it would throw. A listing that fails midway
  // keeps the entries read so far.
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
  // Set before the early returns, so a missing or unreadable folder counts as loaded with an empty
  // list.
  page.scenarios_loaded = true;
  if (!folder) return;
  std::error_code ec;
  fs::directory_iterator listing(*folder, ec);
  if (ec) return;
  page.scenarios = list_scenario_files(std::move(listing));
  sort_scenarios(page.scenarios);
}

}  // namespace quarro::ui

namespace quarro::ui {

void save_scenario(WorkbenchPage& page, const std::optional<fs::path>& folder, std::uint64_t now_unix) {
  if (!folder) return;
  std::error_code ec;
  fs::create_directories(*folder, ec);  // a failure shows as the failed write below
  const std::string name = clean_scenario_name(page.scenario_name);
  if (name.empty()) {
    page.message = kNameMissing;
    return;
  }
  // The name becomes a file name: "." and ".." and names of dots only would leave the folder.
  if (!platform::is_plain_file_name(name)) {
    page.message = kNameRefused;
    return;
  }
  // The range is stored in whole percents, so finer weights do not survive a round trip: 0.333 is
  // saved as 33 and loads as 0.33.
  SavedScenario scenario{page.spec, range_to_pct(page.range), now_unix};
  const std::string text = write_saved_scenario(scenario);
  if (!platform::write_file_atomic(*folder / (name + ".json"), text)) {
    page.message = kWriteFailed;
    return;
  }
  page.message.reset();
  page.scenarios_loaded = false;
  // delete_scenario put the name in this set to keep a pull from restoring it; a new save under
  // the same name lifts that.
  page.deleted_names.erase(name);
  // The upload carries the very text written to disk. A second save before the next sync replaces
  // this one.
  page.pending_upload = std::make_pair(name, text);
}

void load_scenario(WorkbenchPage& page, std::size_t index) {
  if (index >= page.scenarios.size()) return;
  // Scenario files are small; anything much larger is not one of ours.
  auto text = platform::read_file_whole(page.scenarios[index].path, 4 << 20);
  if (!text || !json::is_valid_utf8(*text)) {
    page.message = kReadFailed;
    return;
  }
  auto scenario = read_saved_scenario(*text);
  if (!scenario) {
    page.message = "场景文件解析失败:" + scenario.error();
    return;
  }
  // The page's spec, range and results are first touched here, so a file that fails to read or
  // parse leaves them as they were.
  page.spec = bounded_loaded_spec(scenario->spec);
  // start_solve passes this exponent on beside the spec, so it has to follow the loaded count:
  // 200000 iterations give about 5.30.
  page.iter_exponent = static_cast<float>(std::log10(static_cast<double>(page.spec.iters)));
  resize_lock_rows(page.lock_rows, page.spec.buckets);
  // A list of any other length is ignored: the range and its label stay, though the spec has
  // already been loaded.
  if (scenario->range_pct.size() == solve::kHandClassCount) {
    for (std::size_t i = 0; i < solve::kHandClassCount; ++i)
      solve::set_range_weight(page.range, i, scenario->range_pct[i] / 100.0);
    page.range_label = "自定义(载入)";
  }
  // The old result was computed for the parameters just replaced.
  page.last_result.reset();
  page.last_result_spec.reset();
  page.message.reset();
}

void delete_scenario(WorkbenchPage& page, std::size_t index) {
  if (index >= page.scenarios.size()) return;
  ScenarioEntry entry = page.scenarios[index];
  std::error_code ec;
  fs::remove(entry.path, ec);  // one file, never a folder tree; a failure leaves it for the next listing
  // The name is queued and the list entry dropped even when the file could not be removed.
  page.pending_delete = entry.name;
  page.deleted_names.insert(entry.name);
  page.scenarios.erase(page.scenarios.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace quarro::ui
