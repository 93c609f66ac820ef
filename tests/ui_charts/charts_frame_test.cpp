// Draws the range-chart page in a headless ImGui context: every level and tab, the shipped
// configurations, a configuration that fails to load, clicks on the grid and the hand focus. This
// ImGui aborts on misuse, so a state that breaks the frame fails here.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ui/state/app.hpp"
#include "ui/frame/pages.hpp"
#include "ui/pages/charts/charts_page.hpp"
#include "ui/kit/theme.hpp"
#include "ui_common/app_home.hpp"
#include "ui_common/headless_imgui.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ChartsFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { quarro::testing::create_headless_imgui(); }
  static void TearDownTestSuite() { quarro::testing::destroy_headless_imgui(); }

  void SetUp() override {
    ::setenv("QUARRO_CHART_CONFIGS", (fs::path(QUARRO_SOURCE_DIR) / "data/chart-configs").c_str(), 1);
    home_ = std::make_unique<testing::AppHome>("charts-frame", 100s);
    dir_ = home_->dir();
    app_ = &home_->app();
    app_->route = Route::Charts;
  }
  void TearDown() override {
    app_ = nullptr;
    home_.reset();
    ::unsetenv("QUARRO_CHART_CONFIGS");
  }

  // One frame of the page in a central panel of `size`, with the mouse at `mouse` (pressed or not).
  void frame(ImVec2 size = ImVec2(1028, 640), ImVec2 mouse = ImVec2(-1, -1), bool down = false) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 20.0f;
    io.MousePos = mouse;
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(size);
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
    range_charts_page(*app_);
    ImGui::End();
    ImGui::Render();
  }
  // A frame in which nothing draws the page (the user is elsewhere).
  void frame_elsewhere() {
    ImGui::NewFrame();
    ImGui::Render();
  }
  void click(ImVec2 at) {
    frame(ImVec2(1028, 640), at, true);
    frame(ImVec2(1028, 640), at, false);
  }

  ChartPageState& s() { return app_->chart_page; }

  std::unique_ptr<testing::AppHome> home_;
  fs::path dir_;
  DesktopApp* app_ = nullptr;
};

TEST_F(ChartsFrameTest, EveryLevelTabAndWidth) {
  app_->preflop_stats = api::read_preflop_stats(json::Value{{"charts", {{"UTG", {{"72o", {{"n", 3}, {"raise", 3}, {"ev_loss", 2}}}}}}}});
  for (ImVec2 size : {ImVec2(1028, 640), ImVec2(768, 560), ImVec2(420, 500)}) {
    for (std::uint8_t tab : {0, 1}) {
      for (ChartLevel level : {0, 1, 2}) {
        s().teaching_tab = tab;
        s().level = level;
        s().selected_hand = "72o";
        s().glossary_open = level == 2;
        frame(size);
        s().selected_hand.reset();
        frame(size);
      }
    }
  }
  ASSERT_TRUE(s().index_loaded);
  ASSERT_TRUE(s().matrix_index);
  EXPECT_EQ(s().matrix_index->configs.size(), 2u);
  // A matchup index past the list draws an empty chart.
  s().teaching_tab = 1;
  s().defense_matchup = 40;
  frame();
}

TEST_F(ChartsFrameTest, ShippedConfigurationsDrawInEveryFamily) {
  frame();
  for (std::uint64_t calibre : {1, 2}) {
    s().calibre = calibre;
    for (std::uint64_t family = 0; family < 6; ++family) {
      for (ChartLevel level : {0, 1, 2}) {
        s().spot_family = family;
        s().level = level;
        s().selected_hand = "AKo";
        frame();
      }
    }
    ASSERT_TRUE(s().loaded.config) << calibre;
    EXPECT_EQ(s().loaded.loaded_calibre, calibre);
  }
}

TEST_F(ChartsFrameTest, AFailedConfigurationIsNotReadAgainInEveryFrame) {
  const fs::path cfg = dir_ / "charts";
  fs::create_directories(cfg);
  std::ofstream(cfg / "index.json") << R"({"configs": [{"id": "late", "label": "带##井号"}, {"id": "../x", "label": "X##"}]})";
  ::setenv("QUARRO_CHART_CONFIGS", cfg.c_str(), 1);
  frame();
  s().calibre = 1;
  frame();
  EXPECT_FALSE(s().loaded.config);
  std::ofstream(cfg / "late.json") << R"({"spots": {"rfi:UTG": {"hands": {"AA": {"in_range": 1, "raise": 1}}}}})";
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FALSE(s().loaded.config) << "read again in a later frame";
  frame_elsewhere();  // the page was left and opened again
  frame();
  ASSERT_TRUE(s().loaded.config);
  // An id that is not a plain file name loads nothing, also beside a file of that name.
  std::ofstream(dir_ / "x.json") << R"({"spots": {}})";
  s().calibre = 2;
  frame();
  EXPECT_FALSE(s().loaded.config);
}

// The index's labels and a configuration's texts come from files: characters the atlas was not
// baked with are asked for when the files are read.
TEST_F(ChartsFrameTest, FileTextsJoinTheFontAtlas) {
  constexpr ImWchar qi = 0x9CEF;  // 鳯 in an index label
  constexpr ImWchar xun = 0x9C58;  // 鱘 in a configuration's size note
  for (ImWchar c : {qi, xun}) ASSERT_FALSE(font(12.0f)->FindGlyphNoFallback(c)) << c;
  const fs::path cfg = dir_ / "charts";
  fs::create_directories(cfg);
  std::ofstream(cfg / "index.json") << R"({"configs": [{"id": "one", "label": "鳯桌 100bb"}]})";
  std::ofstream(cfg / "one.json")
      << R"({"meta": {"label": "一", "size_note": "鱘"}, "spots": {"rfi:UTG": {"hands": {"AA": {"in_range": 1, "raise": 1}}}}})";
  ::setenv("QUARRO_CHART_CONFIGS", cfg.c_str(), 1);
  frame();
  EXPECT_TRUE(glyphs_pending()) << "the index label";
  s().calibre = 1;
  frame();
  ASSERT_TRUE(s().loaded.config);
  load_fonts();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  for (ImWchar c : {qi, xun}) EXPECT_TRUE(font(12.0f)->FindGlyphNoFallback(c)) << c;
  frame();
}

TEST_F(ChartsFrameTest, NoIndexGivesTheTeachingChartOnly) {
  ::setenv("QUARRO_CHART_CONFIGS", (dir_ / "none").c_str(), 1);
  s().calibre = 3;
  frame();
  frame();
  EXPECT_TRUE(s().index_loaded);
  EXPECT_FALSE(s().matrix_index);
  EXPECT_EQ(s().calibre, 0u);
}

// The grid's place is the page's business: sweep a column until a click lands on a cell.
TEST_F(ChartsFrameTest, AClickTogglesTheSelection) {
  frame();
  frame();
  std::optional<ImVec2> hit;
  for (float y = 60; y < 620 && !hit; y += 12) {
    click(ImVec2(60, y));
    if (s().selected_hand) hit = ImVec2(60, y);
  }
  ASSERT_TRUE(hit) << "no cell found";
  const std::string first = *s().selected_hand;
  click(*hit);
  EXPECT_FALSE(s().selected_hand) << "a second click clears it";
  click(*hit);
  EXPECT_EQ(s().selected_hand, first);
}

TEST_F(ChartsFrameTest, FocusSurvivesFramesAndASidebarChoiceClearsIt) {
  reset_table(app_->table, 6);
  app_->table.seats[0].hole = {static_cast<CardCode>(51), static_cast<CardCode>(47)};  // A♣ K♣
  s().calibre = 1;
  s().teaching_tab = 1;
  app_->route = Route::Home;
  open_charts_on_table_hand(*app_);
  EXPECT_EQ(app_->route, Route::Charts);
  frame();
  frame();
  EXPECT_EQ(s().focus_label, "A♣K♣ · AKs");
  EXPECT_EQ(s().selected_hand, "AKs");
  EXPECT_EQ(s().calibre, 0u);
  EXPECT_EQ(s().teaching_tab, 0);
  navigate(*app_, Route::Charts);
  EXPECT_FALSE(s().focus_label);
  EXPECT_EQ(s().selected_hand, "AKs");
  frame();
  // No seats: both slots empty, the focus goes.
  open_charts_on_table_hand(*app_);
  EXPECT_TRUE(s().focus_label);
  app_->table.seats.clear();
  open_charts_on_table_hand(*app_);
  EXPECT_FALSE(s().focus_label);
}

}  // namespace
}  // namespace quarro::ui
