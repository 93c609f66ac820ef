// The channel: order, draining, the end of the senders, a receiver that went away, and the waker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "util/channel.hpp"

namespace quarro {
namespace {

// Tests a queue that carries values from any number of senders to one receiver that polls and
// never blocks. Senders are counted: copies add a share, and the channel is disconnected once the
// last share is gone and the queue has been read empty. Closing the receiver ends it from the
// other side, so sends return false. A waker set on the receiver runs for each send and once when
// the last sender goes, but not after close().
TEST(Channel, KeepsOrderAcrossTryRecvAndDrain) {
  auto [tx, rx] = make_channel<int>();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(tx.send(i));
  for (int i = 0; i < 40; ++i) {
    auto v = rx.try_recv();
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, i);
  }
  // The 40 values taken singly leave 60, starting at 40; drain() hands them over at once in the
  // same order.
  std::vector<int> rest = rx.drain();
  ASSERT_EQ(rest.size(), 60u);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(rest[static_cast<std::size_t>(i)], 40 + i);
  EXPECT_FALSE(rx.try_recv().has_value());
  EXPECT_TRUE(rx.drain().empty());
}

TEST(Channel, MoveOnlyValues) {
  auto [tx, rx] = make_channel<std::unique_ptr<std::string>>();
  ASSERT_TRUE(tx.send(std::make_unique<std::string>("事件")));
  auto v = rx.try_recv();
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(**v, "事件");
}

TEST(Channel, DisconnectedOnlyAfterLastSenderAndEmptyQueue) {
  auto [tx, rx] = make_channel<int>();
  EXPECT_FALSE(rx.disconnected());
  // Held in an optional so that reset() can drop this share at a chosen point.
  std::optional<Sender<int>> copy(tx);
  // A move hands over the share without adding one, so the live senders are now copy and moved.
  Sender<int> moved(std::move(tx));
  ASSERT_TRUE(moved.send(1));
  { Sender<int> gone = moved; }
  EXPECT_FALSE(rx.disconnected());
  moved = Sender<int>();  // drops its share
  EXPECT_FALSE(rx.disconnected());
  copy->send(2);
  copy.reset();
  // No sender left, but values wait: still readable, not yet disconnected.
  EXPECT_FALSE(rx.disconnected());
  EXPECT_EQ(rx.drain(), (std::vector<int>{1, 2}));
  EXPECT_TRUE(rx.disconnected());
}

TEST(Channel, SendAfterReceiverIsGoneReturnsFalse) {
  Sender<int> tx;
  EXPECT_FALSE(tx.send(1));  // never connected
  {
    auto [t, rx] = make_channel<int>();
    // The copy outlives the block, while the receiver is destroyed with it, its one value unread.
    tx = t;
    EXPECT_TRUE(tx.receiver_alive());
    EXPECT_TRUE(tx.send(1));
  }
  EXPECT_FALSE(tx.receiver_alive());
  EXPECT_FALSE(tx.send(2));

  auto [t2, rx2] = make_channel<int>();
  rx2.close();
  EXPECT_FALSE(t2.send(3));
  // After close() the receiver counts as disconnected even though the sender t2 still exists.
  EXPECT_TRUE(rx2.disconnected());
  EXPECT_FALSE(rx2.try_recv().has_value());
}

TEST(Channel, WakerRunsOnEverySendAndWhenTheLastSenderGoes) {
  auto [tx, rx] = make_channel<int>();
  std::atomic<int> wakes{0};
  rx.set_waker([&wakes] { ++wakes; });
  tx.send(1);
  tx.send(2);
  EXPECT_EQ(wakes.load(), 2);
  {
    Sender<int> extra = tx;
    extra.send(3);
  }
  EXPECT_EQ(wakes.load(), 3);  // one sender remains: no close wake yet
  tx = Sender<int>();
  // Three sends and one closing wake, which tells a waiting receiver that nothing more will come.
  EXPECT_EQ(wakes.load(), 4);
  EXPECT_TRUE(rx.drain().size() == 3 && rx.disconnected());
}

TEST(Channel, NoWakeAfterTheReceiverClosed) {
  auto [tx, rx] = make_channel<int>();
  std::atomic<int> wakes{0};
  rx.set_waker([&wakes] { ++wakes; });
  rx.close();
  EXPECT_FALSE(tx.send(1));
  // Dropping the last sender would normally wake too; after close() neither this nor the send may.
  tx = Sender<int>();
  EXPECT_EQ(wakes.load(), 0);
}

TEST(Channel, CloseWaitsForAWakerThatIsRunning) {
  // The waker may point at the receiver's owner; after close() returns it must not be running.
  using namespace std::chrono_literals;
  auto [tx, rx] = make_channel<int>();
  std::atomic<bool> entered{false}, closed{false}, overlap{false};
  rx.set_waker([&] {
    entered = true;
    std::this_thread::sleep_for(100ms);
    // Had close() returned during the sleep, closed would be true here and the overlap recorded.
    if (closed) overlap = true;
  });
  std::thread sender([s = std::move(tx)]() mutable {
    s.send(1);
    // Dropping the last sender can run the waker a second time, and that run must not overlap
    // either.
    s = Sender<int>();
  });
  while (!entered) std::this_thread::yield();
  rx.close();
  closed = true;
  sender.join();
  EXPECT_FALSE(overlap.load());
}

TEST(Channel, ManySendersOnThreadsLoseNothing) {
  auto [tx, rx] = make_channel<std::pair<int, int>>();
  constexpr int kThreads = 8;
  constexpr int kEach = 5000;
  std::atomic<int> wakes{0};
  rx.set_waker([&wakes] { ++wakes; });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, s = tx] {
      for (int i = 0; i < kEach; ++i) s.send({t, i});
    });
  }
  // The test's own share has to go, or disconnected() would never be true and the loop below would
  // not end.
  tx = Sender<std::pair<int, int>>();
  // Order is kept per sender only. Values from different threads may mix, so each thread has its
  // own expected number.
  std::vector<int> next(kThreads, 0);
  int total = 0;
  // The receiver never blocks: poll until every sender is gone and the queue is empty.
  while (!rx.disconnected()) {
    for (auto [t, i] : rx.drain()) {
      ASSERT_EQ(i, next[static_cast<std::size_t>(t)]) << "thread " << t;
      ++next[static_cast<std::size_t>(t)];
      ++total;
    }
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(total, kThreads * kEach);
  // The 8 x 5000 sends give 40000 wakes, and the last sender's end adds its own, hence a lower
  // bound.
  EXPECT_GE(wakes.load(), kThreads * kEach);
}

}  // namespace
}  // namespace quarro
