/*
 * Draws the session summary from top to bottom: the figures, the sign-in offer, the baseline, the
 * quality bar, the findings, the costliest decisions and the buttons that lead on. The body takes
 * copies of the summary and its hands from the app and passes them down to drawing helpers, which
 * get their wording and colours from the summary logic. Clicks in the decision rows and the button
 * row are noted while drawing and acted on once the row or list is complete. Nothing is drawn
 * until the app holds a summary.
 */
#include "ui/pages/summary/summary_page.hpp"

#include <imgui.h>

#include <algorithm>

#include "ui/state/app.hpp"
#include "ui/chrome/dialogs.hpp"
#include "ui/pages/home/home.hpp"
#include "ui/state/navigation.hpp"
#include "ui/pages/summary/summary_logic.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

namespace {

const FrameStyle kCard{rgb(colour::card), rgb(colour::border), 1.0f, 12.0f, 16, 16, 16, 16};

// A dot of `radius` centred in a square cell of `cell` px, on the current line.
void dot(float radius, float cell, ImU32 col) {
  ImVec2 p = ImGui::GetCursorScreenPos();
  float h = std::max(cell, ImGui::GetTextLineHeight());
  ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(p.x + cell * 0.5f, p.y + h * 0.5f), radius, col, 12);
  ImGui::Dummy(ImVec2(cell, h));
}

void tiles(const SessionSummary& s) {
  float avail = available_width();
  // The 24 stands for two gaps of 12 between three tiles. With 900 px available a tile is 292
  // wide, its content 246 and the card 278 with its padding of 16 on both sides, which leaves gaps
  // of 33. On a narrow page the minimums of 180 and 8 win and the row may run past the edge.
  float tile_w = std::max((avail - 24.0f) / 3.0f, 180.0f);
  float card_w = tile_w - 46.0f + 32.0f;
  // The gaps take what the three cards leave of the row, so the row ends with the cards below.
  float gap = std::max((avail - 3.0f * card_w) / 2.0f, 8.0f);
  bool first = true;
  for (const SummaryTile& t : summary_tiles(s)) {
    if (!first) ImGui::SameLine(0, gap);
    first = false;
    framed(kCard, tile_w - 46.0f, [&] {
      text_at(22.0f, rgb(t.colour), t.value);
      if (t.tooltip) hover_tooltip(*t.tooltip);
      text_at(12.0f, rgb(colour::secondary_text), t.label);
    });
  }
  vgap(8);
}

void guest_card(DesktopApp& app) {
  card_frame([&] {
    FontScope f(13.0f);
    float row_y = ImGui::GetCursorPosY();
    ImGui::SetCursorPosY(row_y + (32.0f - ImGui::GetTextLineHeight()) * 0.5f);
    text_at(13.0f, rgb(colour::strong_text), "本节进度与决策数据暂存本设备");
    ImGui::SameLine();
    float button_w = 0;
    {
      // The label is measured at 14 px, not at the 13 px of the surrounding scope, so that the
      // right alignment below fits the button.
      FontScope b(14.0f);
      button_w = ImGui::CalcTextSize("使用 Google 登录").x + ImGui::GetStyle().FramePadding.x * 2;
    }
    float right = ImGui::GetCursorPosX() + available_width() - button_w;
    // On a narrow card the button stays behind the text instead of being pushed left over it.
    ImGui::SetCursorPos(ImVec2(std::max(ImGui::GetCursorPosX(), right), row_y));
    if (secondary_button("使用 Google 登录")) start_browser_login(app);
    wrapped_text_at(11.5f, rgb(colour::secondary_text), "用 Google 账号绑定后,评级与复盘记录会保留在云端,并可在其他设备上恢复。");
  });
  vgap(8);
}

void baseline_row(const api::BaselineInfo& info) {
  ImGui::BeginGroup();
  dot(4.0f, 10.0f, rgb(colour::green));
  ImGui::SameLine(0, 6);
  text_at(12.0f, rgb(colour::secondary_text), "评分基准");
  ImGui::SameLine(0, 8);
  wrapped_text_at(12.0f, rgb(colour::strong_text), api::baseline_coverage_text(info));
  // Closing the group makes dot, label and text a single ImGui item, so the tooltip that follows
  // belongs to the whole row.
  ImGui::EndGroup();
  hover_tooltip(baseline_gates_tooltip(info));
  vgap(8);
}

void quality_card(const SessionSummary& s) {
  card_frame([&] {
    text_at(15.0f, rgb(colour::strong_text), "决策质量分布");
    vgap(6);
    float w = available_width();
    ImVec2 p = ImGui::GetCursorScreenPos();
    // Reserves the bar's space in the layout, since draw-list shapes do not move the cursor. It
    // also remains the last item while the segments are painted, which is what the tooltip below
    // attaches to.
    ImGui::Dummy(ImVec2(w, 10));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The full-width track goes in first; with no counted decisions there are no segments and it
    // is all that shows.
    dl->AddRectFilled(p, ImVec2(p.x + w, p.y + 10), rgb(colour::border), 5.0f);
    for (const BarSegment& seg : quality_segments(s.cnt_g, s.cnt_y, s.cnt_r, w)) {
      dl->AddRectFilled(ImVec2(p.x + seg.x0, p.y), ImVec2(p.x + seg.x1, p.y + 10), rgb(seg.colour), 5.0f);
    }
    hover_tooltip(quality_bar_tooltip(s.cnt_g + s.cnt_y + s.cnt_r));
    vgap(6);
    const std::pair<std::uint32_t, std::string> legend[] = {{colour::green, "稳健 " + std::to_string(s.cnt_g)},
                                                              {colour::amber, "可优化 " + std::to_string(s.cnt_y)},
                                                              {colour::red, "显著偏离 " + std::to_string(s.cnt_r)}};
    FontScope f(12.0f);
    bool first = true;
    for (const auto& [col, text] : legend) {
      if (!first) ImGui::SameLine(0, 16);
      first = false;
      dot(4.0f, 8.0f, rgb(col));
      ImGui::SameLine(0, 6);
      text_at(12.0f, rgb(colour::strong_text), text);
    }
  });
}

void findings_card(const std::vector<HandRec>& hands, const SessionSummary& s) {
  card_frame([&] {
    text_at(15.0f, rgb(colour::strong_text), "今天的三个发现");
    vgap(3);
    for (const std::string& line : findings_lines(hands, s.top)) {
      wrapped_text_at(13.0f, rgb(colour::strong_text), line);
      vgap(2);
    }
  });
  vgap(10);
}

// One costliest-decision row, a card of its own; true when it was clicked.
bool decision_row(const DecisionRec& d, int id) {
  // No padding, so that the click area inside fills the card up to its border.
  const FrameStyle row_card{rgb(colour::card), rgb(colour::border), 1.0f, 12.0f, 0, 0, 0, 0};
  // ImGui does not accept an invisible button of zero width, hence the minimum of 1.
  float w = std::max(available_width(), 1.0f);
  bool clicked = false;
  framed(row_card, w, [&] {
    ImVec2 p = ImGui::GetCursorScreenPos();
    // The rows share one button name; the pushed row number keeps their ids apart, even when two
    // decisions come from the same hand.
    ImGui::PushID(id);
    clicked = ImGui::InvisibleButton("##top-row", ImVec2(w, 46.0f));
    ImGui::PopID();
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImU32 vc = rgb(decision_verdict_colour(d.verdict));
    float mid = p.y + 23.0f;
    dl->AddCircleFilled(ImVec2(p.x + 8.0f, mid), 5.0f, vc, 12);
    std::string loss = decision_row_loss(d);
    float loss_w = font(14.0f)->CalcTextSizeA(14.0f, FLT_MAX, 0.0f, loss.c_str()).x;
    // Title and detail are cut off before the loss figure. In a row 600 wide with a loss text of
    // 50, they end at 534.
    dl->PushClipRect(p, ImVec2(p.x + std::max(w - loss_w - 16.0f, 24.0f), p.y + 46.0f), true);
    draw_text_centred(dl, 14.0f, rgb(colour::strong_text), p.x + 24.0f, mid - 10.0f, decision_row_title(d));
    draw_text_centred(dl, 12.0f, rgb(colour::secondary_text), p.x + 24.0f, mid + 10.0f, decision_row_detail(d));
    dl->PopClipRect();
    draw_text_centred(dl, 14.0f, vc, p.x + w - 8.0f, mid, loss, true);
  });
  vgap(6);
  return clicked;
}

void top_decisions(DesktopApp& app, const SessionSummary& s) {
  vgap(6);
  text_at(15.0f, rgb(colour::strong_text), top_heading(s.top.size()));
  std::optional<std::uint32_t> open;
  int id = 0;
  for (const DecisionRec& d : s.top) {
    if (decision_row(d, id++)) open = d.hand_no;
  }
  vgap(8);
  // Opened after the loop, so the whole list is drawn before the route changes.
  if (open) open_summary_hand(app, *open);
}

void action_row(DesktopApp& app) {
  float avail = available_width();
  bool review = primary_button("进入本局整体分析(范围 · 策略)", 0.5f);
  ImGui::SameLine(0, 10);
  bool home = false, again = false;
  {
    // Both secondary buttons take a fifth of the row, as the first one does half of it.
    float w = avail * 0.2f;
    ImGui::PushID("home");
    // The button takes a share of the width still free, not pixels, so w is divided by what is
    // left on the line. Of 1000 px, w is 200; with 490 left the share is about 0.41.
    home = secondary_button("回首页", w / std::max(available_width(), 1.0f));
    ImGui::PopID();
    ImGui::SameLine(0, 10);
    again = secondary_button("再来一局", w / std::max(available_width(), 1.0f));
  }
  if (review) {
    navigate(app, Route::Review, PageEntry::Quiet);
  } else if (home) {
    request_overview(app);
    navigate(app, Route::Home, PageEntry::Quiet);
  } else if (again) {
    home_start_game(app);
  }
}

}  // namespace

void open_summary_hand(DesktopApp& app, std::uint32_t hand_no) {
  // The session's own hands, never the list of a game started since.
  auto index = hand_index_of(app.session_hands, hand_no);
  // A decision may name a hand that the stored session does not hold; the page then stays as it
  // is.
  if (!index) return;
  app.review_from_table = false;
  // The route carries the position in session_hands, not the hand number.
  app.route_param = *index;
  navigate(app, Route::HandReview, PageEntry::Quiet);
}

void summary_page_body(DesktopApp& app) {
  if (!app.last_summary) return;
  // Copies: the buttons below may replace the summary and its hands while the page is drawn.
  const SessionSummary s = *app.last_summary;
  const std::vector<HandRec> hands = app.session_hands;
  // Runs whenever the body is drawn, with the absence of the baseline as its condition; the
  // baseline row below appears once the data is there.
  request_kind_while_missing(app, !app.baseline, api::ApiKind::Baseline);
  page_scaffold([&] {
    tiles(s);
    if (shows_guest_card(app.config.token)) guest_card(app);
    if (app.baseline) baseline_row(*app.baseline);
    quality_card(s);
    vgap(8);
    if (!hands.empty()) findings_card(hands, s);
    if (!s.top.empty()) top_decisions(app, s);
    action_row(app);
  });
}

}  // namespace quarro::ui
