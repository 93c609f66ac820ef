// WebSocket fault modes, the TLS mode and the program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "standin.hpp"
#include "test_util.hpp"

using namespace standin_test;
using namespace std::chrono_literals;

// Drives a StandinServer over real loopback sockets and checks its WebSocket faults, its TLS mode
// and the standalone executable. The Faults fixture starts a fresh server for each test, which
// sets a fault before connecting and then reads what the client sees: an error frame kind for a
// cut connection, a closed kind for a proper close. The ProgramRun tests go through Program, which
// spawns the executable with this environment, collects its output in a temporary file and polls
// that file or the exit status against a deadline.
extern char** environ;

namespace {

class Faults : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
  // that did not start.
  void SetUp() override { ASSERT_TRUE(server.start()) << server.error(); }
  standin::StandinServer server;
};

// The welcome uses up the limit of 1, so the next read on the first client fails. The second
// client gets two frames under the same settings, which shows that the fault is spent after one
// connection.
TEST_F(Faults, DropAfterFramesCutsTcpOnceAndOnlyForOneConnection) {
  standin::WsFaults f;
  f.drop_after_frames = 1;
  server.set_ws_faults(f);
  WsClient a;
  ASSERT_TRUE(a.connect(server.ws_url()));
  EXPECT_EQ(next_json(a)["t"], "welcome");
  EXPECT_EQ(a.next().kind, WsFrame::Kind::error);
  WsClient b;
  ASSERT_TRUE(b.connect(server.ws_url()));
  EXPECT_EQ(next_json(b)["t"], "welcome");
  b.send(client_env("ping", Json::object()));
  EXPECT_EQ(next_json(b)["t"], "pong");
  EXPECT_EQ(server.ws_connections(), 2);
}

// Zero is a real limit and does not mean "off": the upgrade still succeeds, and the very first
// read fails.
TEST_F(Faults, DropBeforeAnyFrame) {
  standin::WsFaults f;
  f.drop_after_frames = 0;
  server.set_ws_faults(f);
  WsClient a;
  ASSERT_TRUE(a.connect(server.ws_url()));
  EXPECT_EQ(a.next().kind, WsFrame::Kind::error);
}

// The welcome and match_started make up the two frames. The close frame that follows is not
// counted among the sent messages, so the record stays at 2.
TEST_F(Faults, CloseFrameAfterFrames) {
  standin::WsFaults f;
  f.close_after_frames = 2;
  server.set_ws_faults(f);
  WsClient a;
  ASSERT_TRUE(a.connect(server.ws_url()));
  EXPECT_EQ(next_json(a)["t"], "welcome");
  a.send(client_env("start_match", {{"level", "new"}, {"mode", "free_play"}, {"user_seat", 0}}));
  EXPECT_EQ(next_json(a)["t"], "match_started");
  EXPECT_EQ(a.next().kind, WsFrame::Kind::closed);
  EXPECT_EQ(server.ws_sent().size(), 2u);
}

TEST_F(Faults, RefusedUpgradeAnswersTheStatus) {
  standin::WsFaults f;
  f.refuse_upgrade = 403;
  server.set_ws_faults(f);
  WsClient a;
  EXPECT_FALSE(a.connect(server.ws_url()));
  EXPECT_EQ(a.refused_status(), 403);
  // The upgrade request is recorded like any other request.
  auto recs = server.http_requests();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].target, "/ws");
  EXPECT_EQ(recs[0].header("upgrade"), "websocket");
  EXPECT_FALSE(recs[0].has_header("authorization"));
  // Default settings lift the refusal, and the same client object can then connect.
  server.set_ws_faults({});
  EXPECT_TRUE(a.connect(server.ws_url()));
}

// The two stalls differ in how far the client's request gets. A stalled handshake reads and
// records the upgrade, giving one request; a stalled connection reads nothing, so the count is
// still one after the second client.
TEST_F(Faults, StalledHandshakeAndStalledTcpNeverComplete) {
  standin::WsFaults f;
  f.stall_handshake = true;
  server.set_ws_faults(f);
  WsClient a;
  EXPECT_FALSE(a.connect(server.ws_url(), "", 300ms));
  EXPECT_EQ(a.error(), "timeout");
  EXPECT_EQ(server.http_requests().size(), 1u) << "the upgrade request was read";

  server.set_ws_faults({});
  server.set_stall_connections(true);
  WsClient b;
  EXPECT_FALSE(b.connect(server.ws_url(), "", 300ms));
  EXPECT_EQ(b.error(), "timeout");
  EXPECT_EQ(server.http_requests().size(), 1u) << "nothing is read from a stalled connection";
}

// Four frames come before each real message: a ping, a binary frame, text that is not JSON, and
// valid JSON of an unknown type.
TEST_F(Faults, NoisePrecedesEveryMessage) {
  standin::WsFaults f;
  f.noise = true;
  server.set_ws_faults(f);
  WsClient a;
  ASSERT_TRUE(a.connect(server.ws_url()));
  for (const char* expected : {"welcome", "pong"}) {
    // The welcome arrives unasked, but a pong has to be requested first.
    if (std::string(expected) == "pong") a.send(client_env("ping", Json::object()));
    WsFrame ping = a.next();
    EXPECT_EQ(ping.kind, WsFrame::Kind::ping);
    WsFrame bin = a.next();
    EXPECT_EQ(bin.kind, WsFrame::Kind::binary);
    WsFrame bad = a.next();
    ASSERT_EQ(bad.kind, WsFrame::Kind::text);
    // With exceptions switched off, the parser reports bad input as a discarded value instead of
    // throwing.
    EXPECT_TRUE(Json::parse(bad.data, nullptr, false).is_discarded()) << bad.data;
    Json unknown = next_json(a);
    EXPECT_EQ(unknown["t"], "standin_noise");
    EXPECT_EQ(next_json(a)["t"], expected);
  }
}

TEST_F(Faults, InjectedFramesReachOpenConnections) {
  WsClient a;
  ASSERT_TRUE(a.connect(server.ws_url()));
  EXPECT_EQ(next_json(a)["t"], "welcome");
  server.ws_send_ping();
  EXPECT_EQ(a.next().kind, WsFrame::Kind::ping);
  server.ws_send_binary("\x01\x02");
  WsFrame b = a.next();
  EXPECT_EQ(b.kind, WsFrame::Kind::binary);
  EXPECT_EQ(b.data, "\x01\x02");
  server.ws_send_text("[1,2]");
  EXPECT_EQ(a.next().data, "[1,2]");
  server.ws_send_close();
  EXPECT_EQ(a.next().kind, WsFrame::Kind::closed);

  // The first connection has been closed by now, so the drop needs a new one.
  WsClient c;
  ASSERT_TRUE(c.connect(server.ws_url()));
  EXPECT_EQ(next_json(c)["t"], "welcome");
  server.ws_drop();
  EXPECT_EQ(c.next().kind, WsFrame::Kind::error);
}

TEST(Tls, TrustedOnlyThroughTheThrowAwayCa) {
  standin::StandinServer server;
  // Port 0 lets the system pick a free port; the second argument turns TLS on.
  ASSERT_TRUE(server.start(0, true)) << server.error();
  // rfind with position 0 can only match at the start, which makes it a prefix test.
  EXPECT_EQ(server.base_url().rfind("https://127.0.0.1:", 0), 0u);
  EXPECT_EQ(server.ws_url().rfind("wss://127.0.0.1:", 0), 0u);
  // Kept as a copy because the path is needed again after the server has stopped.
  std::string ca = server.ca_file();
  ASSERT_TRUE(std::filesystem::exists(ca));
  std::ifstream in(ca);
  std::stringstream pem;
  pem << in.rdbuf();
  EXPECT_EQ(pem.str().rfind("-----BEGIN CERTIFICATE-----", 0), 0u);

  HttpResult ok = http("GET", server.base_url() + "/api/v1/meta", "", {}, ca);
  EXPECT_EQ(ok.code, CURLE_OK);
  EXPECT_EQ(ok.status, 200);
  // The certificate names localhost as well as the address.
  std::string by_name = "https://localhost:" + std::to_string(server.port()) + "/api/v1/meta";
  EXPECT_EQ(http("GET", by_name, "", {}, ca).code, CURLE_OK);
  // No CA file is passed here, so verification has to fail for a certificate from an unknown
  // issuer.
  HttpResult untrusted = http("GET", server.base_url() + "/api/v1/meta");
  EXPECT_EQ(untrusted.code, CURLE_PEER_FAILED_VERIFICATION);

  WsClient good;
  ASSERT_TRUE(good.connect(server.ws_url(), ca)) << good.error();
  EXPECT_EQ(next_json(good)["t"], "welcome");
  good.send(client_env("start_drill", {{"street", "flop"}, {"user_seat", 0}}));
  EXPECT_EQ(next_json(good)["t"], "match_started");
  WsClient bad;
  EXPECT_FALSE(bad.connect(server.ws_url()));
  // A status of 0 shows that the failure came before any HTTP answer, unlike a refused upgrade,
  // which reports its status.
  EXPECT_EQ(bad.refused_status(), 0);

  server.stop();
  EXPECT_FALSE(std::filesystem::exists(ca)) << "the CA is thrown away with the server";
}

// Runs the program with arguments; its stdout and stderr go to a file that the test reads.
struct Program {
  // Positive while there is a child to signal and reap; -1 before the spawn and after wait_exit
  // has collected the status.
  pid_t pid = -1;
  std::string out_path;
  explicit Program(std::vector<std::string> args) {
    // Process id plus object address keeps the file names of programs alive at the same time
    // apart.
    out_path = (std::filesystem::temp_directory_path() / ("standin-prog-" + std::to_string(getpid()) + "-" +
                                                          std::to_string(reinterpret_cast<std::uintptr_t>(this))))
                   .string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Must follow the open action: descriptor 2 becomes a copy of whatever descriptor 1 is at that
    // moment.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    args.insert(args.begin(), STANDIN_SERVER_PATH);
    std::vector<char*> argv;
    // The pointers refer to the strings inside args, so the program path is inserted beforehand; a
    // later insert could move the strings.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn(&pid, STANDIN_SERVER_PATH, &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
  }
  ~Program() {
    // The guard matters because kill with -1 addresses every process the user may signal.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::filesystem::remove(out_path);
  }
  std::string output() const {
    std::ifstream in(out_path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Waits for the program to exit; its exit status, or -1 when it still runs.
  int wait_exit(std::chrono::milliseconds t) {
    auto until = std::chrono::steady_clock::now() + t;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        // Once reaped, the id may be reused by the system, so the destructor must not signal it.
        pid = -1;
        // Death by a signal is reported as 128, distinct from the statuses 0, 1 and 2 that the
        // tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }
  // Returns the whole output either way, on a match or at the deadline, so callers search it again
  // and can print it on failure.
  std::string wait_output(const std::string& needle, std::chrono::milliseconds t) const {
    auto until = std::chrono::steady_clock::now() + t;
    while (std::chrono::steady_clock::now() < until) {
      std::string o = output();
      if (o.find(needle) != std::string::npos) return o;
      std::this_thread::sleep_for(10ms);
    }
    return output();
  }
};

TEST(ProgramRun, ServesOnTheGivenPortAndStopsOnSigterm) {
  Program p({"--port", "0"});
  std::string out = p.wait_output("listening on", 5s);
  auto at = out.find("http://127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << out;
  // The printed URL ends at the next space.
  std::string base = out.substr(at, out.find(' ', at) - at);
  HttpResult r = http("GET", base + "/api/v1/meta");
  EXPECT_EQ(r.status, 200);
  // The test sends the signal itself, so that wait_exit can read the status; 0 means the program
  // handled SIGTERM and exited normally.
  kill(p.pid, SIGTERM);
  EXPECT_EQ(p.wait_exit(5s), 0);
}

TEST(ProgramRun, BusyPortFailsWithAMessage) {
  // Holds the port for the whole test, so the program's attempt to listen on it must fail.
  standin::StandinServer holder;
  ASSERT_TRUE(holder.start());
  Program p({"--port", std::to_string(holder.port())});
  EXPECT_EQ(p.wait_exit(5s), 1);
  EXPECT_NE(p.output().find("cannot listen on 127.0.0.1:" + std::to_string(holder.port())), std::string::npos)
      << p.output();
  // The library reports the same condition without throwing.
  standin::StandinServer second;
  EXPECT_FALSE(second.start(holder.port()));
  EXPECT_NE(second.error().find("127.0.0.1"), std::string::npos);
}

TEST(ProgramRun, BadArgumentsAreRefused) {
  // 70000 lies above the highest port, 65535. One element spells out its type because the other
  // braced lists give none to deduce.
  for (std::vector<std::string> args : {std::vector<std::string>{"--port", "70000"}, {"--port", "x"}, {"--what"}}) {
    Program p(args);
    // Status 2 marks bad arguments, while a port that cannot be opened gives 1.
    EXPECT_EQ(p.wait_exit(5s), 2) << args[0];
  }
}

TEST(ProgramRun, TlsModePrintsTheCaFile) {
  Program p({"--port", "0", "--tls"});
  std::string out = p.wait_output("CA file: ", 5s);
  auto at = out.find("CA file: ");
  ASSERT_NE(at, std::string::npos) << out;
  // The label "CA file: " is 9 characters long; the path runs from there to the end of the line.
  std::string ca = out.substr(at + 9, out.find('\n', at) - at - 9);
  auto b = out.find("https://127.0.0.1:");
  ASSERT_NE(b, std::string::npos);
  std::string base = out.substr(b, out.find(' ', b) - b);
  EXPECT_EQ(http("GET", base + "/api/v1/baseline", "", {}, ca).status, 200);
}

}  // namespace
