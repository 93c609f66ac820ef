// The insights, 我的 and progress pages drawn headless against the stand-in with its canned answers,
// with every answer empty and with every answer failing: this ImGui aborts on misuse, so a state
// that breaks the frame fails here. Also the copy of the share text.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "standin_app.hpp"
#include "ui/frame/pages.hpp"
#include "ui/pages/progress/progress_page.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {
namespace {

// Every data answer of the three pages, with the body it has when the account has no data yet.
const std::vector<std::pair<std::string, std::string>>& empty_answers() {
  // Static, so the returned reference stays valid after the call. The benchmark body is a bare
  // list because that answer is an array, not an object.
  static const std::vector<std::pair<std::string, std::string>> answers = {
      {"/api/v1/stats/overview", "{}"},
      {"/api/v1/heatmap", R"({"cells": []})"},
      {"/api/v1/rating", "{}"},
      {"/api/v1/leak_trend", R"({"series": [], "bucket": {}})"},
      {"/api/v1/preflop_stats", R"({"charts": {}})"},
      {"/api/v1/rating/history", R"({"events": []})"},
      {"/api/v1/rating/benchmark", "[]"},
      {"/api/v1/progress/weekly", "{}"},
      {"/api/v1/leak_map", R"({"cells": []})"},
  };
  return answers;
}

enum class Answers { canned, empty, failing };

class PagesFrame : public quarro::testing::StandinAppTest, public ::testing::WithParamInterface<Answers> {
 protected:
  // A failed ASSERT in here leaves this function only, and the calling test goes on with its next
  // step.
  void open(Route route) {
    navigate(*app_, route);
    ASSERT_TRUE(settle());
    // Repeated so that answers to requests made while drawing one frame are in place when the next
    // is drawn.
    for (int i = 0; i < 3; ++i) {
      frame();
      ASSERT_TRUE(settle());
    }
    // The narrowest page the window allows, too.
    frame(980 - 212, 600);
  }
};

TEST_P(PagesFrame, EachPageDrawsWithItsAnswers) {
  log_in();
  // Logging in has already fetched the overview. Without this reset the failing mode would still
  // find the earlier answer and its check below would not hold.
  app_->overview.reset();
  for (const auto& [path, body] : empty_answers()) {
    if (GetParam() == Answers::empty) server_.set_answer("GET", path, 200, body);
    if (GetParam() == Answers::failing) server_.set_error("GET", path, 503, "maintenance");
  }
  ::setenv("QUARRO_DEV", "", 1);
  for (Route r : {Route::Insights, Route::Me, Route::Progress}) {
    SCOPED_TRACE(static_cast<int>(r));
    open(r);
    EXPECT_EQ(app_->route, r);
  }
  ::unsetenv("QUARRO_DEV");
  switch (GetParam()) {
    case Answers::canned:
      // Stops the test if one of these answers is missing, since the lines below dereference them.
      ASSERT_TRUE(app_->street_stats && app_->leak_map && app_->weekly && app_->rating_history && app_->benchmark);
      EXPECT_EQ(app_->street_stats->size(), 4u);
      EXPECT_FALSE(app_->leak_map->cells.empty());
      EXPECT_FALSE(app_->weekly->leaks_resolved.empty());
      EXPECT_GE(app_->rating_history->events.size(), 2u);
      EXPECT_TRUE(app_->leak_trend && app_->overview && app_->rating);
      break;
    case Answers::empty:
      ASSERT_TRUE(app_->street_stats && app_->leak_map && app_->weekly && app_->rating_history && app_->benchmark);
      EXPECT_TRUE(app_->street_stats->empty());
      EXPECT_TRUE(app_->leak_map->cells.empty());
      // An empty object still counts as an answer: the report is present and equals a default one,
      // unlike the failing mode, where it stays unset.
      EXPECT_EQ(*app_->weekly, api::WeeklyJson{});
      EXPECT_TRUE(app_->rating_history->events.empty());
      EXPECT_TRUE(app_->benchmark->empty());
      break;
    case Answers::failing:
      EXPECT_FALSE(app_->street_stats || app_->leak_map || app_->weekly || app_->rating_history || app_->benchmark ||
                   app_->overview || app_->rating || app_->leak_trend);
      EXPECT_TRUE(app_->toasts.empty()) << "a failed data request shows no message";
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PagesFrame, ::testing::Values(Answers::canned, Answers::empty, Answers::failing),
                         [](const auto& info) {
                           // gtest needs distinct test name suffixes made of letters, digits and
                           // underscores, so the modes are spelled out.
                           switch (info.param) {
                             case Answers::canned: return std::string("canned");
                             case Answers::empty: return std::string("empty");
                             default: return std::string("failing");
                           }
                         });

// A plain function cannot capture anything, so the copied text lands in a global, which the test
// sets before its first copy.
std::string g_clipboard;
void fake_clipboard(const std::string& text) { g_clipboard = text; }

class ShareCopy : public quarro::testing::StandinAppTest {};

TEST_F(ShareCopy, OnlyWithAReportAndWithItsToast) {
  // A marker value tells "nothing was copied" apart from "an empty text was copied".
  g_clipboard = "unchanged";
  copy_share_text(*app_, fake_clipboard);
  EXPECT_EQ(g_clipboard, "unchanged");
  EXPECT_TRUE(app_->toasts.empty());
  api::WeeklyJson w;
  // With the hand count as the one member set, the shared text has a single item line between its
  // heading and its closing line.
  w.hands = 12;
  app_->weekly = w;
  copy_share_text(*app_, fake_clipboard);
  EXPECT_EQ(g_clipboard, "【柘岚德扑AI · 我的本周进步报告】\n· 练习 12 手\n(评分只看决策质量,与输赢无关 · 柘岚德扑AI)");
  ASSERT_EQ(app_->toasts.size(), 1u);
  EXPECT_EQ(app_->toasts.back().text, "已复制周报文案,可粘贴分享 √");
  EXPECT_EQ(app_->toasts.back().colour, colour::green);
}

}  // namespace
}  // namespace quarro::ui
