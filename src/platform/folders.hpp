#pragma once
// Where the program keeps its files on this machine. Every folder is computed afresh from the
// environment on each call (tests and the offline mode change it between runs); nothing here
// touches the disk except create_private_dirs.
#include <filesystem>
#include <optional>

#include "util/result.hpp"

namespace quarro::platform {

// The configuration directory, which holds config.json and, beside it, the local archive:
//   $QUARRO_CONFIG_DIR when it is set, valid UTF-8 and not blank after trimming white space
//   (then used exactly as given, blanks included);
//   else $XDG_CONFIG_HOME/quarro-desktop when that variable is an absolute path;
//   else ~/.config/quarro-desktop;
//   else, with no usable home folder, ./quarro-desktop.
std::filesystem::path config_dir();

// Folder for downloaded installers: $XDG_CACHE_HOME (when absolute) or ~/.cache, joined with
// "quarro-desktop/update"; ./quarro-desktop/update without a home folder.
std::filesystem::path update_download_dir();

// Folder of per-user data that must not travel with the configuration (the secret key):
// $XDG_DATA_HOME (when absolute) or ~/.local/share, joined with "quarro-desktop";
// ./quarro-desktop-data without a home folder.
std::filesystem::path user_data_dir();

// The folder that holds the running program's executable; none when it cannot be determined.
std::optional<std::filesystem::path> executable_dir();

// Creates `dir` and every missing ancestor with mode 0700 (owner only). Folders that already
// exist keep their permissions. Succeeds when `dir` exists as a folder afterwards.
Status create_private_dirs(const std::filesystem::path& dir);

}  // namespace quarro::platform
