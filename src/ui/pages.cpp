/*
 * Switches between the central pages and draws the one that app.route selects. A sidebar click
 * goes through navigate, which asks for the target's data and then sets the route; page_dispatcher
 * reads that route on its next pass and hands over to the page's body function. Some cases also
 * repeat requests or change the route themselves, so the dispatcher does not rely on navigate
 * having run.
 */
#include "ui/pages.hpp"

#include <imgui.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <fmt/format.h>

#include "api/signin.hpp"
#include "game/session_files.hpp"
#include "platform/files.hpp"
#include "ui/app.hpp"
#include "ui/game_actions.hpp"
#include "ui/home.hpp"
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
#include "ui/table.hpp"
#include "ui/request_actions.hpp"
#include "ui/theme.hpp"
#include "ui/widgets.hpp"
#include "util/format.hpp"

namespace quarro::ui {

using api::ApiKind;

// The cut falls on the first byte of "·", so no part of that multi-byte character is left behind.
// The trim then removes the space before it. A label without the dot is kept whole.
std::string header_badge(const DesktopApp& app) {
  std::string label = initial_rating_label(app.config).first;
  auto dot = label.find("·");
  if (dot != std::string::npos) label = label.substr(0, dot);
  return std::string(platform::trim_white_space(label));
}

void navigate(DesktopApp& app, Route target) {
  // The page is reported before any request below is made for it.
  app.request_backoff.on_page(static_cast<int>(target));
  switch (target) {
    case Route::Home:
      request_overview(app);
      request_kind_while_missing(app, !app.diagnosis_json, ApiKind::Diagnosis, "/api/v1/diagnosis");
      request_kind_while_missing(app, !app.today, ApiKind::Today, "/api/v1/today");
      break;
    case Route::Insights:
      request_preflop_stats_and_trend(app);
      request_heatmap(app);
      request_rating(app);
      request_overview(app);
      request_kind_while_missing(app, !app.leak_map, ApiKind::LeakMap, "/api/v1/leak_map");
      request_progress_data(app);
      break;
    case Route::Me: request_me(app); break;
    case Route::Progress: request_progress_data(app); break;
    case Route::Charts: charts_chosen_in_sidebar(app); break;
    // The remaining pages need no request here; only the route changes.
    default: break;
  }
  // Assigned last, so the helpers above still run with the previous page in app.route.
  app.route = target;
}

namespace {

// The body runs before this returns, so callers may capture locals by reference. EndChild has to
// follow BeginChild whatever that returned, hence no test of its result.
void scrolled_page(const std::function<void()>& body, bool space_below = true) {
  ImGui::BeginChild("##page-scroll", ImVec2(0, 0), false);
  body();
  if (space_below) vgap(20);
  ImGui::EndChild();
}

void header(DesktopApp& app, std::optional<int> guide, const std::string& title, const std::string& subtitle,
            const std::optional<std::string>& badge = std::nullopt) {
  // page_header stands first in the condition so that the header is drawn even without a guide.
  // The optional is tested, not its number, because guide 0 is a valid dialog.
  if (page_header(guide, title, subtitle, badge) && guide) app.dialog = *guide;
}

}  // namespace

void page_dispatcher(DesktopApp& app) {
  // Repeated here because a redirect sets app.route without passing through navigate.
  app.request_backoff.on_page(static_cast<int>(app.route));
  // An import finished while another page was shown still lands in the list, with its toast.
  poll_real_hands(app);
  switch (app.route) {
    case Route::Home: {
      // The overview waits until app.me is filled; the request for today's data below does not.
      if (app.me) request_kind_while_missing(app, !app.overview_json, ApiKind::Overview);
      request_kind_while_missing(app, !app.today, ApiKind::Today, "/api/v1/today");
      std::string greeting = home_greeting(static_cast<std::int64_t>(std::time(nullptr)));
      scrolled_page([&] {
        header(app, 0, "训练中心", greeting + "," + api::display_name(app.config, app.me), header_badge(app));
        home_page_body(app);
      });
      break;
    }
    case Route::Table:
      table_page(app);
      break;
    case Route::Summary:
      // The switch has already picked this case, so the redirect draws nothing in this pass and
      // the home page appears in the next one.
      if (!app.last_summary) {
        app.route = Route::Home;
        break;
      }
      scrolled_page([&] {
        header(app, std::nullopt, "会话小结",
               "练习局已结束:虚拟筹码按会话制清零;bb/100 仅为展示统计,段位只看决策质量");
        summary_page_body(app);
      });
      break;
    case Route::Review:
      // Runs before last_summary is tested, so the choice between the empty and the full page
      // reflects what it leaves there.
      review_choose_session(app);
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
      break;
    case Route::HandReview: {
      // When entry is refused no page is drawn in this pass. The index below is used as it is, so
      // a true result has to mean that route_param fits the hand list.
      if (!hand_review_enter(app)) break;
      // A copy, so the header's values do not depend on the list staying unchanged while the page
      // is drawn.
      const HandRec hand = review_hand_list(app)[app.route_param];
      scrolled_page([&] {
        header(app, std::nullopt, fmt::format("手牌 #{}", hand.hand_no),
               fmt::format("{}位 · 终池 {}bb · 结果 {}", hand.pos, shortest_decimal(hand.pot_bb),
                           hand_header_result(hand.result_bb)));
        hand_review_body(app);
      });
      break;
    }
    case Route::Drills:
      // The catalogue, the drill table or the question panel; the drill's next and end requests
      // are acted on once the page has been drawn (finish_drill_frame).
      drills_page(app);
      break;
    case Route::Insights:
      insights_ask_again(app);
      scrolled_page([&] {
        header(app, 6, "数据洞察", "评分基准:EV 损失 / 策略匹配度 / 分场景准确率,与输赢无关", header_badge(app));
        insights_page_body(app);
      });
      break;
    case Route::Me:
      scrolled_page([&] {
        header(app, 7, "我的", "");
        me_page_body(app);
      });
      break;
    case Route::Progress:
      // Asked on every pass, not just on the sidebar click, so the page also gets its data when
      // the route was set elsewhere.
      request_progress_data(app);
      scrolled_page([&] {
        header(app, 10, "段位·进步", "评分只看决策质量(EV 损失/策略匹配度),与输赢无关 · 升降都有理由");
        progress_page_body(app);
      });
      break;
    case Route::Charts:
      range_charts_page(app);
      break;
    case Route::Workbench:
      workbench_page(app);
      break;
  }
}

}  // namespace quarro::ui
