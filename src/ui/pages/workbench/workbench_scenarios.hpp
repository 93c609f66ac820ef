#pragma once
// The saved-scenario folder as the workbench lists it.
#include <filesystem>
#include <cstdint>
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

inline constexpr const char* kNameMissing = "请先给场景起个名字(保存到本地 solver 目录)";
inline constexpr const char* kNameRefused = "场景名不可用:请换一个名字(不能只由点组成)";
inline constexpr const char* kWriteFailed = "场景保存失败:无法写入文件";
inline constexpr const char* kReadFailed = "场景读取失败:文件不可读";

// Saves the page's spec and range as "{cleaned name}.json" in the folder (made when missing);
// success clears the message and the list-loaded flag and leaves the file for the cloud upload.
// Nothing happens without a folder.
void save_scenario(WorkbenchPage& page, const std::optional<std::filesystem::path>& folder, std::uint64_t now_unix);

// Loads entry `index` of the list into the page; failures become the page message.
void load_scenario(WorkbenchPage& page, std::size_t index);

// Removes entry `index`'s file and list entry and leaves its name for the cloud delete.
void delete_scenario(WorkbenchPage& page, std::size_t index);

}  // namespace quarro::ui
