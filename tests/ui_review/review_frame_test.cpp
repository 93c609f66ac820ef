// The summary, the review centre and the single-hand review drawn in a headless ImGui context
// (this ImGui aborts on misuse, so a state that breaks the frame fails here), and the way their
// rows, buttons and the stored sessions change the application object.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "game/hand_files.hpp"
#include "game/table.hpp"
#include "handhistory/hand_history.hpp"
#include "ui/state/app.hpp"
#include "ui/frame/pages.hpp"
#include "ui/pages/review/review_page.hpp"
#include "ui/pages/summary/summary_page.hpp"
#include "ui_common/app_home.hpp"
#include "ui/kit/theme.hpp"
#include "ui_common/headless_imgui.hpp"
#include "ui_review/review_fixture.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;
using quarro::testing::review_session;
using quarro::testing::write_session;

class ReviewFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { quarro::testing::create_headless_imgui(); }
  static void TearDownTestSuite() { quarro::testing::destroy_headless_imgui(); }

  void SetUp() override {
    home_ = std::make_unique<testing::AppHome>("review-frame", std::chrono::seconds(0));
    dir_ = home_->dir();
    fs::create_directories(dir_ / "config");
    app_ = &home_->app();
  }
  void TearDown() override {
    app_ = nullptr;
    home_.reset();
  }

  void draw_frames(int frames = 2, ImVec2 size = ImVec2(1000, 780)) {
    for (int i = 0; i < frames; ++i) {
      ImGui::GetIO().DeltaTime = 1.0f / 20.0f;
      ImGui::NewFrame();
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(size);
      ImGui::Begin("review-test");
      page_dispatcher(*app_);
      ImGui::End();
      ImGui::Render();
    }
  }

  void hold_session(const SavedSession& s) {
    app_->last_summary = s.summary;
    app_->session_hands = s.hand_log;
  }
  fs::path sessions() const { return dir_ / "config" / "sessions"; }

  std::unique_ptr<testing::AppHome> home_;
  fs::path dir_;
  DesktopApp* app_ = nullptr;
};

TEST_F(ReviewFrameTest, SummaryDrawsInEveryState) {
  app_->route = Route::Summary;
  draw_frames();
  EXPECT_EQ(app_->route, Route::Home) << "no summary: home";

  SavedSession s = review_session(1700000000, 3);
  hold_session(s);
  app_->route = Route::Summary;
  draw_frames();
  EXPECT_EQ(app_->route, Route::Summary);

  api::BaselineInfo info;
  info.method = "EV 损失";
  info.a_max = 0.5;
  info.b_max = 2;
  app_->baseline = info;
  api::TokenSave login;
  login.kind = "supabase";
  app_->config.token = login;
  app_->last_summary->cnt_g = app_->last_summary->cnt_y = app_->last_summary->cnt_r = 0;
  app_->last_summary->top.clear();
  app_->session_hands.clear();
  draw_frames(2, ImVec2(700, 560));
  EXPECT_EQ(app_->route, Route::Summary);
}

TEST_F(ReviewFrameTest, SummaryRowsOpenTheSessionsHandsAfterANewGame) {
  SavedSession s = review_session(1700000000, 3, 11);
  hold_session(s);
  // A new game: the table's list is emptied and fills with the new game's hands.
  app_->table = TableState{};
  reset_table(app_->table, 6);
  app_->table.hands = review_session(1700000100, 2, 1).hand_log;

  open_summary_hand(*app_, 12);
  EXPECT_EQ(app_->route, Route::HandReview);
  EXPECT_FALSE(app_->review_from_table);
  ASSERT_LT(app_->route_param, review_hand_list(*app_).size());
  EXPECT_EQ(review_hand_list(*app_)[app_->route_param].hand_no, 12u);
  draw_frames();
  EXPECT_EQ(app_->route, Route::HandReview);

  // A number the session does not hold leaves the page as it is.
  app_->route = Route::Summary;
  open_summary_hand(*app_, 1);
  EXPECT_EQ(app_->route, Route::Summary);

  // The drill-down opens the same list.
  app_->review_from_table = true;
  open_review_hand(*app_, 13, 0);
  EXPECT_FALSE(app_->review_from_table);
  EXPECT_EQ(review_hand_list(*app_)[app_->route_param].hand_no, 13u);
}

TEST_F(ReviewFrameTest, ReviewCentreLoadsTheNewestReadableSessionOnEntry) {
  write_session(sessions() / "session-1700000001.json", review_session(1700000001, 2, 1));
  write_session(sessions() / "session-1700000002.json", review_session(1700000002, 4, 21));
  quarro::testing::write_text(sessions() / "session-1700000003.json", "{broken");
  // A game is running: its hands must stay on the table.
  app_->table.hands = review_session(1, 1, 7).hand_log;

  app_->route = Route::Review;
  draw_frames();
  ASSERT_TRUE(app_->last_summary);
  EXPECT_EQ(app_->last_summary->hands, 4u);
  ASSERT_EQ(app_->session_hands.size(), 4u);
  EXPECT_EQ(app_->session_hands[0].hand_no, 21u);
  ASSERT_EQ(app_->table.hands.size(), 1u);
  EXPECT_EQ(app_->table.hands[0].hand_no, 7u);
  EXPECT_EQ(app_->route, Route::Review);
}

// Names read back from the archive (an opponent of a stored session, a player of an imported hand)
// are drawn with their own characters, not "?": the page notes them for the atlas as it reads them.
TEST_F(ReviewFrameTest, NamesReadFromTheArchiveJoinTheAtlas) {
  const auto baked = [](ImWchar c) { return font(12.0f)->FindGlyphNoFallback(c) != nullptr; };
  constexpr ImWchar xin = 0x946B, miao = 0x6DFC;  // 鑫 and 淼: outside the common set
  ASSERT_FALSE(baked(xin));
  ASSERT_FALSE(baked(miao));

  SavedSession s = review_session(1700000001, 1);
  s.hand_log[0].streets[0].acts[1].actor = "鑫鑫·BB";
  write_session(sessions() / "session-1700000001.json", s);
  std::string text = R"(PokerStars Hand #5551: Hold'em No Limit ($0.05/$0.10 USD) - 2026/03/15 10:00:00 ET
Table 'Vega' 6-max Seat #1 is the button
Seat 1: 淼淼 ($10.00 in chips)
Seat 2: Hero ($10.00 in chips)
淼淼: posts small blind $0.05
Hero: posts big blind $0.10
*** HOLE CARDS ***
Dealt to Hero [Ah Kd]
淼淼: folds
Uncalled bet ($0.05) returned to Hero
Hero collected $0.10 from pot
*** SUMMARY ***
Total pot $0.10 | Rake $0.00
Seat 1: 淼淼 (button) (small blind) folded before Flop
Seat 2: Hero (big blind) collected ($0.10)
)";
  auto hands = parse_hand_history(text);
  ASSERT_TRUE(hands && hands->size() == 1u);
  (*hands)[0].saved_at = 1700000002;
  save_imported_hands(*hands, false);

  app_->route = Route::Review;
  for (int i = 0; i < 200 && (!app_->real_hands.imported_loaded || app_->real_hands.job); ++i) {
    draw_frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(app_->real_hands.imported_loaded);
  ASSERT_EQ(app_->real_hands.imported_hands.size(), 1u);
  ASSERT_TRUE(app_->last_summary);
  EXPECT_TRUE(glyphs_pending());
  load_fonts();  // what the window does between two frames
  EXPECT_TRUE(baked(xin));
  EXPECT_TRUE(baked(miao));
}

TEST_F(ReviewFrameTest, ReviewCentreReadsTheFolderOnEntryAndAfterAPullOnly) {
  app_->route = Route::Review;
  draw_frames();
  EXPECT_FALSE(app_->last_summary) << "empty state";

  // A file that appears while the page is shown is not read in the next frames...
  write_session(sessions() / "session-1700000001.json", review_session(1700000001, 2));
  draw_frames(3);
  EXPECT_FALSE(app_->last_summary);

  // ...but on the next entry.
  app_->route = Route::Home;
  draw_frames(1);
  app_->route = Route::Review;
  draw_frames(1);
  ASSERT_TRUE(app_->last_summary);
  EXPECT_EQ(app_->last_summary->hands, 2u);

  // After a pull the folder is read again while the page stays open.
  app_->last_summary.reset();
  app_->session_hands.clear();
  draw_frames(1);
  EXPECT_FALSE(app_->last_summary);
  write_session(sessions() / "session-1700000009.json", review_session(1700000009, 5));
  app_->review.scan_due = true;
  draw_frames(1);
  ASSERT_TRUE(app_->last_summary);
  EXPECT_EQ(app_->last_summary->hands, 5u);
}

TEST_F(ReviewFrameTest, ReviewCentreDrawsWithAndWithoutSession) {
  SavedSession s = review_session(1700000000, 3);
  s.summary.range.clear();
  s.summary.leaks.clear();
  s.summary.street_ev.clear();
  hold_session(s);
  app_->route = Route::Review;
  draw_frames(2, ImVec2(700, 560));
  hold_session(review_session(1700000000, 0));
  draw_frames(2);
  EXPECT_EQ(app_->route, Route::Review);
}

TEST_F(ReviewFrameTest, HandReviewGuardTabsAndEmptyHands) {
  hold_session(review_session(1700000000, 2));
  app_->route = Route::HandReview;
  app_->route_param = 2;
  draw_frames(1);
  EXPECT_EQ(app_->route, Route::Review) << "outside the list: the review centre";

  // A hand without streets, hole cards or key decision still draws.
  app_->session_hands.push_back(HandRec{});
  app_->route = Route::HandReview;
  app_->route_param = 2;
  app_->review_street = 3;
  draw_frames(2, ImVec2(700, 560));
  EXPECT_EQ(app_->route, Route::HandReview);
  app_->route_param = 0;
  draw_frames(2);
  EXPECT_EQ(app_->route, Route::HandReview);
  EXPECT_EQ(app_->review_street, 3u) << "the tab choice is kept across hands";
}

TEST_F(ReviewFrameTest, BackGoesToTheRunningGameOnlyBeforeItWasFinished) {
  struct Case {
    bool from_table, finished;
    Route want;
    bool flag_after;
  };
  for (const Case& c : {Case{true, false, Route::Table, false}, Case{true, true, Route::Review, true},
                        Case{false, false, Route::Review, false}, Case{false, true, Route::Review, false}}) {
    app_->review_from_table = c.from_table;
    app_->session_saved = c.finished;
    app_->route = Route::HandReview;
    hand_review_back(*app_);
    EXPECT_EQ(app_->route, c.want) << c.from_table << c.finished;
    EXPECT_EQ(app_->review_from_table, c.flag_after);
  }
}

TEST_F(ReviewFrameTest, TableReviewIndexesTheRunningGame) {
  hold_session(review_session(1700000000, 3, 11));
  app_->table.hands = review_session(1, 2, 1).hand_log;
  app_->review_from_table = true;
  app_->route_param = 1;
  EXPECT_EQ(review_hand_list(*app_)[1].hand_no, 2u);
  app_->route = Route::HandReview;
  draw_frames();
  EXPECT_EQ(app_->route, Route::HandReview);
}

TEST_F(ReviewFrameTest, SolveHereHandsTheScopeToTheWorkbench) {
  app_->workbench.message = "上一次求解的结果";
  solve_here(*app_, 1);
  EXPECT_EQ(app_->workbench.spec.street, UiStreet::TurnRiver);
  EXPECT_FALSE(app_->workbench.message.has_value());
  EXPECT_EQ(app_->route, Route::Workbench);
  // A scope past the last street is the whole of flop, turn and river.
  solve_here(*app_, 7);
  EXPECT_EQ(app_->workbench.spec.street, UiStreet::FlopTurnRiver);
}

}  // namespace
}  // namespace quarro::ui
