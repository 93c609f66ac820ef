#include "platform/folders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "json/json.hpp"
#include "platform/files.hpp"

namespace quarro::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolder = "quarro-desktop";

std::optional<fs::path> absolute_env(const char* name) {
  const char* v = std::getenv(name);
  if (v && v[0] == '/') return fs::path(v);
  return std::nullopt;
}

// $HOME when it is an absolute path, else the password database's entry for this user.
std::optional<fs::path> home_dir() {
  if (auto home = absolute_env("HOME")) return home;
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
}

// An XDG base folder: the variable when absolute (relative values are to be ignored), else the
// given folder under home.
std::optional<fs::path> xdg_base(const char* var, const char* under_home) {
  if (auto v = absolute_env(var)) return v;
  if (auto home = home_dir()) return *home / under_home;
  return std::nullopt;
}

}  // namespace

fs::path config_dir() {
  if (const char* v = std::getenv("QUARRO_CONFIG_DIR")) {
    std::string_view value(v);
    if (json::is_valid_utf8(value) && !trim_white_space(value).empty()) return fs::path(std::string(value));
  }
  if (auto base = xdg_base("XDG_CONFIG_HOME", ".config")) return *base / kAppFolder;
  return fs::path(".") / kAppFolder;
}

fs::path update_download_dir() {
  if (auto base = xdg_base("XDG_CACHE_HOME", ".cache")) return *base / kAppFolder / "update";
  return fs::path(".") / kAppFolder / "update";
}

fs::path user_data_dir() {
  if (auto base = xdg_base("XDG_DATA_HOME", ".local/share")) return *base / kAppFolder;
  return fs::path(".") / "quarro-desktop-data";
}

std::optional<fs::path> executable_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

Status create_private_dirs(const fs::path& dir) {
  if (dir.empty()) return make_error("无效的文件夹:空路径");
  // Walk down from the root so that each folder we create gets 0700 regardless of the umask
  // (mkdir applies the umask; 0700 is only ever narrowed by it, never widened).
  fs::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (part.empty() || part == "/") continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      // A missing search permission on an existing ancestor also lands here; the final check
      // below decides.
      if (errno != EACCES && errno != EROFS) {
        return make_error(fmt::format("无法创建文件夹 {}:{}", partial.string(), std::strerror(errno)));
      }
    }
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    return make_error(fmt::format("无法创建文件夹 {}:{}", dir.string(), std::strerror(errno)));
  }
  if (!S_ISDIR(st.st_mode)) return make_error(fmt::format("不是文件夹:{}", dir.string()));
  return Status::success();
}

}  // namespace quarro::platform
