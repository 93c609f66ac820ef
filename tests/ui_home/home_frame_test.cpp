// Draws the page in a headless ImGui context in each of its states: this ImGui aborts on misuse
// (unbalanced stacks, zero-sized items), so a state that breaks the frame fails here.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "json/json.hpp"
#include "proto/session_types.hpp"
#include "ui/state/app.hpp"
#include "ui/pages/home/home.hpp"
#include "ui/kit/theme.hpp"
#include "ui_common/app_home.hpp"
#include "ui_common/headless_imgui.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;

// The ImGui context is shared by the whole suite, while each test gets a fresh app. The tests set
// fields on that app, draw, and check that drawing alone did not change the route.
class HomeFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { quarro::testing::create_headless_imgui(); }
  static void TearDownTestSuite() { quarro::testing::destroy_headless_imgui(); }

  void SetUp() override {
    // home_ owns the app and app_ only points into it.
    home_ = std::make_unique<testing::AppHome>("home-frame", std::chrono::seconds(0));
    app_ = &home_->app();
  }
  void TearDown() override {
    // Cleared first so that it never points at a destroyed app.
    app_ = nullptr;
    home_.reset();
  }

  // Draws two frames by default because ImGui carries layout from one frame into the next. The
  // fixed step of 1/20 second keeps the result independent of real time.
  void draw_frames(int frames = 2) {
    for (int i = 0; i < frames; ++i) {
      ImGui::GetIO().DeltaTime = 1.0f / 20.0f;
      ImGui::NewFrame();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(1000, 780));
      ImGui::Begin("home-test");
      ImGui::BeginChild("##page-scroll", ImVec2(0, 0), false);
      home_page_body(*app_);
      ImGui::EndChild();
      ImGui::End();
      ImGui::Render();
    }
  }

  // The result is read without a check, so the text must be valid JSON.
  static json::Value parse(const char* text) { return *json::parse(text); }

  std::unique_ptr<testing::AppHome> home_;
  DesktopApp* app_ = nullptr;
};

TEST_F(HomeFrameTest, ConnectingWithNothingCached) {
  app_->config.table_seats = 4;
  app_->config.ai_level = "grandmaster";
  draw_frames();
  EXPECT_EQ(app_->route, Route::Home);
}

TEST_F(HomeFrameTest, FocusPlanAndInsightSummary) {
  app_->me = api::MeInfo{"pseudo-abcd1234", std::nullopt, std::nullopt};
  app_->overview = api::read_overview_answer(parse(R"({"total":120,"avg_ev_loss_bb":12.5,"top_leaks":[["passive_line",3]]})"));
  api::TodayJson today;
  today.focus = api::TodayFocus{};
  today.focus->label = "被动跟注";
  today.focus->reason = "最近 40 手里跟注过多";
  // One action has no street and one has, so both forms of the row are drawn.
  today.actions = {{std::string("match"), std::nullopt, 40}, {std::string("drill"), std::string("turn"), 5}};
  app_->today = today;
  draw_frames();
  EXPECT_EQ(app_->route, Route::Home);
}

TEST_F(HomeFrameTest, StartBranchFromDiagnosisWithRunningSession) {
  app_->me = api::MeInfo{"u1", std::nullopt, std::nullopt};
  app_->overview = api::read_overview_answer(parse(R"({"avg_ev_loss_bb":1})"));
  app_->diagnosis = api::read_diagnosis(parse(R"({"top3":[{"street":"flop","label":"c-bet","ev_loss_bb100":8,"n":9}]})"));
  // Keeps one half of the pair; the other is destroyed at the end of this statement, so the page
  // draws with a session whose far side is gone.
  app_->session = make_session_channels().first;
  draw_frames();
  app_->session.reset();
  draw_frames();
  // The leak has a key but no count, unlike the pair in the test above.
  app_->overview = api::read_overview_answer(parse(R"({"total":5,"top_leaks":[["over_fold"]]})"));
  draw_frames();
  EXPECT_EQ(app_->route, Route::Home);
}

}  // namespace
}  // namespace quarro::ui
