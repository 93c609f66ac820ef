// Route 5 drawn in a headless ImGui context in each of its states (this ImGui aborts on misuse,
// so a state that breaks the frame fails here), and what the page does after drawing: the next
// question, the end of a drill, a refused next question, one answer per question.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "proto/session_types.hpp"
#include "ui/state/app.hpp"
#include "ui/flows/game_actions.hpp"
#include "ui/pages/drills/drills_page.hpp"
#include "ui/flows/session_events.hpp"
#include "ui/kit/theme.hpp"
#include "ui_common/app_home.hpp"
#include "ui_common/headless_imgui.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The hand the table tests draw: seat 3 has the button and the only bet, 90, and every seat but
// that one and the user's is folded. The seat numbers are not checked against each other. With two
// seats there is no seat 3, so nobody has bet, and a user seat past the end leaves seat 3 as the
// only live player.
DrillScene flop_scene(std::uint8_t seats = 6, std::uint8_t user_seat = 0) {
  DrillScene s;
  s.street = "flop";
  s.button = 3;
  s.seats = seats;
  s.user_seat = user_seat;
  s.hole = {48, 49};
  s.board = {0, 13, 26};
  s.pot = 270;
  s.bb = 20;
  s.sb = 10;
  for (std::uint8_t i = 0; i < seats; ++i) {
    DrillSeat seat;
    seat.seat = i;
    seat.stack = 1880;
    seat.folded = i != user_seat && i != 3;
    if (i == 3) seat.bet = 90;
    s.players.push_back(seat);
  }
  return s;
}

// Matches flop_scene: the call of 90 answers seat 3's bet, and the raise range ends at 1880, each
// seat's stack. Checking is left at its default.
LegalSet facing_bet() {
  LegalSet l;
  l.can_fold = true;
  l.call_amt = 90;
  l.facing = 90;
  l.range = BetRange{180, 1880};
  return l;
}

class DrillsFrameTest : public ::testing::Test {
 protected:
  // One ImGui context serves the whole suite, so ImGui's own window state carries over between
  // tests, while the application object is new for each.
  static void SetUpTestSuite() { quarro::testing::create_headless_imgui(); }
  static void TearDownTestSuite() { quarro::testing::destroy_headless_imgui(); }

  void SetUp() override {
    // Requests started by the page go to a dead loopback port, never to a real server.
    home_ = std::make_unique<testing::AppHome>("drills-frame", 100s);
    app_ = &home_->app();
    app_->route = Route::Drills;
    app_->config.token = api::TokenSave{"t-guest", "guest", "u1", std::nullopt};
  }
  void TearDown() override {
    // app_ only borrows the object that home_ owns, so it is cleared first. Resetting home_ then
    // waits for request threads before removing the folders.
    app_ = nullptr;
    home_.reset();
  }

  // Route 5 in a window of the page's size.
  void draw(int frames = 1, ImVec2 size = ImVec2(1028, 640)) {
    // ImGui needs a positive DeltaTime. It is separate from the application's clock, so drawing
    // frames does not move the deal forward; only home_->advance() does. Drawing two frames also
    // runs the page on whatever state the first one left.
    for (int i = 0; i < frames; ++i) {
      ImGui::GetIO().DeltaTime = 1.0f / 20.0f;
      ImGui::NewFrame();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(size);
      ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
      drills_page(*app_);
      ImGui::End();
      ImGui::Render();
    }
  }

  // Starts from a blank drill, so nothing leaks in from an earlier case. The reference points into
  // app_->drill, which a draw may clear or replace; after such a step read app_->drill again.
  DrillState& running_drill(const std::string& street = "flop") {
    app_->drill = DrillState{};
    app_->drill->street = street;
    return *app_->drill;
  }
  // A session whose commands the test reads.
  SessionCommandReceiver& attach_session() {
    auto [handle, ends] = make_session_channels();
    app_->session = std::move(handle);
    // The far ends must outlive this call: the returned receiver lives inside task_ and is valid
    // until the next attach_session() or the end of the test.
    task_ = std::make_unique<SessionTaskEnds>(std::move(ends));
    return task_->commands;
  }

  std::unique_ptr<testing::AppHome> home_;
  DesktopApp* app_ = nullptr;
  std::unique_ptr<SessionTaskEnds> task_;
};

api::CourseJson course(const std::string& id, std::size_t scenarios) {
  api::CourseJson c{id, "课程 " + id, "说明", {}};
  for (std::size_t i = 0; i < scenarios; ++i) {
    // Even scenarios are flop and odd ones showdown, so three scenarios give flop, showdown, flop.
    // Zero scenarios give a course with an empty list.
    c.scenarios.push_back({"s" + std::to_string(i), "场景", "提示", i % 2 ? "showdown" : "flop", 0.5f});
  }
  return c;
}

TEST_F(DrillsFrameTest, CatalogueStates) {
  // Loading: the catalogue is asked for, once while in flight.
  draw(2);
  EXPECT_TRUE(app_->pending_kinds.count(api::ApiKind::Courses)) << "the catalogue is requested without a login";
  // Plays the end of the request. If the mark stayed, the next check would find it and fail even
  // though nothing new was asked.
  app_->pending_kinds.clear();

  // An empty list is a loaded catalogue with no courses, unlike an unset one, which is still to be
  // fetched.
  app_->courses = std::vector<api::CourseJson>{};
  draw();
  EXPECT_FALSE(app_->pending_kinds.count(api::ApiKind::Courses)) << "a present catalogue is not asked again";

  app_->courses = std::vector<api::CourseJson>{course("a", 2), course("b", 0), course("c", 3)};
  draw(2);
  app_->selected_course = "c";
  draw(2);
  // A selection that names no course shows the catalogue and stays.
  app_->selected_course = "gone";
  draw(2);
  EXPECT_EQ(app_->selected_course, "gone");
  EXPECT_FALSE(app_->drill);
  // Narrow and short: still a valid frame.
  draw(2, ImVec2(768, 400));
}

TEST_F(DrillsFrameTest, DrillTableStatesFromWaitingToGraded) {
  DrillState& d = running_drill();
  draw(2);  // waiting for the question: felt and the waiting note
  d.scene = flop_scene();
  d.question_started = app_->now();
  draw(2);  // dealing, no legal set yet
  app_->drill->legal = facing_bet();
  // 700 ms into a flop deal only the first board card is out (650 ms); the question opens at 1490
  // ms. A legal set that arrives early must not bring up the answer bar.
  home_->advance(700ms);
  draw(2);  // dealing with the legal set: still no answer bar
  // Now 1700 ms have passed, beyond the 1490 ms a three-card board needs, so the question is open.
  home_->advance(1000ms);
  draw(2);  // asked
  app_->drill->chosen = "跟注 90";
  draw(2);  // answer sent, buttons greyed
  app_->drill->answered = true;
  app_->drill->verdict = U'y';
  app_->drill->ev_loss = 0.8;
  draw(2);
  // Answered but with no verdict, loss or choice, as when the server acted for the user on a
  // question it does not grade. The page has to draw with all three missing.
  app_->drill->verdict.reset();
  app_->drill->ev_loss.reset();
  app_->drill->chosen.reset();
  draw(2);
  ASSERT_TRUE(app_->drill);
  EXPECT_EQ(app_->route, Route::Drills);
}

TEST_F(DrillsFrameTest, DrillTableOddScenes) {
  struct Case {
    const char* name;
    std::uint8_t seats, user_seat;
    std::optional<LegalSet> legal;
    // Seat 11 at a table of six matches no player, and the layout turns by the remainder, 11 mod 6
    // = 5. In the heads-up case the scene's button, seat 3, lies outside the two seats.
    ImVec2 size;
  } cases[] = {
      {"nine seats", 9, 4, facing_bet(), ImVec2(1028, 640)},
      {"heads-up", 2, 1, facing_bet(), ImVec2(1028, 640)},
      {"user seat beyond the table", 6, 11, facing_bet(), ImVec2(1028, 640)},
      {"no raise room", 6, 0, LegalSet{true, true, std::nullopt, std::nullopt, std::nullopt}, ImVec2(1028, 640)},
      {"felt too small", 6, 0, facing_bet(), ImVec2(300, 260)},
      {"minimum window", 6, 0, facing_bet(), ImVec2(768, 560)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrillState& d = running_drill();
    // No start time is set, and a deal without one counts as finished, so these frames need no
    // advance().
    d.scene = flop_scene(c.seats, c.user_seat);
    d.legal = c.legal;
    draw(2, c.size);
  }
  // Players 0 and an empty list: two seats laid out, none drawn; a foreign card code.
  DrillState& d = running_drill("river");
  d.scene = flop_scene();
  d.scene->seats = 0;
  d.scene->players.clear();
  d.scene->hole = {200, 255};
  // Seven cards, where the table shows at most five.
  d.scene->board = {1, 2, 3, 4, 5, 6, 7};
  draw(2);
  // A range whose minimum is above its maximum.
  d.legal = LegalSet{false, true, std::nullopt, BetRange{500, 100}, std::nullopt};
  draw(2);
  // With 500 as minimum and 100 as maximum, the top is lifted to the bottom, giving 500..500. The
  // amount must not fall to 100, below the minimum.
  EXPECT_EQ(app_->raise_to, 500u) << "the slider is a single value";
}

TEST_F(DrillsFrameTest, QuestionPanelWithoutAScene) {
  DrillState& d = running_drill("showdown");
  // A legal set without a scene is what selects the question panel instead of the table.
  d.legal = facing_bet();
  draw(2);
  ASSERT_TRUE(app_->drill);
  EXPECT_FALSE(app_->drill->chosen);
  // A range of one value leaves no separate bet sizes, only the all-in button.
  app_->drill->legal = LegalSet{false, true, std::nullopt, BetRange{40, 40}, std::nullopt};
  draw(2);
  app_->drill->label = "大盲防守";
  app_->drill->answered = true;
  app_->drill->verdict = U'g';
  draw(2);
  app_->drill->verdict.reset();
  // Verdict and loss are independent: here the loss is known while the grade is missing.
  app_->drill->ev_loss = 1.0;
  draw(2);
  EXPECT_TRUE(app_->drill);
}

TEST_F(DrillsFrameTest, ScriptedPressAnswersThroughTheBarOnceItIsShown) {
  SessionCommandReceiver& sent = attach_session();
  DrillState& d = running_drill();
  d.scene = flop_scene();
  d.question_started = app_->now();
  d.legal = facing_bet();
  app_->drills_page.scripted_press = DrillPress::CheckOrCall;
  // The press is queued at 0 ms of the deal. It has to wait for the bar, neither firing early nor
  // being dropped.
  draw(2);
  EXPECT_FALSE(app_->drill->chosen) << "no answer while the cards are dealt";
  EXPECT_TRUE(sent.drain().empty());
  // 1500 ms is just past the 1490 ms at which a flop question opens. The second frame checks that
  // the press is used once, since exactly one command may be sent.
  home_->advance(1500ms);
  draw(2);
  EXPECT_EQ(app_->drill->chosen, "跟注 90") << "the table stores the button's text";
  std::vector<SessionCommand> commands = sent.drain();
  ASSERT_EQ(commands.size(), 1u);
  const auto* act = std::get_if<SessionCommand::Act>(&commands[0].v);
  ASSERT_NE(act, nullptr);
  EXPECT_EQ(act->action, Action::call());
  EXPECT_FALSE(app_->drills_page.scripted_press);
  EXPECT_TRUE(app_->table.decisions.empty()) << "a drill records no decision at the table";
}

TEST_F(DrillsFrameTest, ScriptedPressInThePanelSendsTheActionsOwnText) {
  SessionCommandReceiver& sent = attach_session();
  DrillState& d = running_drill();
  // There is no call amount, so CheckOrCall becomes a check. The panel has no cards to deal, so a
  // single frame is enough.
  d.legal = LegalSet{false, true, std::nullopt, BetRange{40, 2000}, std::nullopt};
  app_->drills_page.scripted_press = DrillPress::CheckOrCall;
  draw(1);
  ASSERT_TRUE(app_->drill);
  EXPECT_EQ(app_->drill->chosen, "Check");
  EXPECT_EQ(sent.drain().size(), 1u);
}

TEST_F(DrillsFrameTest, OneAnswerPerQuestion) {
  SessionCommandReceiver& sent = attach_session();
  DrillState& d = running_drill();
  d.legal = facing_bet();
  EXPECT_TRUE(answer_drill(*app_, d, Action::raise_to(300), std::string("加注至 300")));
  // The stored choice is the lock: once set, a second answer returns false, sends nothing and
  // leaves the first text in place.
  EXPECT_FALSE(answer_drill(*app_, d, Action::fold()));
  EXPECT_EQ(d.chosen, "加注至 300") << "the answer shown is the answer sent";
  std::vector<SessionCommand> commands = sent.drain();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(std::get<SessionCommand::Act>(commands[0].v).action, Action::raise_to(300));

  // A refused answer gives the bar back for another try; a graded one stays.
  handle_session_event(*app_, SessionEvent{SessionEvent::ActionRejected{"illegal_action", facing_bet()}});
  EXPECT_FALSE(app_->drill->chosen);
  EXPECT_TRUE(app_->table.decisions.empty());
  // A rejection clears the choice only while the question is open. Once answered is set, a late
  // rejection must not wipe the graded answer.
  app_->drill->chosen = "过牌";
  app_->drill->answered = true;
  handle_session_event(*app_, SessionEvent{SessionEvent::ActionRejected{"not_your_turn", std::nullopt}});
  EXPECT_EQ(app_->drill->chosen, "过牌");

  // Without a session only the choice is stored.
  app_->session.reset();
  DrillState other;
  EXPECT_TRUE(answer_drill(*app_, other, Action::check()));
  // Without a text argument, the action's own name is stored.
  EXPECT_EQ(other.chosen, "Check");
}

TEST_F(DrillsFrameTest, FinishDrillFrame) {
  struct Case {
    const char* name;
    bool next, end;
    std::optional<std::string> scenario, label;
    bool drill_after;
    std::optional<std::string> scenario_after, label_after;
  } cases[] = {
      {"next with scenario and label", true, false, "s-cbet", "干燥面", true, "s-cbet", "干燥面"},
      {"next with a scenario only", true, false, "s-cbet", std::nullopt, true, std::nullopt, std::nullopt},
      {"next from a tile", true, false, std::nullopt, std::nullopt, true, std::nullopt, std::nullopt},
      {"next wins over end", true, true, "s-cbet", "干燥面", true, "s-cbet", "干燥面"},
      {"end", false, true, "s-cbet", "干燥面", false, std::nullopt, std::nullopt},
      {"neither keeps the drawn state", false, false, "s-cbet", "干燥面", true, "s-cbet", "干燥面"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Marks left by an earlier case would upset the checks on the Overview request below.
    app_->pending_kinds.clear();
    DrillState& d = running_drill("turn");
    d.scenario = c.scenario;
    d.label = c.label;
    d.answered = true;
    d.verdict = U'g';
    d.chosen = "过牌";
    // The requests are set on the copy alone, so the result shows that finish_drill_frame acts on
    // the state it is handed, not on flags in app_->drill.
    DrillState drawn = d;
    drawn.next_requested = c.next;
    drawn.end_requested = c.end;
    finish_drill_frame(*app_, drawn);
    ASSERT_EQ(app_->drill.has_value(), c.drill_after);
    EXPECT_EQ(app_->route, Route::Drills) << "the route stays";
    if (!c.drill_after) {
      EXPECT_FALSE(app_->session);
      EXPECT_TRUE(app_->pending_kinds.count(api::ApiKind::Overview));
      EXPECT_TRUE(app_->pending_kinds.count(api::ApiKind::Me));
      continue;
    }
    EXPECT_EQ(app_->drill->street, "turn");
    // A scenario is carried over only together with its label: "s-cbet" without one leads to a
    // plain question on the same street, with both fields empty.
    EXPECT_EQ(app_->drill->scenario, c.scenario_after);
    EXPECT_EQ(app_->drill->label, c.label_after);
    if (c.next) {
      EXPECT_TRUE(app_->session) << "a new session for the next question";
      EXPECT_FALSE(app_->drill->answered) << "a fresh question";
      EXPECT_FALSE(app_->drill->chosen);
      EXPECT_FALSE(app_->pending_kinds.count(api::ApiKind::Overview));
    } else {
      EXPECT_TRUE(app_->drill->answered);
      EXPECT_EQ(app_->drill->chosen, "过牌");
    }
    // Otherwise the next case could pass its new-session check on this case's session.
    app_->session.reset();
  }
}

TEST_F(DrillsFrameTest, RefusedNextQuestionIsTriedOncePerClick) {
  // This meta makes the running client count as too old, so a new question is refused before a
  // session starts.
  app_->client_meta = ClientMeta{"9.9.9", "", std::string("9.0.0")};
  for (bool with_scene : {true, false}) {
    SCOPED_TRACE(with_scene ? "drill table" : "question panel");
    app_->toasts.clear();
    DrillState& d = running_drill();
    // With a scene the table is drawn, without one the panel; both must handle the refusal alike.
    if (with_scene) d.scene = flop_scene();
    d.legal = facing_bet();
    d.answered = true;
    d.verdict = U'r';
    d.next_requested = true;
    // Three frames for one click: a request flag that survived the refusal would be tried again on
    // each frame. It is cleared, but the graded question stays.
    draw(3);
    ASSERT_EQ(app_->toasts.size(), 1u) << "one toast for one click";
    EXPECT_EQ(app_->toasts[0].text, "当前客户端版本过旧,请下载新版本后再练习(顶部横幅可下载)");
    ASSERT_TRUE(app_->drill);
    EXPECT_FALSE(app_->drill->next_requested);
    EXPECT_TRUE(app_->drill->answered) << "the graded question stays on screen";
    EXPECT_EQ(app_->drill->verdict, U'r');
    EXPECT_FALSE(app_->session);
  }
}

TEST_F(DrillsFrameTest, EndWithoutASessionStillClearsAndAsksAgain) {
  DrillState& d = running_drill();
  d.scene = flop_scene();
  d.end_requested = true;  // "退出练习" while the server is still dealing
  // This frame destroys the drill, so d must not be used after it.
  draw(1);
  EXPECT_FALSE(app_->drill);
  EXPECT_TRUE(app_->pending_kinds.count(api::ApiKind::Overview));
  EXPECT_TRUE(app_->pending_kinds.count(api::ApiKind::Me));
  draw(1);  // the catalogue comes back
  EXPECT_EQ(app_->route, Route::Drills);
}

}  // namespace
}  // namespace quarro::ui
