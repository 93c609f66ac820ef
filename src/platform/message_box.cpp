/*
 * Prints a message to standard error in every case, then, if a desktop dialog is possible, shows
 * it with zenity and blocks until that process has ended.
 */
#include "platform/message_box.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/process.hpp"

extern char** environ;

namespace quarro::platform {

void show_info_message(const std::string& title, const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  const char* no_dialog = std::getenv("QUARRO_NO_DIALOGS");
  if ((no_dialog && *no_dialog) || !std::getenv("DISPLAY") || !program_available("zenity")) return;
  // Each value is joined to its option in one argument, so a text that begins with a dash is not
  // read as an option.
  std::vector<std::string> argv = {"zenity", "--info", "--no-markup", "--title=" + title, "--text=" + text};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "zenity", nullptr, nullptr, args.data(), environ) != 0) return;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace quarro::platform
