#pragma once
// Imported hands in the local archive: the folder "hands" beside config.json, one compact JSON
// file "hand-{saved_at}-{hand_id}.json" per imported hand, reading them back, keeping the newest
// fifty files for accounts that do not synchronise, and the upload items for those that do.
//
// GUI thread; every file error is swallowed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/config.hpp"
#include "handhistory/imported_hand.hpp"
#include "json/json.hpp"
#include "util/clock.hpp"

namespace quarro {

// How many hand files an account that does not synchronise keeps.
inline constexpr std::size_t kKeptHandFiles = 50;

// The folder "hands" in the configuration directory, or none.
std::optional<std::filesystem::path> hands_dir();

// "hand-{saved_at}-{hand_id}.json"; none when the hand id cannot be part of a file name.
std::optional<std::string> hand_file_name(std::uint64_t saved_at, const std::string& hand_id);

// Writes one file per hand (a hand whose id cannot be part of a file name is left out) and, with
// `prune`, deletes the hand files with the smallest names until `keep` remain.
void save_imported_hands(const std::vector<ImportedHand>& hands, bool prune, std::size_t keep = kKeptHandFiles);

// Names of the folder's plain files that begin with "hand-" and end with ".json", listing order.
std::vector<std::string> list_hand_files(const std::filesystem::path& dir);

// Paths of the folder's plain files whose extension is exactly "json", hand files or not.
std::vector<std::filesystem::path> list_json_paths(const std::filesystem::path& dir);

// Every readable hand of the folder, latest import first (file names descending); unreadable and
// unparsable files are skipped.
std::vector<ImportedHand> load_imported_hands(const std::filesystem::path& dir);

// Deletes hand files, smallest name first, until `keep` remain. Returns the names deleted.
std::vector<std::string> prune_hand_files(const std::filesystem::path& dir, std::size_t keep = kKeptHandFiles);

// One sync item per hand, {"key": hand_id, "payload": the hand as a JSON value, "saved_at"},
// as one list. Hands whose id cannot serve as an archive key are left out: the server's copy
// could never come back into the folder.
json::Value hand_upload_items(const std::vector<ImportedHand>& hands);

// The storing step of an import: stamps every hand with the clock's Unix seconds, writes the
// files (pruning to fifty unless the login synchronises) and, for a login that synchronises,
// returns the list of items to hand to the hand upload (none when no hand
// has a usable key).
std::optional<json::Value> store_imported_hands(std::vector<ImportedHand>& hands,
                                                const std::optional<api::TokenSave>& login,
                                                const WallClock& clock = {});

}  // namespace quarro
