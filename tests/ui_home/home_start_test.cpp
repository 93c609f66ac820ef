/*
 * Runs the home page's start action on a whole app and reads back the route, session and table. A
 * running session is kept and just shown again; without one, a game starts with the seat count
 * derived from the configured size.
 */
#include <gtest/gtest.h>

#include "proto/session_types.hpp"
#include "ui/state/app.hpp"
#include "ui/pages/home/home.hpp"
#include "ui_common/app_home.hpp"

namespace quarro::ui {
namespace {

class HomeStartTest : public ::testing::Test {
 protected:
  quarro::testing::AppHome home_{"home"};
  // Points into home_, which must stay declared first because members are initialised in
  // declaration order.
  DesktopApp* app_ = &home_.app();
};

TEST_F(HomeStartTest, RunningSessionOnlyReturnsToTheTable) {
  // The test keeps task, the far end of the channels, to see whether a command was sent to the
  // running session.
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
