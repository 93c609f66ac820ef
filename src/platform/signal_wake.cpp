#include "platform/signal_wake.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quarro::platform {

SignalWake::SignalWake() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  // Only the writing end is non-blocking: the waiter sleeps in read().
  ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  read_fd_ = fds[0];
  write_fd_ = fds[1];
}

SignalWake::~SignalWake() {
  if (read_fd_ >= 0) ::close(read_fd_);
  if (write_fd_ >= 0) ::close(write_fd_);
}

void SignalWake::notify() const {
  if (write_fd_ < 0) return;
  int saved = errno;  // a handler must leave errno as it found it
  char b = 1;
  ssize_t n;
  do {
    n = ::write(write_fd_, &b, 1);
  } while (n < 0 && errno == EINTR);
  errno = saved;
}

bool SignalWake::wait() const {
  if (read_fd_ < 0) return false;
  char buf[64];
  for (;;) {
    ssize_t n = ::read(read_fd_, buf, sizeof buf);
    if (n > 0) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace quarro::platform
