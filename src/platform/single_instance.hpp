#pragma once
// One running copy per user. The first copy holds an exclusive lock for its whole life and listens
// on a local socket; a second copy finds the lock taken, asks the first to bring its window to the
// front, shows the notice and exits.
#include <functional>
#include <memory>
#include <string>

namespace quarro::platform {

inline constexpr const char* kSingleInstanceKey = "quarro-desktop-single-instance-v1";

// Folder of the lock and the socket: $XDG_RUNTIME_DIR when set and absolute, else the
// configuration folder.
std::string instance_dir();

class InstanceLock {
 public:
  enum class State {
    First,           // we hold the lock
    AlreadyRunning,  // another copy holds it
    Unprotected,     // the lock could not be made; run without protection
  };

  static std::unique_ptr<InstanceLock> acquire();
  ~InstanceLock();

  State state() const { return state_; }

  // First copy: accept raise requests from later copies of the same user on a background thread;
  // `on_raise` runs on that thread (keep it to setting a flag and waking the GUI).
  void listen_for_raise(std::function<void()> on_raise);

  // Second copy: ask the running copy to restore and raise its window. False when nobody answered.
  bool ask_running_to_raise() const;

  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  InstanceLock() = default;
  State state_ = State::Unprotected;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  std::string socket_path_;
};

}  // namespace quarro::platform
