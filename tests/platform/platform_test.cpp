// The Linux platform layer: single instance, browser opening, process start, font choice.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <string>
#include <thread>

#include "platform/browser.hpp"
#include "platform/fonts.hpp"
#include "platform/process.hpp"
#include "platform/signal_wake.hpp"
#include "platform/single_instance.hpp"
#include <csignal>

namespace fs = std::filesystem;
using namespace quarro::platform;

namespace {

// Gives a test its own directory, so the sockets, scripts and font files of one test cannot be
// seen by another. The directory and its contents go when the object leaves scope.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the generated name over the six X characters, so this must be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/quarro-platform-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    // The error_code overload reports a failed removal without throwing a filesystem error; an
    // exception leaving a destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Sets an environment variable for one scope, then puts the old value back, or unsets the variable
// if it had none. The name is kept as a bare pointer, so it must outlive the guard, as string
// literals do.
class EnvGuard {
 public:
  EnvGuard(const char* name, const std::string& value) : name_(name) {
    // Copied before setenv runs, because the pointer from getenv may no longer be valid once the
    // variable changes.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvGuard() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Polls for results that arrive from another thread or process: 200 tries 20 ms apart, so about 4
// seconds, then one last check. A condition that never holds gives false instead of a hang.
bool wait_for(const std::function<bool()>& cond) {
  for (int i = 0; i < 200; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return cond();
}

}  // namespace

TEST(SingleInstance, SecondCopyFindsTheFirstAndAsksItToRaise) {
  TempDir dir;
  // Must be set before acquire(): the socket is looked for in this directory further down.
  EnvGuard runtime("XDG_RUNTIME_DIR", dir.path());
  auto first = InstanceLock::acquire();
  ASSERT_EQ(first->state(), InstanceLock::State::First);
  std::atomic<int> raises{0};
  first->listen_for_raise([&] { ++raises; });

  // Both handles live in this one process, so the lock has to conflict between two acquires here
  // too, not just between separate processes.
  auto second = InstanceLock::acquire();
  EXPECT_EQ(second->state(), InstanceLock::State::AlreadyRunning);
  EXPECT_TRUE(second->ask_running_to_raise());
  EXPECT_TRUE(wait_for([&] { return raises.load() == 1; }));

  struct stat st{};
  ASSERT_EQ(::stat((dir.path() + "/quarro-desktop-single-instance-v1.sock").c_str(), &st), 0);
  // 0077 keeps the group and other permission bits; one of them being set makes the result
  // non-zero.
  EXPECT_EQ(st.st_mode & 0077, 0u) << "the raise socket is the user's own";
}

TEST(SingleInstance, LockIsFreeAgainAfterTheFirstCopyEnds) {
  TempDir dir;
  EnvGuard runtime("XDG_RUNTIME_DIR", dir.path());
  {
    // The inner scope destroys the first handle before the next acquire.
    auto first = InstanceLock::acquire();
    ASSERT_EQ(first->state(), InstanceLock::State::First);
  }
  auto again = InstanceLock::acquire();
  EXPECT_EQ(again->state(), InstanceLock::State::First);
}

TEST(SingleInstance, NobodyAnswersWhenTheFirstCopyDoesNotListen) {
  TempDir dir;
  EnvGuard runtime("XDG_RUNTIME_DIR", dir.path());
  auto first = InstanceLock::acquire();
  auto second = InstanceLock::acquire();
  ASSERT_EQ(second->state(), InstanceLock::State::AlreadyRunning);
  // The first copy holds the lock but never called listen_for_raise, so the request must come back
  // false rather than wait for an answer.
  EXPECT_FALSE(second->ask_running_to_raise());
}

// The scheme is matched in either letter case, but something must follow it, and a space or
// newline refuses the whole address. Paths and option-like texts such as "--help" fail for want of
// a web scheme.
TEST(Browser, OpensOnlyWebAddresses) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://example.com/login?code=1", true},
      {"HTTP://example.com", true},
      {"http://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"https://example.com/a b", false},
      {"https://example.com/\n--help", false},
      {"", false},
      {"--help", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_url(c.url), c.ok) << c.url;
}

TEST(Browser, PassesTheAddressAsOneArgument) {
  TempDir dir;
  std::string record = dir.path() + "/args";
  std::string opener = dir.path() + "/opener";
  {
    // The enclosing block closes the stream before the script is run; Linux refuses to execute a
    // file that is still open for writing.
    std::ofstream f(opener);
    // The script prints one line per argument, so the number of lines in the record is the number
    // of arguments passed.
    f << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record << "\n";
  }
  ::chmod(opener.c_str(), 0700);
  EnvGuard env("QUARRO_URL_OPENER", opener);
  // A shell would expand $(id) and split at & and ;, so finding them unchanged in the record shows
  // that no shell read the address.
  const std::string url = "https://example.com/x?a=1&b=$(id);rm";
  ASSERT_TRUE(open_url(url));
  // The script runs on its own time, and its redirection creates the record before anything is
  // written, so existence alone is not enough.
  ASSERT_TRUE(wait_for([&] { return fs::exists(record) && fs::file_size(record) > 0; }));
  std::ifstream in(record);
  std::string line, all;
  int lines = 0;
  while (std::getline(in, line)) {
    all = line;
    ++lines;
  }
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(all, url);
  EXPECT_FALSE(open_url("file:///etc/passwd"));
}

TEST(Process, ReportsAProgramThatCannotStart) {
  EXPECT_FALSE(spawn_detached({}));
  // The start fails for want of a program file, and the caller must still learn of it although the
  // process is detached.
  EXPECT_FALSE(spawn_detached({"/nonexistent/program"}));
  EXPECT_TRUE(program_available("sh"));
  EXPECT_FALSE(program_available("no-such-program-here"));
}

TEST(Fonts, PrefersTheDesignFamilyThenNotoThenWenQuanYi) {
  TempDir dir;
  // The files hold a single "x", so the choice has to work from file names and not from font
  // contents.
  auto touch = [&](const std::string& rel) {
    fs::create_directories(fs::path(dir.path() + "/" + rel).parent_path());
    std::ofstream(dir.path() + "/" + rel) << "x";
  };
  touch("noto/NotoSansCJK-Regular.ttc");
  touch("wqy/wqy-microhei.ttc");
  touch("dejavu/DejaVuSans.ttf");
  FontChoice c = choose_fonts({dir.path()});
  ASSERT_GE(c.proportional.size(), 2u);
  EXPECT_EQ(c.proportional[0].name, "noto-sans-cjk-sc");
  // A .ttc file can hold several faces, so the choice carries a face index along with the name.
  EXPECT_EQ(c.proportional[0].face_index, 2);
  EXPECT_EQ(c.proportional.back().name, "dejavu-sans");
  EXPECT_TRUE(c.monospace.empty());

  touch("win/msyhbd.ttc");
  touch("win/simhei.ttf");
  c = choose_fonts({dir.path()});
  ASSERT_GE(c.proportional.size(), 2u);
  // Both new files go ahead of Noto, which led the list before; msyh itself then goes ahead of
  // msyhbd.
  EXPECT_EQ(c.proportional[0].name, "msyhbd");
  EXPECT_EQ(c.proportional[1].name, "simhei");
  EXPECT_TRUE(c.monospace.empty()) << "only msyh serves as the monospace face";

  touch("win/msyh.ttc");
  c = choose_fonts({dir.path()});
  EXPECT_EQ(c.proportional[0].name, "msyh");
  ASSERT_EQ(c.monospace.size(), 1u);
  EXPECT_EQ(c.monospace[0].name, "msyh");

  TempDir empty;
  EXPECT_TRUE(choose_fonts({empty.path()}).proportional.empty());
}

TEST(Browser, LoopbackHttpOnlyForThisMachine) {
  struct Case {
    const char* url;
    const char* host;
    bool loopback;
  } cases[] = {
      {"http://127.0.0.1:8080/x", "127.0.0.1", true},
      {"HTTP://LocalHost/a", "localhost", true},
      {"http://[::1]:9/", "[::1]", true},
      {"https://127.0.0.1/", "127.0.0.1", false},
      {"http://127.0.0.1.evil.com/", "127.0.0.1.evil.com", false},
      {"http://localhost@evil.com/", "evil.com", false},
      {"http://evil.com/?localhost", "evil.com", false},
      {"http://", "", false},
      {"localhost", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(url_host(c.url), c.host) << c.url;
    EXPECT_EQ(is_loopback_http(c.url), c.loopback) << c.url;
  }
}

namespace {
// A signal handler is a plain function without captures, so it reaches the object through this
// global, which must be set before the handler is installed.
quarro::platform::SignalWake* g_wake_under_test = nullptr;
void wake_from_handler(int) { g_wake_under_test->notify(); }
}  // namespace

TEST(SignalWake, AHandlerWakesTheWaitingThreadWithoutAnythingButAWrite) {
  quarro::platform::SignalWake wake;
  ASSERT_TRUE(wake.ok());
  g_wake_under_test = &wake;
  std::atomic<int> woken{0};
  std::thread waiter([&] {
    if (wake.wait()) ++woken;
  });
  auto old = std::signal(SIGUSR1, wake_from_handler);
  // Many signals before anyone reads: the pipe never blocks the handler, one wait takes them all.
  for (int i = 0; i < 5000; ++i) std::raise(SIGUSR1);
  // raise() runs the handler in this thread before it returns, so the 5000 notifies are done by
  // now. The waiter ends after one wait, which may have returned at the first of them.
  waiter.join();
  // The old handler goes back before the pointer is cleared, so a late signal cannot call through
  // null.
  std::signal(SIGUSR1, old);
  EXPECT_EQ(woken.load(), 1);
  g_wake_under_test = nullptr;
}
