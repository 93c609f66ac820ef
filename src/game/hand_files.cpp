/*
 * Stores imported hands as one file each, reads them back and prepares them for upload. An import
 * runs through store_imported_hands: it stamps the hands, saves them, then either lets the folder
 * be pruned or returns upload items, depending on the login. A file name holds both time and hand
 * id, so a later import of the same hand gets a new name and the old file has to be deleted
 * separately. Loading and pruning take age from the order of names as text, which matches time
 * only while the stamps have equally many digits.
 */
#include "game/hand_files.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "game/archive_files.hpp"
#include "game/session_files.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace quarro {

namespace fs = std::filesystem;

std::optional<fs::path> hands_dir() {
  auto root = archive_root();
  if (!root) return std::nullopt;
  return *root / "hands";
}

std::optional<std::string> hand_file_name(std::uint64_t saved_at, const std::string& hand_id) {
  if (!platform::is_plain_file_name(hand_id)) return std::nullopt;
  return fmt::format("hand-{}-{}.json", saved_at, hand_id);
}

namespace {

// The hand id of a file named "hand-{digits}-{hand_id}.json", or none for any other name.
std::optional<std::string> hand_id_of_file(const std::string& name) {
  constexpr std::string_view prefix = "hand-", suffix = ".json";
  // The extra 2 leaves room for at least one digit and the dash after it.
  if (name.size() < prefix.size() + suffix.size() + 2 || !name.starts_with(prefix) || !name.ends_with(suffix))
    return std::nullopt;
  std::size_t i = prefix.size();
  const std::size_t digits = i;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  if (i == digits || i >= name.size() || name[i] != '-') return std::nullopt;
  // The id starts after the first dash behind the digits and may contain dashes itself:
  // "hand-170-a-b.json" gives "a-b".
  return name.substr(i + 1, name.size() - suffix.size() - i - 1);
}

}  // namespace

void save_imported_hands(const std::vector<ImportedHand>& hands, bool prune, std::size_t keep) {
  auto dir = hands_dir();
  if (!dir) return;
  (void)platform::create_private_dirs(*dir);  // a failure shows as failed writes below
  // The files each hand id has now: a hand imported again replaces its earlier file, so the
  // folder holds each hand once.
  std::multimap<std::string, std::string> files_of;
  for (const auto& other : list_hand_files(*dir)) {
    if (auto id = hand_id_of_file(other)) files_of.emplace(*id, other);
  }
  for (const auto& hand : hands) {
    auto name = hand_file_name(hand.saved_at, hand.hand_id);
    if (!name) continue;
    // Older files of the hand are deleted only after this write succeeds, so a failed write leaves
    // the earlier copy in place.
    if (!write_record_file(*dir / *name, imported_hand_file_text(hand))) continue;
    auto [first, last] = files_of.equal_range(hand.hand_id);
    for (auto it = first; it != last; ++it) {
      // Importing again within the same second yields the same name; without this test the file
      // just written would be deleted.
      if (it->second != *name) remove_file_quietly(*dir / it->second);
    }
    // Keeps the index current, so that a second hand with the same id later in `hands` replaces
    // the file written here.
    files_of.erase(first, last);
    files_of.emplace(hand.hand_id, *name);
  }
  if (prune) (void)prune_hand_files(*dir, keep);
}

std::vector<std::string> list_hand_files(const fs::path& dir) { return list_named_files(dir, "hand-", ".json"); }

std::vector<fs::path> list_json_paths(const fs::path& dir) { return list_json_files(dir); }

std::vector<ImportedHand> load_imported_hands(const fs::path& dir) {
  auto paths = list_json_paths(dir);
  std::sort(paths.begin(), paths.end());
  std::reverse(paths.begin(), paths.end());
  std::vector<ImportedHand> out;
  // Holds the ids read from the file contents, not from the names. Since paths are visited in
  // descending order, "hand-1700000200-a.json" is kept and "hand-1700000100-a.json" is dropped
  // when both contain the same id.
  std::set<std::string> seen;
  for (const auto& p : paths) {
    auto text = read_record_file(p);
    if (!text) continue;
    auto hand = read_imported_hand(*text);
    // Folders written before a re-import replaced its file may hold a hand twice: the latest wins.
    if (hand && seen.insert(hand->hand_id).second) out.push_back(std::move(*hand));
  }
  return out;
}

// Counts files, not distinct hands, and includes names that match the pattern but have no digits,
// such as "hand-x.json".
std::vector<std::string> prune_hand_files(const fs::path& dir, std::size_t keep) {
  return prune_smallest_names(dir, list_hand_files(dir), keep);
}

json::Value hand_upload_items(const std::vector<ImportedHand>& hands) {
  json::Value items = json::Value::array();
  for (const auto& hand : hands) {
    if (!platform::is_plain_file_name(hand.hand_id)) continue;
    json::Value item = json::Value::object();
    item["key"] = json::to_value(hand.hand_id);
    item["payload"] = imported_hand_to_value(hand);
    item["saved_at"] = hand.saved_at;
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<json::Value> store_imported_hands(std::vector<ImportedHand>& hands,
                                                const std::optional<api::TokenSave>& login,
                                                const WallClock& clock) {
  const std::uint64_t now = unix_seconds_now(clock);
  // Must precede saving, which builds the file name from saved_at. The stamp is written into the
  // caller's hands, so file name, file text and upload item agree.
  for (auto& hand : hands) hand.saved_at = now;
  const bool synchronises = login_synchronises(login);
  save_imported_hands(hands, !synchronises, kKeptHandFiles);
  if (!synchronises) return std::nullopt;
  // Built from the hands in memory, so a file that could not be written does not hold back its
  // upload.
  json::Value items = hand_upload_items(hands);
  if (items.empty()) return std::nullopt;
  return items;
}

}  // namespace quarro
