// Route 5 when no drill table is shown: the course catalogue, a course's scenarios, the
// quick-practice tiles, and the question card of a drill dealt without a scene. Also the step that
// acts on a drill's next and end requests once the page has been drawn.
#include "ui/pages/drills/drills_page.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "game/labels.hpp"
#include "ui/state/app.hpp"
#include "ui/flows/game_actions.hpp"
#include "ui/pages/drills/drills_logic.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/pages/table/table.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

namespace {

constexpr std::array<const char*, 4> kQuickStreets = {"preflop", "flop", "turn", "river"};

// The size is explicit, so the result fits AddText at that size whatever font is currently pushed.
// FLT_MAX with a wrap width of 0 measures the text as one unwrapped line.
ImVec2 measure(float size, const char* text) { return font(size)->CalcTextSizeA(size, FLT_MAX, 0.0f, text); }

void text_anchored(ImDrawList* dl, float size, ImVec2 at, float ax, ImU32 c, const std::string& text) {
  ImVec2 ts = measure(size, text.c_str());
  dl->AddText(font(size), size, ImVec2(at.x - ts.x * ax, at.y - ts.y * 0.5f), c, text.c_str());
}

// A card-like clickable area with a pointing hand; returns the click and leaves its rectangle.
bool card_area(const std::string& id, ImVec2 size, ImVec2& p0, ImVec2& p1, bool& visible) {
  // Read before the button is submitted, because submitting it moves the cursor on.
  p0 = ImGui::GetCursorScreenPos();
  bool clicked = ImGui::InvisibleButton(id.c_str(), size);
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  p1 = ImVec2(p0.x + size.x, p0.y + size.y);
  // Visibility and hover both refer to the last submitted item. The painting below goes through
  // the draw list and adds no item, so the later hover test still means this button.
  visible = ImGui::IsItemVisible();
  // A clipped card paints nothing but has already taken its place in the layout; callers use
  // `visible` to skip their own texts in the same way.
  if (visible) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(p0, p1, rgb(colour::card), 11.0f);
    dl->AddRect(p0, p1, rgb(ImGui::IsItemHovered() ? colour::green : colour::border), 11.0f, 0, 1.0f);
  }
  return clicked;
}

// A vertical rule as high as the panel's 32 px buttons; the table's own separator is sized for its
// taller action bar and would stretch the panel's row below them.
void button_row_separator() {
  ImGui::SameLine(0.0f, 6.0f);
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::GetWindowDrawList()->AddLine(p, ImVec2(p.x, p.y + 32.0f), rgb(colour::border), 1.0f);
  // The line above is only paint. This item reserves its place, so the next SameLine continues to
  // the right of it.
  ImGui::Dummy(ImVec2(1.0f, 32.0f));
  ImGui::SameLine(0.0f, 6.0f);
}

// ---- catalogue --------------------------------------------------------------------------------

void drill_course_header(DesktopApp& app, const api::CourseJson& course) {
  ButtonLook back{13.0f, colour::strong_text, colour::dark_button, colour::border, 1.0f, 8.0f};
  if (look_button("##back-to-courses", "‹ 课程库", ImVec2(0, 0), back)) app.selected_course.reset();
  ImGui::SameLine(0, 12);
  ImGui::AlignTextToFramePadding();
  text_at(15.0f, rgb(colour::strong_text), course_view_title(course.title, course.scenarios.size()));
  ImGui::SameLine(0, 12);
  text_at(12.0f, rgb(colour::secondary_text), course.subtitle);
}

// Lays out the texts as one group on the left and the start button at the right end, centred on
// the group's height. The button's id is the same in each row, so the caller must push a distinct
// id around the call.
void drill_scenario_row(DesktopApp& app, const api::ScenarioJson& scenario) {
  float row_x = ImGui::GetCursorPosX();
  float row_w = available_width();
  const float button_w = 72.0f;
  ImGui::BeginGroup();
  text_at(14.0f, rgb(colour::strong_text), scenario.label);
  ImGui::SameLine(0, 10);
  text_at(11.0f, rgb(colour::amber), street_label(scenario.street));
  ImGui::SameLine(0, 8);
  text_at(11.0f, rgb(colour::amber), difficulty_stars(scenario.difficulty));
  // Keeps the note clear of the button: in a row 600 px wide it wraps 600 - 72 - 16 = 512 px from
  // the row's start. The floor of 40 keeps a usable wrap width in a very narrow row.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(row_w - button_w - 16.0f, 40.0f));
  wrapped_text_at(12.0f, rgb(colour::secondary_text), scenario.note);
  ImGui::PopTextWrapPos();
  ImGui::EndGroup();
  // After EndGroup the last item is the whole group, so this is the height of the title line and
  // the wrapped note together.
  float group_h = ImGui::GetItemRectSize().y;
  ImGui::SameLine(0, 0);
  // Right-aligns the button, unless the texts already reach further; then it follows them instead
  // of covering them.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_x + row_w - button_w));
  // A group 50 px high moves the 30 px button down by 10. A group lower than the button moves it
  // by nothing.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (group_h - 30.0f) * 0.5f));
  ButtonLook go{13.0f, colour::text_on_green, colour::green, colour::green, 0.0f, 8.0f};
  if (look_button("##start", "开始", ImVec2(button_w, 30.0f), go)) {
    start_drill(app, scenario.street, scenario.id, scenario.label);
  }
}

// Draws at most two cards, starting at index `first`; with an odd number of courses the last row
// holds one. `c` is the width of a single card.
void drill_course_cards_row(DesktopApp& app, const std::vector<api::CourseJson>& courses, std::size_t first,
                            float c) {
  // Only the horizontal gap between the two cards changes; the vertical spacing is passed through.
  // The matching pop must be reached on each path, which is why the loop skips with `continue` and
  // does not return.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(12.0f, ImGui::GetStyle().ItemSpacing.y));
  for (std::size_t i = first; i < courses.size() && i < first + 2; ++i) {
    const api::CourseJson& course = courses[i];
    if (i > first) ImGui::SameLine();
    ImVec2 p0, p1;
    bool visible = false;
    // The whole string is hashed into the id, so the index keeps two courses with equal titles
    // apart.
    std::string id = fmt::format("打开课程 {}##course-{}", course.title, i);
    // Only the course's id is stored. The catalogue has already chosen its view for this frame, so
    // the course opens on the next one.
    if (card_area(id, ImVec2(std::max(c, 1.0f), 96.0f), p0, p1, visible)) app.selected_course = course.id;
    if (!visible) continue;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    float cy = (p0.y + p1.y) * 0.5f;
    text_anchored(dl, 16.0f, ImVec2(p0.x + 18, cy - 20), 0.0f, rgb(colour::strong_text), course.title);
    text_anchored(dl, 12.0f, ImVec2(p0.x + 18, cy + 6), 0.0f, rgb(colour::secondary_text),
                  course_card_subtitle(course.subtitle, course.scenarios.size()));
    text_anchored(dl, 22.0f, ImVec2(p1.x - 18, cy), 1.0f, rgb(colour::secondary_text), "›");
  }
  ImGui::PopStyleVar();
}

void drill_quick_practice_row(DesktopApp& app) {
  // Four tiles of 170 overflow the page column of the smallest window; there they share its width.
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  // `gap` is the same spacing that the plain SameLine below puts between tiles, so the computed
  // width and the actual row agree.
  const float tile_w = quick_tile_width(available_width(), gap);
  for (std::size_t i = 0; i < kQuickStreets.size(); ++i) {
    const char* key = kQuickStreets[i];
    std::string name = street_label(key);
    if (i > 0) ImGui::SameLine();
    ImVec2 p0, p1;
    bool visible = false;
    if (card_area(fmt::format("开始 {} 练习##tile-{}", name, key), ImVec2(tile_w, 60.0f), p0, p1, visible)) {
      // A quick drill names only the street; without a scenario id and label it is not tied to a
      // catalogue entry.
      start_drill(app, key, std::nullopt, std::nullopt);
    }
    if (!visible) continue;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    float cx = (p0.x + p1.x) * 0.5f, cy = (p0.y + p1.y) * 0.5f;
    text_anchored(dl, 13.0f, ImVec2(cx, cy - 9), 0.5f, rgb(colour::strong_text), fmt::format("随机 {} 场景", name));
    text_anchored(dl, 11.0f, ImVec2(cx, cy + 12), 0.5f, rgb(colour::secondary_text), "不限场景类型 ›");
  }
}

// Shows a loading line, an empty notice, one course's scenarios or the grid of courses. The
// quick-practice tiles follow in all four cases, so practice can start without a catalogue.
void drill_catalogue(DesktopApp& app) {
  // Runs on each drawn frame and passes on whether the catalogue is still absent.
  request_courses_while_missing(app, !app.courses);
  if (!app.courses) {
    text_at(13.0f, rgb(colour::secondary_text), "课程目录加载中…");
  } else if (app.courses->empty()) {
    text_at(13.0f, rgb(colour::secondary_text), "课程目录为空(旧服务端?)");
  } else {
    const std::vector<api::CourseJson>& courses = *app.courses;
    const api::CourseJson* selected = nullptr;
    if (app.selected_course) {
      auto it = std::find_if(courses.begin(), courses.end(),
                             [&](const api::CourseJson& c) { return c.id == *app.selected_course; });
      // If the remembered id is not in the list, `selected` stays null and the grid is shown; the
      // id itself is left as it was.
      if (it != courses.end()) selected = &*it;
    }
    if (selected) {
      // The course may go with "‹ 课程库" below; draw from a copy.
      const api::CourseJson course = *selected;
      drill_course_header(app, course);
      vgap(8);
      for (std::size_t i = 0; i < course.scenarios.size(); ++i) {
        // The scenario rows reuse one button id, so the index tells their buttons apart.
        ImGui::PushID(static_cast<int>(i));
        card_frame([&] { drill_scenario_row(app, course.scenarios[i]); });
        ImGui::PopID();
        vgap(6);
      }
    } else {
      text_at(15.0f, rgb(colour::strong_text), catalogue_title(courses.size()));
      text_at(12.0f, rgb(colour::secondary_text), "每题现场生成完整场景——同场景重练自动换牌面,防背答案");
      vgap(8);
      float c = course_card_width(available_width(), ImGui::GetStyle().ItemSpacing.x);
      // Steps by two because a row takes two cards: five courses give rows starting at 0, 2 and 4.
      for (std::size_t i = 0; i < courses.size(); i += 2) {
        drill_course_cards_row(app, courses, i, c);
        vgap(10);
      }
    }
  }
  vgap(12);
  text_at(13.0f, rgb(colour::strong_text), "快速练习");
  vgap(6);
  drill_quick_practice_row(app);
}

// ---- question panel (a drill dealt without a scene) --------------------------------------------

void drill_panel_title_row(const DrillState& drill, const std::string& street_name) {
  text_at(17.0f, rgb(colour::strong_text), drill_title(drill.label, street_name));
}

// The clicks only set flags on the drill being drawn. finish_drill_frame acts on them afterwards,
// so the drill is not replaced or cleared while its card is still being drawn.
void drill_next_end_row(DrillState& drill) {
  if (primary_button("下一题(同街换牌面)", 0.3f)) drill.next_requested = true;
  ImGui::SameLine(0, 10);
  if (secondary_button("结束练习", 0.2f)) drill.end_requested = true;
}

// Collects at most one action from the buttons or the script and sends it at the very end, when
// the layout is finished and `legal` is no longer read. `drill.legal` must hold a value.
void drill_answer_buttons(DesktopApp& app, DrillState& drill) {
  const LegalSet& legal = *drill.legal;
  // A missing amount counts as 0, which turns the call button into a check and the sizes into bets
  // rather than raises.
  const std::uint64_t call = legal.call_amt.value_or(0), facing = legal.facing.value_or(0);
  // One answer per question: the buttons stay greyed once it is sent.
  const bool open = !drill.chosen;
  std::optional<Action> clicked;
  if (!open) ImGui::BeginDisabled();
  if (legal.can_fold) {
    if (danger_button("弃牌", 0.15f)) clicked = Action::fold();
    ImGui::SameLine(0, 8);
  }
  ButtonLook green{14.0f, colour::text_on_green, colour::green, colour::green, 0.0f, 9.0f};
  std::string call_text = call > 0 ? fmt::format("跟注 {}", call) : "过牌";
  ImVec2 call_size(std::max(110.0f, measure(14.0f, call_text.c_str()).x + 24.0f), 32.0f);
  if (look_button("##panel-call", call_text, call_size, green, open)) clicked = call > 0 ? Action::call() : Action::check();
  if (legal.range) {
    // The upper end is lifted to the lower one if `max_to` is smaller, so the sizes are computed
    // from a range that is not reversed.
    std::uint64_t lo = legal.range->min_to, hi = std::max(legal.range->min_to, legal.range->max_to);
    button_row_separator();
    ButtonLook bet{13.0f, colour::strong_text, colour::dark_button, colour::border, 1.0f, 8.0f};
    for (std::uint64_t v : panel_bet_sizes(facing, call, lo, hi)) {
      std::string text = bet_button_text(facing, v);
      // The size doubles as the id of its button; the mask keeps the low 31 bits so the value fits
      // a non-negative int.
      ImGui::PushID(static_cast<int>(v & 0x7fffffff));
      ImVec2 size(std::max(96.0f, measure(13.0f, text.c_str()).x + 24.0f), 32.0f);
      if (look_button("##bet", text, size, bet, open)) clicked = facing > 0 ? Action::raise_to(v) : Action::bet_to(v);
      ImGui::PopID();
      ImGui::SameLine(0, 8);
    }
    ButtonLook all_in{13.0f, colour::strong_text, 0x5A2228, colour::red, 1.0f, 8.0f};
    ImVec2 size(std::max(70.0f, measure(13.0f, "全下").x + 24.0f), 32.0f);
    // All-in is worked out from the unclamped `max_to`, not from `hi`.
    if (look_button("##allin", "全下", size, all_in, open)) clicked = panel_all_in(facing, lo, legal.range->max_to);
  }
  if (!open) ImGui::EndDisabled();
  // The scripted press is taken only while the question is open, so it waits through a greyed
  // panel. It is cleared before use, so one press answers one question, and it overrides a click
  // made in the same frame.
  if (open && app.drills_page.scripted_press == DrillPress::CheckOrCall) {
    app.drills_page.scripted_press.reset();
    clicked = call > 0 ? Action::call() : Action::check();
  }
  if (clicked) answer_drill(app, drill, *clicked);
}

void drill_question_panel(DrillState& drill, const std::string& street_name, DesktopApp& app) {
  drill_panel_title_row(drill, street_name);
  vgap(8);
  text_at(12.0f, rgb(colour::secondary_text), "题面未下发(旧服务端 · 仅动作集)");
  vgap(8);
  // `answered` selects the graded view, while `chosen` alone only greys the buttons. Between the
  // two the question stays visible with its buttons disabled. The early return also means
  // `drill.legal` is read only for an unanswered question.
  if (drill.answered) {
    GradeText grade = drill_grade_text(drill.verdict, true);
    text_at(15.0f, rgb(grade.colour), grade.text);
    if (auto ev = panel_ev_line(drill.ev_loss)) {
      text_at(13.0f, rgb(colour::strong_text), *ev);
    } else {
      text_at(12.0f, rgb(colour::secondary_text), "本题暂无 EV 数值");
    }
    vgap(8);
    drill_next_end_row(drill);
    return;
  }
  const LegalSet& legal = *drill.legal;
  text_at(14.0f, rgb(colour::strong_text), panel_situation_line(legal.facing.value_or(0), legal.call_amt.value_or(0)));
  vgap(8);
  drill_answer_buttons(app, drill);
}

}  // namespace

void drills_page_body(DesktopApp& app) {
  // The test of `app.drill` comes first because the layout arguments dereference it. A drill whose
  // layout is not Panel leaves the catalogue on screen here.
  bool panel = app.drill && drill_layout(true, app.drill->scene.has_value(), app.drill->legal.has_value()) ==
                                 DrillLayout::Panel;
  if (!panel) {
    page_scaffold([&] { drill_catalogue(app); });
    return;
  }
  // The card draws and changes this copy, which finish_drill_frame then stores or acts on. Changes
  // that belong to the drill must go into the copy; if it is stored back, it replaces whatever was
  // written to `app.drill` during drawing.
  DrillState drill = *app.drill;
  page_scaffold([&] {
    card_frame([&] { drill_question_panel(drill, panel_street_name(drill.street), app); });
  });
  finish_drill_frame(app, std::move(drill));
}

void drills_page(DesktopApp& app) {
  DrillLayout layout = app.drill ? drill_layout(true, app.drill->scene.has_value(), app.drill->legal.has_value())
                                 : DrillLayout::Catalogue;
  // The table lays itself out without the scrolling child and the page header, so this branch
  // returns before BeginChild.
  if (layout == DrillLayout::Table) {
    drill_table_page(app);
    // Checked again because the drill may be gone after the table has been drawn. The argument is
    // a copy, so finishing can reset or replace `app.drill` while still reading the old values.
    if (app.drill) finish_drill_frame(app, *app.drill);
    return;
  }
  ImGui::BeginChild("##page-scroll", ImVec2(0, 0), false);
  if (page_header(5, "专项训练", "服务端按场景模板排题,同场景换牌面防背答案;决策计入评级与热图", std::nullopt)) {
    app.dialog = guide_dialog(Route::Drills);
  }
  drills_page_body(app);
  vgap(20);
  ImGui::EndChild();
}

// Next is looked at before end. When a new drill starts, `drawn` must not be stored, or the old
// question would overwrite it; when the drill ends, the overview and the account are requested
// again after the drill is cleared.
void finish_drill_frame(DesktopApp& app, DrillState drawn) {
  if (drawn.next_requested) {
    NextQuestion next = next_question(drawn.street, drawn.scenario, drawn.label);
    if (start_drill(app, next.street, next.scenario, next.label)) return;
    // Refused (the client is too old): the toast has said so once; the click is spent and the
    // graded question stays.
    drawn.next_requested = false;
    // Cleared together with the next flag, so a refused next question cannot end the drill on a
    // later frame.
    drawn.end_requested = false;
    app.drill = std::move(drawn);
    return;
  }
  if (drawn.end_requested) {
    end_session(app);
    app.drill.reset();
    request_overview(app);
    request_me(app);
    return;
  }
  app.drill = std::move(drawn);
}

}  // namespace quarro::ui
