// Asking again for a missing answer: the back-off after failures, and what a failing server sees
// from the pages that ask again while an answer is missing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "standin_app.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/flows/request_backoff.hpp"

namespace quarro::ui {
namespace {

using namespace std::chrono_literals;
using api::ApiKind;

TEST(RequestBackoff, DoublesFromOneSecondUpToAMinute) {
  RequestBackoff b;
  Instant t = Instant{} + 500s;
  EXPECT_TRUE(b.due(ApiKind::Rating, t));
  const std::vector<std::chrono::milliseconds> waits = {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s};
  for (auto w : waits) {
    b.record(ApiKind::Rating, false, t);
    EXPECT_EQ(b.wait_of(ApiKind::Rating), w);
    EXPECT_FALSE(b.due(ApiKind::Rating, t + w - 1ms));
    EXPECT_TRUE(b.due(ApiKind::Rating, t + w));
    t += w;
  }
  EXPECT_TRUE(b.due(ApiKind::Heatmap, t)) << "each kind waits alone";
  b.record(ApiKind::Rating, true, t);
  EXPECT_EQ(b.wait_of(ApiKind::Rating), std::nullopt);
  b.record(ApiKind::Rating, false, t);
  EXPECT_EQ(b.wait_of(ApiKind::Rating), 1s) << "a success starts the schedule afresh";
}

TEST(RequestBackoff, ANewPageOrANewLoginStartsAfresh) {
  RequestBackoff b;
  Instant t = Instant{} + 10s;
  b.on_page(6);
  b.on_login(std::string("tok-1"));
  b.record(ApiKind::Overview, false, t);
  b.record(ApiKind::Overview, false, t);
  b.on_page(6);
  b.on_login(std::string("tok-1"));
  EXPECT_EQ(b.wait_of(ApiKind::Overview), 2s) << "the same page and login keep waiting";
  b.on_page(10);
  EXPECT_TRUE(b.due(ApiKind::Overview, t));
  b.record(ApiKind::Overview, false, t);
  b.on_login(std::string("tok-2"));
  EXPECT_TRUE(b.due(ApiKind::Overview, t));
  b.record(ApiKind::Overview, false, t);
  b.on_login(std::nullopt);
  EXPECT_TRUE(b.due(ApiKind::Overview, t)) << "signing out is a change of login too";
}

// A page left open for a minute against a server that fails every data request.
struct FailingPage {
  Route route;
  std::vector<std::string> paths;
};
void PrintTo(const FailingPage& p, std::ostream* os) { *os << "route " << static_cast<int>(p.route); }

class FailingServer : public quarro::testing::StandinAppTest, public ::testing::WithParamInterface<FailingPage> {};

TEST_P(FailingServer, GetsAFewRequestsAMinuteAndAnswersAgainAfterRecovery) {
  log_in();
  const FailingPage& page = GetParam();
  app_->overview.reset();  // the account answer asked for it
  for (const auto& p : page.paths) server_.set_error("GET", p, 503, "maintenance");
  app_->route = page.route;
  // A minute of frames, 50 ms apart. Each reply arrives before the next frame.
  for (int i = 0; i < 1200; ++i) {
    frame();
    ASSERT_TRUE(settle());
    advance(50ms);
  }
  // Asked at 0, then 1, 2, 4, 8 and 16 s after each failure: six times, where a request per frame
  // would have made a thousand.
  for (const auto& p : page.paths) EXPECT_EQ(requests_to(p), 6) << p;

  // The server recovers; the page gets its answers once the running wait is over, then stops asking.
  server_.clear_overrides();
  server_.clear_records();
  for (int i = 0; i < 700; ++i) {
    frame();
    ASSERT_TRUE(settle());
    advance(50ms);
  }
  for (const auto& p : page.paths) EXPECT_EQ(requests_to(p), 1) << p;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FailingServer,
    ::testing::Values(FailingPage{Route::Home, {"/api/v1/stats/overview", "/api/v1/today"}},
                      FailingPage{Route::Insights,
                                  {"/api/v1/stats/overview", "/api/v1/heatmap", "/api/v1/rating", "/api/v1/leak_trend"}},
                      FailingPage{Route::Progress,
                                  {"/api/v1/rating/history", "/api/v1/rating/benchmark", "/api/v1/progress/weekly"}}),
    [](const auto& info) { return std::to_string(static_cast<int>(info.param.route)); });

class AskAgain : public quarro::testing::StandinAppTest {};

TEST_F(AskAgain, EnteringThePageAsksAtOnceDespiteARunningWait) {
  log_in();
  server_.set_error("GET", "/api/v1/progress/weekly", 503, "maintenance");
  app_->route = Route::Progress;
  for (int i = 0; i < 5; ++i) {  // failures at 0, 1, 3 s: the next wait is 4 s
    frame();
    ASSERT_TRUE(settle());
    advance(1000ms);
  }
  ASSERT_EQ(requests_to("/api/v1/progress/weekly"), 3);
  server_.clear_overrides();
  navigate(*app_, Route::Insights);  // the sidebar: the insights entry asks for the progress data too
  ASSERT_TRUE(settle());
  EXPECT_EQ(requests_to("/api/v1/progress/weekly"), 4);
  EXPECT_TRUE(app_->weekly.has_value());
}

TEST_F(AskAgain, AnUnreadableAnswerWaitsLikeAFailure) {
  log_in();
  server_.set_answer("GET", "/api/v1/leak_map", 200, R"({"cells": [{"n": 12.0}]})");
  for (int i = 0; i < 40; ++i) {
    request_kind_while_missing(*app_, !app_->leak_map, ApiKind::LeakMap);
    ASSERT_TRUE(settle());
    advance(50ms);
  }
  EXPECT_FALSE(app_->leak_map.has_value());
  EXPECT_EQ(requests_to("/api/v1/leak_map"), 2) << "at 0 s and after the first 1 s wait";
}

TEST_F(AskAgain, KindsWithoutALoginUseTheSameSchedule) {
  // No login at all: the courses are fetched without one.
  server_.set_error("GET", "/api/v1/courses", 500, "internal");
  auto start = [&](const std::string& base) { return api::spawn_courses_fetch(app_->api_tx, base); };
  for (int i = 0; i < 50; ++i) {
    request_kind_while_missing(*app_, !app_->courses, ApiKind::Courses, start);
    ASSERT_TRUE(settle());
    advance(50ms);
  }
  EXPECT_EQ(requests_to("/api/v1/courses"), 2) << "at 0 s and 1 s; the next is due after 3 s";
  server_.clear_overrides();
  advance(2000ms);
  request_kind_while_missing(*app_, !app_->courses, ApiKind::Courses, start);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(app_->courses.has_value());
}

}  // namespace
}  // namespace quarro::ui
