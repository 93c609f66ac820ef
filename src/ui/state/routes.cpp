/*
 * Derives what the sidebar and the page headers show from plain values and keeps no state of its
 * own. build_nav_items makes a fresh list from a NavState snapshot, and nav_item_active then tells
 * for an entry of that list whether it is lit. A held session puts a table entry first and turns
 * the history entry to the session's summary.
 */
#include "ui/state/routes.hpp"

namespace quarro::ui {

std::string route_title(Route r) {
  switch (r) {
    case Route::Home: return "训练中心";
    case Route::Summary: return "会话小结";
    case Route::Review: return "复盘中心";
    case Route::Drills: return "专项训练";
    case Route::Insights: return "数据洞察";
    case Route::Me: return "我的";
    case Route::Charts: return "范围表";
    case Route::Workbench: return "解算器工作台";
    case Route::Progress: return "段位·进步";
    case Route::Table:
    case Route::HandReview: return "";
  }
  return "";
}

std::vector<NavItem> build_nav_items(const NavState& s) {
  std::vector<NavItem> items;
  if (s.session_held) {
    NavItem t{Route::Table, "table", "回到牌桌", std::nullopt, "", false};
    // The order sets the priority: a pending user turn hides a finished hand, and hand number 0
    // gets the text without a number.
    if (s.user_turn) {
      t.subtitle = "轮到你行动";
    } else if (s.hand_finished) {
      t.subtitle = "本手已结算 · 点击继续";
    } else if (s.hand_no != 0) {
      t.subtitle = "对局进行中 · 第 " + std::to_string(s.hand_no) + " 手";
    } else {
      t.subtitle = "对局进行中";
    }
    t.badge = s.user_turn && s.route != Route::Table;
    items.push_back(t);
  }
  items.push_back({Route::Home, "home", "训练中心", "练", "今日重点 · 一键开局", false});
  items.push_back({Route::Drills, "target", "专项训练", "练", "课程 · 弱点定向练题", false});
  items.push_back({Route::Charts, "grid", "范围表", "学", "翻前标准答案与讲解", false});
  items.push_back({Route::Workbench, "solver", "解算器工作台 ★", "学", "自定义局面 · 矩阵视图", false});
  items.push_back({s.session_held ? Route::Summary : Route::Review, "history", "复盘中心", "我",
                   s.session_held ? "当前对局小结 · 真实手牌导入" : "回看打过的局 · 真实手牌导入", false});
  items.push_back({Route::Insights, "chart", "数据洞察", "我", "弱点全景与段位", false});
  items.push_back({Route::Progress, "trophy", "段位·进步", "我", "升降理由 · 周报与对标", false});
  items.push_back({Route::Me, "user", "我的", "我", s.me_subtitle, false});
  return items;
}

bool nav_item_active(const NavItem& item, Route current) {
  if (item.route == current) return true;
  // The hand review page has no entry of its own, so it lights the history entry while that one
  // points to Summary.
  return item.route == Route::Summary && current == Route::HandReview;
}

std::string home_greeting(std::int64_t unix_seconds) {
  if (unix_seconds < 0) return "早上好";
  // Shifts to UTC+8 and keeps the second of the day: 57600 becomes 86400, then 0, which is
  // midnight.
  std::int64_t t = (unix_seconds + 28800) % 86400;
  if (t < 21600) return "夜深了";
  if (t < 43200) return "早上好";
  if (t < 64800) return "下午好";
  return "晚上好";
}

}  // namespace quarro::ui
