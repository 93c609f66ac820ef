// The application object against the stand-in server over real sockets: a game played through
// the shell's actions, the server switch, the version guard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "api/requests.hpp"
#include "game/decisions.hpp"
#include "game/session_files.hpp"
#include "support/standin.hpp"
#include "ui/flows/api_results.hpp"
#include "ui/state/app.hpp"
#include "ui/flows/game_actions.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/flows/session_events.hpp"
#include "ui_common/app_home.hpp"

using namespace quarro;
using namespace quarro::ui;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

class ShellStandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start(0)) << server_.error();
    home_ = std::make_unique<quarro::testing::AppHome>("shell-standin", NowFn{});
    app_ = &home_->app();
    app_->config.law_confirmed = true;
    app_->config.server = "custom";
    app_->config.custom_http = server_.base_url();
  }
  void TearDown() override {
    app_ = nullptr;
    home_.reset();
    server_.stop();
  }

  // One frame's worth of the update without drawing: answers, session events, the paced queue.
  void pump() {
    drain_api_results(*app_);
    drain_session_events(*app_);
    apply_delayed_events(*app_);
  }
  template <class F>
  bool pump_until(F done, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      pump();
      if (done()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  void log_in_as_guest() {
    api::spawn_guest_login(app_->api_tx, server_.base_url());
    ASSERT_TRUE(pump_until([&] { return app_->config.token.has_value(); }, 10s));
  }

  standin::StandinServer server_;
  std::unique_ptr<quarro::testing::AppHome> home_;
  DesktopApp* app_ = nullptr;
};

}  // namespace

TEST_F(ShellStandinTest, PlaysAHandThroughTheActionsAndStoresTheSession) {
  log_in_as_guest();
  start_game(*app_, 2);
  ASSERT_TRUE(app_->session);
  EXPECT_EQ(app_->route, Route::Table);
  // Act whenever it is our turn, checking or calling as a user would with the buttons.
  bool ended = pump_until(
      [&] {
        if (app_->table.legal) {
          LegalSet legal = *app_->table.legal;
          bool check = legal.can_check;
          record_hero_action(app_->table, legal, check ? HeroMove::Check : HeroMove::Call, 0);
          app_->session->commands.send(
              SessionCommand{SessionCommand::Act{Action{check ? ActionKind::Check : ActionKind::Call, 0}}});
        }
        return app_->table.hand_result.has_value();
      },
      30s);
  ASSERT_TRUE(ended) << app_->table.status;
  EXPECT_EQ(app_->table.hands.size(), 1u);
  EXPECT_FALSE(app_->table.decisions.empty());
  EXPECT_TRUE(pump_until([&] { return app_->table.decisions.front().verdict != U'\0'; }, 5s));

  finish_practice(*app_);
  EXPECT_EQ(app_->route, Route::Summary);
  ASSERT_TRUE(app_->last_summary);
  auto dir = sessions_dir();
  ASSERT_TRUE(dir);
  auto stored = load_saved_sessions(*dir);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].hand_log.size(), 1u);
  // The server heard the end of the session.
  ASSERT_TRUE(server_.wait_ws_frames(1, 2s));
  bool said_end = false;
  for (int i = 0; i < 50 && !said_end; ++i) {
    for (const auto& f : server_.ws_frames()) said_end = said_end || f.text.find("\"end_session\"") != std::string::npos;
    if (!said_end) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(said_end);
}

TEST_F(ShellStandinTest, ServerSwitchNeverSendsTheOldLogin) {
  log_in_as_guest();
  const std::string old_token = app_->config.token->token;
  standin::StandinServer other;
  ASSERT_TRUE(other.start(0));
  // Both stand-ins number their tokens alike; move the second one's count on so the tokens differ.
  other.issue_token();
  other.issue_token();
  app_->config.custom_http = other.base_url();
  switch_server_env(*app_, "custom");
  ASSERT_TRUE(pump_until([&] { return app_->config.token && app_->config.token->token != old_token; }, 10s));
  request_me(*app_);
  ASSERT_TRUE(pump_until([&] { return app_->me.has_value(); }, 10s));
  ASSERT_FALSE(other.http_requests().empty());
  for (const auto& r : other.http_requests()) {
    EXPECT_EQ(r.header("Authorization").find(old_token), std::string::npos) << r.target;
    EXPECT_EQ(r.body.find(old_token), std::string::npos) << r.target;
  }
  EXPECT_EQ(app_->toasts.back().text, "已切换环境:" + other.base_url());
}

TEST_F(ShellStandinTest, VersionGuardRefusesGamesAndDrillsBelowTheMinimum) {
  app_->client_meta = ClientMeta{"0.4.0", "https://x", std::string("0.3.10")};
  start_game(*app_, 6);
  EXPECT_FALSE(app_->session);
  EXPECT_EQ(app_->toasts.back().text, "当前客户端版本过旧,请下载新版本后再开局(顶部横幅可下载)");
  start_drill(*app_, "flop", std::nullopt, std::nullopt);
  EXPECT_FALSE(app_->session);
  EXPECT_FALSE(app_->drill);
  EXPECT_EQ(app_->toasts.back().text, "当前客户端版本过旧,请下载新版本后再练习(顶部横幅可下载)");

  app_->client_meta->min = "0.3.9";
  start_game(*app_, 6);
  EXPECT_TRUE(app_->session) << "the client's own version is not too old";
}

TEST_F(ShellStandinTest, StartingAGameEndsARunningDrill) {
  log_in_as_guest();
  start_drill(*app_, "turn", std::nullopt, std::nullopt);
  ASSERT_TRUE(pump_until([&] { return app_->drill && app_->drill->scene.has_value(); }, 10s));
  EXPECT_EQ(app_->route, Route::Drills);
  start_game(*app_, 6);
  EXPECT_FALSE(app_->drill) << "a drill left running would take the game's events";
  ASSERT_TRUE(pump_until([&] { return app_->table.hand_no == 1; }, 10s));
}

namespace {
// Resident memory of this process, from /proc.
std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}
}  // namespace

// The server floods the table with game events. The paced queue stays short and memory with it,
// and the game goes on afterwards.
TEST_F(ShellStandinTest, AFloodOfEventsKeepsTheQueueAndMemoryBounded) {
  log_in_as_guest();
  start_game(*app_, 2);
  ASSERT_TRUE(app_->session);
  ASSERT_TRUE(pump_until([&] { return app_->table.legal.has_value(); }, 10s));
  constexpr std::uint64_t kFlood = 200000;
  std::size_t base = resident_bytes(), peak = base, longest = 0;
  server_.ws_flood(kFlood);
  std::uint64_t seen = 0;
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (seen < kFlood && std::chrono::steady_clock::now() < deadline) {
    // The frame's own drain, counting the flood as it passes.
    for (auto& e : app_->session->events.drain()) {
      if (auto* ev = e.get_if<SessionEvent::Event>(); ev && ev->seq > 1000000) ++seen;
      handle_session_event(*app_, std::move(e));
      longest = std::max(longest, app_->delayed_events.size());
    }
    apply_delayed_events(*app_);
    peak = std::max(peak, resident_bytes());
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(seen, kFlood);
  EXPECT_LE(longest, 16u);
  // Kept queued, the flood alone takes about 70 MiB.
  EXPECT_LT(peak - base, std::size_t{48} << 20) << "grew by " << ((peak - base) >> 20) << " MiB";

  // The game is still there: the prompt is answered and the server plays on.
  ASSERT_TRUE(pump_until([&] { return app_->table.legal.has_value(); }, 10s));
  LegalSet legal = *app_->table.legal;
  app_->session->commands.send(
      SessionCommand{SessionCommand::Act{legal.can_check ? Action::check() : Action::call()}});
  EXPECT_TRUE(pump_until(
      [&] {
        for (const auto& f : server_.ws_frames())
          if (f.text.find("\"t\":\"action\"") != std::string::npos) return true;
        return false;
      },
      10s));
}
