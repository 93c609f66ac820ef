// The whole program end to end: "quarro-desktop --smoke" in its own X server against the stand-in
// training server plays a short game, tours the pages, answers a drill and closes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "standin.hpp"
#include "xvfb_session.hpp"

using namespace quarro::testing;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct Run {
  std::string log;
  int exit_code = -1;
  fs::path config_dir;
};

bool wait_for_text(const std::string& path, const std::string& needle, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_file(path).find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

struct Frame {
  int connection = 0;
  json message;
};

std::vector<Frame> client_frames(const standin::StandinServer& server) {
  std::vector<Frame> frames;
  for (const auto& f : server.ws_frames()) {
    json j = json::parse(f.text, nullptr, false);
    if (!j.is_discarded()) frames.push_back({f.connection, j});
  }
  return frames;
}

// A row of the picture with runs of at least 20 pixels of green, amber and red: the summary's
// decision-quality bar.
bool has_quality_bar(const Image& img) {
  for (int y = 0; y < img.height; ++y) {
    bool seen[3] = {false, false, false};
    const unsigned colours[3] = {0x34D399, 0xF5B74E, 0xEF4444};
    for (int c = 0; c < 3; ++c) {
      int run = 0;
      for (int x = 0; x < img.width && !seen[c]; ++x) {
        run = img.pixel(x, y) == colours[c] ? run + 1 : 0;
        seen[c] = run >= 20;
      }
    }
    if (seen[0] && seen[1] && seen[2]) return true;
  }
  return false;
}

class SmokeRun : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(SmokeRun, PlaysTourAndFinishes) {
  const int seats = GetParam();
  standin::StandinServer server;
  ASSERT_TRUE(server.start(0)) << server.error();
  XvfbSession x(1400, 900);
  ASSERT_TRUE(x.ok());

  fs::path root = make_temp_dir("e2e-" + std::to_string(seats));
  fs::path config = root / "config";
  fs::create_directories(config);
  {
    json cfg = {{"law_confirmed", true}, {"server", "custom"}, {"custom_http", server.base_url()}};
    std::ofstream(config / "config.json") << cfg.dump(2);
  }
  std::string log = (root / "client.log").string();
  std::map<std::string, std::string> env = {{"QUARRO_CONFIG_DIR", config.string()},
                                            {"XDG_RUNTIME_DIR", root.string()},
                                            {"QUARRO_KEY_DIR", (root / "key").string()},
                                            {"QUARRO_NO_DIALOGS", "1"},
                                            {"TAVRO_SMOKE_SEATS", std::to_string(seats)}};
  pid_t pid = x.start({QUARRO_DESKTOP_EXE, "--smoke"}, env, log);
  ASSERT_GT(pid, 0);

  // Screenshots of the table and of each page of the tour, for a person to look at.
  std::string tag = "smoke-" + std::to_string(seats) + "-";
  if (wait_for_text(log, "[smoke] hero act", std::chrono::seconds(60))) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x.screenshot(artifacts_dir() + "/" + tag + "table.png");
  }
  if (wait_for_text(log, "[smoke] 打满", std::chrono::seconds(150))) {
    auto finished = std::chrono::steady_clock::now();
    // The summary of the three hands, before the tour moves on at 1.5 s: its quality bar holds the
    // stand-in's green, amber and red grades side by side on one row.
    std::this_thread::sleep_until(finished + std::chrono::milliseconds(700));
    std::string summary_png = artifacts_dir() + "/" + tag + "summary.png";
    auto summary = x.screenshot(summary_png) ? XvfbSession::load_png(summary_png) : std::nullopt;
    EXPECT_TRUE(summary && has_quality_bar(*summary)) << "the summary shows the game's graded decisions";
    const std::pair<int, const char*> tour[] = {{2500, "review"},  {6000, "insights"},   {9500, "me"},
                                                {14000, "drill"},  {18500, "progress"},  {20500, "workbench"}};
    for (const auto& [at, name] : tour) {
      std::this_thread::sleep_until(finished + std::chrono::milliseconds(at));
      x.screenshot(artifacts_dir() + "/" + tag + name + ".png");
    }
  }
  int code = wait_exit(pid, 200);
  std::string out = read_file(log);
  ASSERT_EQ(code, 0) << out;
  EXPECT_NE(out.find("[smoke] DONE"), std::string::npos) << out;
  EXPECT_EQ(out.find("[smoke] TIMEOUT"), std::string::npos) << out;
  EXPECT_EQ(out.find("[联调]"), std::string::npos) << "the table's pot always matched the server's\n" << out;

  // Three hands, each with the hero acting.
  std::set<int> hands;
  std::regex hero_line(R"(\[smoke\] hero act hand=(\d+))");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), hero_line); it != std::sregex_iterator(); ++it) {
    hands.insert(std::stoi((*it)[1]));
  }
  EXPECT_EQ(hands.size(), 3u) << out;

  // One stored session with three hands.
  std::vector<fs::path> sessions;
  if (fs::exists(config / "sessions")) {
    for (const auto& e : fs::directory_iterator(config / "sessions")) sessions.push_back(e.path());
  }
  ASSERT_EQ(sessions.size(), 1u);
  json saved = json::parse(read_file(sessions[0].string()), nullptr, false);
  ASSERT_FALSE(saved.is_discarded());
  EXPECT_EQ(saved["hand_log"].size(), 3u);

  // What the stand-in saw of the game.
  std::vector<Frame> frames = client_frames(server);
  int start_match = 0, start_hand = 0, end_session = 0, flop_drills = 0;
  int match_connection = -1, drill_connection = -1;
  for (const auto& [connection, f] : frames) {
    std::string t = f.value("t", "");
    if (t == "start_match") {
      ++start_match;
      match_connection = connection;
      EXPECT_EQ(f["payload"]["table"].value("seats", 0), seats);
    }
    if (t == "start_hand") ++start_hand;
    if (t == "end_session") ++end_session;
    if (t == "start_drill" && f["payload"].value("street", "") == "flop") {
      ++flop_drills;
      drill_connection = connection;
    }
  }
  // The drill was answered once, on the drill table, with its check-or-call button.
  std::vector<std::string> drill_actions;
  for (const auto& [connection, f] : frames) {
    if (connection == drill_connection && f.value("t", "") == "action") {
      drill_actions.push_back(f["payload"]["action"].value("t", ""));
    }
  }
  EXPECT_EQ(drill_actions, std::vector<std::string>{"Call"});
  EXPECT_NE(out.find("[smoke] drill act"), std::string::npos) << out;
  // The game's actions, numbered from 1 without gaps (the drill's own connection counts apart).
  std::vector<std::uint64_t> action_seqs;
  for (const auto& [connection, f] : frames) {
    if (connection == match_connection && f.value("t", "") == "action") action_seqs.push_back(f.value("seq", std::uint64_t{0}));
  }
  EXPECT_EQ(start_match, 1);
  EXPECT_EQ(start_hand, 2);
  EXPECT_EQ(end_session, 1);
  EXPECT_EQ(flop_drills, 1);
  ASSERT_FALSE(action_seqs.empty());
  for (std::size_t i = 0; i < action_seqs.size(); ++i) EXPECT_EQ(action_seqs[i], i + 1) << "no gaps";

  // The login token travels only as a Bearer header and inside game payloads.
  std::set<std::string> tokens;
  for (const auto& [connection, f] : frames) {
    if (f.contains("payload") && f["payload"].contains("token")) tokens.insert(f["payload"]["token"].get<std::string>());
  }
  ASSERT_EQ(tokens.size(), 1u);
  const std::string token = *tokens.begin();
  for (const auto& r : server.http_requests()) {
    EXPECT_EQ(r.target.find(token), std::string::npos) << r.target;
    EXPECT_EQ(r.body.find(token), std::string::npos) << r.method << " " << r.target;
    for (const auto& [name, value] : r.headers) {
      if (name == "Authorization" || name == "authorization") {
        EXPECT_EQ(value, "Bearer " + token);
      } else {
        EXPECT_EQ(value.find(token), std::string::npos) << name;
      }
    }
  }
  for (const auto& [connection, f] : frames) {
    json copy = f;
    if (copy.contains("payload")) copy["payload"].erase("token");
    EXPECT_EQ(copy.dump().find(token), std::string::npos) << f.dump();
  }
  EXPECT_EQ(out.find(token), std::string::npos) << "no token in a diagnostic line";

  std::error_code ec;
  fs::remove_all(root, ec);
}

INSTANTIATE_TEST_SUITE_P(Seats, SmokeRun, ::testing::Values(2, 6, 9),
                         [](const ::testing::TestParamInfo<int>& i) { return std::to_string(i.param) + "_seats"; });
