#pragma once
// The one button drawn by hand: fill, optional border, rounded corners and centred text, so that
// its look follows the page rather than ImGui's frame style.
#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>

#include "ui/kit/theme.hpp"

namespace quarro::ui {

// A disabled button is greyed and never reports a click. A size of 0 fits the text.
struct ButtonLook {
  float text_size = 14.0f;
  std::uint32_t text = colour::strong_text;
  std::uint32_t fill = colour::dark_button;
  std::uint32_t border = colour::border;
  float border_width = 0.0f;
  float rounding = 8.0f;
  // The outline while the pointer is over the button; alpha 0 draws none. A button without a
  // border always shows it; one with a border shows it instead of the border when asked to.
  std::uint32_t hover_border = 0xFFFFFF;
  std::uint8_t hover_alpha = 60;
  bool hover_over_border = false;
  // The fill while the button is held down.
  std::optional<std::uint32_t> pressed_fill;
};

bool look_button(const char* id, const std::string& label, ImVec2 size, const ButtonLook& look, bool enabled = true);

}  // namespace quarro::ui
