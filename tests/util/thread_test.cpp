// The thread helper: names within the 15-byte limit, names that really reach the thread, and jobs
// whose exceptions become error values instead of ending the process.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include "util/thread.hpp"

namespace quarro {
namespace {

using namespace std::chrono_literals;

TEST(ThreadName, CutToFifteenBytesOnACharacterBoundary) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"ws", "ws"},
      {"exactly-15-byte", "exactly-15-byte"},
      {"sixteen-bytes-ab", "sixteen-bytes-a"},
      {"a-very-long-thread-name", "a-very-long-thr"},
      {"会话线程名", "会话线程名"},                       // 15 bytes of three-byte characters
      {"会话线程名字", "会话线程名"},                     // the sixth would pass the limit
      {"abcdefghijklm中", "abcdefghijklm"},             // a character straddling byte 15
      {"abcdefghijklmn中", "abcdefghijklmn"},
      {"abcdefghijk🎉x", "abcdefghijk🎉"},              // four-byte character ending at byte 15
      {"abcdefghijkl🎉", "abcdefghijkl"},               // four-byte character straddling
  };
  for (const auto& c : cases) {
    std::string got = thread_name_for(c.in);
    EXPECT_EQ(got, c.out) << c.in;
    EXPECT_LE(got.size(), 15u) << c.in;
  }
}

std::string current_thread_name() {
  char buf[64] = {};
  pthread_getname_np(pthread_self(), buf, sizeof buf);
  return buf;
}

TEST(SpawnNamed, ThreadCarriesItsName) {
  const std::string names[] = {"solve", "a-very-long-thread-name", "下载更新线程任务"};
  for (const auto& name : names) {
    std::promise<std::string> seen;
    auto fut = seen.get_future();
    ASSERT_TRUE(spawn_named(name, [&seen] { seen.set_value(current_thread_name()); }));
    ASSERT_EQ(fut.wait_for(10s), std::future_status::ready) << name;
    EXPECT_EQ(fut.get(), thread_name_for(name)) << name;
  }
}

TEST(SpawnNamed, ExceptionBecomesTheErrorValue) {
  struct Case {
    std::function<void()> job;
    std::string error;
  };
  const Case cases[] = {
      {[] { throw std::runtime_error("连接失败"); }, "连接失败"},
      {[] { throw std::out_of_range("index"); }, "index"},
      {[] { throw 42; }, "未知异常"},
      {[] { throw "text"; }, "未知异常"},
  };
  for (const auto& c : cases) {
    std::promise<std::string> err;
    auto fut = err.get_future();
    ASSERT_TRUE(spawn_named("job", c.job, [&err](const std::string& e) { err.set_value(e); }));
    ASSERT_EQ(fut.wait_for(10s), std::future_status::ready) << c.error;
    EXPECT_EQ(fut.get(), c.error);
  }
}

TEST(SpawnNamed, FailuresWithoutOrInsideTheErrorPathDoNotEndTheProcess) {
  // No error handler at all, and an error handler that throws itself: the process goes on.
  ASSERT_TRUE(spawn_named("nohandler", [] { throw std::runtime_error("x"); }));
  std::promise<void> reached;
  auto fut = reached.get_future();
  ASSERT_TRUE(spawn_named(
      "badhandler", [] { throw std::runtime_error("x"); },
      [&reached](const std::string&) {
        reached.set_value();
        throw std::logic_error("handler failed");
      }));
  ASSERT_EQ(fut.wait_for(10s), std::future_status::ready);
  // The process is still here and can run more jobs.
  std::promise<int> later;
  auto lf = later.get_future();
  ASSERT_TRUE(spawn_named("later", [&later] { later.set_value(7); }));
  ASSERT_EQ(lf.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(lf.get(), 7);
}

TEST(SpawnNamed, SuccessfulJobNeverCallsTheErrorHandler) {
  std::promise<void> done;
  auto fut = done.get_future();
  std::atomic<int> errors{0};
  // The error handler would run before the job's thread ends; wait for a second job on the same
  // path to make sure the first has finished.
  ASSERT_TRUE(spawn_named("ok", [] {}, [&errors](const std::string&) { ++errors; }));
  ASSERT_TRUE(spawn_named("ok2", [&done] { done.set_value(); }, [&errors](const std::string&) { ++errors; }));
  ASSERT_EQ(fut.wait_for(10s), std::future_status::ready);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(errors.load(), 0);
}

}  // namespace
}  // namespace quarro
