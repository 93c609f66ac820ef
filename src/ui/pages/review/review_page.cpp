/*
 * Draws the review centre, with or without a session, and chooses the session it shows.
 * `review_choose_session` fills `last_summary` and `session_hands` from the newest stored session
 * when no summary is held. `review_page_body` then draws its cards from copies of both, while
 * `review_empty_body` covers the case without one. A click on a drill-down row goes through
 * `open_review_hand`, which turns it into an index into `session_hands` and changes the route.
 */
#include "ui/pages/review/review_page.hpp"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <utility>

#include "game/session_files.hpp"
#include "ui/state/app.hpp"
#include "ui/pages/home/home.hpp"
#include "ui/pages/review/review_logic.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"
#include "util/format.hpp"

namespace quarro::ui {

namespace {

// One labelled bar row: the label, then a dark track of `bar_h` from `label_w` on, leaving
// `right_w` for the texts after it. Gives the track's top left corner and width.
std::pair<ImVec2, float> bar_row(const std::string& label, float label_w, float right_w, float bar_h) {
  float row_x = ImGui::GetCursorPosX();
  float row_w = available_width();
  text_at(13.0f, rgb(colour::strong_text), label);
  ImGui::SameLine(0, 0);
  ImGui::SetCursorPosX(row_x + label_w);
  // A row 500 wide with 48 for the label and 220 for the texts leaves a track of 232; a narrow
  // window still gets 20.
  float bar_w = std::max(row_w - label_w - right_w, 20.0f);
  ImVec2 p = ImGui::GetCursorScreenPos();
  float line_h = ImGui::GetTextLineHeight();
  // Centres a track thinner than the text line; a taller one starts at the line's top.
  p.y += std::max((line_h - bar_h) * 0.5f, 0.0f);
  // Draw-list shapes take no room in the layout. The dummy reserves the track's space, so the
  // caller's next `SameLine` puts its text after the bar.
  ImGui::Dummy(ImVec2(bar_w, std::max(line_h, bar_h)));
  ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + bar_w, p.y + bar_h), rgb(colour::dark_button), 4.0f);
  return {p, bar_w};
}

void card_title(const char* title, const char* subtitle) {
  text_at(15.0f, rgb(colour::strong_text), title);
  text_at(12.0f, rgb(colour::secondary_text), subtitle);
}

void range_card(const SessionSummary& s) {
  card_frame([&] {
    card_title("范围分析", "各位置入池率 vs 黄金段位参考区间(绿带)");
    vgap(8);
    if (s.range.empty()) {
      text_at(13.0f, rgb(colour::dim_text), "本局尚无位置样本");
      // Leaves only the lambda; `card_frame` itself still runs to its end.
      return;
    }
    for (const RangeRow& row : s.range) {
      RangeMark mark = range_mark(row);
      RangeBarGeometry g = range_bar_geometry(row);
      auto [p, bar_w] = bar_row(row.pos, 48.0f, 220.0f, 14.0f);
      ImDrawList* dl = ImGui::GetWindowDrawList();
      // The reference band: green at 35 % opacity.
      dl->AddRectFilled(ImVec2(p.x + bar_w * g.band_from, p.y), ImVec2(p.x + bar_w * g.band_to, p.y + 14),
                        rgba(colour::green, 89), 4.0f);
      dl->AddCircleFilled(ImVec2(p.x + bar_w * g.marker, p.y + 7), 5.0f, rgb(mark.colour), 12);
      ImGui::SameLine(0, 10);
      text_at(13.0f, rgb(colour::strong_text), std::to_string(row.vpip) + "%");
      ImGui::SameLine(0, 8);
      text_at(11.0f, rgb(colour::secondary_text), "加注 " + std::to_string(row.pfr) + "% · " + std::to_string(row.n) + "手");
      ImGui::SameLine(0, 8);
      text_at(12.0f, rgb(mark.colour), mark.text);
    }
  });
}

void pattern_card(const SessionSummary& s) {
  card_frame([&] {
    card_title("策略诊断", "整局聚合的模式级问题");
    vgap(6);
    if (s.leaks.empty()) {
      text_at(13.0f, rgb(colour::green), "本局未检出显著模式级偏离 √");
      return;
    }
    for (const LeakNote& leak : s.leaks) {
      // Taken before the dummy moves the cursor: the dot is painted at this position and the dummy
      // then keeps its room beside the text.
      ImVec2 p = ImGui::GetCursorScreenPos();
      ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(p.x + 5, p.y + 9), 4.0f, rgb(review_verdict_colour(leak.severity)), 12);
      ImGui::Dummy(ImVec2(10, 10));
      ImGui::SameLine(0, 8);
      ImGui::BeginGroup();
      text_at(14.0f, rgb(colour::strong_text), leak.title);
      wrapped_text_at(12.0f, rgb(colour::secondary_text), leak.detail);
      ImGui::EndGroup();
      vgap(4);
    }
  });
}

void street_ev_card(const SessionSummary& s) {
  card_frame([&] {
    card_title("分街 EV 损失", "定位问题集中的街道");
    vgap(6);
    for (const StreetEv& e : s.street_ev) {
      std::uint32_t col = street_ev_colour(e.ev);
      auto [p, bar_w] = bar_row(e.street, 40.0f, 120.0f, 16.0f);
      ImDrawList* dl = ImGui::GetWindowDrawList();
      dl->AddRectFilled(p, ImVec2(p.x + bar_w * street_ev_fraction(e.ev), p.y + 16), rgb(col), 4.0f);
      ImGui::SameLine(0, 10);
      text_at(12.0f, rgb(col), shortest_decimal(e.ev) + "bb");
    }
  });
}

void drill_down(DesktopApp& app, const std::vector<HandRec>& hands) {
  text_at(15.0f, rgb(colour::strong_text), "下钻:本局手牌(按 EV 悖离降序)");
  // The click is remembered and acted on after the loop, so every row is drawn before the route
  // changes.
  std::optional<std::pair<std::uint32_t, std::size_t>> open;
  std::vector<std::size_t> order = drill_down_order(hands);
  for (std::size_t row = 0; row < order.size(); ++row) {
    const HandRec& h = hands[order[row]];
    float w = std::max(available_width(), 1.0f);
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::PushID(static_cast<int>(row));
    if (ImGui::InvisibleButton("##hand-row", ImVec2(w, 44.0f))) open = std::pair{h.hand_no, row};
    ImGui::PopID();
    // Refers to the last submitted item, so it has to stay directly behind the button, before
    // anything else is laid out.
    bool hovered = ImGui::IsItemHovered();
    if (ImGui::IsItemVisible()) {
      ImDrawList* dl = ImGui::GetWindowDrawList();
      ImVec2 q(p.x + w, p.y + 44.0f);
      dl->AddRectFilled(p, q, rgb(hovered ? colour::dark_button : colour::card), 9.0f);
      float mid = p.y + 22.0f;
      ImU32 vc = rgb(review_verdict_colour(h.verdict));
      dl->AddCircleFilled(ImVec2(p.x + 16.0f, mid), 5.0f, vc, 12);
      draw_text_centred(dl, 13.0f, rgb(colour::strong_text), p.x + 34.0f, mid - 10.0f, drill_row_title(h));
      draw_text_centred(dl, 12.0f, rgb(colour::secondary_text), p.x + 34.0f, mid + 10.0f, drill_row_cards(h));
      if (auto r = drill_row_result(h)) draw_text_centred(dl, 12.0f, rgb(r->colour), q.x - 70.0f, mid, r->text, true);
      draw_text_centred(dl, 13.0f, vc, q.x - 16.0f, mid, drill_row_loss(h), true);
    }
    vgap(4);
  }
  // The row passed on is the place in the sorted list, not the index in `hands`; it matters only
  // when no hand carries the number.
  if (open) open_review_hand(app, open->first, open->second);
}

}  // namespace

void review_choose_session(DesktopApp& app) {
  // Needs a call on every frame the page is shown, as a gap in the frame numbers is what marks a
  // new visit. Last drawn in frame 100 and now in 250, 100 differs from 249 and a scan falls due;
  // in frame 251 the numbers follow on and nothing is set.
  int frame = ImGui::GetFrameCount();
  if (app.review.drawn_frame != frame - 1) app.review.scan_due = true;
  app.review.drawn_frame = frame;
  // With a summary held the due flag stays set, so the scan still happens if the summary goes away
  // while the page is open.
  if (app.last_summary || !app.review.scan_due) return;
  // Cleared before the read, so a folder that is missing or has no readable session is not
  // searched again on every frame.
  app.review.scan_due = false;
  auto dir = sessions_dir();
  if (!dir) return;
  std::optional<SavedSession> newest = newest_saved_session(*dir);
  if (!newest) return;
  // Names in a stored session (opponents named by the server, texts of an older version) may
  // hold characters the atlas lacks.
  for (const LeakNote& leak : newest->summary.leaks) {
    want_glyphs(leak.title);
    want_glyphs(leak.detail);
  }
  for (const HandRec& h : newest->hand_log) {
    want_glyphs(h.pos);
    for (const StreetLog& street : h.streets) {
      for (const StreetAct& act : street.acts) {
        want_glyphs(act.actor);
        want_glyphs(act.text);
      }
    }
  }
  // The running game's hands stay on the table: only the review's own lists take the session.
  app.last_summary = std::move(newest->summary);
  // Replaced together with the summary, because the page draws both as one session. The moves come
  // last, after the loops above have read the texts.
  app.session_hands = std::move(newest->hand_log);
}

// The route parameter is an index into `session_hands`. Clearing `review_from_table` goes with it,
// since that flag marks a review opened from the running game, which has its own list of hands.
void open_review_hand(DesktopApp& app, std::uint32_t hand_no, std::size_t row) {
  app.review_from_table = false;
  app.route_param = drill_row_target(app.session_hands, hand_no, row);
  navigate(app, Route::HandReview, PageEntry::Quiet);
}

void review_page_body(DesktopApp& app) {
  // Draws nothing without a summary; that state belongs to `review_empty_body`.
  if (!app.last_summary) return;
  // Copies: a row's click changes the route while the rest of the page is still drawn.
  const SessionSummary s = *app.last_summary;
  const std::vector<HandRec> hands = app.session_hands;
  page_scaffold([&] {
    // Drawn in both bodies, so a running import or folder read is polled whether or not a session
    // exists.
    real_hands_section(app);
    vgap(10);
    range_card(s);
    vgap(10);
    pattern_card(s);
    vgap(10);
    street_ev_card(s);
    vgap(10);
    drill_down(app, hands);
    vgap(10);
    if (secondary_button("← 回小结", 0.2f)) navigate(app, Route::Summary, PageEntry::Quiet);
  });
}

// Importing real hands needs no practice session, so that section stands above the invitation to
// start one.
void review_empty_body(DesktopApp& app) {
  page_scaffold([&] {
    vgap(10);
    real_hands_section(app);
    vgap(10);
    card_frame([&] {
      text_at(15.0f, rgb(colour::strong_text), "还没有可复盘的会话");
      wrapped_text_at(12.0f, rgb(colour::secondary_text), "完成一节对局练习后,这里会生成范围/策略分析与逐手下钻。");
      vgap(8);
      if (primary_button("去开一节练习局", 0.3f)) home_start_game(app);
    });
  });
}

}  // namespace quarro::ui
