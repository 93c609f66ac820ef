/*
 * Paints cards into the current window's draw list, with nearly all measures derived from the
 * card's rectangle so that one drawing serves all sizes. paint_playing_card reserves the space in
 * the layout, then paints a back, an empty slot or a face. The back is layered by paint_card_back:
 * green ground, hatching, frames, ornaments, spade and an optional dimming layer. Its hatching
 * comes from hatch_segments, which lays two sets of diagonals over the inner rectangle and has
 * clip_line trim each one.
 */
#include "ui/kit/card_painter.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/kit/card_text.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {

namespace {

// Centres the box that the font measures for the text, unwrapped, which may differ slightly from
// the centre of the visible glyph.
void centred_text(ImDrawList* dl, float size, ImVec2 centre, ImU32 col, const char* text) {
  ImFont* f = font(size);
  ImVec2 ts = f->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
  dl->AddText(f, size, ImVec2(centre.x - ts.x * 0.5f, centre.y - ts.y * 0.5f), col, text);
}

void corner_text(ImDrawList* dl, float size, ImVec2 pos, ImU32 col, const char* text) {
  dl->AddText(font(size), size, pos, col, text);
}

// Clips the line through p with direction d to the rectangle (Liang-Barsky); false when outside.
bool clip_line(const ImRect& r, ImVec2 a, ImVec2 b, Segment& out) {
  float t0 = 0.0f, t1 = 1.0f;
  float dx = b.x - a.x, dy = b.y - a.y;
  // One entry per edge: left, right, top, bottom. A negative p means the line enters across that
  // edge and raises t0; a positive p means it leaves and lowers t1. For a square from 0 to 10 and
  // the line (-10,-10) to (20,20), t0 becomes 1/3 and t1 2/3, giving (0,0) to (10,10).
  const float p[4] = {-dx, dx, -dy, dy};
  const float q[4] = {a.x - r.Min.x, r.Max.x - a.x, a.y - r.Min.y, r.Max.y - a.y};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: the line is either wholly outside it or not limited by it, and the
    // division below must be skipped.
    if (p[i] == 0.0f) {
      if (q[i] < 0.0f) return false;
      continue;
    }
    float t = q[i] / p[i];
    if (p[i] < 0.0f) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 > t1) return false;
  }
  out = {a.x + t0 * dx, a.y + t0 * dy, a.x + t1 * dx, a.y + t1 * dy};
  // A line that merely touches a corner has t0 equal to t1 and counts as outside, although out has
  // been written.
  return t1 > t0;
}

}  // namespace

std::vector<Segment> hatch_segments(const ImRect& in, float s) {
  std::vector<Segment> out;
  // A spacing of zero or less would break the division and the loops below, which advance by s; an
  // empty rectangle has nothing to hatch.
  if (s <= 0.0f || in.Max.x <= in.Min.x || in.Max.y <= in.Min.y) return out;
  // Carries both ends of each line past the rectangle's sides, so clipping alone decides where a
  // segment starts and stops.
  float big = (in.Max.x - in.Min.x) + (in.Max.y - in.Min.y) + 10.0f;
  // Lines y - x = k*S, anchored to window coordinates.
  for (long k = static_cast<long>(std::floor((in.Min.y - in.Max.x) / s)); k * s <= in.Max.y - in.Min.x; ++k) {
    // c covers the values y - x takes at the corners. For a square from 0 to 10 with s = 4, k
    // starts at floor(-10 / 4) = -3; c = -12 misses and is dropped, and -8, -4, 0, 4 and 8 give
    // five segments.
    float c = k * s;  // y = x + c
    ImVec2 a(in.Min.x - big, in.Min.x - big + c), b(in.Max.x + big, in.Max.x + big + c);
    Segment seg{};
    if (clip_line(in, a, b, seg) && std::hypot(seg.x1 - seg.x0, seg.y1 - seg.y0) > 0.0f) out.push_back(seg);
  }
  // Lines x + y = k*S.
  for (long k = static_cast<long>(std::floor((in.Min.x + in.Min.y) / s)); k * s <= in.Max.x + in.Max.y; ++k) {
    // In the same square c runs from 0 to 20; 0 and 20 touch just a corner and are dropped, so 4,
    // 8, 12 and 16 remain.
    float c = k * s;  // y = c - x
    ImVec2 a(in.Min.x - big, c - (in.Min.x - big)), b(in.Max.x + big, c - (in.Max.x + big));
    Segment seg{};
    if (clip_line(in, a, b, seg) && std::hypot(seg.x1 - seg.x0, seg.y1 - seg.y0) > 0.0f) out.push_back(seg);
  }
  return out;
}

void paint_card_back(ImDrawList* dl, const ImRect& rect, bool dim) {
  float w = rect.GetWidth(), h = rect.GetHeight();
  float r = 0.16f * w;
  // The unit of the back's drawing, as if the card were 250 wide. Vertical offsets use it too, so
  // they follow the width: the corner dots at 137 J stay inside if the height exceeds about 1.1
  // times the width.
  float J = w / 250.0f;
  dl->AddRectFilled(rect.Min, rect.Max, rgb(0x1F9D6D), r);
  dl->AddRect(rect.Min, rect.Max, rgb(0x1F9D6D), r, 0, 1.0f);
  ImRect inner(rect.Min.x + 14 * J, rect.Min.y + 14 * J, rect.Max.x - 14 * J, rect.Max.y - 14 * J);
  // The floor keeps the lines apart on small cards: at a width of 50, 18 * J is 3.6 and the
  // spacing becomes 4.
  float S = std::max(18 * J, 4.0f);
  for (const Segment& s : hatch_segments(inner, S)) {
    dl->AddLine(ImVec2(s.x0, s.y0), ImVec2(s.x1, s.y1), IM_COL32(255, 255, 255, 32), 1.0f);
  }
  dl->AddRect(inner.Min, inner.Max, IM_COL32(223, 196, 120, 215), 26 * J, 0, std::max(2.5f * J, 0.8f));
  ImVec2 c = rect.GetCenter();
  const ImU32 gold = IM_COL32(229, 202, 124, 230);
  // Lower cards leave out the fine ornaments and get a relatively larger spade instead: 17 for a
  // height of 50, against 13.5 for 52.
  if (h >= 52.0f) {
    ImVec2 a(rect.Min.x + 22 * J, rect.Min.y + 22 * J), b(rect.Max.x - 22 * J, rect.Max.y - 22 * J);
    dl->AddRect(a, b, IM_COL32(158, 139, 83, 100), 20 * J, 0, std::max(1.5f * J, 0.8f));
    dl->AddCircle(c, 56 * J, gold, 48, std::max(2.5f * J, 0.8f));
    dl->AddCircle(c, 61 * J, IM_COL32(151, 132, 79, 90), 48, std::max(1.2f * J, 0.8f));
    for (float dy : {-70.0f, 70.0f}) {
      ImVec2 m(c.x, c.y + dy * J);
      dl->AddQuadFilled(ImVec2(m.x, m.y - 9 * J), ImVec2(m.x + 6 * J, m.y), ImVec2(m.x, m.y + 9 * J),
                        ImVec2(m.x - 6 * J, m.y), IM_COL32(211, 186, 113, 190));
    }
    ImVec2 star(c.x - 19 * J, c.y - 40 * J);
    float tip = std::max(11 * J, 2.0f), side = std::max(4.2f * J, 0.8f);
    const ImVec2 dirs[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    for (const ImVec2& d : dirs) {
      // The arm's direction turned by a quarter. Neighbouring arms share a side point, so the star
      // has no gaps: up and right both use (side, -side) from its centre.
      ImVec2 across(-d.y, d.x);
      ImVec2 t(star.x + d.x * tip, star.y + d.y * tip);
      ImVec2 s1(star.x + d.x * side + across.x * side, star.y + d.y * side + across.y * side);
      ImVec2 s2(star.x + d.x * side - across.x * side, star.y + d.y * side - across.y * side);
      dl->AddQuadFilled(star, s1, t, s2, gold);
    }
    for (float sx : {-87.0f, 87.0f}) {
      for (float sy : {-137.0f, 137.0f}) {
        dl->AddCircleFilled(ImVec2(c.x + sx * J, c.y + sy * J), std::max(3 * J, 0.7f), IM_COL32(190, 167, 101, 150));
      }
    }
    centred_text(dl, 0.26f * h, c, gold, "♠");
  } else {
    centred_text(dl, 0.34f * h, c, gold, "♠");
  }
  // Painted last, with the card's own corner radius, so it darkens all the layers beneath.
  if (dim) dl->AddRectFilled(rect.Min, rect.Max, IM_COL32(0, 0, 0, 150), r);
}

// face_down is tested before present, so a missing card can still show its back. The code is read
// for a face alone.
ImRect paint_playing_card(bool present, std::uint8_t code, float w, float h, bool face_down) {
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImRect rect(p, ImVec2(p.x + w, p.y + h));
  // Reserves the space and moves the layout cursor on, so the position has to be read before it.
  ImGui::Dummy(ImVec2(w, h));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  float r = 0.16f * w;
  if (face_down) {
    paint_card_back(dl, rect, false);
    return rect;
  }
  if (!present) {
    dl->AddRectFilled(rect.Min, rect.Max, IM_COL32(255, 255, 255, 6), r);
    dl->AddRect(rect.Min, rect.Max, IM_COL32(255, 255, 255, 26), r, 0, 1.0f);
    return rect;
  }
  dl->AddRectFilled(rect.Min, rect.Max, rgb(0xF5F7FA), r);
  dl->AddRect(rect.Min, rect.Max, rgb(0xB4B4B4), r, 0, 1.0f);
  float u = h / 64.0f;
  // The remainder is the suit, with 1 and 2 in red, and the quotient gives the rank: code 50 has
  // suit 2 and the label of rank 50 / 4 + 2 = 14.
  int suit = code % 4;
  ImU32 c = (suit == 1 || suit == 2) ? rgb(0xD63C4A) : rgb(0x242C36);
  std::string rank = card_rank_label(code);
  std::string symbol = card_suit_symbol(code);
  corner_text(dl, 0.3f * h, ImVec2(rect.Min.x + 5 * u, rect.Min.y + 3 * u), c, rank.c_str());
  corner_text(dl, 0.2f * h, ImVec2(rect.Min.x + 6 * u, rect.Min.y + 21 * u), c, symbol.c_str());
  ImVec2 centre = rect.GetCenter();
  centred_text(dl, 0.46f * h, ImVec2(centre.x + 3 * u, centre.y + 6 * u), c, symbol.c_str());
  return rect;
}

}  // namespace quarro::ui
