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

std::string header_badge(const DesktopApp& app) {
  std::string label = initial_rating_label(app.config).first;
  auto dot = label.find("·");
  if (dot != std::string::npos) label = label.substr(0, dot);
  return std::string(platform::trim_white_space(label));
}

void navigate(DesktopApp& app, Route target) {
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
    default: break;
  }
  app.route = target;
}

namespace {

// The body of a page whose content is not part of the shell: a card that says so.
void page_body_placeholder() {
  page_scaffold([] {
    card_frame([] { wrapped_text_at(14.0f, rgb(colour::secondary_text), "此页面正在建设中。"); });
  });
}

void scrolled_page(const std::function<void()>& body, bool space_below = true) {
  ImGui::BeginChild("##page-scroll", ImVec2(0, 0), false);
  body();
  if (space_below) vgap(20);
  ImGui::EndChild();
}

void header(DesktopApp& app, std::optional<int> guide, const std::string& title, const std::string& subtitle,
            const std::optional<std::string>& badge = std::nullopt) {
  if (page_header(guide, title, subtitle, badge) && guide) app.dialog = *guide;
}

// One region of a page: a child window with its own fill and inner margins.
void region(const char* id, ImVec2 size, std::uint32_t fill, ImVec2 margin, const std::function<void()>& body,
            bool scrolls = false) {
  ImGui::PushStyleColor(ImGuiCol_ChildBg, rgb(fill));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
  ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysUseWindowPadding;
  if (!scrolls) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  ImGui::BeginChild(id, size, false, flags);
  body();
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

// The table: the control panel at the bottom, the hand header at the top, the hand log on the
// right and the felt in what is left.
void table_page(DesktopApp& app) {
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  ImVec2 avail = ImGui::GetContentRegionAvail();
  const float top_h = 48.0f, bottom_h = 150.0f, log_w = 300.0f;
  float middle_h = std::max(avail.y - top_h - bottom_h, 120.0f);
  ImVec2 origin = ImGui::GetCursorPos();
  region("##hand-header", ImVec2(avail.x, top_h), colour::panel, ImVec2(18, 10), [&] { table_hand_header(app); });
  ImGui::SetCursorPos(ImVec2(origin.x, origin.y + top_h));
  region("##felt", ImVec2(std::max(avail.x - log_w, 100.0f), middle_h), colour::panel, ImVec2(4, 4),
         [&] { table_felt(app); });
  ImGui::SetCursorPos(ImVec2(origin.x + std::max(avail.x - log_w, 100.0f), origin.y + top_h));
  region("##hand-log", ImVec2(log_w, middle_h), colour::side_fill, ImVec2(12, 12), [&] { table_hand_log_panel(app); },
         true);
  ImGui::SetCursorPos(ImVec2(origin.x, origin.y + top_h + middle_h));
  region("##controls", ImVec2(avail.x, std::max(avail.y - top_h - middle_h, 20.0f)), colour::side_fill, ImVec2(18, 12),
         [&] { table_control_panel(app); });
  ImGui::PopStyleVar();
}

}  // namespace

void page_dispatcher(DesktopApp& app) {
  // An import finished while another page was shown still lands in the list, with its toast.
  poll_real_hands(app);
  switch (app.route) {
    case Route::Home: {
      if (app.me && !app.overview_json) request_overview(app);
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
      if (!hand_review_enter(app)) break;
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
      // The drill table's requests: the next question of the same kind, or the end of the drill.
      if (app.drill && app.drill->next_requested) {
        DrillState d = *app.drill;
        bool both = d.scenario && d.label;
        start_drill(app, d.street, both ? d.scenario : std::nullopt, both ? d.label : std::nullopt);
      } else if (app.drill && app.drill->end_requested) {
        end_session(app);
        app.drill.reset();
        request_overview(app);
        request_me(app);
      }
      scrolled_page([&] {
        header(app, 5, "专项训练", "服务端按场景模板排题,同场景换牌面防背答案;决策计入评级与热图");
        page_body_placeholder();
      });
      break;
    case Route::Insights:
      if (app.me) {
        if (!app.overview_json) request_overview(app);
        if (!app.street_stats) request_heatmap(app);
        if (!app.rating_json) request_rating(app);
        if (!app.leak_trend_json) request_preflop_stats_and_trend(app);
      }
      scrolled_page([&] {
        header(app, 6, "数据洞察", "评分基准:EV 损失 / 策略匹配度 / 分场景准确率,与输赢无关", header_badge(app));
        page_body_placeholder();
      });
      break;
    case Route::Me:
      scrolled_page([&] {
        header(app, 7, "我的", "");
        page_body_placeholder();
      });
      break;
    case Route::Charts:
    case Route::Workbench:
    case Route::Progress: {
      int guide = static_cast<int>(app.route);
      scrolled_page(
          [&] {
            header(app, guide, route_title(app.route), "");
            page_body_placeholder();
          },
          app.route != Route::Charts);
      break;
    }
  }
}

}  // namespace quarro::ui
