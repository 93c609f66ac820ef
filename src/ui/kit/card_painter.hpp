#pragma once
// Playing cards painted as vector shapes: face up, face down (the green back) or an empty slot.
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdint>
#include <vector>

namespace quarro::ui {

// Takes a width x height rectangle at the cursor (hover only) and paints the card into it.
ImRect paint_playing_card(bool present, std::uint8_t code, float width, float height, bool face_down);
void paint_card_back(ImDrawList* painter, const ImRect& rect, bool dim);

// Geometry of the back's hatching, kept apart so that it is tested without a window: every line
// segment (x0, y0, x1, y1) clipped to the inner rectangle.
struct Segment {
  float x0, y0, x1, y1;
};
std::vector<Segment> hatch_segments(const ImRect& inner, float spacing);

}  // namespace quarro::ui
