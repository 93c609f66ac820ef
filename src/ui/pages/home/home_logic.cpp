/*
 * Turns the cached answers into what the home page shows, without drawing or changing any state.
 * The page calls these functions anew for each frame, so they depend only on their arguments.
 * Absent answers and fields are normal input and lead to default texts or to another branch.
 * today_focus_present is the shared test for a usable focus: it picks the today card's branch and
 * also decides how insight_view words the main leak.
 */
#include "ui/pages/home/home_logic.hpp"

#include <fmt/format.h>

#include "ui/kit/widgets_logic.hpp"
#include "util/format.hpp"

namespace quarro::ui {

namespace {

bool is_street_key(std::string_view s) { return s == "preflop" || s == "flop" || s == "turn" || s == "river"; }

}  // namespace

std::uint8_t home_seat_count(std::uint8_t table_seats) {
  switch (table_seats) {
    case 2: return 2;
    case 8: return 8;
    case 9: return 9;
    default: return 6;  // 3..7 are played six-handed, and so is anything unexpected
  }
}

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const std::vector<SeatOption>& home_table_size_options() {
  static const std::vector<SeatOption> options{{2, "单挑"}, {6, "6人桌"}, {8, "8人桌"}, {9, "9人桌"}};
  return options;
}

const std::vector<AiLevelOption>& home_ai_level_options() {
  static const std::vector<AiLevelOption> options{{"novice", "青铜·新手"},
                                                  {"skilled", "白银·熟手"},
                                                  {"semipro", "黄金·半职业"},
                                                  {"pro", "铂金·职业"},
                                                  {"elite", "钻石·顶尖高手"}};
  return options;
}

bool today_focus_present(const std::optional<api::TodayJson>& today) {
  // A missing fallback flag counts as "not a fallback". When this returns true, both `today` and
  // its focus may be dereferenced.
  return today && !today->fallback.value_or(false) && today->focus.has_value();
}

// Prefers the headline, then the label behind a fixed prefix, then a generic wording.
std::string focus_title(const api::TodayFocus& focus) {
  if (focus.headline) return *focus.headline;
  return "今天练:" + focus.label.value_or("这个漏项");
}

std::optional<std::string> plan_line(const std::vector<api::TodayAction>& actions) {
  if (actions.empty()) return std::nullopt;
  std::string items;
  for (const auto& a : actions) {
    if (!items.empty()) items += " + ";
    items += plan_item_text(a.kind, a.count);
  }
  return "今天安排:" + items;
}

// The first action of kind "drill" decides; later ones are ignored. A field it lacks keeps its
// default of 10 questions or the flop, except that the street is first looked for in the focus
// key.
PlanDrill plan_drill(const std::vector<api::TodayAction>& actions, const std::optional<api::TodayFocus>& focus) {
  PlanDrill out;
  const api::TodayAction* drill = nullptr;
  for (const auto& a : actions) {
    if (a.kind && *a.kind == "drill") {
      drill = &a;
      break;
    }
  }
  if (drill && drill->count) out.count = *drill->count;
  if (drill && drill->street) {
    out.street = *drill->street;
  } else if (focus && focus->key) {
    std::string_view key = *focus->key;
    // Takes the part before the first underscore, so "turn_x" gives "turn". Without an underscore
    // `find` returns npos and the whole key is used. A prefix that is no street leaves the flop in
    // place.
    std::string_view prefix = key.substr(0, key.find('_'));
    if (is_street_key(prefix)) out.street = std::string(prefix);
  }
  return out;
}

std::string drill_button_label(std::uint64_t count) { return fmt::format("去专项 · {} 题", count); }

FocusTile focus_tile(const std::optional<TopLeak>& top_leak) {
  if (!top_leak) return {"待定位", "完成对局后自动定位"};
  return {leak_tag_text(top_leak->text), fmt::format("近窗口出现 {} 次", top_leak->count.value_or(0))};
}

// The cases are ordered by priority: a running session hides the diagnosis, and a usable diagnosis
// hides the connecting note.
StartChoice start_choice(bool session_running, const std::optional<api::Diagnosis>& diagnosis, bool me_present) {
  if (session_running) {
    return {"回到进行中的对局", std::string("检测到未结束的练习局,先打完这一节"), StartChoice::Go::BackToTable};
  }
  if (diagnosis && !diagnosis->top3.empty()) {
    const api::DiagnosisItem& first = diagnosis->top3.front();
    // Only the first diagnosis item is considered, and it needs at least five samples. With n = 4
    // or no n, the generic label is used even if later items have more.
    if (first.n && *first.n > 4) {
      std::string label = fmt::format("今天练:{} {}", street_key_label(first.street), first.label);
      std::string note = fmt::format("诊断开方 · 这一项约值 {}bb/百手 · 样本 {} 个决策", fixed1(first.ev_loss_bb100), *first.n);
      return {label, note, StartChoice::Go::StartGame};
    }
  }
  if (!me_present) return {"开始今天的训练", std::string("正在连接服务端…"), StartChoice::Go::StartGame};
  return {"开始今天的训练", std::nullopt, StartChoice::Go::StartGame};
}

InsightView insight_view(const std::optional<api::OverviewAnswer>& overview, const std::optional<TopLeak>& top_leak,
                         const std::optional<api::TodayJson>& today) {
  InsightView v;
  if (!overview) return v;
  // Tests whether a total was given, not its value. A missing overview has already returned as
  // Loading.
  if (!overview->total_given) {
    v.kind = InsightView::Kind::NoData;
    return v;
  }
  v.kind = InsightView::Kind::Summary;
  v.summary = fmt::format("最近 {} 个决策 · 平均 EV 损失 {}bb/百手", overview->stats.total,
                          shortest_decimal(overview->stats.avg_ev_loss_bb));
  if (!top_leak) return v;
  std::string leak_label = leak_tag_text(top_leak->text);
  // The focus label is compared with the leak's display text, not with a key, so both must be
  // worded alike to match. A missing label does not match.
  if (today_focus_present(today) && today->focus->label == leak_label) {
    v.leak_in_plan = true;
    v.leak_line = fmt::format("「{}」已在今天的练习里,其余漏项见「数据洞察」", leak_label);
  } else {
    v.leak_line = fmt::format("主要漏项:{}(出现 {} 次)", leak_label, top_leak->count.value_or(0));
  }
  return v;
}

}  // namespace quarro::ui
