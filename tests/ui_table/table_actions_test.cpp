/*
 * Drives the table page's two entry points, perform_table_action and table_continue, against an
 * app object, then checks the state they leave and the commands they send. The fixture builds a
 * six-seat table for each test. connect() gives the app one end of a channel pair and keeps the
 * other, which sent() drains; turn() sets the legal moves, acting seat, turn clock and raise
 * amount together. Tests that read commands must call connect() first, because without it sent()
 * returns an empty list whatever the page did.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "game/decisions.hpp"
#include "proto/session_types.hpp"
#include "ui/state/app.hpp"
#include "ui/pages/table/table.hpp"
#include "ui_common/app_home.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;

// A table at the user's turn, with the session's far end kept to read what the page sent.
class TableActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::make_unique<testing::AppHome>("table", std::chrono::seconds(0));
    app_ = &home_->app();
    reset_table(app_->table, 6);
    app_->table.hand_no = 3;
    app_->route = Route::Table;
  }
  // The borrowed pointer is cleared before its owner goes, so app_ never dangles.
  void TearDown() override {
    app_ = nullptr;
    home_.reset();
  }

  void connect() {
    auto [handle, task] = make_session_channels();
    app_->session = std::move(handle);
    task_ = std::move(task);
  }

  void turn(LegalSet legal, std::uint64_t raise_to) {
    app_->table.legal = legal;
    app_->table.acting_seat = 0;
    app_->turn_started_at = Instant{};
    app_->raise_to = raise_to;
  }

  // Reading drains the queue, so a second call returns just what was sent since the first. The
  // loops below rely on this to judge each move by itself.
  std::vector<SessionCommand> sent() {
    std::vector<SessionCommand> out;
    if (!task_) return out;
    while (auto c = task_->commands.try_recv()) out.push_back(std::move(*c));
    return out;
  }

  std::unique_ptr<testing::AppHome> home_;
  DesktopApp* app_ = nullptr;
  // Empty until connect() runs. It belongs to the fixture, not the app, so queued commands stay
  // readable after the app drops its session.
  std::optional<SessionTaskEnds> task_;
};

// The range of 40 to 1990 is what the clamping and all-in cases are measured against.
LegalSet facing_bet(std::uint64_t call, std::uint64_t facing) {
  LegalSet l;
  l.can_fold = true;
  l.call_amt = call;
  l.facing = facing;
  l.range = BetRange{40, 1990};
  return l;
}

// No facing amount is set, which is why a BetOrRaise from here becomes bet_to, where facing_bet
// gives raise_to.
LegalSet unopened() {
  LegalSet l;
  l.can_check = true;
  l.range = BetRange{40, 1990};
  return l;
}

SessionCommand act(Action a) { return SessionCommand{SessionCommand::Act{a}}; }

TEST_F(TableActionTest, EachAllowedMoveRecordsClosesTheBarAndSends) {
  struct Case {
    const char* what;
    LegalSet legal;
    HeroMove move;
    std::uint64_t raise_to;
    Action want;
  };
  const Case cases[] = {
      {"fold", facing_bet(20, 20), HeroMove::Fold, 40, Action::fold()},
      {"call", facing_bet(20, 20), HeroMove::Call, 40, Action::call()},
      {"call larger than the stack", facing_bet(5000, 5000), HeroMove::Call, 40, Action::call()},
      {"check", unopened(), HeroMove::Check, 40, Action::check()},
      {"raise", facing_bet(20, 20), HeroMove::BetOrRaise, 120, Action::raise_to(120)},
      {"bet", unopened(), HeroMove::BetOrRaise, 120, Action::bet_to(120)},
      {"all-in at max", facing_bet(20, 20), HeroMove::BetOrRaise, 1990, Action::raise_to(1990)},
      {"raise above max is clamped", unopened(), HeroMove::BetOrRaise, 99999, Action::bet_to(1990)},
  };
  connect();
  for (const Case& c : cases) {
    // The cases share one app and its decisions pile up, so each is compared with the count just
    // before it rather than with 1.
    std::size_t before = app_->table.decisions.size();
    turn(c.legal, c.raise_to);
    perform_table_action(*app_, c.move);
    EXPECT_FALSE(app_->table.legal.has_value()) << c.what;
    EXPECT_FALSE(app_->table.acting_seat.has_value()) << c.what;
    EXPECT_FALSE(app_->turn_started_at.has_value()) << c.what;
    EXPECT_EQ(app_->table.decisions.size(), before + 1) << c.what;
    // Comparing the whole list also catches a duplicate send, and it empties the channel for the
    // next case.
    EXPECT_EQ(sent(), std::vector<SessionCommand>{act(c.want)}) << c.what;
  }
  // The recorded raise is the clamped amount, the same one that was sent.
  EXPECT_EQ(app_->raise_to, 1990u);
}

TEST_F(TableActionTest, MoveTheLegalSetRefusesChangesNothing) {
  connect();
  struct Case {
    const char* what;
    LegalSet legal;
    HeroMove move;
  };
  LegalSet no_range = facing_bet(20, 20);
  no_range.range.reset();
  const Case cases[] = {
      {"fold when folding is not offered", unopened(), HeroMove::Fold},
      {"check while facing a bet", facing_bet(20, 20), HeroMove::Check},
      {"raise without a range", no_range, HeroMove::BetOrRaise},
  };
  for (const Case& c : cases) {
    turn(c.legal, 100);
    // The copy is taken after turn(), so the comparison covers the move alone and not the setup.
    TableState before = app_->table;
    perform_table_action(*app_, c.move);
    EXPECT_EQ(app_->table, before) << c.what;
    EXPECT_TRUE(app_->turn_started_at.has_value()) << c.what;
    EXPECT_TRUE(sent().empty()) << c.what;
  }
}

// connect() is left out on purpose: recording the decision and closing the bar must not depend on
// having a session.
TEST_F(TableActionTest, WithoutSessionTheDecisionIsStillRecorded) {
  turn(facing_bet(20, 20), 40);
  perform_table_action(*app_, HeroMove::Fold);
  EXPECT_EQ(app_->table.decisions.size(), 1u);
  EXPECT_FALSE(app_->table.legal.has_value());
  EXPECT_FALSE(app_->turn_started_at.has_value());
}

// turn() is never called, so a Fold arriving outside the user's turn must be ignored.
TEST_F(TableActionTest, NoTurnNoAction) {
  connect();
  perform_table_action(*app_, HeroMove::Fold);
  EXPECT_TRUE(app_->table.decisions.empty());
  EXPECT_TRUE(sent().empty());
}

TEST_F(TableActionTest, ContinueAsksForTheNextHand) {
  connect();
  app_->table.hand_result = HandResult{};
  table_continue(*app_);
  EXPECT_FALSE(app_->table.hand_result.has_value());
  EXPECT_EQ(app_->table.status, "请求发牌…");
  EXPECT_EQ(sent(), std::vector<SessionCommand>{SessionCommand{SessionCommand::StartHand{}}});
  EXPECT_EQ(app_->route, Route::Table);
}

TEST_F(TableActionTest, ContinueWithoutSessionStillClearsTheResult) {
  app_->table.hand_result = HandResult{};
  table_continue(*app_);
  EXPECT_FALSE(app_->table.hand_result.has_value());
  EXPECT_EQ(app_->table.status, "请求发牌…");
}

TEST_F(TableActionTest, ContinueAfterTheLastHandOpensTheSummary) {
  connect();
  HandResult over;
  over.session_over = true;
  over.busted = true;
  app_->table.hand_result = over;
  table_continue(*app_);
  EXPECT_EQ(app_->route, Route::Summary);
  EXPECT_FALSE(app_->session.has_value());
  std::vector<SessionCommand> cmds = sent();
  // Stops the test here on an empty list, since front() on an empty vector is undefined.
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(cmds.front(), SessionCommand{SessionCommand::EndSession{}});
  for (const SessionCommand& c : cmds) EXPECT_FALSE(std::holds_alternative<SessionCommand::StartHand>(c.v));
}

}  // namespace
}  // namespace quarro::ui
