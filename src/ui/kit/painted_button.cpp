/*
 * Draws a button by hand over an ImGui invisible button, which supplies identity, layout and
 * clicks while the draw list paints fill, outline and label. Fitted sizes use the same font
 * measurement that centres the label.
 */
#include "ui/kit/painted_button.hpp"

#include <cfloat>

namespace quarro::ui {

namespace {

ImVec2 measure(float size, const std::string& text) {
  return font(size)->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
}

}  // namespace

bool look_button(const char* id, const std::string& label, ImVec2 size, const ButtonLook& look, bool enabled) {
  // Each axis is fitted on its own: a label 60 wide gets a width of 84, 12 on either side.
  if (size.x <= 0) size.x = measure(look.text_size, label).x + 24.0f;
  if (size.y <= 0) size.y = measure(look.text_size, label).y + 10.0f;
  // Read before the invisible button, which moves the layout cursor past itself.
  ImVec2 p = ImGui::GetCursorScreenPos();
  if (!enabled) ImGui::BeginDisabled();
  bool clicked = ImGui::InvisibleButton(id, size);
  bool hovered = ImGui::IsItemHovered();
  bool held = ImGui::IsItemActive();
  if (!enabled) ImGui::EndDisabled();
  std::uint8_t alpha = enabled ? 255 : 110;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 q(p.x + size.x, p.y + size.y);
  std::uint32_t fill = held && enabled && look.pressed_fill ? *look.pressed_fill : look.fill;
  dl->AddRectFilled(p, q, rgba(fill, alpha), look.rounding);
  bool hover_outline = hovered && enabled && look.hover_alpha > 0 && (look.border_width <= 0 || look.hover_over_border);
  if (hover_outline) {
    // A borderless button still gets an outline 1 wide here.
    dl->AddRect(p, q, rgba(look.hover_border, look.hover_alpha), look.rounding, 0,
                look.border_width > 0 ? look.border_width : 1.0f);
  } else if (look.border_width > 0) {
    dl->AddRect(p, q, rgba(look.border, alpha), look.rounding, 0, look.border_width);
  }
  ImVec2 ts = measure(look.text_size, label);
  dl->AddText(font(look.text_size), look.text_size, ImVec2(p.x + (size.x - ts.x) / 2, p.y + (size.y - ts.y) / 2),
              rgba(look.text, alpha), label.c_str());
  return clicked && enabled;
}

}  // namespace quarro::ui
