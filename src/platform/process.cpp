/*
 * Starts programs from an argument vector without making the caller wait, and looks up whether a
 * program can be executed.
 */
#include "platform/process.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "util/thread.hpp"

extern char** environ;

namespace quarro::platform {

bool spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers borrow the caller's strings, which outlive the spawn call; the new program gets
  // its own copy of them.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
  // Reap the child when it ends; the caller never waits for it. Without a reaper thread the child
  // stays a zombie until we exit; harmless.
  spawn_named("child-reaper", [pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
  return true;
}

bool program_available(const std::string& program) {
  if (program.empty()) return false;
  auto executable = [](const std::string& path) {
    struct stat st{};
    // Directories can also pass X_OK, so the regular-file test is needed.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
  };
  if (program.find('/') != std::string::npos) return executable(program);
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // With /a:/b the end falls at 2, then at 5 (the size), and start becomes 6, which ends the loop.
  // Empty entries, as in /a::/b, are skipped.
  while (start <= p.size()) {
    std::size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string dir = p.substr(start, end - start);
    if (!dir.empty() && executable(dir + "/" + program)) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace quarro::platform
