#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "session/session_types.hpp"
#include "ui/app.hpp"
#include "ui/home.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;

class HomeStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quarro-home-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    ::setenv("QUARRO_CONFIG_DIR", (dir_ / "config").c_str(), 1);
    ::setenv("QUARRO_KEY_DIR", (dir_ / "key").c_str(), 1);
    app_ = std::make_unique<DesktopApp>(false, [] { return Instant{}; }, false);
    // A game started here dials a dead loopback port, never a real server.
    app_->config.server = "custom";
    app_->config.custom_http = "http://127.0.0.1:9";
  }
  void TearDown() override {
    app_.reset();
    fs::remove_all(dir_);
    ::unsetenv("QUARRO_CONFIG_DIR");
    ::unsetenv("QUARRO_KEY_DIR");
  }

  fs::path dir_;
  std::unique_ptr<DesktopApp> app_;
};

TEST_F(HomeStartTest, RunningSessionOnlyReturnsToTheTable) {
  auto [handle, task] = make_session_channels();
  app_->session = std::move(handle);
  reset_table(app_->table, 9);
  app_->table.status = "hand in progress";
  app_->route = Route::Home;

  home_start_game(*app_);

  EXPECT_EQ(app_->route, Route::Table);
  ASSERT_TRUE(app_->session.has_value());
  // Restarting would have closed the running session and reset the table.
  EXPECT_FALSE(task.commands.try_recv().has_value());
  EXPECT_EQ(app_->table.seats.size(), 9u);
  EXPECT_EQ(app_->table.status, "hand in progress");
}

TEST_F(HomeStartTest, HandEditedSizeStartsASixSeatGame) {
  app_->config.table_seats = 4;
  home_start_game(*app_);
  EXPECT_EQ(app_->route, Route::Table);
  EXPECT_TRUE(app_->session.has_value());
  EXPECT_EQ(app_->table.seats.size(), 6u);
  // The configured value itself is left as the user wrote it.
  EXPECT_EQ(app_->config.table_seats, 4);
}

TEST_F(HomeStartTest, HeadsUpSizeStartsTwoSeats) {
  app_->config.table_seats = 2;
  home_start_game(*app_);
  EXPECT_EQ(app_->table.seats.size(), 2u);
}

}  // namespace
}  // namespace quarro::ui
