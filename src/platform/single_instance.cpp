/*
 * Keeps one copy per folder running by means of a file lock, and lets a later copy reach the first
 * over a Unix socket. The lock decides the state; the socket carries just a short request and its
 * reply. The copy that got the lock can start the listening thread, and one that did not can send
 * its request to the same path. The lock also guards the socket file, which is removed and bound
 * anew while the lock is held.
 */
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/folders.hpp"
#include "util/thread.hpp"

namespace quarro::platform {


std::string instance_dir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return runtime;
  return config_dir().string();
}

std::unique_ptr<InstanceLock> InstanceLock::acquire() {
  // The state starts as Unprotected, so the early returns below report that. The kernel drops the
  // flock when its holder dies, so a leftover lock file blocks nobody.
  std::unique_ptr<InstanceLock> lock(new InstanceLock());
  std::string dir = instance_dir();
  if (!create_private_dirs(dir).ok()) return lock;
  std::string lock_path = dir + "/" + kSingleInstanceKey + ".lock";
  lock->socket_path_ = dir + "/" + kSingleInstanceKey + ".sock";
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return lock;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    lock->state_ = (errno == EWOULDBLOCK) ? State::AlreadyRunning : State::Unprotected;
    return lock;
  }
  lock->lock_fd_ = fd;  // held until the process ends
  lock->state_ = State::First;
  return lock;
}

// The shutdown wakes the thread blocked in accept4, which then leaves its loop. The lock is
// released last, so no new copy can have bound the path before it is unlinked.
InstanceLock::~InstanceLock() {
  if (listen_fd_ >= 0) {
    ::shutdown(listen_fd_, SHUT_RDWR);
    // The listening thread owns the descriptor's close; unlink so a later copy can bind again.
    ::unlink(socket_path_.c_str());
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

void InstanceLock::listen_for_raise(std::function<void()> on_raise) {
  // The comparison leaves room for the closing null: with a 108-byte sun_path, 107 characters
  // still fit.
  if (state_ != State::First || socket_path_.size() >= sizeof(sockaddr_un::sun_path)) return;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  ::unlink(socket_path_.c_str());  // a stale socket of a copy that died; we hold the lock
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socket_path_.c_str(), socket_path_.size() + 1);
  // bind creates the socket file under the umask, so 0077 leaves access to the owner. The umask is
  // process-wide and is put back at once.
  mode_t old = ::umask(0077);
  int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  ::umask(old);
  if (rc != 0 || ::listen(fd, 4) != 0) {
    ::close(fd);
    return;
  }
  listen_fd_ = fd;
  spawn_named("instance-ipc", [fd, on_raise = std::move(on_raise)] {
    for (;;) {
      int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EINTR) continue;
        break;  // shut down
      }
      // Only a copy started by the same user may move our window.
      ucred cred{};
      socklen_t len = sizeof(cred);
      bool same_user = ::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
      char buf[16] = {};
      ssize_t n = same_user ? ::recv(c, buf, sizeof(buf) - 1, 0) : -1;
      if (n > 0 && std::strncmp(buf, "raise", 5) == 0) {
        ::send(c, "ok", 2, MSG_NOSIGNAL);
        if (on_raise) on_raise();
      }
      ::close(c);
    }
    ::close(fd);
  });
}

bool InstanceLock::ask_running_to_raise() const {
  if (socket_path_.empty() || socket_path_.size() >= sizeof(sockaddr_un::sun_path)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Each send or receive gives up after two seconds, so a running copy that hangs cannot hold this
  // one for good.
  timeval tv{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, socket_path_.c_str(), socket_path_.size() + 1);
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
      ::send(fd, "raise\n", 6, MSG_NOSIGNAL) == 6) {
    char buf[4] = {};
    // The listener replies before it calls on_raise, so true means that the request was accepted,
    // not that the window is up.
    ok = ::recv(fd, buf, 2, 0) == 2 && buf[0] == 'o' && buf[1] == 'k';
  }
  ::close(fd);
  return ok;
}

}  // namespace quarro::platform
