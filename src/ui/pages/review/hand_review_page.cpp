/*
 * Draws the review of a single hand: street tabs, the log of the chosen street and the analysis of
 * the worst decision. hand_review_body finds the hand through review_hand_list and
 * app.route_param, limits the chosen tab to the streets there are, and passes both on to the
 * cards. A click on a tab writes app.review_street, which the next drawing of the page reads. The
 * other buttons leave the page through hand_review_back or solve_here.
 */
#include <imgui.h>

#include <algorithm>

#include "ui/state/app.hpp"
#include "ui/kit/card_painter.hpp"
#include "ui/state/navigation.hpp"
#include "ui/pages/review/hand_review_logic.hpp"
#include "ui/pages/review/review_page.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"
#include "util/format.hpp"

namespace quarro::ui {

namespace {

void street_tabs(DesktopApp& app, const HandRec& hand, std::size_t shown) {
  for (std::size_t i = 0; i < hand.streets.size(); ++i) {
    if (i > 0) ImGui::SameLine(0, 6);
    bool selected = i == shown;
    // The index keeps the ids of the chips apart even if two streets have the same name.
    ImGui::PushID(static_cast<int>(i));
    if (chip_button(hand.streets[i].name, 13.0f, rgb(selected ? colour::green : colour::dark_button),
                    rgb(selected ? colour::text_on_green : colour::secondary_text), 7.0f, 0.0f)) {
      // `shown` was worked out before the tabs were drawn, so the new street appears with the next
      // frame.
      app.review_street = i;
    }
    ImGui::PopID();
  }
}

// `shown` must be a valid index whenever the hand has streets; shown_street sees to that. Hole
// cards go to the left and the board to the right of the same row.
void street_log_card(const HandRec& hand, std::size_t shown) {
  card_frame([&] {
    float row_x = ImGui::GetCursorPosX();
    float row_w = available_width();
    for (std::size_t i = 0; i < hand.hole.size(); ++i) {
      if (i > 0) ImGui::SameLine(0, 8);
      paint_playing_card(true, hand.hole[i], 40.0f, 56.0f, false);
    }
    if (hand.streets.empty()) {
      // Holds the 56 px of a card row open, so the text below stays at the same height when there
      // are no cards.
      if (hand.hole.empty()) ImGui::Dummy(ImVec2(1, 56));
      vgap(8);
      text_at(12.0f, rgb(colour::dim_text), "本手没有记录到街道");
      return;
    }
    const StreetLog& street = hand.streets[shown];
    if (!street.cards.empty()) {
      // Five cards take 5 * 40 + 4 * 6 = 224 px. The check for an empty board above is needed, as
      // size() - 1 would wrap around at 0.
      float board_w = street.cards.size() * 40.0f + (street.cards.size() - 1) * 6.0f;
      // Joins the row of the hole cards only if some were drawn; otherwise the board starts the
      // row itself.
      if (!hand.hole.empty()) ImGui::SameLine();
      ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_x + row_w - board_w));
      for (std::size_t i = 0; i < street.cards.size(); ++i) {
        if (i > 0) ImGui::SameLine(0, 6);
        paint_playing_card(true, street.cards[i], 40.0f, 56.0f, false);
      }
    } else if (hand.hole.empty()) {
      ImGui::Dummy(ImVec2(1, 56));
    }
    vgap(8);
    if (street.acts.empty()) {
      text_at(12.0f, rgb(colour::dim_text), "本街无动作");
      return;
    }
    for (const StreetAct& act : street.acts) {
      text_at(12.0f, rgb(act.by_user ? colour::green : colour::secondary_text), act.actor);
      ImGui::SameLine(0, 8);
      text_at(12.0f, rgb(act.by_user ? colour::strong_text : 0xBEBEBE), act.text);
    }
  });
}

void decision_card(DesktopApp& app, const HandRec& hand) {
  // Filled by the button inside the card and used after card_frame has returned, so the change of
  // page does not happen in the middle of the drawing.
  std::optional<std::uint8_t> solve;
  card_frame([&] {
    float row_x = ImGui::GetCursorPosX();
    float row_w = available_width();
    // Kept so that the smaller texts to the right can be set from the top of the title: 1 or 2 px
    // lower, to sit level with its larger letters.
    float row_y = ImGui::GetCursorPosY();
    text_at(15.0f, rgb(colour::strong_text), "决策分析");
    if (!hand.worst) {
      std::string grade = "A · 本手无显著偏离";
      float w = font(13.0f)->CalcTextSizeA(13.0f, FLT_MAX, 0.0f, grade.c_str()).x;
      ImGui::SameLine();
      ImGui::SetCursorPos(ImVec2(std::max(ImGui::GetCursorPosX(), row_x + row_w - w), row_y + 2));
      text_at(13.0f, rgb(colour::green), grade);
    } else {
      const DecisionRec& d = *hand.worst;
      GradeLabel grade = grade_label(hand.verdict);
      std::string loss = "-" + shortest_decimal(d.ev.value_or(0.0)) + "bb";
      float loss_w = font(14.0f)->CalcTextSizeA(14.0f, FLT_MAX, 0.0f, loss.c_str()).x;
      float grade_w = font(13.0f)->CalcTextSizeA(13.0f, FLT_MAX, 0.0f, grade.text.c_str()).x;
      ImGui::SameLine();
      // Grade and loss end together at the right edge: with 500 px of row, a loss of 50 and a
      // grade of 90, the grade starts at 500 - 50 - 10 - 90 = 350. The maximum keeps them clear of
      // the title on a narrow card.
      ImGui::SetCursorPos(ImVec2(std::max(ImGui::GetCursorPosX(), row_x + row_w - loss_w - 10 - grade_w), row_y + 2));
      text_at(13.0f, rgb(grade.colour), grade.text);
      ImGui::SameLine(0, 10);
      ImGui::SetCursorPosY(row_y + 1);
      text_at(14.0f, rgb(grade.colour), loss);
      hover_tooltip("EV 损失(bb) = 你的动作与基准最优动作在这手牌的期望值差距;数值越大,这一手让渡的期望越多。");

      vgap(4);
      text_at(12.0f, rgb(colour::secondary_text), d.street_name + " · 你的选择:" + d.act_text);
      if (d.ev) {
        wrapped_text_at(13.0f, rgb(colour::strong_text),
                        "EV 损失 " + shortest_decimal(*d.ev) + "bb(相对基线最优动作;服务端权威评分)");
      }
      if (d.confidence) {
        GradeLabel line = confidence_line(*d.confidence);
        text_at(12.0f, rgb(line.colour), line.text);
        hover_tooltip("基准置信 = 服务端对这个决策评分的把握度(0-100%)。置信不足(如样本外场景)按口径不计入段位,非评分失误。");
      }
      if (d.is_auto) text_at(12.0f, rgb(colour::amber), "该动作为超时自动执行");
      vgap(4);
      if (chip_button("在此求解 ↗", 12.0f, rgb(colour::dark_button), rgb(colour::strong_text), 8.0f, 1.0f)) {
        solve = workbench_scope_for_street(d.street_name);
      }
      hover_tooltip("把这个决策的街道带到解算器工作台,自己搭局面研究均衡打法(不计入评分)。");
    }
    vgap(6);
    text_at(14.0f, rgb(colour::strong_text), "讲解");
    for (const std::string& line : hand_review_text(hand)) wrapped_text_at(12.0f, rgb(colour::secondary_text), "· " + line);
  });
  if (solve) solve_here(app, *solve);
}

}  // namespace

// Returns a reference into the app, not a copy. It holds only as long as that list is not changed,
// and another value of review_from_table selects the other list.
const std::vector<HandRec>& review_hand_list(const DesktopApp& app) {
  return app.review_from_table ? app.table.hands : app.session_hands;
}

void hand_review_body(DesktopApp& app) {
  const std::vector<HandRec>& list = review_hand_list(app);
  // An index past the end, for instance after the list has become shorter, draws nothing at all.
  if (app.route_param >= list.size()) return;
  // A copy: the buttons below may change the route and the lists while the page is drawn.
  const HandRec hand = list[app.route_param];
  // Only the local value is limited. app.review_street keeps what was chosen, even if this hand
  // has fewer streets.
  std::size_t shown = shown_street(hand.streets.size(), app.review_street);
  page_scaffold([&] {
    street_tabs(app, hand, shown);
    vgap(8);
    street_log_card(hand, shown);
    vgap(10);
    decision_card(app, hand);
    vgap(10);
    if (secondary_button("← 返回", 0.2f)) hand_review_back(app);
  });
}

// Goes back to the table only for a hand opened from there whose session is not saved yet, and
// clears the flag on the way. In all other cases it goes to the review list and leaves
// review_from_table as it is.
void hand_review_back(DesktopApp& app) {
  if (app.review_from_table && !app.session_saved) {
    app.review_from_table = false;
    navigate(app, Route::Table, PageEntry::Quiet);
  } else {
    navigate(app, Route::Review, PageEntry::Quiet);
  }
}

void solve_here(DesktopApp& app, std::uint8_t scope) {
  // The limit comes before the cast, so a scope above 2 still gives the widest one. Of the spec
  // only the street is set; the other fields keep their values.
  app.workbench.spec.street = static_cast<UiStreet>(std::min<std::uint8_t>(scope, 2));
  // Drops the message of an earlier spot before the workbench opens with the new street.
  app.workbench.message.reset();
  navigate(app, Route::Workbench);
}

}  // namespace quarro::ui
