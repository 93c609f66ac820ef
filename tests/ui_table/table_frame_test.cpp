// Draws the table page's four panels in a headless ImGui context in each of the page's states:
// this ImGui aborts on misuse (unbalanced stacks, zero-sized items), so a state that breaks the
// frame fails here. The automatic continuation is driven through a clock the test moves.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "proto/session_types.hpp"
#include "ui/state/app.hpp"
#include "ui/chrome/dialogs.hpp"
#include "ui/pages/table/table_layout.hpp"
#include "ui/kit/widgets.hpp"
#include <imgui_internal.h>
#include <string_view>
#include <map>
#include <fstream>
#include "api/config.hpp"
#include "ui/kit/theme.hpp"
#include "ui/pages/table/table.hpp"
#include "ui/kit/theme.hpp"
#include "ui_common/app_home.hpp"
#include "ui_common/headless_imgui.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class TableFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { quarro::testing::create_headless_imgui(); }
  static void TearDownTestSuite() { quarro::testing::destroy_headless_imgui(); }

  void SetUp() override {
    home_ = std::make_unique<testing::AppHome>("table-frame", 100s);
    app_ = &home_->app();
    app_->route = Route::Table;
  }
  void TearDown() override {
    app_ = nullptr;
    home_.reset();
  }

  void panel(const char* id, ImVec2 pos, ImVec2 size, void (*body)(DesktopApp&)) {
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::Begin(id, nullptr, ImGuiWindowFlags_NoDecoration);
    body(*app_);
    ImGui::End();
  }

  // The page as the dispatcher lays it out; `felt` gives the felt's share of the page.
  void draw_frames(int frames = 2, ImVec2 felt = ImVec2(960, 520)) {
    for (int i = 0; i < frames; ++i) {
      ImGui::GetIO().DeltaTime = 1.0f / 20.0f;
      ImGui::NewFrame();
      panel("page", ImVec2(0, 0), ImVec2(felt.x + kHandLogWidth, felt.y + 280), table_page);
      ImGui::Render();
    }
  }

  void deal_hand(std::uint64_t seats) {
    reset_table(app_->table, seats);
    app_->table.hand_no = 4;
    app_->table.button = 1;
    app_->table.street = 2;
    app_->table.pot = 120;
    app_->table.board = {0, 13, 26, 51};
    app_->table.match_id = "m-0123456789abcdef";
    app_->table.level_badge = "L3";
    app_->table.level_label = "进阶";
    for (std::size_t i = 0; i < app_->table.seats.size(); ++i) {
      SeatState& s = app_->table.seats[i];
      s.hole = {static_cast<CardCode>(2 * i), static_cast<CardCode>(2 * i + 1)};
      s.bet = i % 2 == 0 ? 40 : 0;
      s.act = i % 2 == 0 ? "跟注 40" : "过牌";
    }
    app_->table.seats[1].folded = true;
    app_->table.seats.back().shown = true;
    app_->table.seats.back().winner = true;
    app_->table.seats.back().all_in = true;
    StreetLog log;
    log.name = "翻前";
    log.acts = {{"你", "跟注 20", true}, {"AI 1", "加注至 60", false}};
    app_->table.streets = {log};
    log.name = "翻牌";
    log.cards = {0, 13, 26};
    app_->table.streets.push_back(log);
  }

  void hero_turn(LegalSet legal) {
    app_->table.legal = legal;
    app_->table.acting_seat = 0;
    app_->turn_started_at = home_->now();
  }

  HandResult result(bool over) {
    HandResult r;
    r.board = {0, 13, 26, 51, 7};
    r.rows = {{"你", "A♠ K♠", 300, true}, {"AI 2", "", 0, false}};
    r.result_bb = -2.5;
    r.hand_no = 4;
    r.session_over = over;
    r.busted = over;
    r.showdown = true;
    DecisionRec d;
    d.street_name = "河牌";
    d.act_text = "跟注 80";
    r.worst = d;
    return r;
  }

  std::unique_ptr<testing::AppHome> home_;
  DesktopApp* app_ = nullptr;
};

TEST_F(TableFrameTest, EmptyTableBeforeTheFirstHand) {
  draw_frames();
  reset_table(app_->table, 2);
  app_->conn_state = ConnState::Reconnecting;
  draw_frames();
  EXPECT_EQ(app_->route, Route::Table);
}

TEST_F(TableFrameTest, EveryTableSizeWithTheActionBar) {
  for (std::uint64_t seats = 2; seats <= 9; ++seats) {
    deal_hand(seats);
    LegalSet legal;
    legal.can_fold = true;
    legal.call_amt = 40;
    legal.facing = 40;
    legal.range = BetRange{80, 1960};
    hero_turn(legal);
    app_->raise_to = 5;
    draw_frames();
    // The bar keeps the prepared amount inside the range.
    EXPECT_EQ(app_->raise_to, 80u) << seats;
    EXPECT_TRUE(app_->table.legal.has_value());
  }
}

TEST_F(TableFrameTest, BarWithoutRaiseRoomAndALateClock) {
  deal_hand(6);
  LegalSet legal;
  legal.can_check = true;
  hero_turn(legal);
  home_->advance(40s);
  draw_frames();
  // A range of one amount (the server's max below its min) still draws its slider.
  legal.range = BetRange{500, 100};
  hero_turn(legal);
  app_->action_timeout_ms = 0;
  draw_frames();
  EXPECT_EQ(app_->raise_to, 500u);
}

TEST_F(TableFrameTest, FeltTooSmallPaintsNothingAndDoesNotBreak) {
  deal_hand(9);
  draw_frames(2, ImVec2(240, 200));
  draw_frames(2, ImVec2(20, 20));
}

TEST_F(TableFrameTest, AutoContinueFiresAfterItsDelay) {
  deal_hand(6);
  auto [handle, task] = make_session_channels();
  app_->session = std::move(handle);
  app_->config.auto_continue = true;
  app_->table.hand_result = result(false);
  draw_frames(1);
  ASSERT_TRUE(app_->auto_next_since.has_value());
  home_->advance(3499ms);
  draw_frames(1);
  EXPECT_TRUE(app_->table.hand_result.has_value());
  EXPECT_FALSE(task.commands.try_recv().has_value());
  home_->advance(1ms);
  draw_frames(1);
  EXPECT_FALSE(app_->table.hand_result.has_value());
  EXPECT_FALSE(app_->auto_next_since.has_value());
  EXPECT_EQ(app_->table.status, "请求发牌…");
  auto sent = task.commands.try_recv();
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(*sent, SessionCommand{SessionCommand::StartHand{}});
}

TEST_F(TableFrameTest, OpenDialogHoldsTheAutoContinue) {
  deal_hand(6);
  app_->config.auto_continue = true;
  app_->dialog = DialogId::EndPractice;
  app_->table.hand_result = result(false);
  draw_frames(1);
  home_->advance(10s);
  draw_frames(1);
  EXPECT_TRUE(app_->table.hand_result.has_value());
  EXPECT_FALSE(app_->auto_next_since.has_value());
}

TEST_F(TableFrameTest, SessionOverOpensTheSummaryByItself) {
  deal_hand(6);
  app_->config.auto_continue = true;
  app_->table.hand_result = result(true);
  draw_frames(1);
  home_->advance(3500ms);
  draw_frames(1);
  EXPECT_EQ(app_->route, Route::Summary);
}

TEST_F(TableFrameTest, ResultWithoutAutoContinueWaits) {
  deal_hand(6);
  app_->table.hand_result = result(false);
  home_->advance(60s);
  draw_frames(3);
  EXPECT_TRUE(app_->table.hand_result.has_value());
  EXPECT_FALSE(app_->auto_next_since.has_value());
}

}  // namespace
}  // namespace quarro::ui

namespace quarro::ui {
namespace {

class WholeFrameTest : public TableFrameTest {
 protected:
  // Frames of the whole window, as the runner draws them.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      ImGui::GetIO().DeltaTime = 1.0f / 20.0f;
      ImGui::NewFrame();
      app_->update(gui_);
      ImGui::Render();
    }
  }
  Gui gui_;
};

TEST_F(WholeFrameTest, ProfileDialogTakesTheSavedValuesEachTimeItOpens) {
  app_->config.law_confirmed = true;
  app_->route = Route::Home;
  app_->config.nickname = "阿明";
  for (int round = 0; round < 2; ++round) {
    app_->dialog = kDialogProfile;
    frames(2);
    EXPECT_EQ(app_->profile_nickname, "阿明") << "opening " << round + 1;
    app_->dialog.reset();  // closed without saving
    app_->profile_nickname.clear();
    frames(1);
  }
}

TEST_F(WholeFrameTest, GuideScrollAreaIsNoTallerThanItsSections) {
  app_->config.law_confirmed = true;
  app_->route = Route::Home;
  ImGui::GetIO().DisplaySize = ImVec2(1280, 1400);
  app_->dialog = DialogId::GuideHome;
  frames(3);
  float height = 0;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(w->Name).find("##guide") != std::string_view::npos) height = w->Size.y;
  }
  ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
  EXPECT_GE(height, 160.0f);
  EXPECT_LT(height, 1400.0f - 330.0f - 200.0f) << "the area filled the window instead of fitting its sections";
  EXPECT_EQ(guide_scroll_height(1000, 300), 300.0f);
  EXPECT_EQ(guide_scroll_height(300, 600), 248.0f);
  EXPECT_EQ(guide_scroll_height(150, 600), 160.0f);
}

TEST_F(WholeFrameTest, SpaceAtTheTopOfAWindowIsTheFullGap) {
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(400, 300));
  ImGui::Begin("gap", nullptr, ImGuiWindowFlags_NoDecoration);
  float start = ImGui::GetCursorPosY();
  vgap(18.0f);
  EXPECT_EQ(ImGui::GetCursorPosY() - start, 18.0f);
  ImGui::Dummy(ImVec2(10, 10));
  float after = ImGui::GetCursorPosY();
  vgap(6.0f);
  EXPECT_EQ(ImGui::GetCursorPosY(), after - ImGui::GetStyle().ItemSpacing.y + 6.0f);
  ImGui::End();
  ImGui::Render();
}

TEST_F(WholeFrameTest, TextsOnOneRowOfTheHandLogKeepAGap) {
  // "你" (green) and "跟注 20" (light) share a row of the log: between the last green glyph and
  // the first light one there must be the row's spacing, not a few pixels of bearing.
  app_->config.law_confirmed = true;
  deal_hand(6);
  frames(2);
  ImDrawList* list = nullptr;
  for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
    if (std::string_view(w->Name).find("##hand_log") != std::string_view::npos) list = w->DrawList;
  }
  ASSERT_NE(list, nullptr);
  // Glyphs are quads of four vertices; a row is the glyphs whose centres lie within 5 px.
  struct Glyph {
    float x0, x1, cy;
    bool green;
  };
  std::vector<Glyph> glyphs;
  const ImU32 green = rgb(colour::green), light = rgb(colour::strong_text);
  const auto& vb = list->VtxBuffer;
  for (int i = 0; i + 3 < vb.Size; i += 4) {
    ImU32 c = vb[i].col;
    if ((c != green && c != light) || vb[i + 2].col != c) continue;
    glyphs.push_back({vb[i].pos.x, vb[i + 2].pos.x, (vb[i].pos.y + vb[i + 2].pos.y) / 2, c == green});
  }
  int checked = 0;
  for (const Glyph& g : glyphs) {
    if (!g.green) continue;
    // The light glyph nearest to the right of this green one on its row, and whether another green
    // glyph lies between (then this is not the row's last green glyph).
    float next_light = 1e9f, next_green = 1e9f;
    for (const Glyph& o : glyphs) {
      if (std::abs(o.cy - g.cy) > 5 || o.x0 < g.x1 - 0.5f) continue;
      (o.green ? next_green : next_light) = std::min(o.green ? next_green : next_light, o.x0);
    }
    if (next_light > 1e8f || next_green < next_light) continue;
    EXPECT_GE(next_light - g.x1, 5.0f) << "at y " << g.cy;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST_F(WholeFrameTest, ASettingThatCannotBeSavedIsSaidInAToast) {
  app_->config.law_confirmed = true;
  app_->route = Route::Home;
  // The configuration folder would have to be made inside a plain file.
  std::ofstream(home_->dir() / "plain") << "x";
  ::setenv("QUARRO_CONFIG_DIR", (home_->dir() / "plain" / "config").c_str(), 1);
  EXPECT_FALSE(api::save_config(app_->config));
  frames(1);
  ASSERT_FALSE(app_->toasts.empty());
  EXPECT_NE(app_->toasts.back().text.find("设置保存失败"), std::string::npos);
  EXPECT_EQ(app_->toasts.back().colour, colour::red);
  std::size_t shown = app_->toasts.size();
  frames(1);
  EXPECT_EQ(app_->toasts.size(), shown) << "one toast per failure, not one per frame";
}

TEST_F(WholeFrameTest, ControlPanelHoldsItsContentInEveryMode) {
  // The page as the window lays it out, at the smallest window; the panel's measured content must
  // be what its height was computed for.
  app_->config.law_confirmed = true;
  ImGui::GetIO().DisplaySize = ImVec2(980, 600);
  deal_hand(9);
  auto content_of_controls = [] {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
      if (std::string_view(w->Name).find("##controls") != std::string_view::npos) return w;
    }
    return static_cast<ImGuiWindow*>(nullptr);
  };
  for (int rows : {1, 2}) {
    app_->table.hand_result = result(rows == 2);
    app_->table.hand_result->rows.resize(static_cast<std::size_t>(rows), ResultRow{"你", "A♠ K♠", 300, true});
    frames(3);
    ImGuiWindow* w = content_of_controls();
    ASSERT_NE(w, nullptr);
    float expected = control_content_height(control_content(*app_));
    EXPECT_NEAR(w->ContentSize.y, expected, 1.0f) << rows;
    EXPECT_NEAR(w->Size.y, expected + 2 * kControlMarginY, 1.0f) << rows;
  }
  app_->table.hand_result.reset();
  LegalSet legal;
  legal.can_fold = true;
  legal.call_amt = 40;
  legal.facing = 40;
  legal.range = BetRange{80, 1960};
  hero_turn(legal);
  frames(3);
  EXPECT_LE(content_of_controls()->ContentSize.y, control_content_height(control_content(*app_)) + 1.0f);
  // The connection given up for good: no bar, the way out instead.
  app_->conn_state = ConnState::Closed;
  frames(3);
  EXPECT_EQ(control_mode(app_->table, app_->conn_state), ControlMode::ConnectionLost);
  EXPECT_NEAR(content_of_controls()->ContentSize.y, control_content_height(control_content(*app_)), 1.0f);
  ImGui::GetIO().DisplaySize = ImVec2(1280, 800);
}

}  // namespace
}  // namespace quarro::ui
