// The drill table: the question's scene on the game table's felt, dealt with a short animation,
// the top strip with the question's title, and the bottom card with the answer bar or the grade.
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fmt/format.h>
#include <functional>

#include "game/labels.hpp"
#include "ui/state/app.hpp"
#include "ui/flows/game_actions.hpp"
#include "ui/pages/drills/drills_logic.hpp"
#include "ui/pages/charts/charts_page.hpp"
#include "ui/pages/drills/drills_page.hpp"
#include "ui/pages/table/table.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

namespace {

// Measures with the same font and size the text is painted in, not with ImGui's current font, so
// offsets computed from it match. No wrap width is given, so the result is the size of one
// unbroken line.
ImVec2 measure(float size, const std::string& text) {
  return font(size)->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
}
// ImGui derives a line's height from the font size and not from the glyphs, so the sample letters
// do not influence the result.
float line_h(float size) { return measure(size, "Ag").y; }

// The deal clock: milliseconds since the scene arrived; none when no time was recorded, which
// counts as fully dealt.
std::optional<std::int64_t> deal_clock(const DesktopApp& app, const DrillState& drill) {
  if (!drill.question_started) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(app.now() - *drill.question_started).count();
}

std::string drill_street_name(const DrillState& drill) { return street_label(drill.street); }

// Tests the same conditions that lead drill_question_card to the answer bar, so the hero's plate
// is marked as acting exactly while the bar is up. Change both together. With an empty board the
// deal still takes one card's time, so preflop this turns true at 930 ms.
bool answer_bar_shown(const DesktopApp& app, const DrillState& drill) {
  std::size_t board = drill.scene ? drill.scene->board.size() : 0;
  return drill.legal && !drill.answered && deal_finished(board, deal_clock(app, drill));
}

enum class Rule { Top, Bottom };

// One panel of the page: a child window with its own fill, inner margins and a separator line
// along one edge.
void panel(const char* id, ImVec2 pos, ImVec2 size, std::uint32_t fill, ImVec2 margin, std::optional<Rule> rule,
           const std::function<void()>& body) {
  // The position is local to the parent window, so callers add their own origin to it.
  ImGui::SetCursorPos(pos);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, rgb(fill));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
  // A child without a border ignores WindowPadding unless AlwaysUseWindowPadding is set. Fill and
  // padding are read here, so both pushes have to come before this call.
  ImGui::BeginChild(id, size, false,
                    ImGuiWindowFlags_AlwaysUseWindowPadding | ImGuiWindowFlags_NoScrollbar |
                        ImGuiWindowFlags_NoScrollWithMouse);
  if (rule) {
    // Draw lists work in screen coordinates, hence the window position instead of `pos`. The
    // bottom line sits one pixel up to stay inside the panel: a 44 high strip at y 0 gets it at
    // 43. It is drawn before the body, so the content paints over it.
    ImVec2 w = ImGui::GetWindowPos();
    float y = *rule == Rule::Top ? w.y : w.y + size.y - 1.0f;
    ImGui::GetWindowDrawList()->AddLine(ImVec2(w.x, y), ImVec2(w.x + size.x, y), rgb(colour::border), 1.0f);
  }
  // The body runs whatever BeginChild returned, and EndChild has to follow in either case. Fill
  // and padding are still pushed meanwhile, so windows opened by the body inherit them.
  body();
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

// ---- top strip --------------------------------------------------------------------------------

constexpr float kStripRowH = 24.0f;

// Centres text vertically in the 24 high strip row: a 14 high text starts 5 below the row's top.
// Taller text starts at the top instead of above it. Only y is set, so x stays where the caller's
// SameLine put it.
void centred_text(float row_top, float size, ImU32 colour, const std::string& text) {
  ImGui::SetCursorPosY(row_top + std::max(0.0f, (kStripRowH - measure(size, text).y) * 0.5f));
  text_at(size, colour, text);
}

// Lays the items out from left to right. SameLine also resets y to the previous item's line, so
// each item sets its own y after it. Without a scene the row ends after the street name.
void drill_header(DesktopApp& app, float row_top) {
  const DrillState& drill = *app.drill;
  centred_text(row_top, 15.0f, rgb(colour::strong_text), drill_title(drill.label, drill_street_name(drill)));
  ImGui::SameLine(0, 12);
  centred_text(row_top, 13.0f, rgb(colour::amber), drill_street_name(drill));
  if (!drill.scene) return;
  const DrillScene& scene = *drill.scene;
  ImGui::SameLine(0, 12);
  ImGui::SetCursorPosY(row_top + (kStripRowH - 21.0f) * 0.5f);
  // The badge is painted straight on the draw list, which takes no layout space. The position is
  // saved first because Dummy, which reserves the 46 x 21 area for the next SameLine, moves the
  // cursor on.
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(46.0f, 21.0f));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p, ImVec2(p.x + 46, p.y + 21), rgb(colour::dark_button), 10.0f);
  dl->AddRect(p, ImVec2(p.x + 46, p.y + 21), rgb(colour::amber), 10.0f, 0, 1.0f);
  std::string pos = seat_position_name(scene, scene.user_seat);
  ImVec2 ts = measure(11.0f, pos);
  dl->AddText(font(11.0f), 11.0f, ImVec2(p.x + (46 - ts.x) / 2, p.y + (21 - ts.y) / 2), rgb(colour::amber), pos.c_str());
  ImGui::SameLine(0, 12);
  centred_text(row_top, 14.0f, rgb(colour::amber), fmt::format("底池 {}", scene.pot));
  ImGui::SameLine(0, 10);
  centred_text(row_top, 11.0f, rgb(colour::dim_text), fmt::format("盲注 {}/{}", scene.sb, scene.bb));
}

void drill_header_actions(DesktopApp& app, float row_top, float row_right) {
  ButtonLook look{13.0f, colour::strong_text, colour::dark_button, colour::border, 1.0f, 8.0f};
  const std::string exit_text = "退出练习", chart_text = "范围表 ↗";
  float exit_w = measure(13.0f, exit_text).x + 24.0f, chart_w = measure(13.0f, chart_text).x + 24.0f;
  // Aligns the pair to the right edge: with the edge at 1000 and widths of 76 and 90, the first
  // button starts at 1000 - 76 - 8 - 90 = 826. If the header already reaches further, the max
  // below starts the buttons after it, so they never cover its text.
  float x = row_right - exit_w - 8.0f - chart_w;
  ImGui::SameLine(0, 12);
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), x));
  ImGui::SetCursorPosY(row_top);
  bool chart = look_button("##drill-chart", chart_text, ImVec2(chart_w, kStripRowH), look);
  ImGui::SameLine(0, 8);
  ImGui::SetCursorPosY(row_top);
  bool exit = look_button("##drill-exit", exit_text, ImVec2(exit_w, kStripRowH), look);
  // A press only sets a flag; app.drill itself stays in place, as the code after this and the felt
  // panel still dereference it in the same frame.
  if (exit) app.drill->end_requested = true;
  if (chart) {
    std::optional<std::uint8_t> first, second;
    // Without a scene there are no hole cards, and both arguments go over empty.
    if (app.drill->scene) first = app.drill->scene->hole[0], second = app.drill->scene->hole[1];
    open_charts_on_hand(app, first, second);
  }
}

void drill_button_row(DesktopApp& app) {
  // Row top and right edge are read before the header is drawn, because its items move the cursor
  // and shrink the available width.
  float row_top = ImGui::GetCursorPosY();
  float row_right = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
  drill_header(app, row_top);
  drill_header_actions(app, row_top, row_right);
}

// ---- the felt ---------------------------------------------------------------------------------

void drill_table_body(DesktopApp& app) {
  const DrillState& drill = *app.drill;
  std::optional<Rect> felt = claim_table_felt();
  if (!felt) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();

  if (!drill.scene) {
    // The waiting text appears only while neither a legal set nor an answer is there; otherwise a
    // felt without a scene stays bare. It is centred, its lower edge 10 above the felt's bottom.
    if (!drill.legal && !drill.answered) {
      // White at 160/255 over the felt, as an opaque colour.
      const std::string text = "服务端排题中…";
      ImVec2 ts = measure(13.0f, text);
      dl->AddText(font(13.0f), 13.0f, ImVec2(felt->cx() - ts.x / 2, felt->y1 - 10 - ts.y), rgb(0xD6E7E0),
                  text.c_str());
    }
    return;
  }
  const DrillScene& scene = *drill.scene;
  std::optional<std::int64_t> clock = deal_clock(app, drill);

  const std::size_t n = scene_table_size(scene);
  const std::size_t rotation = rotation_seat(scene.user_seat, n);
  // Flags are indexed by plate, not by seat. The rotation equals the user's seat, so that seat
  // lands on plate 0: with six seats and the user on 4, seat 4 gets plate 0, seat 5 plate 1 and
  // seat 0 plate 2. A user seat outside the table flags no plate.
  std::vector<bool> hero(n, false);
  if (scene.user_seat < n) hero[drill_plate_index(n, rotation, scene.user_seat)] = true;
  // Fitted as on the game table: on a short felt the plates and the board shrink, and the board
  // moves, until the street name and the hero's "轮到你行动" no longer run into each other.
  const TableScene fitted = fit_table_scene(*felt, n, hero);
  const std::vector<Rect>& plates = fitted.plates;
  const float scale = fitted.seat_scale;

  std::array<std::optional<CardCode>, 5> board;
  // Limited by the array's five slots as well as by the deal clock; slots not yet dealt stay
  // empty.
  std::size_t shown = std::min(visible_board_cards(scene.board.size(), clock), board.size());
  for (std::size_t k = 0; k < shown; ++k) board[k] = scene.board[k];
  // The pot and board are moved by handing over the whole felt rectangle shifted, size unchanged:
  // with the felt's centre at 300 and a board centre of 280, it moves up by 20.
  const float dy = fitted.board_cy - felt->cy();
  paint_pot(dl, Rect{felt->x0, felt->y0 + dy, felt->x1, felt->y1 + dy}, scene.pot, board, drill_street_name(drill),
            fitted.board_scale);
  const bool acting = answer_bar_shown(app, drill);
  for (std::size_t i = 0; i < n; ++i) {
    // Goes through the seat numbers, not the player list: a seat without a player leaves its plate
    // empty, and the first of two entries for one seat wins.
    auto seat = std::find_if(scene.players.begin(), scene.players.end(),
                             [&](const DrillSeat& s) { return s.seat == i; });
    if (seat == scene.players.end()) continue;
    std::size_t j = drill_plate_index(n, rotation, i);
    if (j >= plates.size()) continue;
    const bool is_hero = i == scene.user_seat;
    SeatView v;
    v.label = is_hero ? "你 · " + seat_position_name(scene, static_cast<std::uint8_t>(i))
                      : seat_position_name(scene, static_cast<std::uint8_t>(i));
    v.stack = seat->stack;
    v.bet = seat->bet;
    v.folded = seat->folded;
    v.all_in = seat->allin;
    v.hero = is_hero;
    if (is_hero) {
      v.action_text = drill.chosen.value_or("");
      // Until 350 ms have passed the hero's hole cards stay unset. Without a recorded time they
      // show at once.
      if (hole_cards_visible(clock)) v.hole = {scene.hole[0], scene.hole[1]};
    } else {
      v.face_down = true;
    }
    paint_seat(dl, v, plates[j], felt->cx(), felt->cy(), scale, is_hero && acting, i == scene.button, felt->y0 + 14);
  }
}

// ---- bottom card ------------------------------------------------------------------------------

void centred_note(const std::string& text) {
  // This gap plus one line of size 14 is the height question_card_height reserves for a note, so
  // the two change together.
  vgap(10);
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (available_width() - measure(14.0f, text).x) / 2));
  text_at(14.0f, rgb(colour::secondary_text), text);
}

void drill_waiting_note() { centred_note("服务端排题中…"); }
void drill_dealing_note() { centred_note("发牌中…"); }

void no_raise_room_note() {
  // The group keeps gap and text in one column beside the buttons; without it the text could fall
  // back to the window's left margin.
  ImGui::BeginGroup();
  vgap(16);
  text_at(13.0f, rgb(colour::dim_text), "本街无加注空间");
  ImGui::EndGroup();
}

// Requires drill.legal to be set, which drill_question_card checks before calling.
void drill_answer_bar(DesktopApp& app, DrillState& drill) {
  const LegalSet& legal = *drill.legal;
  // A missing amount counts as 0. That decides the middle button: a call of 40 reads "跟注 40" and
  // sends a call, while 0 reads "过牌" and sends a check.
  const std::uint64_t call = legal.call_amt.value_or(0), facing = legal.facing.value_or(0);
  const std::uint64_t pot = drill.scene ? drill.scene->pot : 0;
  // One answer per question: everything stays greyed once it is sent.
  const bool open = !drill.chosen;
  // Presses are only noted while the bar is drawn and sent at the end. A later emplace replaces an
  // earlier one, so at most one answer goes out per frame.
  std::optional<std::pair<std::string, Action>> clicked;

  if (legal.can_fold) {
    ButtonLook fold{14.0f, colour::red, colour::dark_button, colour::red, 1.2f, 9.0f};
    if (look_button("##drill-fold", "弃牌", ImVec2(96.0f, 44.0f), fold, open)) {
      clicked.emplace("弃牌", Action::fold());
    }
    ImGui::SameLine(0, 8);
  }
  ButtonLook green_big{15.0f, colour::text_on_green, colour::green, colour::green, 0.0f, 10.0f};
  const std::string call_text = call > 0 ? fmt::format("跟注 {}", call) : "过牌";
  const Action call_action = call > 0 ? Action::call() : Action::check();
  if (look_button("##drill-call", call_text, ImVec2(170.0f, 52.0f), green_big, open)) {
    clicked.emplace(call_text, call_action);
  }
  separator_v();
  if (legal.range) {
    // An inverted range collapses to its lower end: a minimum of 200 with a maximum of 120 gives
    // 200 for both.
    const std::uint64_t lo = legal.range->min_to, hi = std::max(legal.range->min_to, legal.range->max_to);
    ImGui::BeginGroup();
    // `open` is fixed for the whole call, so BeginDisabled and EndDisabled stay paired even when a
    // button is pressed in between.
    if (!open) ImGui::BeginDisabled();
    raise_preset_row(raise_presets(facing, call, pot, lo, hi), app.raise_to);
    vgap(2);
    // Changed on a copy, because drill.legal must keep its range: this branch and
    // question_card_height still test it after the answer was sent.
    LegalSet shown_legal = legal;
    if (!open) shown_legal.range.reset();  // greys the raise button
    bool raise = raise_to_button(app.raise_to, hi, facing, lo, shown_legal);
    if (!open) ImGui::EndDisabled();
    ImGui::EndGroup();
    if (raise && open) {
      // The text stored is the one the button showed for the amount sent.
      std::string text = raise_button_label(app.raise_to, hi, facing);
      // With a bet faced the amount goes out as a raise, otherwise as a bet: facing 0 and 150
      // chosen gives bet_to(150).
      clicked.emplace(text, facing > 0 ? Action::raise_to(app.raise_to) : Action::bet_to(app.raise_to));
    }
  } else {
    no_raise_room_note();
  }
  // A scripted press waits until the bar is up and unanswered, and is cleared before use so that
  // it fires once. It overrides a click made in the same frame.
  if (open && app.drills_page.scripted_press == DrillPress::CheckOrCall) {
    app.drills_page.scripted_press.reset();
    if (app.smoke) std::fprintf(stderr, "[smoke] drill act\n");
    clicked.emplace(call_text, call_action);
  }
  if (clicked) answer_drill(app, drill, clicked->second, clicked->first);
}

void drill_choice_line_block(const DrillState& drill) {
  GradeText grade = drill_grade_text(drill.verdict, false);
  ImGui::BeginGroup();
  text_at(15.0f, rgb(grade.colour), grade.text);
  text_at(12.0f, rgb(colour::secondary_text), drill_choice_line(drill.chosen, drill.ev_loss));
  // IsItemHovered refers to the item drawn last, here the choice line, so nothing may be drawn
  // between the two.
  if (drill.ev_loss && ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s", "EV 损失(bb) = 你的动作与基准最优动作的期望值差距,由服务端权威评分;与这题实际输赢无关。");
  }
  ImGui::EndGroup();
}

void drill_next_end_buttons(DrillState& drill, float row_x, float row_w, float row_top) {
  const std::string next_text = "下一题(同街换牌面)", end_text = "结束练习";
  // The end button takes a fifth of the row, or more if its text needs it. In a row of 800 that is
  // 160; with a next button of 200 the pair starts at 800 - 160 - 10 - 200 = 430, or further right
  // if the choice text reaches past that.
  float end_w = std::max(0.2f * row_w, measure(14.0f, end_text).x + 28.0f);
  float next_w = std::max(170.0f, measure(14.0f, next_text).x + 24.0f);
  ImGui::SameLine(0, 12);
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_x + row_w - end_w - 10.0f - next_w));
  ImGui::SetCursorPosY(row_top);
  ButtonLook green{14.0f, colour::text_on_green, colour::green, colour::green, 0.0f, 9.0f};
  if (look_button("##drill-next", next_text, ImVec2(next_w, 34.0f), green)) drill.next_requested = true;
  ImGui::SameLine(0, 10);
  ImGui::SetCursorPosY(row_top + 1);
  // What is left of the row is exactly the end button's width.
  if (secondary_button(end_text + "##drill-end", 1.0f)) drill.end_requested = true;
}

void drill_feedback_panel(DrillState& drill) {
  // Read before the choice text moves the cursor; the buttons are placed from these values.
  float row_x = ImGui::GetCursorPosX(), row_top = ImGui::GetCursorPosY();
  float row_w = ImGui::GetContentRegionAvail().x;
  drill_choice_line_block(drill);
  drill_next_end_buttons(drill, row_x, row_w, row_top);
}

void drill_question_card(DesktopApp& app) {
  // Drawn on a copy, written back at the end, so that the card reads one state throughout.
  DrillState drill = *app.drill;
  std::size_t board = drill.scene ? drill.scene->board.size() : 0;
  // An answered question goes first because its legal set may still be present.
  // question_card_height makes the same distinctions in the same order, so a new case belongs in
  // both.
  if (drill.answered) {
    drill_feedback_panel(drill);
  } else if (!drill.legal) {
    drill_waiting_note();
  } else if (!deal_finished(board, deal_clock(app, drill))) {
    drill_dealing_note();
  } else {
    const LegalSet& legal = *drill.legal;
    text_at(12.0f, rgb(colour::secondary_text),
            table_situation_line(legal.facing.value_or(0), legal.call_amt.value_or(0), drill.scene ? drill.scene->pot : 0));
    vgap(4);
    drill_answer_bar(app, drill);
  }
  // Replaces the whole drill, including the request flags set by the feedback buttons. Whatever
  // the card calls must change the drill through the reference it receives, since a change made
  // directly to app.drill is overwritten here.
  app.drill = std::move(drill);
}

// The bottom card's height for what it shows, so that the card fits its content from the first
// frame on.
float question_card_height(const DesktopApp& app) {
  const DrillState& drill = *app.drill;
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  float content = 0;
  std::size_t board = drill.scene ? drill.scene->board.size() : 0;
  if (drill.answered) {
    // The taller of the two text lines and the button row, where the end button starts one below
    // the 34 high next button.
    content = std::max(line_h(15.0f) + spacing + line_h(12.0f), 35.0f);
  } else if (!drill.legal || !deal_finished(board, deal_clock(app, drill))) {
    content = 10.0f + line_h(14.0f);
  } else {
    // Without a range the 52 high call button sets the height. With one the raise column does: at
    // an item spacing of 8 it is 24 + 2 + 34 + 8 = 68.
    float bar = drill.legal->range ? 24.0f + 2.0f + 34.0f + spacing : 52.0f;
    content = line_h(12.0f) + spacing + 4.0f + std::max(bar, 52.0f);
  }
  // The 24 is the card panel's margin of 12 above and below.
  return std::max(20.0f, content + 24.0f);
}

}  // namespace

void drill_table_page(DesktopApp& app) {
  if (!app.drill) return;
  ImVec2 avail = ImGui::GetContentRegionAvail();
  ImVec2 origin = ImGui::GetCursorPos();
  const float top_h = kStripRowH + 20.0f;
  // The card gets its wanted height as long as the strip leaves room, and the felt takes the rest:
  // of 700, the strip has 44, a card of 120 keeps its size and the felt gets 536. Of 100, the card
  // is cut to 56.
  const float bottom_h = std::min(question_card_height(app), std::max(avail.y - top_h, 20.0f));
  // At least 1, because ImGui reads a child height of 0 or less as relative to the remaining
  // space.
  const float middle_h = std::max(avail.y - top_h - bottom_h, 1.0f);
  panel("##drill-strip", origin, ImVec2(avail.x, top_h), colour::panel, ImVec2(18, 10), Rule::Bottom,
        [&] { drill_button_row(app); });
  panel("##drill-felt", ImVec2(origin.x, origin.y + top_h), ImVec2(avail.x, middle_h), colour::panel, ImVec2(4, 4),
        std::nullopt, [&] { drill_table_body(app); });
  panel("##drill-card", ImVec2(origin.x, origin.y + top_h + middle_h), ImVec2(avail.x, bottom_h), colour::side_fill,
        ImVec2(18, 12), Rule::Top, [&] {
          if (app.drill) drill_question_card(app);
        });
}

}  // namespace quarro::ui
