/*
 * Locates the archive root and lists, reads, writes, names and prunes record files in it,
 * reporting a failure as none, false or an empty list, or not at all for a deletion. The listings
 * by name pattern and by extension both filter list_plain_files, so they share its exclusions. No
 * listing is cached, so each call sees the folder as it is on disk at that moment.
 */
#include "game/archive_files.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include "json/json.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"

namespace quarro {

namespace fs = std::filesystem;

std::optional<fs::path> archive_root() {
  fs::path dir = platform::config_dir();
  if (dir.empty()) return std::nullopt;
  return dir;
}

std::optional<std::vector<FolderEntry>> list_plain_files(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  std::vector<FolderEntry> out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;  // an error while stepping ends the listing; what was read stands
    // A separate error code per entry: one that cannot be examined is skipped, while an error in
    // ec would end the whole listing.
    std::error_code entry_ec;
    const fs::file_status st = it->symlink_status(entry_ec);
    if (entry_ec || !fs::is_regular_file(st)) continue;
    std::string name = it->path().filename().string();
    if (!json::is_valid_utf8(name)) continue;
    out.push_back(FolderEntry{std::move(name), it->path()});
  }
  return out;
}

std::optional<std::string> read_record_file(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || !fs::is_regular_file(st)) return std::nullopt;
  auto text = platform::read_file_whole(path, kMaxRecordFileBytes);
  if (!text) return std::nullopt;
  return std::move(*text);
}

bool write_record_file(const fs::path& path, std::string_view text) {
  return platform::write_file_atomic(path, text, 0600).ok();
}

void remove_file_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
  // A lone "+" is empty after this and gives none. Leading zeros pass, so "007" and "7" both give
  // 7; a caller that needs one spelling per number must check that itself.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, because unsigned overflow would wrap silently. With v at
    // 1844674407370955161, the digit 5 still fits and gives the largest 64-bit value, while 6
    // lowers the limit to 1844674407370955160 and is refused.
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::string_view> name_middle(std::string_view name, std::string_view prefix,
                                            std::string_view suffix, std::size_t min_length) {
  // The second test keeps prefix and suffix from overlapping: "aba" starts with "ab" and ends with
  // "ba", but the length computed below would wrap. The result is a view into `name` and must not
  // outlive it.
  if (name.size() < min_length || name.size() < prefix.size() + suffix.size()) return std::nullopt;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return std::nullopt;
  return name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
}

std::vector<std::string> prune_smallest_names(const fs::path& dir, std::vector<std::string> names,
                                              std::size_t keep) {
  std::sort(names.begin(), names.end());
  std::vector<std::string> removed;
  // Must come before the subtraction, which would wrap with fewer names than `keep`. With 52 names
  // and a `keep` of 50, the first two in byte order go.
  if (names.size() <= keep) return removed;
  const std::size_t excess = names.size() - keep;
  for (std::size_t i = 0; i < excess; ++i) {
    remove_file_quietly(dir / names[i]);
    removed.push_back(names[i]);
  }
  return removed;
}


std::vector<std::string> list_named_files(const std::filesystem::path& dir, std::string_view prefix,
                                          std::string_view suffix) {
  std::vector<std::string> names;
  auto entries = list_plain_files(dir);
  if (!entries) return names;
  for (auto& e : *entries) {
    // A minimum length of 0 also admits a name with nothing between prefix and suffix.
    if (name_middle(e.name, prefix, suffix, 0)) names.push_back(std::move(e.name));
  }
  return names;
}

std::vector<std::filesystem::path> list_json_files(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> paths;
  auto entries = list_plain_files(dir);
  if (!entries) return paths;
  for (auto& e : *entries) {
    // The comparison is case-sensitive, so "a.JSON" is left out; a file named just ".json" has no
    // extension and is left out too.
    if (e.path.extension() == ".json") paths.push_back(std::move(e.path));
  }
  return paths;
}

}  // namespace quarro
