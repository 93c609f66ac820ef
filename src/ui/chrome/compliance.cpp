/*
 * Draws the compliance statement in two forms: a plain list for use inside a dialog, and a
 * first-run page with a tick box and an accept button. Both read the same table, so their wording
 * cannot differ. Nothing is kept between frames here: the caller owns the tick, and acceptance is
 * reported through the return value.
 */
#include "ui/chrome/compliance.hpp"

#include <imgui.h>

#include <algorithm>

#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

namespace {

struct StatementPart {
  const char* title;
  const char* body;
};

// Both drawing loops run to a literal 3, so adding or removing a part means changing them too.
constexpr StatementPart kParts[3] = {
    {"一、无真实货币或对价",
     "本产品内所有计分、筹码、段位均为虚拟练习统计,不可购买、赠送、转让、兑换或提现任何价值;不提供任何现金或实物奖励。"},
    {"二、不提供线上真人对战", "本产品所有对手均为人工智能,不提供任何形式的真人联机对战、好友对战或用户间互动功能。"},
    {"三、仅用于牌技训练",
     "本产品为教育类训练工具,帮助用户学习德州扑克策略、复盘决策,不是赌博产品;请理性对待训练结果。"},
};

// Shifts the cursor by half the spare width: 560 in a region of 800 moves it by 120. An item wider
// than the region stays at the left edge.
void centre_next(float width) {
  float avail = ImGui::GetContentRegionAvail().x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max((avail - width) * 0.5f, 0.0f));
}

void centred_text(float size, ImU32 col, const char* text) {
  // Pushed before the width is measured, or the text would be centred by the size of another font.
  FontScope f(size);
  centre_next(ImGui::CalcTextSize(text).x);
  ImGui::PushStyleColor(ImGuiCol_Text, col);
  ImGui::TextUnformatted(text);
  ImGui::PopStyleColor();
}

}  // namespace

void compliance_statement_body(float gap) {
  float w = available_width();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) vgap(gap);
    statement_item(w, kParts[i].title, kParts[i].body);
  }
}

bool compliance_gate_page(bool& box_ticked) {
  bool accept = false;
  vgap(36);
  // The spade tile.
  centre_next(64);
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled(p, ImVec2(p.x + 64, p.y + 64), rgb(colour::green), 16.0f);
  ImFont* f = font(34.0f);
  ImVec2 ts = f->CalcTextSizeA(34.0f, FLT_MAX, 0, "♠");
  dl->AddText(f, 34.0f, ImVec2(p.x + 32 - ts.x * 0.5f, p.y + 32 - ts.y * 0.5f), rgb(colour::text_on_green), "♠");
  // Draw-list calls do not move the layout cursor, so this reserves the 64 px square that the tile
  // was painted on.
  ImGui::Dummy(ImVec2(64, 64));
  vgap(8);
  centred_text(22.0f, rgb(colour::strong_text), "柘岚德扑AI");
  centred_text(14.0f, rgb(colour::secondary_text), "桌面原生版 · AI 德州扑克训练");
  vgap(18);

  // Leaves 24 px on each side and stops at 560: a region of 500 gives 452.
  float w = std::min(ImGui::GetContentRegionAvail().x - 48.0f, 560.0f);
  for (int i = 0; i < 3; ++i) {
    if (i > 0) vgap(10);
    centre_next(w);
    statement_item(w, kParts[i].title, kParts[i].body);
  }
  vgap(14);

  {
    FontScope body(14.0f);
    const char* label = "我已阅读并理解以上三连声明(可按回车)";
    // The width that the checkbox will take: a square of frame height, the inner spacing and the
    // label, all measured in the font pushed above.
    float box_w = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(label).x;
    centre_next(box_w);
    ImGui::Checkbox(label, &box_ticked);
  }
  vgap(6);
  centre_next(w);
  {
    FontScope big(15.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 10.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleColor(ImGuiCol_Button, rgb(colour::green));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgb(colour::green));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, rgb(colour::pressed_green));
    ImGui::PushStyleColor(ImGuiCol_Text, rgb(colour::text_on_green));
    // Read after the checkbox has run, so a tick enables the button in the same frame.
    ImGui::BeginDisabled(!box_ticked);
    if (ImGui::Button("进入产品", ImVec2(w, 44)) && box_ticked) accept = true;
    ImGui::EndDisabled();
    ImGui::PopStyleColor(4);
    ImGui::PopStyleVar(2);
  }
  return accept;
}

}  // namespace quarro::ui
