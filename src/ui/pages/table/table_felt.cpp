// The felt of the table page and the seat, card and pot painters the drill table shares.
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "game/labels.hpp"
#include "ui/state/app.hpp"
#include "ui/kit/card_painter.hpp"
#include "ui/kit/card_text.hpp"
#include "ui/pages/table/table.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {

namespace {

ImVec2 v(float x, float y) { return ImVec2(x, y); }

// Measures the text as one unwrapped line: FLT_MAX sets no width limit and the wrap width 0 turns
// wrapping off. The size passed must be the one later given to AddText, or the right-aligned and
// centred helpers below would shift.
ImVec2 measure(float size, const std::string& text) {
  return font(size)->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
}

void text_top_left(ImDrawList* dl, float size, float x, float y, ImU32 c, const std::string& text) {
  dl->AddText(font(size), size, v(x, y), c, text.c_str());
}
// x is the right edge of the text, so the measured width is subtracted first; y stays the top.
void text_top_right(ImDrawList* dl, float size, float x, float y, ImU32 c, const std::string& text) {
  dl->AddText(font(size), size, v(x - measure(size, text).x, y), c, text.c_str());
}
// x and y name the middle of the text in both directions, so a font size can change without moving
// its centre.
void text_centred(ImDrawList* dl, float size, float x, float y, ImU32 c, const std::string& text) {
  ImVec2 ts = measure(size, text);
  dl->AddText(font(size), size, v(x - ts.x / 2, y - ts.y / 2), c, text.c_str());
}

ImRect im(const Rect& r) { return ImRect(r.x0, r.y0, r.x1, r.y1); }

}  // namespace

// felt_rect keeps a margin inside the area and refuses one that is too small, in which case
// nothing is drawn. The returned felt, not the area, is what seats and board must be laid out on.
std::optional<Rect> paint_table_felt(ImDrawList* dl, const Rect& area) {
  std::optional<Rect> felt = felt_rect(area);
  if (!felt) return std::nullopt;
  float r = felt_radius(*felt);
  dl->AddRectFilled(v(felt->x0, felt->y0), v(felt->x1, felt->y1), rgb(0x0F3D2C), r);
  dl->AddRect(v(felt->x0, felt->y0), v(felt->x1, felt->y1), rgb(0x1F9D6D), r, 0, 2.0f);
  // The inner line lies 14 px inside the rim and has its own smaller radius, computed from the
  // height less those 28 px, so that its rounding suits the smaller rectangle.
  dl->AddRect(v(felt->x0 + 14, felt->y0 + 14), v(felt->x1 - 14, felt->y1 - 14), rgba(0x000000, 60),
              felt_inner_radius(*felt), 0, 1.0f);
  return felt;
}

void paint_card(ImDrawList* dl, bool present, std::uint8_t code, const Rect& rect) {
  float w = rect.width(), h = rect.height(), u = h / 74.0f, radius = 0.16f * w;
  ImVec2 a = v(rect.x0, rect.y0), b = v(rect.x1, rect.y1);
  // Valid codes are 0 to 51. A missing card and a code beyond that range both end as a faint empty
  // slot, before the code reaches the rank and suit helpers.
  if (!present || code > 51) {
    dl->AddRectFilled(a, b, rgba(0xFFFFFF, 8), radius);
    dl->AddRect(a, b, rgba(0xFFFFFF, 30), radius, 0, 1.0f);
    return;
  }
  dl->AddRectFilled(a, b, rgb(0xF5F7FA), radius);
  dl->AddRect(a, b, rgb(0xB4B4B4), radius, 0, 1.0f);
  // The remainder by 4 is the suit, and 1 and 2 are the red ones: code 50 gives 2 and is red, code
  // 51 gives 3 and is dark.
  std::uint8_t suit = code % 4;
  ImU32 c = (suit == 1 || suit == 2) ? rgb(0xD63C4A) : rgb(0x242C36);
  std::string suit_sign = card_suit_symbol(code);
  text_top_left(dl, 0.3f * h, rect.x0 + 5 * u, rect.y0 + 3 * u, c, card_rank_label(code));
  text_top_left(dl, 0.2f * h, rect.x0 + 6 * u, rect.y0 + 23 * u, c, suit_sign);
  // The large sign sits a little right of and below the card's centre, which leaves the top left
  // corner to the rank and the small sign.
  text_centred(dl, 0.46f * h, rect.cx() + 3 * u, rect.cy() + 7 * u, c, suit_sign);
}

void paint_pot(ImDrawList* dl, const Rect& felt, std::uint64_t pot, const std::array<std::optional<CardCode>, 5>& board,
               const std::string& street_name) {
  paint_pot(dl, felt, pot, board, street_name, 1.0f);
}

// Only the centre of the felt rectangle is used, so a caller can move the whole block by passing a
// shifted rectangle. k scales the slots and the vertical offsets, while the two texts keep their
// font sizes; board_block_rect relies on that.
void paint_pot(ImDrawList* dl, const Rect& felt, std::uint64_t pot, const std::array<std::optional<CardCode>, 5>& board,
               const std::string& street_name, float k) {
  float cx = felt.cx(), cy = felt.cy();
  if (pot != 0) text_centred(dl, 17.0f, cx, cy - 66 * k, rgb(colour::amber), "底池 " + std::to_string(pot));
  for (int i = 0; i < 5; ++i) {
    const std::optional<CardCode>& card = board[static_cast<std::size_t>(i)];
    // The 0 is only a filler for an empty slot: paint_card doesn't look at the code when the card
    // is absent.
    paint_card(dl, card.has_value(), card.value_or(0), board_slot_rect(cx, cy, i, k));
  }
  text_centred(dl, 12.0f, cx, cy + 53 * k, rgba(0xFFFFFF, 120), street_name);
}

// Later parts are painted over earlier ones: plate, dealer button, texts, cards, then the bet chip
// or action text, then the acting label. The scale reaches only the cards, since the plate comes
// already sized and the texts keep fixed sizes. The last three parts can lie outside the plate.
void paint_seat(ImDrawList* dl, const SeatView& seat, const Rect& plate, float felt_cx, float felt_cy, float scale,
                bool acting, bool button, float label_floor) {
  float x0 = plate.x0, y0 = plate.y0, x1 = plate.x1, y1 = plate.y1;
  Fill fill = plate_fill(seat.folded, acting);
  dl->AddRectFilled(v(x0, y0), v(x1, y1), rgba(fill.colour, fill.alpha), 11.0f);
  Stroke border = plate_border(seat.winner, acting);
  dl->AddRect(v(x0, y0), v(x1, y1), rgb(border.colour), 11.0f, 0, border.width);
  // The disc reaches 8.5 px past the plate's top and right edges (10.5 radius less the 2 px
  // inset). That's why the layout and the chip placement below reserve 9 px there.
  if (button) {
    dl->AddCircleFilled(v(x1 - 2, y0 + 2), 10.5f, rgb(0xFFFFFF));
    text_centred(dl, 11.0f, x1 - 2, y0 + 2, rgba(0x000000, 220), "D");
  }
  text_top_left(dl, 14.0f, x0 + 12, y0 + 9, rgb(seat.hero ? colour::green : colour::strong_text), seat.label);
  text_top_left(dl, 12.0f, x0 + 12, y0 + 27, rgb(colour::secondary_text), std::to_string(seat.stack));
  if (seat.all_in) text_top_right(dl, 11.0f, x1 - 12, y0 + 27, rgb(colour::red), "ALL-IN");

  std::array<Rect, 2> cards = hole_card_rects(plate, seat.hero, scale);
  for (std::size_t i = 0; i < 2; ++i) {
    const std::optional<CardCode>& card = seat.hole[i];
    const Rect& r = cards[i];
    // Face and FaceDimmed are returned only when the card is present, so dereferencing it in those
    // two cases depends on hole_card_face testing presence before it picks a face.
    switch (hole_card_face(seat, card.has_value())) {
      case CardFace::Empty: paint_card(dl, false, 0, r); break;
      case CardFace::Face: paint_card(dl, true, *card, r); break;
      case CardFace::FaceDimmed:
        paint_card(dl, true, *card, r);
        // The shade uses the same corner ratio, 0.16 of the width, as paint_card, so it covers the
        // card without square corners sticking out.
        dl->AddRectFilled(v(r.x0, r.y0), v(r.x1, r.y1), rgba(0x000000, 150), 0.16f * r.width());
        break;
      case CardFace::Back: paint_card_back(dl, im(r), false); break;
      case CardFace::BackDimmed: paint_card_back(dl, im(r), true); break;
    }
  }

  // The chip and the plain action text exclude each other. With a bet on the table the action is
  // shown only through the chip, and only if its text contains a figure.
  if (seat.bet > 0) {
    std::string text = bet_chip_text(seat.action_text, seat.bet);
    float w = measure(11.0f, text).x + 16.0f, h = 20.0f;
    // The dealer button on the plate's corner is kept free as well.
    Rect avoid = button ? Rect{x0, y0 - 9, x1 + 9, y1} : plate;
    Point c = bet_chip_centre(avoid, felt_cx, felt_cy, w, h);
    ImVec2 a = v(c.x - w / 2, c.y - h / 2), b = v(c.x + w / 2, c.y + h / 2);
    dl->AddRectFilled(a, b, rgba(0x000000, 190), 9.0f);
    dl->AddRect(a, b, rgb(colour::amber), 9.0f, 0, 1.0f);
    text_centred(dl, 11.0f, c.x, c.y, rgb(colour::amber), text);
  } else if (!seat.action_text.empty()) {
    ImVec2 ts = measure(12.0f, seat.action_text);
    text_top_left(dl, 12.0f, plate.cx() - ts.x / 2, y1 + 9, rgb(seat_action_colour(seat.winner, seat.folded)),
                  seat.action_text);
  }

  if (acting) {
    std::string text = acting_label(seat.hero);
    ImVec2 ts = measure(11.0f, text);
    // The result is where the label's lower edge goes, so the text height is taken off to get the
    // top. A hero with a bet needs a higher label because the chip sits between label and plate.
    float bottom = acting_label_bottom(plate, label_floor, seat.hero && seat.bet > 0);
    text_top_left(dl, 11.0f, plate.cx() - ts.x / 2, bottom - ts.y, rgb(colour::green), text);
  }
}

// Position and free room must be read before Dummy, which claims that room in ImGui's layout and
// moves the cursor. Painting through the draw list alone would leave the layout unaware of the
// felt.
std::optional<Rect> claim_table_felt() {
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImVec2 avail = ImGui::GetContentRegionAvail();
  if (avail.x < 1.0f || avail.y < 1.0f) return std::nullopt;
  ImGui::Dummy(avail);
  return paint_table_felt(ImGui::GetWindowDrawList(), Rect{p.x, p.y, p.x + avail.x, p.y + avail.y});
}

// Fits the whole scene first, then paints board and pot, then the seats over them. Everything is
// derived again from app.table on each call, so no geometry has to be kept in step with the state.
void table_felt(DesktopApp& app) {
  const TableState& t = app.table;
  std::optional<Rect> felt = claim_table_felt();
  if (!felt) return;
  ImDrawList* dl = ImGui::GetWindowDrawList();

  std::array<std::optional<CardCode>, 5> board;
  // Cards beyond the fifth are ignored, and streets not yet dealt leave empty slots.
  for (std::size_t i = 0; i < board.size() && i < t.board.size(); ++i) board[i] = t.board[i];
  std::vector<bool> hero;
  for (const SeatState& s : t.seats) hero.push_back(s.is_hero);
  TableScene scene = fit_table_scene(*felt, t.size, hero);
  // fit_table_scene may move the board off the felt's centre to clear the plates. Shifting the
  // rectangle by that difference brings the block to board_cy without changing its size.
  float dy = scene.board_cy - felt->cy();
  paint_pot(dl, Rect{felt->x0, felt->y0 + dy, felt->x1, felt->y1 + dy}, pot_figure(t), board,
            table_street_name(t.street), scene.board_scale);

  // Both bounds are needed: the plates follow the table size, with at least two of them, while the
  // seats are whatever the state holds. A plate without a seat isn't painted.
  for (std::size_t i = 0; i < scene.plates.size() && i < t.seats.size(); ++i) {
    bool acting = t.acting_seat && *t.acting_seat == i;
    // While hand_no is 0 no seat shows the dealer button, even though t.button may already equal a
    // seat index.
    bool button = t.hand_no != 0 && t.button == i;
    paint_seat(dl, seat_view(t.seats[i], t.street), scene.plates[i], felt->cx(), felt->cy(), scene.seat_scale, acting,
               button, felt->y0 + 14);
  }
}

}  // namespace quarro::ui
