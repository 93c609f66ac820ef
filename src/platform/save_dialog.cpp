#include "platform/save_dialog.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/process.hpp"

extern char** environ;

namespace quarro::platform {

std::vector<std::string> save_dialog_argv(const SaveDialogRequest& r) {
  return {"zenity",
          "--file-selection",
          "--save",
          "--confirm-overwrite",
          "--title=" + r.title,
          "--filename=" + r.suggested_name,
          "--file-filter=" + r.filter_name + " | *." + r.extension};
}

SaveDialogResult save_file_dialog(const SaveDialogRequest& request) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return make_error("没有可用的桌面显示");
  if (!program_available("zenity")) return make_error("找不到保存对话框程序 zenity");
  std::vector<std::string> argv = save_dialog_argv(request);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  int out[2];
  if (::pipe(out) != 0) return make_error("无法打开保存对话框");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return make_error("无法打开保存对话框");
  }
  std::string chosen;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n > 0) {
      chosen.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  while (!chosen.empty() && (chosen.back() == '\n' || chosen.back() == '\r')) chosen.pop_back();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 1) return std::optional<std::filesystem::path>{};  // cancelled
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return make_error("保存对话框异常退出");
  if (chosen.empty()) return std::optional<std::filesystem::path>{};
  return std::optional<std::filesystem::path>{std::filesystem::path(chosen)};
}

}  // namespace quarro::platform
