#pragma once
// The one channel type: unbounded, many senders, one receiver. The receiver never blocks, so the GUI
// thread can drain it every frame; a waker can be attached to nudge an event loop on each send.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quarro {

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mu;
  std::deque<T> queue;
  int senders = 0;
  bool receiver_alive = true;
  // The waker has its own (recursive) lock, held while it runs: once the receiver has closed, no
  // waker runs any more, so it may safely point at things the receiver's owner is about to destroy.
  // Recursive so that a waker may itself send or close.
  std::recursive_mutex wake_mu;
  std::function<void()> waker;  // called after each send and when the last sender goes

  void wake() {
    std::lock_guard lock(wake_mu);
    if (waker) waker();
  }
};
}  // namespace detail

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  Sender() = default;
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) { attach(); }
  Sender(const Sender& o) : s_(o.s_) { attach(); }
  Sender(Sender&& o) noexcept : s_(std::move(o.s_)) {}
  Sender& operator=(Sender o) {
    release();
    s_ = std::move(o.s_);
    return *this;
  }
  ~Sender() { release(); }

  // False when the receiver is gone (the value is dropped).
  bool send(T value) const {
    if (!s_) return false;
    {
      std::lock_guard lock(s_->mu);
      if (!s_->receiver_alive) return false;
      s_->queue.push_back(std::move(value));
    }
    s_->wake();
    return true;
  }

  bool receiver_alive() const {
    if (!s_) return false;
    std::lock_guard lock(s_->mu);
    return s_->receiver_alive;
  }

  explicit operator bool() const { return static_cast<bool>(s_); }

 private:
  void attach() {
    if (!s_) return;
    std::lock_guard lock(s_->mu);
    ++s_->senders;
  }
  void release() {
    if (!s_) return;
    bool last = false;
    {
      std::lock_guard lock(s_->mu);
      last = --s_->senders == 0;
    }
    // A receiver waiting on its loop must learn that the channel closed.
    if (last) s_->wake();
    s_.reset();
  }
  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& o) noexcept {
    close();
    s_ = std::move(o.s_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  // The next value, or nothing when the queue is empty right now. Never blocks on a send.
  std::optional<T> try_recv() {
    if (!s_) return std::nullopt;
    std::lock_guard lock(s_->mu);
    if (s_->queue.empty()) return std::nullopt;
    T v = std::move(s_->queue.front());
    s_->queue.pop_front();
    return v;
  }

  // Every value waiting now, in order.
  std::vector<T> drain() {
    std::vector<T> out;
    if (!s_) return out;
    std::lock_guard lock(s_->mu);
    out.reserve(s_->queue.size());
    while (!s_->queue.empty()) {
      out.push_back(std::move(s_->queue.front()));
      s_->queue.pop_front();
    }
    return out;
  }

  // True once every sender is gone and nothing is left to read.
  bool disconnected() const {
    if (!s_) return true;
    std::lock_guard lock(s_->mu);
    return s_->senders == 0 && s_->queue.empty();
  }

  // Called (on the sender's thread) after every send and when the last sender goes. It must be quick
  // and must never wait for the receiver's thread (close() waits for a waker that is running).
  void set_waker(std::function<void()> wake) {
    if (!s_) return;
    std::lock_guard lock(s_->wake_mu);
    s_->waker = std::move(wake);
  }

  void close() {
    if (!s_) return;
    {
      std::lock_guard lock(s_->mu);
      s_->receiver_alive = false;
      s_->queue.clear();
    }
    {
      // Waits for a waker that is running right now.
      std::lock_guard lock(s_->wake_mu);
      s_->waker = nullptr;
    }
    s_.reset();
  }

  explicit operator bool() const { return static_cast<bool>(s_); }

 private:
  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto s = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(s), Receiver<T>(s)};
}

}  // namespace quarro
