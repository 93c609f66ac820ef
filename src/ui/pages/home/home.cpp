/*
 * Draws the body of the training centre and carries out its clicks. home_page_body stacks the
 * cards, and each card asks home_logic which texts and which branch apply, then draws them from
 * the answers cached in the app. Nothing is kept here between frames: the pickers write to
 * `app.config` and save it, and buttons start games or drills, send requests or change the route.
 * The start buttons for a game all end in home_start_game, which returns to a running session
 * instead of opening a second one.
 */
#include "ui/pages/home/home.hpp"

#include <imgui.h>

#include <algorithm>

#include "api/config.hpp"
#include "api/requests.hpp"
#include "ui/state/app.hpp"
#include "ui/flows/game_actions.hpp"
#include "ui/pages/home/home_logic.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/kit/painted_button.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

namespace {

constexpr const char* kFooter = "本产品仅用于牌技训练:虚拟筹码无任何价值 · 无真人对战 · 非赌博产品";

// A large button drawn by hand: fill, optional 1 px border that turns green under the pointer,
// rounded corners and centred text.
bool big_button(const char* id, const std::string& label, float text_size, std::uint32_t text, std::uint32_t fill,
                std::optional<std::uint32_t> border, float rounding, ImVec2 size) {
  // Callers derive the width from the space that is left, which can shrink to nothing in a narrow
  // window; the button keeps at least 1 px.
  size.x = std::max(size.x, 1.0f);
  ButtonLook look;
  look.text_size = text_size;
  look.text = text;
  look.fill = fill;
  look.border = border.value_or(colour::border);
  look.border_width = border ? 1.0f : 0.0f;
  look.rounding = rounding;
  look.hover_border = colour::green;
  // Without a border the hover colour is fully transparent, so such a button shows no green
  // outline under the pointer.
  look.hover_alpha = border ? 255 : 0;
  look.hover_over_border = true;
  if (fill == colour::green) look.pressed_fill = colour::pressed_green;
  return look_button(id, label, size, look);
}

// A selectable label exactly as wide as its text (a zero width would span the whole row).
bool chip(const char* label, bool selected) {
  // Set before measuring, so the measured width belongs to the font the label is drawn in.
  FontScope f(12.5f);
  ImVec2 ts = ImGui::CalcTextSize(label);
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(selected ? colour::green : colour::strong_text));
  bool clicked = ImGui::Selectable(label, selected, 0, ts);
  ImGui::PopStyleColor();
  return clicked;
}

// Leaves the cursor on the same line, 10 px on, so the first chip follows its caption.
void caption(const char* text) {
  text_at(12.0f, rgb(colour::secondary_text), text);
  ImGui::SameLine(0, 10);
}

// Without a token the only way in is a guest login; with one, asking for the account is enough to
// test the connection.
void retry_connection(DesktopApp& app) {
  if (!app.config.token) {
    // One guest login at a time: repeated clicks must not mint several guest accounts.
    if (!app.pending_kinds.insert(api::ApiKind::Guest).second) return;
    // The pending mark is set before the login is started. If it could not be started the mark is
    // removed again, otherwise later clicks would be turned away at the insert above.
    if (!api::spawn_guest_login(app.api_tx, api::resolve_api_base(app.config))) {
      app.pending_kinds.erase(api::ApiKind::Guest);
    }
  } else {
    request_me(app);
  }
}

void connection_card(DesktopApp& app) {
  card_frame([&] {
    text_at(14.0f, rgb(colour::amber), "正在连接服务端…");
    ImGui::SameLine(0, 12);
    FontScope f(12.0f);
    if (ImGui::SmallButton("重试##home-retry")) retry_connection(app);
  });
  vgap(10);
}

void stat_tile(const std::string& title, const std::string& value) {
  ImGui::BeginGroup();
  text_at(12.0f, rgb(colour::secondary_text), title);
  text_at(17.0f, rgb(colour::strong_text), value);
  ImGui::EndGroup();
}

// `today.focus` must hold a value; today_card ensures it with today_focus_present before calling.
void focus_branch(DesktopApp& app, const api::TodayJson& today) {
  const api::TodayFocus& focus = *today.focus;
  wrapped_text_at(16.0f, rgb(colour::green), focus_title(focus));
  if (focus.reason) wrapped_text_at(12.0f, rgb(colour::secondary_text), *focus.reason);
  if (auto plan = plan_line(today.actions)) {
    vgap(4);
    wrapped_text_at(13.0f, rgb(colour::strong_text), *plan);
  }
  vgap(8);
  // Gives a count and a street even if the plan has no drill, so the drill button can be drawn in
  // any case.
  PlanDrill drill = plan_drill(today.actions, today.focus);
  home_start_buttons(app, drill.count, drill.street);
  vgap(4);
  wrapped_text_at(11.0f, rgb(colour::dim_text), "今天的重点来自服务端对你最近决策的诊断 · 完成后明天更新");
}

void start_branch(DesktopApp& app) {
  StartChoice choice = start_choice(app.session.has_value(), app.diagnosis, app.me.has_value());
  // The id stays fixed while the label changes with the session and the diagnosis, so it remains
  // the same button to ImGui.
  if (big_button("##home-start", choice.label, 17.0f, colour::text_on_green, colour::green, std::nullopt,
                 11.0f, ImVec2(available_width(), 56.0f))) {
    if (choice.go == StartChoice::Go::BackToTable) {
      navigate(app, Route::Table, PageEntry::Quiet);
    } else {
      home_start_game(app);
    }
  }
  if (choice.note) {
    vgap(5);
    wrapped_text_at(12.0f, rgb(colour::secondary_text), *choice.note);
  }
}

void today_card(DesktopApp& app) {
  card_frame([&] {
    text_at(15.0f, rgb(colour::strong_text), "今日训练");
    vgap(8);
    FocusTile tile = focus_tile(today_top_leak(app));
    stat_tile("今日重点", tile.value);
    text_at(11.0f, rgb(colour::dim_text), tile.note);
    vgap(10);
    home_table_size_picker(app);
    vgap(6);
    home_ai_level_picker(app);
    vgap(10);
    // This test guards both dereferences in the focus branch, of `app.today` here and of its focus
    // there.
    if (today_focus_present(app.today)) {
      focus_branch(app, *app.today);
    } else {
      start_branch(app);
    }
    wrapped_text_at(11.0f, rgb(colour::dim_text), "对手:服务端 AI · 规则/AI/评分由服务端权威计算 · 20 手一节");
  });
  vgap(10);
}

// Sends the requests for the insights data before switching the route, so the answers are already
// on their way when that page is first drawn.
void open_insights(DesktopApp& app) {
  request_preflop_stats_and_trend(app);
  request_heatmap(app);
  request_rating(app);
  request_overview(app);
  navigate(app, Route::Insights, PageEntry::Quiet);
}

void insight_card(DesktopApp& app) {
  card_frame([&] {
    text_at(15.0f, rgb(colour::strong_text), "弱点洞察");
    vgap(2);
    InsightView view = insight_view(app.overview, today_top_leak(app), app.today);
    switch (view.kind) {
      case InsightView::Kind::Loading: text_at(14.0f, rgb(colour::strong_text), "正在加载…"); break;
      case InsightView::Kind::NoData:
        wrapped_text_at(14.0f, rgb(colour::strong_text), "完成对局或题库练习后,这里会生成你的弱点洞察");
        vgap(6);
        if (secondary_button("先打一局生成数据", 0.22f)) home_start_game(app);
        break;
      case InsightView::Kind::Summary:
        wrapped_text_at(14.0f, rgb(colour::strong_text), view.summary);
        // Leaves the switch, so without a main leak the card shows the summary alone and neither
        // of the buttons below.
        if (!view.leak_line) break;
        wrapped_text_at(view.leak_in_plan ? 13.0f : 14.0f, rgb(colour::strong_text), *view.leak_line);
        vgap(4);
        // A leak already in today's plan gets smaller text and no practice button; the button to
        // all insights appears either way.
        if (!view.leak_in_plan) {
          if (secondary_button("去练这个弱项", 0.22f)) navigate(app, Route::Drills, PageEntry::Quiet);
          ImGui::SameLine(0, 8);
        }
        if (secondary_button("看全部弱点 · 数据洞察", 0.3f)) open_insights(app);
        break;
    }
  });
  vgap(10);
}

}  // namespace

void home_start_game(DesktopApp& app) {
  if (app.session) {
    navigate(app, Route::Table, PageEntry::Quiet);
    return;
  }
  // The configured size goes through home_seat_count, so a stored 5 starts a six-handed game.
  start_game(app, home_seat_count(app.config.table_seats));
}

void home_table_size_picker(DesktopApp& app) {
  float row_x = ImGui::GetCursorPosX();
  float row_w = available_width();
  ImGui::PushID("home-seats");
  caption("桌型");
  for (const SeatOption& o : home_table_size_options()) {
    ImGui::PushID(o.seats);
    // Compares the stored size itself, so a stored value outside the options highlights no chip.
    if (chip(o.label, app.config.table_seats == o.seats)) {
      app.config.table_seats = o.seats;
      api::save_config(app.config);
    }
    ImGui::PopID();
    // Also runs after the last chip, which keeps the switch below on this row.
    ImGui::SameLine(0, 8);
  }
  // The switch sits at the row's right end.
  FontScope f(12.0f);
  const char* label = "自动连打";
  // The width of an ImGui checkbox: a square of the frame height, the inner spacing and the label.
  // The frame height follows the font, so the 12 px font must be set before this line.
  float w = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(label).x;
  // In a narrow row the switch follows the chips instead of being drawn over them.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_x + row_w - w));
  if (ImGui::Checkbox(label, &app.config.auto_continue)) api::save_config(app.config);
  ImGui::PopID();
}

void home_ai_level_picker(DesktopApp& app) {
  ImGui::PushID("home-ai");
  caption("对手");
  bool first = true;
  for (const AiLevelOption& o : home_ai_level_options()) {
    // Placed before each chip but the first, so the line ends after the last one and the next
    // widget starts a new row.
    if (!first) ImGui::SameLine(0, 8);
    first = false;
    if (chip(o.label, app.config.ai_level == o.key)) {
      // Stores the key, not the translated label, so labels can change without touching saved
      // settings.
      app.config.ai_level = o.key;
      api::save_config(app.config);
    }
  }
  ImGui::PopID();
}

void home_start_buttons(DesktopApp& app, std::uint64_t drill_count, const std::string& drill_street) {
  float row_w = available_width();
  float spacing = ImGui::GetStyle().ItemSpacing.x;
  if (big_button("##home-play", "开一局 · 就练这个", 14.5f, colour::text_on_green, colour::green,
                 std::nullopt, 10.0f, ImVec2(row_w * 0.5f, 48.0f))) {
    home_start_game(app);
  }
  ImGui::SameLine(0, spacing);
  // With a row of 600 and a spacing of 8, the game button takes 300, 292 remain, and the drill
  // button takes 80% of that, about 234.
  float left = row_w - row_w * 0.5f - spacing;
  if (big_button("##home-drill", drill_button_label(drill_count), 14.0f, colour::strong_text,
                 colour::dark_button, colour::border, 10.0f, ImVec2(left * 0.8f, 48.0f))) {
    // The route changes first, so if the drill is refused the user is already on the drills page.
    navigate(app, Route::Drills, PageEntry::Quiet);
    start_drill(app, drill_street, std::nullopt, std::nullopt);
  }
}

void home_page_body(DesktopApp& app) {
  page_scaffold([&] {
    if (!app.me) connection_card(app);
    today_card(app);
    insight_card(app);
    text_at(11.0f, rgb(colour::dim_text), kFooter);
  });
}

}  // namespace quarro::ui
