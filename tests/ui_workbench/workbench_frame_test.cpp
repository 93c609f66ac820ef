// Draws the workbench page in a headless ImGui context in each of its states: this ImGui aborts on
// misuse (unbalanced stacks, zero-sized items), so a state that breaks the frame fails here.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "temp_app.hpp"
#include "ui/state/app.hpp"
#include "ui/pages/workbench/workbench_export.hpp"
#include "ui/pages/workbench/workbench_logic.hpp"
#include "ui/pages/workbench/workbench_page.hpp"
#include "ui/pages/workbench/workbench_solve.hpp"
#include "ui/kit/theme.hpp"
#include "ui_common/headless_imgui.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;

class WorkbenchFrameTest : public TempAppTest {
 protected:
  static void SetUpTestSuite() { quarro::testing::create_headless_imgui(); }
  static void TearDownTestSuite() { quarro::testing::destroy_headless_imgui(); }

  void SetUp() override {
    TempAppTest::SetUp();
    app_->route = Route::Workbench;
  }

  void draw(int frames = 2, ImVec2 size = ImVec2(1028, 680)) {
    for (int i = 0; i < frames; ++i) {
      ImGui::GetIO().DisplaySize = ImVec2(size.x + 20, size.y + 20);
      ImGui::GetIO().DeltaTime = 1.0f / 20.0f;
      ImGui::NewFrame();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(size);
      ImGui::Begin("##page", nullptr, ImGuiWindowFlags_NoDecoration);
      workbench_page(*app_);
      ImGui::End();
      ImGui::Render();
    }
  }
};

TEST_F(WorkbenchFrameTest, StartsWithTheInitialSpecAndTakesTheSliderFromIters) {
  const WorkbenchPage& page = app_->workbench;
  EXPECT_EQ(page.spec, WorkbenchUiSpec{});
  EXPECT_EQ(page.spec.street, UiStreet::River);
  EXPECT_EQ(page.spec.iters, 200000u);
  EXPECT_FLOAT_EQ(page.iter_exponent, 0.0f);
  EXPECT_FALSE(page.scenarios_loaded);
  draw();
  EXPECT_NEAR(page.iter_exponent, 5.30103f, 1e-5f);
  EXPECT_TRUE(page.scenarios_loaded);
  // Drawing leaves the initial values as they were.
  EXPECT_DOUBLE_EQ(page.spec.bet1, 0.5);
  EXPECT_DOUBLE_EQ(page.spec.bet2, 1.0);
  EXPECT_EQ(page.spec.max_raises, 2u);
  EXPECT_EQ(page.spec.buckets, 25u);
  EXPECT_EQ(page.spec.deals, 5000u);
  EXPECT_EQ(page.range_label, "premium");
}

TEST_F(WorkbenchFrameTest, LoadedValuesAreBroughtIntoRangeByTheFrame) {
  WorkbenchPage& page = app_->workbench;
  page.spec.max_raises = 6;
  page.spec.buckets = 60;
  page.spec.deals = 20;
  page.spec.bet1 = 1.5;
  page.spec.bet2 = 1.0;
  page.iter_exponent = 7.70f;
  draw(1);
  EXPECT_EQ(page.spec.max_raises, 6u);  // kept until the slider moves
  EXPECT_EQ(page.spec.buckets, 40u);
  EXPECT_EQ(page.spec.deals, 100u);
  EXPECT_DOUBLE_EQ(page.spec.bet2, 1.5);
  EXPECT_FLOAT_EQ(page.iter_exponent, 7.3f);
}

TEST_F(WorkbenchFrameTest, EveryStateDrawsAtBothWindowSizes) {
  WorkbenchPage& page = app_->workbench;
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  for (ImVec2 size : {ImVec2(1028, 680), ImVec2(768, 600)}) {
    draw(2, size);
    page.fine_tune_cell = 0;
    draw(2, size);
    EXPECT_EQ(page.range_label, "自定义") << "an open fine-tune row marks the range as edited";
    page.fine_tune_cell.reset();
    page.hand_text = "AhKd";
    page.board_text = "Ks 7h 2c";
    page.picker_target = PickerTarget::Hand;
    page.picker_cards = std::vector<solve::Card>{};
    draw(2, size);
    page.picker_target = PickerTarget::Board;
    page.picker_cards = *parse_cards(page.board_text, 0, 5);
    draw(2, size);
    page.picker_cards.reset();
    page.equity = 0.62;
    page.message = "求解失败:测试";
    draw(2, size);
  }
  // A result with the lock switched on and a list of scenarios.
  solve::WorkbenchResult result;
  result.version = "wb-river25-esdcfr-000000000000";
  result.exploitability = 0.4;
  for (std::uint64_t b = 0; b < 25; ++b) result.rows.push_back({{{"Check", 0.6}, {"Bet1", 0.3}, {"Bet2", 0.1}}, b, 0.5 - 0.1 * b});
  result.rows[3].actions.pop_back();  // a short row leaves its last cell empty
  page.last_result = result;
  page.lock_enabled = true;
  page.scenarios = {{"a", dir_ / "a.json"}, {"河牌诈唬", dir_ / "b.json"}};
  page.scenarios_loaded = true;
  for (ImVec2 size : {ImVec2(1028, 680), ImVec2(768, 600)}) draw(2, size);
  EXPECT_EQ(page.lock_rows.size(), 25u) << "the lock rows follow the bucket count";
  EXPECT_FLOAT_EQ(static_cast<float>(page.lock_rows[0][0]), 1.0f / 3.0f);
  EXPECT_EQ(page.lock_rows[0][0], static_cast<double>(1.0f / 3.0f)) << "held as the fields' single precision";
  page.spec.buckets = 8;
  draw(1);
  EXPECT_EQ(page.lock_rows.size(), 8u);
  page.last_result->rows.clear();  // a result without rows: the two headers only
  draw(1);
  page.last_result.reset();

  start_solve(page, app_->now(), [gate](const solve::SolveSpec& s, const solve::SolveProgress& p) -> solve::Result<solve::WorkbenchResult> {
    p->fetch_add(s.iterations / 3);
    gate.wait();
    return solve::fail("停止");
  });
  draw(2);
  draw(2, ImVec2(768, 600));
  EXPECT_TRUE(page.solving());
  release.set_value();
  while (page.solving()) take_solve_outcome(*app_);
  draw(2);
}

TEST_F(WorkbenchFrameTest, TheScenarioFolderIsListedOnlyWhileTheFlagIsClear) {
  fs::path solver = dir_ / "config" / "solver";
  fs::create_directories(solver);
  std::ofstream(solver / "b.json") << "{}";
  std::ofstream(solver / "a.json") << "{}";
  std::ofstream(solver / "notes.txt") << "x";
  std::ofstream(solver / "spot.JSON") << "{}";
  draw(1);
  const WorkbenchPage& page = app_->workbench;
  ASSERT_EQ(page.scenarios.size(), 2u);
  EXPECT_EQ(page.scenarios[0].name, "a");
  EXPECT_EQ(page.scenarios[1].name, "b");
  std::ofstream(solver / "c.json") << "{}";
  draw(1);
  EXPECT_EQ(page.scenarios.size(), 2u);
  app_->scenarios_stale = true;  // cloud records written into the folder
  draw(1);
  EXPECT_EQ(page.scenarios.size(), 3u);
}

// The save dialog stays open for some frames: the page goes on drawing meanwhile, its export button
// waits, and the file is written on the frame the answer comes.
class AnswerAfter : public platform::SaveDialog {
 public:
  AnswerAfter(int frames, platform::SaveDialogResult answer) : left_(frames), answer_(std::move(answer)) {}
  std::optional<platform::SaveDialogResult> poll() override {
    if (left_-- > 0) return std::nullopt;
    return answer_;
  }

 private:
  int left_;
  platform::SaveDialogResult answer_;
};

TEST_F(WorkbenchFrameTest, ThePageDrawsWhileTheSaveDialogIsOpen) {
  WorkbenchPage& page = app_->workbench;
  solve::WorkbenchResult result;
  result.version = "wb-river2-esdcfr-000000000000";
  for (std::uint64_t b = 0; b < 2; ++b) result.rows.push_back({{{"Check", 0.6}, {"Bet1", 0.4}}, b, 0.1});
  page.last_result = result;
  struct Case {
    const char* name;
    platform::SaveDialogResult answer;
    bool written;
    const char* toast;
  };
  const fs::path target = dir_ / "heat.csv";
  const Case cases[] = {
      {"cancelled", std::optional<fs::path>{}, false, ""},
      {"write fails", std::optional<fs::path>(dir_ / "no-such-folder" / "heat.csv"), false, "导出失败:"},
      {"chosen", std::optional<fs::path>(target), true, "已导出:"},
  };
  for (const Case& c : cases) {
    app_->toasts.clear();
    const int before = ImGui::GetFrameCount();
    export_result_csv(*app_, [&c](const platform::SaveDialogRequest&) { return std::make_unique<AnswerAfter>(6, c.answer); });  // asked once on opening, then each frame
    ASSERT_TRUE(page.export_dialog) << c.name;
    draw(5);
    EXPECT_EQ(ImGui::GetFrameCount() - before, 5) << c.name;
    EXPECT_TRUE(page.export_dialog) << c.name << ": still open after five frames";
    EXPECT_FALSE(fs::exists(target)) << c.name;
    draw(1);
    EXPECT_FALSE(page.export_dialog) << c.name;
    EXPECT_EQ(fs::exists(target), c.written) << c.name;
    const std::string toast = app_->toasts.empty() ? "" : app_->toasts.back().text;
    EXPECT_EQ(toast.rfind(c.toast, 0), 0u) << c.name << ": " << toast;
    if (!*c.toast) {
      EXPECT_TRUE(app_->toasts.empty()) << c.name;
    }
  }
}

// A scenario's name comes from a file name: a character the atlas was not baked with is asked for
// when the list is read, so that it draws after the next rebuild instead of "?".
TEST_F(WorkbenchFrameTest, ScenarioNamesJoinTheFontAtlas) {
  constexpr ImWchar yao = 0x9CD0;  // 鳐, not among the characters baked at start
  ASSERT_FALSE(font(12.0f)->FindGlyphNoFallback(yao));
  fs::path solver = dir_ / "config" / "solver";
  fs::create_directories(solver);
  std::ofstream(solver / "转牌·鳐鱼面.json") << "{}";
  draw(1);
  ASSERT_EQ(app_->workbench.scenarios.size(), 1u);
  EXPECT_TRUE(glyphs_pending());
  load_fonts();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  EXPECT_TRUE(font(12.0f)->FindGlyphNoFallback(yao));
  draw(1);
}

}  // namespace
}  // namespace quarro::ui
