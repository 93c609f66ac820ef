#pragma once
// Folder and file helpers shared by the session files, the hand files and the archive. Every
// failure is quiet: the archive never stops the program over a file it cannot use.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

// The configuration directory, which holds config.json and the archive folders beside it; none
// when it is not known.
std::optional<std::filesystem::path> archive_root();

// A record file larger than this is not ours (or is broken) and is skipped rather than read.
inline constexpr std::size_t kMaxRecordFileBytes = std::size_t{16} << 20;

struct FolderEntry {
  std::string name;  // file name, valid UTF-8
  std::filesystem::path path;
};

// The plain files of `dir` in the order the file system lists them: symbolic links, folders,
// pipes and devices are left out (a pipe would block the reader), and so are names that are not
// valid UTF-8 and entries that cannot be examined. None when the folder cannot be listed.
std::optional<std::vector<FolderEntry>> list_plain_files(const std::filesystem::path& dir);

// The whole text of a record file; none when it is not a plain file (checked without following a
// link), cannot be read or is larger than kMaxRecordFileBytes.
// Names of the plain files of `dir` that read "{prefix}...{suffix}".
std::vector<std::string> list_named_files(const std::filesystem::path& dir, std::string_view prefix,
                                          std::string_view suffix);
// Every plain ".json" file of `dir` (what the readers look at; other names included).
std::vector<std::filesystem::path> list_json_files(const std::filesystem::path& dir);

std::optional<std::string> read_record_file(const std::filesystem::path& path);

// Writes a record file whole through a temporary file and a rename, owner-only.
bool write_record_file(const std::filesystem::path& path, std::string_view text);

// Removes one file; failures are ignored.
void remove_file_quietly(const std::filesystem::path& path);

// An unsigned 64-bit decimal number: digits only, one leading '+' allowed, no overflow.
std::optional<std::uint64_t> parse_decimal_u64(std::string_view text);

// `name` without `prefix` and `suffix` when it has both (and is at least `min_length` long).
std::optional<std::string_view> name_middle(std::string_view name, std::string_view prefix,
                                            std::string_view suffix, std::size_t min_length);

// Deletes files named in `names` (in `dir`), smallest name in byte order first, until `keep`
// remain. Returns the names removed (a failed deletion counts as done).
std::vector<std::string> prune_smallest_names(const std::filesystem::path& dir, std::vector<std::string> names,
                                              std::size_t keep);

}  // namespace quarro
