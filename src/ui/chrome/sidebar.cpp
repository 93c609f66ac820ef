/*
 * Paints a navigation column in ImGui's immediate mode and tells the caller which entry was
 * clicked. Per entry, draw_sidebar lays down one invisible button and paints highlight, icon,
 * texts and badge over it through the window's draw list. Draw-list calls do not move the layout
 * cursor, so the buttons and the blank header rows alone decide where the next row starts. Nothing
 * is remembered between frames here; the active row follows from the route passed in. The footer
 * comes last because its position depends on where the rows ended.
 */
#include "ui/chrome/sidebar.hpp"

#include <imgui.h>

#include <cmath>
#include <string>

#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

// Strokes are pixel offsets from the centre, with y growing downwards: centred at (24, 27), the
// left roof line of "home" runs from (17, 26) to (24, 20). An unknown key gets a plain circle, so
// a new entry still shows something.
void draw_nav_icon(const char* key_c, float cx, float cy, unsigned int col) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  std::string key = key_c;
  const float t = 1.6f;
  auto P = [&](float x, float y) { return ImVec2(cx + x, cy + y); };
  if (key == "home") {
    dl->AddLine(P(-7, -1), P(0, -7), col, t);
    dl->AddLine(P(0, -7), P(7, -1), col, t);
    dl->AddLine(P(-5, -2), P(-5, 7), col, t);
    dl->AddLine(P(-5, 7), P(5, 7), col, t);
    dl->AddLine(P(5, 7), P(5, -2), col, t);
  } else if (key == "target") {
    dl->AddCircle(P(0, 0), 7.0f, col, 24, t);
    dl->AddCircle(P(0, 0), 3.4f, col, 16, t);
    dl->AddCircleFilled(P(0, 0), 1.1f, col, 8);
  } else if (key == "grid") {
    // Cells are 3 wide at a pitch of 5, so the columns span -7..-4, -2..1 and 3..6.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) dl->AddRect(P(-7 + i * 5, -7 + j * 5), P(-4 + i * 5, -4 + j * 5), col, 0, 0, 1.2f);
  } else if (key == "solver") {
    dl->AddLine(P(-2, -7), P(2, -7), col, t);
    dl->AddLine(P(-1.5f, -7), P(-1.5f, -2), col, t);
    dl->AddLine(P(1.5f, -7), P(1.5f, -2), col, t);
    dl->AddLine(P(-1.5f, -2), P(-6, 6), col, t);
    dl->AddLine(P(1.5f, -2), P(6, 6), col, t);
    dl->AddLine(P(-6, 6), P(6, 6), col, t);
    dl->AddLine(P(-4, 2.5f), P(4, 2.5f), col, 1.2f);
  } else if (key == "history") {
    dl->AddCircle(P(0, 0), 7.0f, col, 24, t);
    dl->AddLine(P(0, 0), P(0, -4.5f), col, t);
    dl->AddLine(P(0, 0), P(3.5f, 2), col, t);
  } else if (key == "chart") {
    dl->AddLine(P(-5, 7), P(-5, 2), col, 2.6f);
    dl->AddLine(P(0, 7), P(0, -2), col, 2.6f);
    dl->AddLine(P(5, 7), P(5, -6), col, 2.6f);
  } else if (key == "trophy") {
    dl->AddLine(P(-4.5f, -6), P(4.5f, -6), col, t);
    dl->AddBezierCubic(P(-4.5f, -6), P(-4.5f, 1), P(4.5f, 1), P(4.5f, -6), col, t);
    dl->AddBezierCubic(P(-4.5f, -5), P(-8, -5), P(-8, -1), P(-3.5f, -0.5f), col, 1.2f);
    dl->AddBezierCubic(P(4.5f, -5), P(8, -5), P(8, -1), P(3.5f, -0.5f), col, 1.2f);
    dl->AddLine(P(0, 0.5f), P(0, 4.5f), col, t);
    dl->AddLine(P(-4, 6.5f), P(4, 6.5f), col, t);
  } else if (key == "user") {
    dl->AddCircle(P(0, -3), 3.5f, col, 16, t);
    dl->AddBezierCubic(P(-6.5f, 7), P(-6, 1.5f), P(6, 1.5f), P(6.5f, 7), col, t);
  } else if (key == "table") {
    dl->AddRect(P(-7, -5), P(1, 6), col, 2.0f, 0, t);
    dl->AddRect(P(-2, -7), P(6, 4), col, 2.0f, 0, t);
  } else {
    dl->AddCircle(P(0, 0), 6.0f, col, 20, t);
  }
}

std::optional<NavItem> draw_sidebar(const std::vector<NavItem>& items, Route current, const StatusLine& status) {
  std::optional<NavItem> clicked;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float width = ImGui::GetContentRegionAvail().x;
  vgap(14);
  std::optional<std::string> last_section;
  // Without the zero spacing, gaps that react to no click would open between the rows.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const NavItem& it = items[i];
    // A heading appears when the section differs from the previous entry's. Entries without a
    // section reset the comparison, so the run A, A, none, A shows the heading A twice.
    if (it.section && it.section != last_section) {
      ImVec2 p = ImGui::GetCursorScreenPos();
      ImFont* f = font(11.0f);
      ImVec2 ts = f->CalcTextSizeA(11.0f, FLT_MAX, 0, it.section->c_str());
      dl->AddText(f, 11.0f, ImVec2(p.x + 16, p.y + (22 - ts.y) * 0.5f), rgb(colour::dim_text), it.section->c_str());
      dl->AddLine(ImVec2(p.x + 16 + ts.x + 10, p.y + 11), ImVec2(p.x + width - 16, p.y + 11), rgb(colour::border), 1.0f);
      // Reserves the heading's height in the layout; the text and line above were painted without
      // moving the cursor.
      ImGui::Dummy(ImVec2(width, 22));
    }
    last_section = it.section;
    // Taken before the button, which moves the cursor on to the next row.
    ImVec2 p = ImGui::GetCursorScreenPos();
    // The index keeps two entries with the same title from sharing an ImGui id.
    ImGui::PushID(static_cast<int>(i));
    std::string id = "导航:" + it.title;
    bool pressed = ImGui::InvisibleButton(id.c_str(), ImVec2(width, 54));
    bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    bool active = nav_item_active(it, current);
    ImVec2 a(p.x + 6, p.y + 3), b(p.x + width - 6, p.y + 54 - 3);
    if (active) {
      dl->AddRectFilled(a, b, rgb(colour::dark_button), 8.0f);
      // The marker lies in the 6 pixels left free beside the highlight.
      dl->AddRectFilled(ImVec2(p.x, p.y + 7), ImVec2(p.x + 3, p.y + 54 - 7), rgb(colour::green), 1.5f);
    } else if (hovered) {
      dl->AddRectFilled(a, b, rgb(colour::card), 8.0f);
    }
    float mid = p.y + 27;
    draw_nav_icon(it.icon.c_str(), p.x + 24, mid, active ? rgb(colour::green) : rgb(colour::secondary_text));
    ImFont* tf = font(14.0f);
    ImVec2 ts = tf->CalcTextSizeA(14.0f, FLT_MAX, 0, it.title.c_str());
    dl->AddText(tf, 14.0f, ImVec2(p.x + 46, mid - 9 - ts.y * 0.5f),
                (active || hovered) ? rgb(colour::strong_text) : rgb(colour::secondary_text), it.title.c_str());
    ImFont* sf = font(10.5f);
    ImVec2 ss = sf->CalcTextSizeA(10.5f, FLT_MAX, 0, it.subtitle.c_str());
    dl->AddText(sf, 10.5f, ImVec2(p.x + 46, mid + 11 - ss.y * 0.5f),
                active ? rgb(colour::secondary_text) : rgb(colour::dim_text), it.subtitle.c_str());
    if (it.badge) {
      ImVec2 c(p.x + width - 17, mid);
      dl->AddCircleFilled(c, 8.0f, rgb(colour::red), 16);
      ImFont* bf = font(11.0f);
      ImVec2 bs = bf->CalcTextSizeA(11.0f, FLT_MAX, 0, "!");
      dl->AddText(bf, 11.0f, ImVec2(c.x - bs.x * 0.5f, c.y - bs.y * 0.5f), IM_COL32_WHITE, "!");
    }
    // A copy is kept and returned after the loop, so the remaining rows and the footer are still
    // drawn in the frame of the click.
    if (pressed) clicked = it;
  }
  ImGui::PopStyleVar();

  // Footer, stacked upwards from the bottom edge.
  float line = font(11.0f)->FontSize;
  float footer_h = 20 + line + 4 + line + 10;
  float bottom = ImGui::GetWindowPos().y + ImGui::GetWindowHeight();
  float y = bottom - footer_h;
  // Moves the footer down only when there is room under the rows; in a short window it follows
  // them instead of covering them. The 20 skips the top padding counted in footer_h.
  if (y > ImGui::GetCursorScreenPos().y) ImGui::SetCursorScreenPos(ImVec2(ImGui::GetWindowPos().x, y + 20));
  // The spacing of 4 must match the gap counted in footer_h.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 4));
  connection_status_line(status);
  version_label();
  ImGui::PopStyleVar();
  return clicked;
}

}  // namespace quarro::ui
