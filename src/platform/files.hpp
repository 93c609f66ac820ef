#pragma once
// Whole-file reading and writing, and the checks for names and texts that come from outside.
//
// Every file the program writes whole goes through write_file_atomic: the bytes land in a
// temporary file beside the target and are renamed over it only once they are on disk, so a crash
// or a full disk never leaves half a file where a good one was.
#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quarro::platform {

// Writes `bytes` as the whole content of `path` with permission bits `mode` (not masked by the
// umask): temporary file in the same folder, write, fsync, rename over the target, fsync of the
// folder. The folder must exist. On failure the old file is untouched and no temporary is left.
Status write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                         unsigned mode = 0600);

// Like write_file_atomic, but never replaces an existing file: fails (and reports `exists`) when
// `path` is already there, also when another process creates it at the same moment.
Status create_file_exclusive(const std::filesystem::path& path, std::string_view bytes,
                             unsigned mode = 0600, bool* exists = nullptr);

// The whole content of a regular file. Fails for a missing file, a folder, no access, or a file
// larger than `max_bytes` (so that a stray huge file cannot exhaust memory).
Result<std::string> read_file_whole(const std::filesystem::path& path,
                                    std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

// True when `name` can safely be used as one file name inside one of our folders: not empty, not
// "." or ".." or any name made only of dots, and free of '/', '\\', ':', NUL, control characters,
// DEL and the bidirectional controls (U+202A to U+202E, U+2066 to U+2069), which make a name read
// otherwise than it is. Names built from outside data (record ids, scenario names) must pass
// before use.
bool is_plain_file_name(std::string_view name);

// Removes the temporaries that write_file_atomic leaves behind when the process dies mid-write
// (".{name}.tmp-XXXXXX" directly in `folder`). Only for the start, while no other copy of the
// program can be writing. Returns how many went; a missing folder counts as none.
std::size_t remove_stale_temporaries(const std::filesystem::path& folder);

// `text` without Unicode white space at both ends (ASCII blanks, tabs and line breaks, NBSP,
// ideographic space, ...). Assumes UTF-8; bytes that do not decode are kept.
std::string_view trim_white_space(std::string_view text);

}  // namespace quarro::platform
