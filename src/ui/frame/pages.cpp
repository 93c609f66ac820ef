/*
 * Runs the desktop's pages from one table indexed by the route's number, whose rows pair a route
 * with its enter, refresh and draw functions. page_dispatcher handles a frame: it refreshes the
 * row of app.route, draws it, then follows the redirect the draw may return, so a redirect's
 * target appears in the next frame. navigate changes the route and, for PageEntry::Requests, runs
 * the target's enter function first. Pages keep nothing here; what they request, pick up and show
 * goes through the shared DesktopApp.
 */
#include "ui/frame/pages.hpp"

#include <imgui.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <fmt/format.h>

#include "api/signin.hpp"
#include "game/session_files.hpp"
#include "platform/files.hpp"
#include "ui/state/app.hpp"
#include "ui/flows/game_actions.hpp"
#include "ui/pages/home/home.hpp"
#include "ui/pages/insights/insights_page.hpp"
#include "ui/pages/me/me_page.hpp"
#include "ui/pages/progress/progress_page.hpp"
#include "ui/pages/workbench/workbench_page.hpp"
#include "ui/pages/drills/drills_page.hpp"
#include "ui/pages/charts/charts_page.hpp"
#include "ui/pages/table/table_layout.hpp"
#include "ui/pages/review/hand_review_logic.hpp"
#include "ui/pages/review/review_page.hpp"
#include "ui/pages/summary/summary_page.hpp"
#include "ui/pages/table/table.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"
#include "util/format.hpp"

namespace quarro::ui {

using api::ApiKind;

// Cuts the label at the first dot and trims the blank left before it, so "A · B" gives "A". A
// label without a dot is kept whole, trimmed at both ends.
std::string header_badge(const DesktopApp& app) {
  std::string label = initial_rating_label(app.config).first;
  auto dot = label.find("·");
  if (dot != std::string::npos) label = label.substr(0, dot);
  return std::string(platform::trim_white_space(label));
}

namespace {

// The zero size makes the child take the space left in the window. The gap is added inside the
// child, so it scrolls with the content, and EndChild has to run whatever BeginChild returns. The
// body is called before this returns, which is why the draw functions may capture their locals by
// reference.
void scrolled_page(const std::function<void()>& body, bool space_below = true) {
  ImGui::BeginChild("##page-scroll", ImVec2(0, 0), false);
  body();
  if (space_below) vgap(20);
  ImGui::EndChild();
}

// The guide number is cast straight to a DialogId, so the numbers passed below must match that
// enum's values. The test is for presence, not for value: guide 0 on the home page opens its
// dialog like the others, and nullopt opens none.
void header(DesktopApp& app, std::optional<int> guide, const std::string& title, const std::string& subtitle,
            const std::optional<std::string>& badge = std::nullopt) {
  if (page_header(guide, title, subtitle, badge) && guide) app.dialog = static_cast<DialogId>(*guide);
}

// Fills the table's slots that have no work, so the dispatcher and navigate can call every pointer
// without a null check.
void nothing(DesktopApp&) {}

// ---- enter ------------------------------------------------------------------------------------

void enter_home(DesktopApp& app) {
  request_overview(app);
  request_kind_while_missing(app, !app.diagnosis, ApiKind::Diagnosis);
  request_kind_while_missing(app, !app.today, ApiKind::Today);
}

void enter_insights(DesktopApp& app) {
  request_preflop_stats_and_trend(app);
  request_heatmap(app);
  request_rating(app);
  request_overview(app);
  request_kind_while_missing(app, !app.leak_map, ApiKind::LeakMap);
  request_progress_data(app);
}

void enter_me(DesktopApp& app) { request_me(app); }
void enter_progress(DesktopApp& app) { request_progress_data(app); }
void enter_charts(DesktopApp& app) { charts_chosen_in_sidebar(app); }

// ---- refresh ----------------------------------------------------------------------------------

void refresh_home(DesktopApp& app) {
  if (app.me) request_kind_while_missing(app, !app.overview, ApiKind::Overview);
  request_kind_while_missing(app, !app.today, ApiKind::Today);
}

// ---- draw -------------------------------------------------------------------------------------

std::optional<Route> draw_home(DesktopApp& app) {
  // Read from the clock in each frame, so the greeting changes while the page stays open.
  std::string greeting = home_greeting(static_cast<std::int64_t>(std::time(nullptr)));
  scrolled_page([&] {
    header(app, 0, "训练中心", greeting + "," + api::display_name(app.config, app.me), header_badge(app));
    home_page_body(app);
  });
  return std::nullopt;
}

std::optional<Route> draw_table(DesktopApp& app) {
  table_page(app);
  return std::nullopt;
}

std::optional<Route> draw_summary(DesktopApp& app) {
  // Leaves before anything is drawn: the body needs a summary, and without one this frame stays
  // empty and the next shows Home.
  if (!app.last_summary) return Route::Home;
  scrolled_page([&] {
    header(app, std::nullopt, "会话小结",
           "练习局已结束:虚拟筹码按会话制清零;bb/100 仅为展示统计,段位只看决策质量");
    summary_page_body(app);
  });
  return std::nullopt;
}

std::optional<Route> draw_review(DesktopApp& app) {
  if (!app.last_summary) {
    scrolled_page([&] {
      header(app, 3, "复盘中心", "");
      review_empty_body(app);
    });
  } else {
    scrolled_page([&] {
      header(app, std::nullopt, "本局整体分析", "范围/策略指标由 decision_evaluated 事件聚合 · 服务端真实口径");
      review_page_body(app);
    });
  }
  return std::nullopt;
}

std::optional<Route> draw_hand_review(DesktopApp& app) {
  // route_param is an index into the review list: with 5 hands, 0 to 4 pass and 5 goes back to
  // Review. An empty list redirects for every value, so the index below is in range.
  if (app.route_param >= review_hand_list(app).size()) return Route::Review;
  // Held by value, so the header's texts do not depend on how long the list that was returned
  // lives.
  const HandRec hand = review_hand_list(app)[app.route_param];
  scrolled_page([&] {
    header(app, std::nullopt, fmt::format("手牌 #{}", hand.hand_no),
           fmt::format("{}位 · 终池 {}bb · 结果 {}", hand.pos, shortest_decimal(hand.pot_bb),
                       hand_header_result(hand.result_bb)));
    hand_review_body(app);
  });
  return std::nullopt;
}

std::optional<Route> draw_drills(DesktopApp& app) {
  // The catalogue, the drill table or the question panel; the drill's next and end requests are
  // acted on once the page has been drawn (finish_drill_frame).
  drills_page(app);
  return std::nullopt;
}

std::optional<Route> draw_insights(DesktopApp& app) {
  scrolled_page([&] {
    header(app, 6, "数据洞察", "评分基准:EV 损失 / 策略匹配度 / 分场景准确率,与输赢无关", header_badge(app));
    insights_page_body(app);
  });
  return std::nullopt;
}

std::optional<Route> draw_me(DesktopApp& app) {
  scrolled_page([&] {
    header(app, 7, "我的", "");
    me_page_body(app);
  });
  return std::nullopt;
}

std::optional<Route> draw_progress(DesktopApp& app) {
  scrolled_page([&] {
    header(app, 10, "段位·进步", "评分只看决策质量(EV 损失/策略匹配度),与输赢无关 · 升降都有理由");
    progress_page_body(app);
  });
  return std::nullopt;
}

std::optional<Route> draw_charts(DesktopApp& app) {
  range_charts_page(app);
  return std::nullopt;
}

std::optional<Route> draw_workbench(DesktopApp& app) {
  workbench_page(app);
  return std::nullopt;
}

// In the order of the routes' numbers.
const PageRow kPages[] = {
    {Route::Home, enter_home, refresh_home, draw_home},
    {Route::Table, nothing, nothing, draw_table},
    {Route::Summary, nothing, nothing, draw_summary},
    {Route::Review, nothing, review_choose_session, draw_review},
    {Route::HandReview, nothing, nothing, draw_hand_review},
    {Route::Drills, nothing, nothing, draw_drills},
    {Route::Insights, enter_insights, insights_ask_again, draw_insights},
    {Route::Me, enter_me, nothing, draw_me},
    {Route::Charts, enter_charts, nothing, draw_charts},
    {Route::Workbench, nothing, nothing, draw_workbench},
    {Route::Progress, enter_progress, request_progress_data, draw_progress},
};
// Checks the number of rows, not their order: 11 rows need Route::Progress to be 10. A new route
// needs its row at the matching position, and Progress has to stay the last route for this count
// to hold.
static_assert(std::size(kPages) == static_cast<std::size_t>(Route::Progress) + 1);

}  // namespace

// Indexes by the route's number without a bounds check or a look at the row's route field, so r
// must be a route that has a row.
const PageRow& page_row(Route r) { return kPages[static_cast<std::size_t>(r)]; }

// With PageEntry::Requests the backoff learns of the target page before its enter function sends
// anything, and enter runs while app.route still names the page being left. A quiet entry changes
// the route alone and leaves the asking to the page's refresh: Home then asks for the overview and
// today's data but not for the diagnosis.
void navigate(DesktopApp& app, Route target, PageEntry entry) {
  if (entry == PageEntry::Requests) {
    app.request_backoff.on_page(static_cast<int>(target));
    page_row(target).enter(app);
  }
  app.route = target;
}

void page_dispatcher(DesktopApp& app) {
  // Repeated in each frame, so the backoff also hears of a page that was reached by a quiet
  // navigation.
  app.request_backoff.on_page(static_cast<int>(app.route));
  // An import finished while another page was shown still lands in the list, with its toast.
  poll_real_hands(app);
  // Looked up once, so refresh and draw belong to the same page even if one of them changes
  // app.route.
  const PageRow& row = page_row(app.route);
  // Comes before the drawing so that the page shows in this frame what refresh has just picked up.
  row.refresh(app);
  // No route change while the page is drawn: a redirect it returns is applied afterwards.
  if (std::optional<Route> redirect = row.draw(app)) navigate(app, *redirect, PageEntry::Quiet);
}

}  // namespace quarro::ui
