#pragma once
// Waking a waiting thread from a signal handler. A handler may only make async-signal-safe calls,
// so it writes one byte to a pipe; a thread of ours waits on the other end and does the real work
// (such as waking the window's event loop) outside the handler.
namespace quarro::platform {

class SignalWake {
 public:
  SignalWake();
  ~SignalWake();
  SignalWake(const SignalWake&) = delete;
  SignalWake& operator=(const SignalWake&) = delete;

  bool ok() const { return read_fd_ >= 0; }
  // Async-signal-safe: one write(2) that never blocks (a full pipe already holds a wake-up).
  void notify() const;
  // Blocks until notify() was called at least once since the last wait; false when the pipe is gone.
  bool wait() const;

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace quarro::platform
