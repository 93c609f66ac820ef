/*
 * Draws the table page's control panel, hand header and hand log, and turns clicks into game
 * commands. In each frame the control mode chosen from the table and connection state decides
 * whether the panel shows the action bar, the last result, a status line or the lost-connection
 * notice. A hero move is checked against the legal set, recorded in the table state and then sent
 * to the session; going on after a result either asks for the next hand or finishes the practice.
 * The raise amount, the start of the turn and the start of the automatic continue live in the app,
 * because they must outlast a frame.
 */
#include "ui/pages/table/table.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "api/config.hpp"
#include "game/decisions.hpp"
#include "game/labels.hpp"
#include "ui/state/app.hpp"
#include "ui/kit/card_painter.hpp"
#include "ui/chrome/dialogs.hpp"
#include "ui/flows/game_actions.hpp"
#include "ui/pages/charts/charts_page.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

namespace {

// Measures at an explicit size without pushing a font; the unlimited width means that the text is
// never wrapped.
ImVec2 measure(float size, const std::string& text) {
  return font(size)->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
}

}  // namespace

void separator_v() {
  // Stays on the current line before and after the stroke, so the caller can place its next item
  // directly. The dummy gives the painted line a place in the layout.
  ImGui::SameLine(0.0f, 6.0f);
  ImVec2 p = ImGui::GetCursorScreenPos();
  float h = ImGui::GetFrameHeight() + 20.0f;
  ImGui::GetWindowDrawList()->AddLine(p, ImVec2(p.x, p.y + h), rgb(colour::border), 1.0f);
  ImGui::Dummy(ImVec2(1.0f, h));
  ImGui::SameLine(0.0f, 6.0f);
}

namespace {

void separator_h() {
  vgap(6.0f);
  ImGui::Separator();
  vgap(6.0f);
}

std::uint64_t hero_stack(const DesktopApp& app) {
  // Seat 0 is the hero's; before any seats are known the stack counts as 0.
  return app.table.seats.empty() ? 0 : app.table.seats[0].stack;
}

std::uint64_t millis_since(const DesktopApp& app, Instant since) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(app.now() - since).count();
  // A start time later than now would turn into a huge number in the unsigned cast, so it counts
  // as no time passed.
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// ---- action bar -------------------------------------------------------------------------------

void countdown(DesktopApp& app) {
  ImGui::SameLine(0.0f, 12.0f);
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImVec2 size(130.0f, 52.0f);
  // Claims the 130 by 52 box in the layout; everything after it is painted over that box through
  // the draw list.
  ImGui::Dummy(size);
  // The start time is read without a check here, so callers must have made sure that it is set, as
  // the action bar does.
  double left = countdown_left(static_cast<double>(millis_since(app, *app.turn_started_at)), app.action_timeout_ms);
  bool urgent = countdown_urgent(left);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 q(p.x + size.x, p.y + size.y);
  dl->AddRectFilled(p, q, rgb(colour::dark_button), 8.0f);
  dl->AddRect(p, q, rgb(urgent ? colour::red : colour::border), 8.0f, 0, 1.0f);
  std::string text = countdown_text(app.action_timeout_ms, left);
  ImVec2 ts = measure(12.0f, text);
  dl->AddText(font(12.0f), 12.0f, ImVec2(p.x + size.x / 2 - ts.x / 2, p.y + 13.0f - ts.y / 2),
              rgb(urgent ? colour::red : colour::secondary_text), text.c_str());
  ImVec2 t0(p.x + 10.0f, q.y - 14.0f), t1(q.x - 10.0f, q.y - 9.0f);
  dl->AddRectFilled(t0, t1, rgb(colour::border), 2.5f);
  // The track is 110 px long, the box less 10 on both sides, so half the time left gives a fill of
  // 55.
  float w = static_cast<float>(countdown_bar_fraction(left)) * (t1.x - t0.x);
  dl->AddRectFilled(t0, ImVec2(t0.x + w, t1.y), rgb(countdown_bar_colour(left)), 2.5f);
}

void action_bar(DesktopApp& app) {
  // Needs a legal set to be present. The local copy keeps the bar on one set of rules until the
  // chosen move is handed over at the end.
  LegalSet legal = *app.table.legal;
  std::uint64_t stack = hero_stack(app);
  BarButtons buttons = bar_buttons(legal, stack);
  BarAmounts amounts = bar_amounts(app.table, legal);
  std::vector<RaisePreset> presets;
  // The range is read only when the raise area is on, here and again further down, so bar_buttons
  // must not switch it on without a range.
  if (buttons.raise_area) {
    const BetRange& range = *legal.range;
    presets = raise_presets(amounts.facing, amounts.call, pot_figure(app.table), range.min_to, range_max(range));
  }
  // Widths are settled before anything is drawn, because the call button and the slider share the
  // line with the presets and, when a turn is being timed, with the countdown.
  BarWidths widths = bar_widths(ImGui::GetContentRegionAvail().x, presets.size(), buttons.raise_area,
                                app.turn_started_at.has_value());

  ImGui::BeginGroup();
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4.0f);
  ButtonLook fold{14.0f, colour::red, colour::dark_button, colour::red, 1.2f, 9.0f};
  bool fold_clicked = look_button("##fold", "弃牌", ImVec2(96.0f, 44.0f), fold, buttons.fold_enabled);
  ImGui::EndGroup();
  ImGui::SameLine(0.0f, 10.0f);
  ButtonLook green{15.0f, colour::text_on_green, colour::green, colour::green, 0.0f, 10.0f};
  bool call_clicked = look_button("##checkcall", buttons.check_or_call_text, ImVec2(widths.call, 52.0f), green,
                                  buttons.check_or_call_enabled);
  separator_v();

  bool raise_clicked = false;
  ImGui::BeginGroup();
  if (buttons.raise_area) {
    const BetRange& range = *legal.range;
    std::uint64_t max = range_max(range);
    // The amount lives in the app and may stem from an earlier turn with other limits. It is
    // brought into the present range before the presets and the slider use it.
    app.raise_to = clamp_raise(app.raise_to, range);
    raise_preset_row(presets, app.raise_to);
    vgap(2.0f);
    raise_clicked = raise_to_button(app.raise_to, max, amounts.facing, range.min_to, legal, widths.slider);
  } else {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 20.0f);
    text_at(13.0f, rgb(colour::dim_text), "本街无加注空间");
  }
  ImGui::EndGroup();
  if (app.turn_started_at) countdown(app);

  // Acted on after the whole bar is drawn, so that the bar reads one legal set throughout.
  if (fold_clicked) {
    perform_table_action(app, HeroMove::Fold);
  } else if (call_clicked) {
    perform_table_action(app, buttons.check_or_call);
  } else if (raise_clicked) {
    perform_table_action(app, HeroMove::BetOrRaise);
  }
}

// ---- result area ------------------------------------------------------------------------------

// A check box drawn by hand: the box and its label centred in a row of `row_h`, one click target.
bool check_row(const char* id, const std::string& label, bool& value, float row_h) {
  const float box = 16.0f, gap = 8.0f;
  ImVec2 ts = measure(14.0f, label);
  ImVec2 p = ImGui::GetCursorScreenPos();
  bool clicked = ImGui::InvisibleButton(id, ImVec2(box + gap + ts.x, row_h));
  bool hovered = ImGui::IsItemHovered();
  // Flipped before painting, so the box shows its new state in the very frame of the click.
  if (clicked) value = !value;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 b0(p.x, p.y + (row_h - box) / 2), b1(b0.x + box, b0.y + box);
  dl->AddRectFilled(b0, b1, rgb(value ? colour::green : colour::dark_button), 4.0f);
  dl->AddRect(b0, b1, rgb(value ? colour::green : (hovered ? colour::secondary_text : colour::border)), 4.0f, 0, 1.0f);
  if (value) {
    // The tick's corners are fixed offsets within a box of 16 px; they do not follow if `box` is
    // changed.
    ImVec2 a(b0.x + 3.5f, b0.y + 8.5f), m(b0.x + 6.8f, b0.y + 11.8f), c(b0.x + 12.5f, b0.y + 4.5f);
    dl->AddLine(a, m, rgb(colour::text_on_green), 2.0f);
    dl->AddLine(m, c, rgb(colour::text_on_green), 2.0f);
  }
  dl->AddText(font(14.0f), 14.0f, ImVec2(b1.x + gap, p.y + (row_h - ts.y) / 2), rgb(colour::strong_text), label.c_str());
  return clicked;
}

// A text centred in a row of `row_h`.
void row_text(float size, std::uint32_t c, const std::string& text, float row_h) {
  float top = ImGui::GetCursorPosY();
  // A text 12 px high in a row of 32 starts 10 px below the row's top.
  ImGui::SetCursorPosY(top + (row_h - measure(size, text).y) / 2);
  text_at(size, rgb(c), text);
}

void continue_row(DesktopApp& app, const HandResult& result) {
  const float row_h = 32.0f;
  bool over = result.session_over;
  // Items of different heights share this row, so the cursor is set back to this top, or 1 px
  // below it for the continue button, before they are drawn.
  float top = ImGui::GetCursorPosY();
  ButtonLook green{14.0f, colour::text_on_green, colour::green, colour::green, 0.0f, 8.0f};
  ImGui::SetCursorPosY(top + 1.0f);
  bool go = look_button("##continue", continue_label(over), ImVec2(96.0f, 30.0f), green);
  ImGui::SameLine(0.0f, 8.0f);
  ImGui::SetCursorPosY(top);
  // Without a hand to review there is no index, and the button is shown disabled.
  std::optional<std::uint64_t> review = review_hand_index(app.table.hands.size());
  if (!review) ImGui::BeginDisabled();
  bool review_clicked = secondary_button("复盘本手##review");
  if (!review) ImGui::EndDisabled();
  ImGui::SameLine(0.0f, 10.0f);
  ImGui::SetCursorPosY(top);
  {
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(p.x, p.y + 4), ImVec2(p.x, p.y + row_h - 4), rgb(colour::border), 1.0f);
    ImGui::Dummy(ImVec2(1.0f, row_h));
  }
  ImGui::SameLine(0.0f, 10.0f);
  ImGui::SetCursorPosY(top);
  // The check box works on a copy, so the setting is changed and written to the config only on a
  // click. Clearing the start time gives a fresh full delay when the option is switched on.
  bool auto_on = app.config.auto_continue;
  if (check_row("##auto", "自动连打", auto_on, row_h)) {
    app.config.auto_continue = auto_on;
    app.auto_next_since.reset();
    api::save_config(app.config);
  }
  bool fire = false;
  // An open dialog holds the automatic step back, so the game does not move on behind it.
  if (app.config.auto_continue && !app.dialog) {
    // Set in the first frame that shows the result with the option on; later frames measure from
    // this moment.
    if (!app.auto_next_since) app.auto_next_since = app.now();
    std::uint64_t elapsed = millis_since(app, *app.auto_next_since);
    ImGui::SameLine(0.0f, 10.0f);
    ImGui::SetCursorPosY(top);
    row_text(12.0f, colour::amber, auto_continue_text(auto_continue_remaining(elapsed), over), row_h);
    // Only noted here: the step itself runs below, through the same branch as a click on the
    // button.
    if (elapsed >= kAutoContinueMs) {
      app.auto_next_since.reset();
      fire = true;
    }
  }
  // A click on review takes precedence over going on, even if the delay runs out in the same
  // frame.
  if (review_clicked && review) {
    // The review's back button then returns to the game.
    app.review_from_table = true;
    navigate(app, Route::HandReview, PageEntry::Quiet);
    app.route_param = *review;
  } else if (go || fire) {
    // Cleared on a manual click too; otherwise the next result would start with a delay that has
    // already partly or wholly run.
    app.auto_next_since.reset();
    table_continue(app);
  }
}

void result_area(DesktopApp& app) {
  // A copy: the continue action clears the pending result while the row is still being drawn.
  HandResult result = *app.table.hand_result;
  ImGui::BeginGroup();
  text_at(14.0f, rgb(colour::strong_text), pot_line_text(result.showdown, result.hand_no, app.table.hands_target));
  vgap(4.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, ImGui::GetStyle().ItemSpacing.y));
  // Five places are always drawn. When the hand ended on the flop, the board holds three cards and
  // the last two places are painted as absent, with 0 as a filler for the card.
  for (int i = 0; i < 5; ++i) {
    if (i > 0) ImGui::SameLine(0.0f, 6.0f);
    bool present = static_cast<std::size_t>(i) < result.board.size();
    paint_playing_card(present, present ? result.board[static_cast<std::size_t>(i)] : 0, 34.0f, 48.0f, false);
  }
  ImGui::PopStyleVar();
  separator_h();
  for (std::size_t i = 0; i < result.rows.size(); ++i) {
    const ResultRow& row = result.rows[i];
    text_at(12.0f, rgb(award_name_colour(row.name, row.winner)), row.name);
    if (!row.cards.empty()) {
      ImGui::SameLine(0.0f, 10.0f);
      text_at(12.0f, rgb(colour::secondary_text), row.cards);
    }
    // A row without an amount text ends after the name and cards.
    if (auto amount = award_amount_text(row.won)) {
      ImGui::SameLine(0.0f, 10.0f);
      text_at(12.0f, rgb(colour::green), *amount);
    }
  }
  separator_h();
  text_at(15.0f, rgb(hand_result_colour(result.result_bb)), hand_result_text(result.result_bb));
  if (result.busted) text_at(12.0f, rgb(colour::red), "你已出局(筹码归零),本节到此结束");
  ColouredText key = key_decision_line(result.worst);
  text_at(12.0f, rgb(key.colour), key.text);
  vgap(2.0f);
  continue_row(app, result);
  ImGui::EndGroup();
}

void status_line(DesktopApp& app) {
  vgap(10.0f);
  float width = ImGui::GetContentRegionAvail().x;
  auto centred = [&](float size, std::uint32_t c, const std::string& text) {
    float w = measure(size, text).x;
    // A text of 100 px in a width of 400 is moved 150 to the right; one wider than the panel
    // starts at the left edge instead of going negative.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - w) / 2));
    text_at(size, rgb(c), text);
  };
  centred(14.0f, colour::secondary_text, status_line_text(app.table.status));
  if (shows_reconnect_line(app.conn_state)) centred(12.0f, colour::amber, "连接断开,正在重连恢复会话…");
}

// The session gave up: the game cannot go on. The hands played so far are kept by finishing.
void connection_lost_panel(DesktopApp& app) {
  text_at(14.0f, rgb(colour::red), "与服务器的连接已断开,重连未能成功,本局无法继续");
  text_at(12.0f, rgb(colour::secondary_text),
          app.table.hands.empty() ? "还没有打完的手牌;结束后可回到训练中心重新开局"
                                  : fmt::format("已打完的 {} 手会保留在会话小结中", app.table.hands.size()));
  vgap(8.0f);
  ButtonLook green{14.0f, colour::text_on_green, colour::green, colour::green, 0.0f, 8.0f};
  // The practice is ended from here, since a lost connection leaves no further hand to wait for.
  if (look_button("##end-lost", "结束对局", ImVec2(0.0f, 32.0f), green)) finish_practice(app);
}

}  // namespace

// ---- shared pieces ----------------------------------------------------------------------------

void raise_preset_row(const std::vector<RaisePreset>& presets, std::uint64_t& raise_to) {
  ButtonLook chip{12.0f, colour::strong_text, colour::dark_button, colour::border, 1.0f, 7.0f};
  for (std::size_t i = 0; i < presets.size(); ++i) {
    if (i > 0) ImGui::SameLine(0.0f, 6.0f);
    ImGui::PushID(static_cast<int>(i));
    // Writes straight into the caller's amount. In the action bar the slider is drawn afterwards,
    // so it shows the preset in the same frame. The pushed index keeps the ids of the equally
    // named buttons apart.
    if (look_button("##preset", presets[i].label, ImVec2(58.0f, 24.0f), chip)) raise_to = presets[i].amount;
    ImGui::PopID();
  }
}

bool raise_to_button(std::uint64_t& raise_to, std::uint64_t max, std::uint64_t facing, std::uint64_t min_to,
                     const LegalSet& legal, float slider_width) {
  // std::clamp requires its lower bound not to exceed the upper one. With a max of 150 and a
  // min_to of 200 both ends become 200, and the slider below is disabled.
  max = std::max(max, min_to);
  raise_to = std::clamp(raise_to, min_to, max);
  std::string label = raise_button_label(raise_to, max, facing);
  // The slider's format is printf-like; a literal '%' would be taken as a conversion.
  std::string shown = raise_slider_label(raise_to, max, facing);
  std::string format;
  // A label containing "75%" becomes "75%%", which the slider prints as "75%" again. The finished
  // text thus takes the place of the plain number on the slider.
  for (char c : shown) {
    format += c;
    if (c == '%') format += '%';
  }
  {
    FontScope f(12.0f);
    // As tall as the button beside it, so that the two share one row.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                        ImVec2(ImGui::GetStyle().FramePadding.x, (34.0f - ImGui::GetFontSize()) / 2));
    ImGui::SetNextItemWidth(slider_width);
    // The slider works through pointers to 64-bit values, so it gets local copies, and the result
    // is clamped once more before it goes back to the caller.
    ImU64 value = raise_to, lo = min_to, hi = max;
    if (lo == hi) ImGui::BeginDisabled();
    ImGui::SliderScalar("##raise_amount", ImGuiDataType_U64, &value, &lo, &hi, format.c_str(),
                        ImGuiSliderFlags_AlwaysClamp);
    if (lo == hi) ImGui::EndDisabled();
    ImGui::PopStyleVar();
    raise_to = std::clamp<std::uint64_t>(value, min_to, max);
  }
  ImGui::SameLine(0.0f, 8.0f);
  ButtonLook green{14.0f, colour::text_on_green, colour::green, colour::green, 0.0f, 9.0f};
  // The label is built again after the slider has run, so it names the amount that a click in this
  // frame would play.
  return look_button("##raise", raise_button_label(raise_to, max, facing), ImVec2(128.0f, 34.0f), green,
                     legal.range.has_value());
}

void perform_table_action(DesktopApp& app, HeroMove move) {
  // Without a legal set it is not the hero's turn to act, and a move that hero_action turns down
  // is dropped as well; neither leaves a trace in the table state.
  if (!app.table.legal) return;
  // A copy, because the table that owns the set is handed over for changing when the move is
  // recorded.
  LegalSet legal = *app.table.legal;
  std::optional<Action> action = hero_action(legal, move, app.raise_to, hero_stack(app));
  if (!action) return;
  // Takes over the amount the action really carries, so that the recorded figure and the sent one
  // agree.
  if (action->has_amount()) app.raise_to = action->to;
  record_hero_action(app.table, legal, move, app.raise_to);
  // Ends the timing of this turn, and with it the countdown in the action bar.
  app.turn_started_at.reset();
  if (app.session) app.session->commands.send(SessionCommand{SessionCommand::Act{*action}});
}

void table_continue(DesktopApp& app) {
  // Both the continue button and the automatic delay arrive here. A result that closes the session
  // leads to the finish instead of a request for another hand.
  if (app.table.hand_result && app.table.hand_result->session_over) {
    finish_practice(app);
    return;
  }
  // The request is marked in the table state first; the command follows if a session is attached.
  mark_deal_requested(app.table);
  if (app.session) app.session->commands.send(SessionCommand{SessionCommand::StartHand{}});
}

// ---- the four regions -------------------------------------------------------------------------

void table_control_panel(DesktopApp& app) {
  // The result and action views read their optional data without checking, so control_mode must
  // choose them only when a hand result or a legal set is present.
  switch (control_mode(app.table, app.conn_state)) {
    case ControlMode::ConnectionLost:
      connection_lost_panel(app);
      break;
    case ControlMode::Result:
      result_area(app);
      break;
    case ControlMode::ActionBar:
      vgap(2.0f);
      action_bar(app);
      break;
    case ControlMode::Status:
      status_line(app);
      break;
  }
}

void table_hand_header(DesktopApp& app) {
  const TableState& t = app.table;
  float row_h = 30.0f;
  float top = ImGui::GetCursorPosY();
  auto item = [&](float size, std::uint32_t c, const std::string& text, bool first) {
    if (!first) ImGui::SameLine(0.0f, 12.0f);
    // Centres texts of different sizes on one line: a text 14 px high in the row of 30 starts 8 px
    // below its top.
    ImGui::SetCursorPosY(top + (row_h - measure(size, text).y) / 2);
    text_at(size, rgb(c), text);
  };
  item(15.0f, colour::strong_text, hand_title(t.hand_no, t.hands_target, t.street), true);
  if (auto ai = ai_level_text(t.level_badge, t.level_label)) item(12.0f, colour::green, *ai, false);
  item(14.0f, colour::amber, fmt::format("底池 {}", pot_figure(t)), false);
  if (auto id = match_id_text(t.match_id)) item(11.0f, colour::dim_text, *id, false);

  ButtonLook small{13.0f, colour::strong_text, colour::dark_button, colour::border, 1.0f, 8.0f};
  float exit_w = measure(13.0f, "退出对局").x + 24.0f;
  float chart_w = measure(13.0f, "范围表 ↗").x + 24.0f;
  float right = ImGui::GetWindowContentRegionMax().x;
  // Lays the two buttons out from the right edge, with 110 px kept free beside them. With an edge
  // at 1000 and widths of 80 and 90, the chart button starts at 712; if the texts on the left
  // reach further, it starts after them.
  float x = right - 110.0f - exit_w - 8.0f - chart_w;
  ImGui::SameLine();
  ImGui::SetCursorPos(ImVec2(std::max(x, ImGui::GetCursorPosX()), top + 1.0f));
  bool chart = look_button("##charts", "范围表 ↗", ImVec2(chart_w, 28.0f), small);
  ImGui::SameLine(0.0f, 8.0f);
  ImGui::SetCursorPosY(top + 1.0f);
  bool exit = look_button("##exit", "退出对局", ImVec2(exit_w, 28.0f), small);
  if (exit) {
    // Depending on the hand number and on whether the session was saved, leaving finishes straight
    // away or opens the end-practice dialog first.
    if (exit_finishes_at_once(t.hand_no, app.session_saved)) {
      finish_practice(app);
    } else {
      app.dialog = kDialogEndPractice;
    }
  } else if (chart) {
    open_charts_on_table_hand(app);
  }
}

void table_hand_log_panel(DesktopApp& app) {
  text_at(14.0f, rgb(colour::strong_text), "牌局记录");
  vgap(4.0f);
  // A child of size 0 by 0 fills the space that is left and scrolls by itself, so the heading
  // above stays in view.
  ImGui::BeginChild("##hand_log", ImVec2(0, 0), false);
  if (app.table.streets.empty()) {
    text_at(12.0f, rgb(colour::dim_text), "等待发牌…");
  }
  for (const StreetLog& log : app.table.streets) {
    vgap(4.0f);
    text_at(12.0f, rgb(colour::green), log.name);
    if (!log.cards.empty()) {
      ImGui::SameLine();
      text_at(12.0f, rgb(colour::secondary_text), join_card_texts(log.cards));
    }
    for (const StreetAct& act : log.acts) {
      text_at(12.0f, rgb(log_actor_colour(act.by_user)), act.actor);
      ImGui::SameLine();
      text_at(12.0f, rgb(colour::strong_text), act.text);
    }
  }
  // ImGui requires this call whatever BeginChild returned, so no path may leave the function
  // before it.
  ImGui::EndChild();
}

}  // namespace quarro::ui
