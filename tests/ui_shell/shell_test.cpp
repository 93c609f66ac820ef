// The application object driven headless: scripted session events and server replies, a clock
// moved by hand, no window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "game/decisions.hpp"
#include "game/event_builders.hpp"
#include "game/table.hpp"
#include "ui/flows/api_results.hpp"
#include "ui/state/app.hpp"
#include "ui_common/app_home.hpp"
#include "ui/chrome/dialogs.hpp"
#include "ui/flows/request_actions.hpp"
#include "api/server_errors.hpp"
#include "ui/flows/session_events.hpp"
#include "ui/pages/table/table_logic.hpp"
#include "ui/kit/theme.hpp"

using namespace quarro;
using namespace quarro::ui;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Feeds scripted session events and API replies straight into the handlers and checks the state
// they leave in the application object. Game events and turn prompts pass through
// handle_session_event into delayed_events, each with a due time, and reach the table or drill
// when apply_delayed_events runs at or after that time. Such tests therefore move the clock and
// then call it. Grades, errors and on_api_result replies show their effect without that second
// step. Tests of plain helper functions stand between them.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Requests started by the handler go to a dead loopback port, never to a real server.
    home_ = std::make_unique<quarro::testing::AppHome>("shell", 1000s);
    app_ = &home_->app();
    app_->config.law_confirmed = true;
    // Six seats, matching the reference table in the flood test, which is compared with this one
    // as a whole.
    reset_table(app_->table, 6);
  }
  // home_ owns the application, so the borrowed pointer is cleared before its owner goes.
  void TearDown() override {
    app_ = nullptr;
    home_.reset();
  }
  void advance(std::chrono::milliseconds d) { home_->advance(d); }
  Instant now() const { return home_->now(); }

  // The 0 is the event's sequence number, which no test here relies on. The event is only handled,
  // so a test must still call apply_delayed_events to see it on the table.
  void event(GameEvent e) { handle_session_event(*app_, SessionEvent{SessionEvent::Event{std::move(e), 0}}); }
  void turn(LegalSet legal) { handle_session_event(*app_, SessionEvent{SessionEvent::YourTurn{legal}}); }
  void feedback(const std::string& verdict, std::optional<double> ev, std::optional<float> confidence) {
    handle_session_event(*app_, SessionEvent{SessionEvent::DecisionFeedback{verdict, ev, confidence}});
  }
  // Needs at least one toast, since back() on an empty container is undefined.
  const Toast& last_toast() const { return app_->toasts.back(); }

  std::unique_ptr<quarro::testing::AppHome> home_;
  DesktopApp* app_ = nullptr;
};

namespace tb = quarro::testing;
using tb::hand_started;

}  // namespace

// Each entry's pause is added to the due time of the entry before it: the hand start is due at 450
// ms, the deal at 450 + 350 = 800 ms, and the prompt adds no pause, so it shares the 800 ms.
TEST_F(ShellTest, BurstIsPacedFromTheLastEntryNotFromArrival) {
  event(hand_started(1, 0, {{1, 10}, {2, 20}}));
  event(quarro::testing::dealt({{0, {quarro::testing::card(14, 0), quarro::testing::card(13, 0)}}}));
  LegalSet legal;
  legal.can_fold = true;
  legal.call_amt = 20;
  turn(legal);
  ASSERT_EQ(app_->delayed_events.size(), 3u);
  EXPECT_EQ(app_->delayed_events[0].due, now() + 450ms);
  EXPECT_EQ(app_->delayed_events[1].due, now() + 800ms);
  EXPECT_EQ(app_->delayed_events[2].due, now() + 800ms);

  // One millisecond short of the first due time. The next step lands exactly on 450 ms, which
  // shows that an entry is applied at its due time and not just after it.
  advance(449ms);
  apply_delayed_events(*app_);
  EXPECT_EQ(app_->table.hand_no, 0u);
  advance(1ms);
  apply_delayed_events(*app_);
  EXPECT_EQ(app_->table.hand_no, 1u);
  // The hand has started, but the prompt is not due until 800 ms.
  EXPECT_FALSE(app_->table.legal);
  advance(350ms);
  apply_delayed_events(*app_);
  EXPECT_TRUE(app_->table.legal) << "the turn prompt is due with the deal before it";
  EXPECT_TRUE(app_->delayed_events.empty());

  // Long after the queue emptied, an action still waits its own pause from its arrival.
  advance(2000ms);
  event(quarro::testing::act(1, "preflop", Action{ActionKind::Call, 0}, 50));
  // The last due time is 2000 ms in the past by now. Counting 560 ms from there would make the
  // action due at once and lose its pause.
  EXPECT_EQ(app_->delayed_events.front().due, now() + 560ms);
}

// Hands of a three-seat game as the server would send them, with the turn prompts.
std::vector<SessionEvent> flood_of_hands(std::uint32_t hands) {
  namespace t = quarro::testing;
  std::vector<SessionEvent> out;
  // The user in seat 0 faces the big blind of 20.
  LegalSet facing;
  facing.can_fold = true;
  facing.call_amt = 20;
  // Each hand yields seven entries: start, deal, prompt, three actions and the end. A test that
  // counts the queue depends on that.
  for (std::uint32_t h = 1; h <= hands; ++h) {
    auto ev = [&](GameEvent e) { out.push_back(SessionEvent::Event{std::move(e), 0}); };
    ev(t::hand_started(h, 0, {{1, 10}, {2, 20}}));
    // The king's suit changes with the hand number, so neighbouring hands hold different cards and
    // a mix-up between them would show in a table comparison.
    ev(t::dealt({{0, {t::card(14, 0), t::card(13, static_cast<int>(h % 4))}}}));
    out.push_back(SessionEvent::YourTurn{facing});
    ev(t::act(0, "preflop", Action::call(), 50));
    ev(t::act(1, "preflop", Action::fold(), 50));
    ev(t::act(2, "preflop", Action::check(), 50));
    // Seat 2 wins every third hand and seat 0 the others: hands 1 and 2 go to seat 0, hand 3 to
    // seat 2.
    ev(t::ended({{h % 3 == 0 ? std::uint8_t{2} : std::uint8_t{0}, 50}}));
  }
  return out;
}

// A flood of events arriving faster than they are paced: once the queue is more than a few
// seconds behind it is applied at once, so it stays short, and the table ends exactly as it
// does when every event is paced.
TEST_F(ShellTest, AFloodIsAppliedAtOnceOnceTheQueueFallsBehind) {
  // 2000 hands make 14000 entries, all handled while the clock stands still, so nothing leaves the
  // queue by becoming due.
  auto events = flood_of_hands(2000);
  std::size_t longest = 0;
  for (auto& e : events) {
    handle_session_event(*app_, e);
    longest = std::max(longest, app_->delayed_events.size());
  }
  // Five seconds of the shortest pause (350 ms), and the entry that found the queue too far behind.
  EXPECT_LE(longest, 16u);
  // Ten seconds is well beyond the lag the queue may build up, so a single call applies whatever
  // is left.
  advance(10s);
  apply_delayed_events(*app_);
  EXPECT_TRUE(app_->delayed_events.empty());

  // The lambda holds its own reference to this shared clock, so steps made through the pointer
  // below are what the second application reads as its time.
  auto clock = std::make_shared<Instant>(now());
  DesktopApp paced(false, [clock] { return *clock; }, false);
  paced.config.law_confirmed = true;
  reset_table(paced.table, 6);
  for (auto& e : events) {
    handle_session_event(paced, e);
    *clock += 1s;
    // The one-second step is longer than the longest pause in these hands, 950 ms, so every event
    // is applied before the next arrives. That makes this run the fully paced reference.
    apply_delayed_events(paced);
    EXPECT_LE(paced.delayed_events.size(), 1u);
  }
  EXPECT_EQ(app_->table.hand_no, 2000u);
  EXPECT_EQ(app_->table.hands.size(), paced.table.hands.size());
  // Compares the whole table state, so an event lost, doubled or applied out of order in the flood
  // would show here.
  EXPECT_TRUE(app_->table == paced.table);
}

// An ordinary burst (a whole hand after the user folds at a full table) is still paced.
TEST_F(ShellTest, ABurstWithinTheLagIsStillPaced) {
  auto events = flood_of_hands(1);
  for (auto& e : events) handle_session_event(*app_, e);
  ASSERT_EQ(app_->delayed_events.size(), events.size());
  // The sum is 3430 ms, below the five seconds at which the queue is applied at once. The prompt
  // contributes nothing to it.
  EXPECT_EQ(app_->delayed_events.back().due, now() + 450ms + 350ms + 3 * 560ms + 950ms);
  // The clock has not moved and the first entry is due at 450 ms, so this call must change
  // nothing.
  apply_delayed_events(*app_);
  EXPECT_EQ(app_->table.hand_no, 0u);
}

// With an empty queue and no pause of its own, the prompt is due on arrival. Applying it also
// names seat 0 as acting and starts the turn clock.
TEST_F(ShellTest, LoneTurnPromptIsAppliedInTheSameFrame) {
  LegalSet legal;
  legal.can_check = true;
  turn(legal);
  apply_delayed_events(*app_);
  ASSERT_TRUE(app_->table.legal);
  EXPECT_EQ(app_->table.acting_seat, 0u);
  EXPECT_EQ(app_->turn_started_at, now());
}

// The prompt takes the due time of the hand end before it. Applied on arrival, it would overtake
// the result still waiting in the queue.
TEST_F(ShellTest, TurnPromptBehindHandEndWaitsForItsPause) {
  event(quarro::testing::ended({{0, 30}}));
  turn(LegalSet{});
  EXPECT_EQ(app_->delayed_events.back().due, now() + 950ms);
}

// The target is two and a half times the bet faced, or 40 when there is none, then held within the
// range. Facing 30 gives 75, lifted to 100 by a range of 100 to 500; facing 300 gives 750, cut to
// 500. With the reversed range 900 to 100 the first bound wins, giving 900.
TEST_F(ShellTest, DefaultRaiseTargets) {
  struct Case {
    std::optional<std::uint64_t> facing;
    std::optional<BetRange> range;
    std::uint64_t target;
  } cases[] = {
      {30, std::nullopt, 75},           {0, std::nullopt, 40},        {std::nullopt, std::nullopt, 40},
      {30, BetRange{100, 500}, 100},    {300, BetRange{100, 500}, 500}, {300, BetRange{900, 100}, 900},
  };
  for (const auto& c : cases) {
    LegalSet l;
    l.facing = c.facing;
    l.range = c.range;
    EXPECT_EQ(default_raise_target(l), c.target);
  }
}

// Confidence is checked first: 0.29 leaves even a green verdict ungraded, while 0.3 or no
// confidence at all is graded. Verdicts match by exact case, so "Green" falls to the middle grade
// B. The EV part appears only when a loss is given.
TEST_F(ShellTest, GradesFromVerdictAndConfidence) {
  struct Case {
    const char* verdict;
    std::optional<double> ev;
    std::optional<float> confidence;
    const char* text;
    std::uint32_t colour;
  } cases[] = {
      {"green", std::nullopt, std::nullopt, "决策评价:A · 符合基线", colour::green},
      {"red", 2.5, 0.9f, "决策评价:C · 显著偏离 · EV 损失 2.5bb", colour::red},
      {"yellow", 1.0, 0.3f, "决策评价:B · 可优化 · EV 损失 1bb", colour::amber},
      {"Green", std::nullopt, std::nullopt, "决策评价:B · 可优化", colour::amber},
      {"green", 0.4, 0.29f, "决策评价:基准未覆盖 · 本题暂不评分", colour::grey},
  };
  for (const auto& c : cases) {
    GradeMessage g = grade_message(c.verdict, c.ev, c.confidence);
    EXPECT_EQ(g.message, c.text);
    EXPECT_EQ(g.colour, c.colour) << c.text;
  }
}

// The timeout is kept in timeout_action until a grade arrives. At 1000 ms the two merge into one
// toast and the note is used up; at exactly 1500 ms it is already too old.
TEST_F(ShellTest, TimeoutNoteJoinsTheNextGradeWithinOneAndAHalfSeconds) {
  handle_session_event(*app_, SessionEvent{SessionEvent::TimeoutFired{"Check"}});
  EXPECT_EQ(last_toast().text, "行动超时:服务端已自动过牌");
  advance(1000ms);
  feedback("yellow", 1.2, std::nullopt);
  EXPECT_EQ(last_toast().text, "超时自动过牌 · 评价 B · EV 损失 1.2bb");
  EXPECT_EQ(last_toast().colour, colour::amber);
  EXPECT_FALSE(app_->timeout_action);

  handle_session_event(*app_, SessionEvent{SessionEvent::TimeoutFired{"Fold"}});
  advance(1500ms);
  feedback("green", std::nullopt, std::nullopt);
  EXPECT_EQ(last_toast().text, "决策评价:A · 符合基线") << "an old note is dropped";
}

// No decision was recorded beforehand, so the grade adds one itself. The verdict is stored as its
// first letter.
TEST_F(ShellTest, FeedbackIsRecordedEvenWithoutToasts) {
  app_->config.feedback_toasts = false;
  feedback("red", 3.0, std::nullopt);
  EXPECT_TRUE(app_->toasts.empty());
  ASSERT_FALSE(app_->table.decisions.empty());
  EXPECT_EQ(app_->table.decisions.back().verdict, U'r');
}

TEST_F(ShellTest, DrillTakesItsGradeOnceAndIgnoresGameEvents) {
  app_->drill = DrillState{};
  app_->drill->street = "flop";
  event(hand_started(1, 0, {{1, 10}, {2, 20}}));
  LegalSet legal;
  legal.can_check = true;
  turn(legal);
  // Longer than the 450 ms pause of a hand start, so an untouched table cannot be explained by an
  // event still waiting.
  advance(1000ms);
  apply_delayed_events(*app_);
  EXPECT_EQ(app_->table.hand_no, 0u) << "a drill's game events are not the table's";
  ASSERT_TRUE(app_->drill->legal);
  feedback("green", 0.5, 0.8f);
  // The first grade closes the question; this second one must change neither the verdict nor the
  // loss.
  feedback("red", 9.0, 0.8f);
  EXPECT_TRUE(app_->drill->answered);
  EXPECT_EQ(app_->drill->verdict, U'g');
  EXPECT_EQ(app_->drill->ev_loss, 0.5);
  EXPECT_TRUE(app_->table.decisions.empty());

  // Once answered, a new prompt no longer replaces the question's legal set.
  LegalSet other;
  other.can_fold = true;
  // The queue is empty, so this prompt is due at once and the call below really processes it.
  turn(other);
  apply_delayed_events(*app_);
  EXPECT_TRUE(app_->drill->legal->can_check);
}

TEST_F(ShellTest, DrillAfterAFinishedGameTakesItsOwnGrade) {
  // A finished game with one decision still waiting for its grade.
  app_->table.ended = true;
  LegalSet legal;
  legal.can_check = true;
  record_hero_action(app_->table, legal, HeroMove::Check, 0);
  ASSERT_EQ(app_->table.decisions.size(), 1u);
  // A copy rather than a reference, so that a change made by the later grade would be noticed.
  const DecisionRec before = app_->table.decisions.back();

  app_->drill = DrillState{};
  app_->drill->street = "flop";
  // Two places could take this grade: the open drill and the ungraded decision of the finished
  // game. The drill must win.
  feedback("red", 2.5, std::nullopt);
  EXPECT_TRUE(app_->drill->answered);
  EXPECT_EQ(app_->drill->verdict, U'r');
  EXPECT_EQ(app_->drill->ev_loss, 2.5);
  ASSERT_EQ(app_->table.decisions.size(), 1u) << "no decision is added to the finished game";
  EXPECT_EQ(app_->table.decisions.back().verdict, before.verdict);
  EXPECT_EQ(app_->table.decisions.back().ev, before.ev);
}

TEST_F(ShellTest, FatalServerErrorsEndOnlyASessionThatHasNotDealt) {
  // Only the presence of a session matters here; the other end of the channels is dropped straight
  // away.
  app_->session = make_session_channels().first;
  app_->route = Route::Table;
  handle_session_event(*app_, SessionEvent{SessionEvent::ServerError{"maintenance", std::nullopt}});
  EXPECT_FALSE(app_->session);
  EXPECT_EQ(app_->route, Route::Home);
  EXPECT_EQ(last_toast().text, "服务端:系统维护中,请稍后再来");

  app_->session = make_session_channels().first;
  // A hand number above 0 marks a session that has dealt, which is what makes the same error
  // harmless this time.
  app_->table.hand_no = 3;
  handle_session_event(*app_, SessionEvent{SessionEvent::ServerError{"maintenance", std::nullopt}});
  EXPECT_TRUE(app_->session) << "later in a session the code only shows the toast";
}

TEST_F(ShellTest, RejectionsAndConnectionStates) {
  app_->table.legal = LegalSet{};
  // A rejection without a legal set withdraws the prompt, and one that carries a set, as below,
  // puts it back so the user can choose again.
  handle_session_event(*app_, SessionEvent{SessionEvent::ActionRejected{"not_your_turn", std::nullopt}});
  EXPECT_FALSE(app_->table.legal);
  EXPECT_EQ(app_->table.status, "等待其他玩家行动…");
  LegalSet again;
  again.can_fold = true;
  handle_session_event(*app_, SessionEvent{SessionEvent::ActionRejected{"bad_amount", again}});
  EXPECT_EQ(last_toast().text, "动作被拒:bad_amount");
  EXPECT_TRUE(app_->table.legal);

  handle_session_event(*app_, SessionEvent{SessionEvent::Status{ConnState::Resumed}});
  EXPECT_EQ(last_toast().text, "已重连,会话已恢复 √");
  handle_session_event(*app_, SessionEvent{SessionEvent::ConnectionFailed{"IO error"}});
  EXPECT_EQ(app_->conn_state, ConnState::Closed);
  EXPECT_EQ(last_toast().text, "连接断开:IO error");
}

// A detail is left out when it is missing, empty or already contained in the text for the code.
// Unknown codes, including "Internal" with a capital, are shown as they came. Each control or
// direction character becomes one question mark, so "\r\n" gives two.
TEST(ServerErrorText, AppendsOnlyADetailThatAddsSomething) {
  struct Case {
    const char* code;
    std::optional<std::string> detail;
    const char* text;
  } cases[] = {
      {"rate_limited", std::nullopt, "请求过于频繁"},
      {"internal", std::string("db down"), "服务端内部错误(db down)"},
      {"maintenance", std::string("系统维护中"), "系统维护中,请稍后再来"},
      {"banned", std::string("账号已被停用"), "账号已被停用"},
      {"banned", std::string(""), "账号已被停用"},
      {"weird_code", std::string("D"), "weird_code(D)"},
      {"Internal", std::nullopt, "Internal"},
      // Server text in a toast: on one line and bounded, the code and the detail alike.
      {"two\nlines", std::string("a\r\nb"), "two?lines(a??b)"},
      {"\u202eevil", std::nullopt, "?evil"},
  };
  for (const auto& c : cases) EXPECT_EQ(server_error_text(c.code, c.detail), c.text);
}

TEST_F(ShellTest, RatingChangesShowANoticeOnlyFromOnePoint) {
  // The baseline for the first change: 1512.4 is 12.4 above it, shown as +12.
  app_->config.last_rating_seen = 1500.0;
  on_api_result(*app_, api::ApiKind::Rating, json::Value{{"rating", 1512.4}});
  ASSERT_TRUE(app_->notice);
  EXPECT_EQ(app_->notice->first, "段位分上升 +12 → 1512 🎉");
  EXPECT_EQ(last_toast().colour, colour::green);
  EXPECT_EQ(app_->config.last_rating_seen, 1512.4);

  app_->notice.reset();
  on_api_result(*app_, api::ApiKind::Rating, json::Value{{"rating", 1512.9}});
  EXPECT_FALSE(app_->notice);
  // The baseline moves even when no notice is shown. The next drop proves it: 1490 against 1512.9
  // is -23, while against 1512.4 it would round to -22.
  EXPECT_EQ(app_->config.last_rating_seen, 1512.9);

  on_api_result(*app_, api::ApiKind::Rating, json::Value{{"rating", 1490}});
  EXPECT_EQ(app_->notice->first, "段位分下降 -23 → 1490(复盘今天的决策)");

  on_api_result(*app_, api::ApiKind::Rating, json::Value{{"rating", "high"}});
  EXPECT_EQ(app_->config.last_rating_seen, 1490.0);
  EXPECT_TRUE(app_->rating.has_value());  // the answer is kept, its text rating read as none
}

TEST_F(ShellTest, MetaAnswerGivesClientInfoAndBanner) {
  // Fields are trimmed before use: a blank url falls back to the default and an empty min counts
  // as none. The ftp link is refused, though its text still joins the maintenance notice.
  on_api_result(*app_, api::ApiKind::Meta,
                json::Value{{"client", {{"latest", " 0.4.0 "}, {"url", "  "}, {"min", ""}}},
                            {"maintenance", true},
                            {"announcement", {{"enabled", true}, {"text", "T"}, {"link", "ftp://x"}}}});
  ASSERT_TRUE(app_->client_meta);
  EXPECT_EQ(app_->client_meta->latest, "0.4.0");
  EXPECT_EQ(app_->client_meta->url, default_download_url());
  EXPECT_FALSE(app_->client_meta->min);
  EXPECT_EQ(app_->notice_banner, "系统维护中,新对局暂不可开 · T");
  EXPECT_FALSE(app_->notice_link);

  // Without a latest version the earlier client info is dropped. An enabled announcement with
  // empty text gives an empty banner, which is not the same as no banner.
  on_api_result(*app_, api::ApiKind::Meta,
                json::Value{{"client", {{"latest", "  "}}},
                            {"announcement", {{"enabled", true}, {"text", ""}, {"link", "https://a"}}}});
  EXPECT_FALSE(app_->client_meta);
  EXPECT_EQ(app_->notice_banner, "");
  EXPECT_EQ(app_->notice_link, "https://a");

  // An answer with neither part clears the banner, so nothing lingers from the previous one.
  on_api_result(*app_, api::ApiKind::Meta, json::Value::object());
  EXPECT_FALSE(app_->notice_banner);
}

TEST_F(ShellTest, CoursesKeepOrDropTheSelection) {
  json::Value course = {{"id", "c1"}, {"title", "t"}, {"subtitle", "s"}, {"scenarios", json::Value::array()}};
  app_->selected_course = "c9";
  // The new list holds c1 alone, so the selected c9 no longer exists and is cleared.
  on_api_result(*app_, api::ApiKind::Courses, json::Value{{"courses", {course}}});
  ASSERT_TRUE(app_->courses);
  EXPECT_FALSE(app_->selected_course);
  app_->selected_course = "c1";
  // An answer whose courses are not a list leaves both the earlier list and the selection in
  // place.
  on_api_result(*app_, api::ApiKind::Courses, json::Value{{"courses", "nope"}});
  EXPECT_EQ(app_->selected_course, "c1");
  EXPECT_EQ(app_->courses->size(), 1u);
}

TEST_F(ShellTest, ExpiredGuestLoginRecoversAtMostOncePerMinute) {
  api::TokenSave guest;
  guest.token = "g1";
  guest.kind = "guest";
  app_->config.token = guest;
  app_->api_tx = Sender<api::ApiReply>();  // requests started here go nowhere
  on_api_result(*app_, api::ApiKind::Me, make_error("invalid_token (http 401)"));
  EXPECT_FALSE(app_->config.token);
  EXPECT_EQ(last_toast().text, "登录状态已过期,已自动以游客身份重连");
  // No login reply can arrive in this test, so the guest token is put back by hand.
  app_->config.token = guest;
  advance(30s);
  on_api_result(*app_, api::ApiKind::Me, make_error("invalid_token (http 401)"));
  EXPECT_TRUE(app_->config.token) << "a second expiry within 60 s does not log in again";
  EXPECT_EQ(last_toast().text, "服务端连接失败:invalid_token (http 401)");
  // 61 s after the first recovery. The refused attempt at 30 s did not restart the minute, or this
  // one would be too early as well.
  advance(31s);
  on_api_result(*app_, api::ApiKind::Me, make_error("invalid_token (http 401)"));
  EXPECT_FALSE(app_->config.token) << "after a minute it may";
}

TEST_F(ShellTest, StartupFailureToastOnlyAfterTwoSeconds) {
  // A failure at the moment of startup stays silent; the same reply just past two seconds is
  // reported.
  on_api_result(*app_, api::ApiKind::Me, make_error("网络错误:x"));
  EXPECT_TRUE(app_->toasts.empty());
  advance(2001ms);
  on_api_result(*app_, api::ApiKind::Me, make_error("网络错误:x"));
  EXPECT_EQ(last_toast().text, "服务端连接失败:网络错误:x");
}

TEST_F(ShellTest, UploadFailures) {
  on_api_result(*app_, api::ApiKind::SyncSessionUp, make_error("网络错误:timeout"));
  on_api_result(*app_, api::ApiKind::SyncHandUp, make_error("网络错误:timeout"));
  EXPECT_EQ(app_->toasts.size(), 2u);
  EXPECT_EQ(last_toast().text, "云同步上传失败,下次启动自动补传");
  // A 404 on an upload marks cloud sync as unavailable and adds no toast, so the count stays at
  // the two from the failures above.
  on_api_result(*app_, api::ApiKind::SyncScenarioUp, make_error("not_found (http 404)"));
  EXPECT_TRUE(app_->cloud_sync_unavailable);
  EXPECT_EQ(app_->toasts.size(), 2u);
}

TEST_F(ShellTest, EveryReplyTakesItsKindOutOfFlight) {
  app_->pending_kinds = {api::ApiKind::Overview, api::ApiKind::Heatmap};
  // An error reply counts as an answer too, so the kind leaves the set while the other stays.
  on_api_result(*app_, api::ApiKind::Overview, make_error("http 500"));
  EXPECT_EQ(app_->pending_kinds, (std::set<api::ApiKind>{api::ApiKind::Heatmap}));
}

TEST(Profile, NicknameIsTrimmedAndCutToTwentyFourCharacters) {
  EXPECT_EQ(profile_nickname_to_save("  张三  "), "张三");
  EXPECT_EQ(profile_nickname_to_save("   "), std::nullopt);
  EXPECT_EQ(profile_nickname_to_save(""), std::nullopt);
  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "德";
  std::string twenty_four;
  for (int i = 0; i < 24; ++i) twenty_four += "德";
  // The limit counts characters, not bytes: each one here takes three bytes in UTF-8, so the
  // result is 72 bytes long and no character is split.
  EXPECT_EQ(profile_nickname_to_save(thirty), twenty_four);
}

TEST(Guides, EveryGuideRouteHasOneAndOthersNone) {
  for (int r : {0, 3, 5, 6, 7, 8, 9, 10}) EXPECT_NE(usage_guide(r), nullptr) << r;
  for (int r : {1, 2, 4}) EXPECT_EQ(usage_guide(r), nullptr) << r;
  // A guide without a subtitle holds an empty string rather than null.
  EXPECT_STREQ(usage_guide(7)->subtitle, "");
}

TEST_F(ShellTest, InitialRatingLabelsAndTopLeak) {
  app_->config.level = "some";
  EXPECT_EQ(initial_rating_label(app_->config).first, "白银 III · 初始评级");
  app_->config.level = "pro";
  EXPECT_EQ(initial_rating_label(app_->config).second, 0x8B97A6u);

  // Each leak is a pair of text and count.
  app_->overview = api::read_overview_answer(json::Value{{"top_leaks", json::Value::array({json::Value::array({"跟注过多", 12})})}});
  auto leak = today_top_leak(*app_);
  ASSERT_TRUE(leak);
  EXPECT_EQ(leak->text, "跟注过多");
  EXPECT_EQ(leak->count, 12u);
  // Values of the wrong kind do not discard the entry: the number read as text becomes empty and
  // the negative count becomes none. Only an empty list, below, gives no leak at all.
  app_->overview = api::read_overview_answer(json::Value{{"top_leaks", json::Value::array({json::Value::array({3, -1})})}});
  leak = today_top_leak(*app_);
  ASSERT_TRUE(leak);
  EXPECT_EQ(leak->text, "");
  EXPECT_FALSE(leak->count);
  app_->overview = api::read_overview_answer(json::Value{{"top_leaks", json::Value::array()}});
  EXPECT_FALSE(today_top_leak(*app_));
}

TEST_F(ShellTest, AConnectionGivenUpEndsTheTurnAndLeavesOnlyTheWayOut) {
  LegalSet legal;
  legal.can_fold = true;
  legal.call_amt = 20;
  // Nothing else is queued, so the prompt takes effect in the next call without moving the clock.
  turn(legal);
  apply_delayed_events(*app_);
  ASSERT_TRUE(app_->table.legal.has_value());
  handle_session_event(*app_, SessionEvent{SessionEvent::ConnectionFailed{"重连次数用尽"}});
  EXPECT_FALSE(app_->table.legal.has_value()) << "no action can reach the server";
  EXPECT_FALSE(app_->turn_started_at.has_value());
  // The failure has set conn_state to Closed, and control_mode derives the lost-connection
  // controls from it.
  EXPECT_EQ(control_mode(app_->table, app_->conn_state), ControlMode::ConnectionLost);
  // Reconnecting is not lost.
  EXPECT_EQ(control_mode(app_->table, ConnState::Reconnecting), ControlMode::Status);
}
