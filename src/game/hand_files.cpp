#include "game/hand_files.hpp"

#include <algorithm>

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

void save_imported_hands(const std::vector<ImportedHand>& hands, bool prune, std::size_t keep) {
  auto dir = hands_dir();
  if (!dir) return;
  (void)platform::create_private_dirs(*dir);  // a failure shows as failed writes below
  for (const auto& hand : hands) {
    auto name = hand_file_name(hand.saved_at, hand.hand_id);
    if (!name) continue;
    (void)write_record_file(*dir / *name, imported_hand_file_text(hand));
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
  for (const auto& p : paths) {
    auto text = read_record_file(p);
    if (!text) continue;
    auto hand = read_imported_hand(*text);
    if (hand) out.push_back(std::move(*hand));
  }
  return out;
}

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
  for (auto& hand : hands) hand.saved_at = now;
  const bool synchronises = login_synchronises(login);
  save_imported_hands(hands, !synchronises, kKeptHandFiles);
  if (!synchronises) return std::nullopt;
  json::Value items = hand_upload_items(hands);
  if (items.empty()) return std::nullopt;
  return items;
}

}  // namespace quarro
