/*
 * Runs a save-file dialog as a child process and turns its output and exit status into one answer
 * that can be polled without blocking. Starting a command makes a pipe, spawns the child with its
 * standard output on that pipe and hands the process and the read end to an object that owns both.
 * Each poll empties the pipe and checks whether the child has ended; once it has, the answer is
 * stored and repeated. Failures to start also come back as a dialog, one that already holds its
 * error, so callers need no second path for them.
 */
#include "platform/save_dialog.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/process.hpp"

extern char** environ;

namespace quarro::platform {

namespace {

class AnsweredDialog final : public SaveDialog {
 public:
  explicit AnsweredDialog(SaveDialogResult answer) : answer_(std::move(answer)) {}
  std::optional<SaveDialogResult> poll() override { return answer_; }

 private:
  SaveDialogResult answer_;
};

// The child with the read end of its standard output, which is non-blocking so that a poll only
// takes what is there.
class ChildDialog final : public SaveDialog {
 public:
  ChildDialog(pid_t pid, int out) : pid_(pid), out_(out) {}
  ChildDialog(const ChildDialog&) = delete;
  ChildDialog& operator=(const ChildDialog&) = delete;

  ~ChildDialog() override {
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) {
      // The window is going away (or the caller gave up) with the dialog still open.
      ::kill(pid_, SIGTERM);
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }

  std::optional<SaveDialogResult> poll() override {
    if (answer_) return answer_;
    // Emptying the pipe while the child still runs keeps it from blocking on a full pipe and so
    // never exiting.
    drain();
    if (pid_ > 0) {
      int status = 0;
      pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == 0) return std::nullopt;
      if (r < 0 && errno == EINTR) return std::nullopt;
      // The child is reaped or cannot be waited for, so its number may be reused; -1 keeps the
      // destructor from signalling a stranger.
      pid_ = -1;
      if (r < 0) {
        answer_ = make_error("保存对话框异常退出");
        return answer_;
      }
      status_ = status;
    }
    // The child has ended: whatever it wrote is in the pipe now.
    drain();
    answer_ = finish();
    return answer_;
  }

 private:
  void drain() {
    if (out_ < 0) return;
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(out_, buf, sizeof buf);
      if (n > 0) {
        chosen_.append(buf, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n == 0) {
          ::close(out_);
          out_ = -1;
        }
        return;  // EOF, or nothing more for now (EAGAIN)
      }
    }
  }

  // Exit 0 with "/tmp/a.csv" and a newline gives the path /tmp/a.csv; exit 1 gives a success
  // without a path, as does exit 0 with no output; a signal or another status gives the error.
  SaveDialogResult finish() {
    while (!chosen_.empty() && (chosen_.back() == '\n' || chosen_.back() == '\r')) chosen_.pop_back();
    if (WIFEXITED(status_) && WEXITSTATUS(status_) == 1) return std::optional<std::filesystem::path>{};  // cancelled
    if (!WIFEXITED(status_) || WEXITSTATUS(status_) != 0) return make_error("保存对话框异常退出");
    if (chosen_.empty()) return std::optional<std::filesystem::path>{};
    return std::optional<std::filesystem::path>{std::filesystem::path(chosen_)};
  }

  pid_t pid_;
  int out_;
  int status_ = 0;
  std::string chosen_;
  std::optional<SaveDialogResult> answer_;
};

}  // namespace

std::unique_ptr<SaveDialog> answered_save_dialog(SaveDialogResult answer) {
  return std::make_unique<AnsweredDialog>(std::move(answer));
}

// A filter name CSV with extension csv becomes the single argument --file-filter=CSV | *.csv.
std::vector<std::string> save_dialog_argv(const SaveDialogRequest& r) {
  return {"zenity",
          "--file-selection",
          "--save",
          "--confirm-overwrite",
          "--title=" + r.title,
          "--filename=" + r.suggested_name,
          "--file-filter=" + r.filter_name + " | *." + r.extension};
}

std::unique_ptr<SaveDialog> start_save_dialog_command(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return answered_save_dialog(make_error("无法打开保存对话框"));
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return answered_save_dialog(make_error("无法打开保存对话框"));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on standard output does not carry the close-on-exec flag, so it survives into
  // the program while both original ends close there.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return answered_save_dialog(make_error("无法打开保存对话框"));
  }
  ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
  // From here the object closes the read end and reaps the child.
  return std::make_unique<ChildDialog>(pid, out[0]);
}

std::unique_ptr<SaveDialog> start_save_dialog(const SaveDialogRequest& request) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    return answered_save_dialog(make_error("没有可用的桌面显示"));
  if (!program_available("zenity")) return answered_save_dialog(make_error("找不到保存对话框程序 zenity"));
  return start_save_dialog_command(save_dialog_argv(request));
}

}  // namespace quarro::platform
