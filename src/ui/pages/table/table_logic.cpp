/*
 * Computes what the table page shows and where: texts, colours, rectangles, button states and the
 * action a click stands for. Nothing here draws or keeps state; each result follows from the
 * arguments. On the felt side, fit_table_scene drives the work, trying plate and board sizes until
 * seats, labels and board stop overlapping. On the action side, bar_buttons decides which move is
 * open and hero_action asks it again before building the action, so display and click follow the
 * same rule. Chip amounts are unsigned, which is why sums saturate and differences are guarded.
 */
#include "ui/pages/table/table_logic.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "game/labels.hpp"
#include "ui/kit/theme.hpp"
#include "util/format.hpp"
#include "util/utf8.hpp"

namespace quarro::ui {

namespace {

// The test compares with max - b, which can't wrap, so an overflow is noticed before the sum is
// formed.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

// Rounds halves away from zero; negative gives 0, too large saturates, NaN gives 0.
std::uint64_t to_chips(double x) {
  // Written as a negated comparison on purpose: NaN compares false with everything, so it's caught
  // here together with zero and negatives.
  if (!(x > 0.0)) return 0;
  double r = std::round(x);
  // As a double this literal is 2^64, the first value that no longer fits. Converting such a value
  // would be undefined behaviour, so the test has to come before the cast.
  if (r >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(r);
}

}  // namespace

// ---- page and header --------------------------------------------------------------------------

std::uint64_t pot_figure(const TableState& table) {
  // Adds the bets still in front of the seats to the collected pot: a pot of 300 with bets of 50
  // and 100 shows 450.
  std::uint64_t pot = table.pot;
  for (const SeatState& s : table.seats) pot = sat_add(pot, s.bet);
  return pot;
}

// Any street number from 3 up reads as the river.
std::string table_street_name(std::uint64_t street) {
  switch (street) {
    case 0: return "翻前";
    case 1: return "翻牌";
    case 2: return "转牌";
    default: return "河牌";
  }
}

std::string hand_title(std::uint32_t hand_no, std::uint32_t hands_target, std::uint64_t street) {
  if (hand_no == 0) return "准备中";
  return fmt::format("第 {}/{} 手 · {}", hand_no, hands_target, table_street_name(street));
}

// The badge decides: without it there is no text at all, even if a label is set.
std::optional<std::string> ai_level_text(const std::string& badge, const std::string& label) {
  if (badge.empty()) return std::nullopt;
  if (label.empty()) return "AI " + badge;
  return fmt::format("AI {}·{}", badge, label);
}

std::optional<std::string> match_id_text(const std::string& match_id) {
  if (match_id.empty()) return std::nullopt;
  // Count characters, not bytes, so that an id from the server never gets cut inside one.
  return "· 局号 " + std::string(utf8::first_chars(match_id, 13));
}

// A hand result outranks a legal set, so the action bar stays hidden while a result is on display.
ControlMode control_mode(const TableState& table) {
  if (table.hand_result) return ControlMode::Result;
  if (table.legal) return ControlMode::ActionBar;
  return ControlMode::Status;
}

// A connection given up outranks everything in the table state, including a result or an open
// turn.
ControlMode control_mode(const TableState& table, std::optional<ConnState> state) {
  if (connection_lost(state)) return ControlMode::ConnectionLost;
  return control_mode(table);
}

// The session reports Closed only when it gave up: a close the window asks for drops the session
// first, so that report is never read.
bool connection_lost(std::optional<ConnState> state) { return state == ConnState::Closed; }

std::string status_line_text(const std::string& status) { return status.empty() ? "对局进行中…" : status; }

bool shows_reconnect_line(std::optional<ConnState> state) { return state == ConnState::Reconnecting; }

bool exit_finishes_at_once(std::uint32_t hand_no, bool practice_finished) {
  return hand_no == 0 || practice_finished;
}

// ---- felt geometry ----------------------------------------------------------------------------

Rect keep_rect_inside(const Rect& r, const Rect& c) {
  float w = r.width(), h = r.height();
  // The size is never changed. If r is wider than c, the inner max picks c's left edge and r
  // sticks out on the right: a width of 120 in a container from 0 to 100 ends up at 0 to 120. The
  // next line does the same for the height.
  float left = std::min(std::max(r.x0, c.x0), std::max(c.x0, c.x1 - w));
  float top = std::min(std::max(r.y0, c.y0), std::max(c.y0, c.y1 - h));
  return {left, top, left + w, top + h};
}

// The minimum applies after the 24 px margins, so the area itself must be at least 248 by 208.
std::optional<Rect> felt_rect(const Rect& area) {
  Rect f{area.x0 + 24, area.y0 + 24, area.x1 - 24, area.y1 - 24};
  if (f.width() < 200 || f.height() < 160) return std::nullopt;
  return f;
}

// Dividing by 2.2 keeps the radius just under half the height, so the ends never quite become
// semicircles. The cap of 90 takes over at a height of 198.
float felt_radius(const Rect& felt) { return std::min(felt.height() / 2.2f, 90.0f); }
float felt_inner_radius(const Rect& felt) { return std::min((felt.height() - 28.0f) / 2.2f, 80.0f); }

// Sizes 0 and 1 count as 2, so the circle of seats is never divided by zero.
std::uint64_t layout_seat_count(std::uint64_t table_size) { return std::max<std::uint64_t>(table_size, 2); }

// Tables under seven seats keep full size. With nine, each seat asks for 82 px of width, 738 in
// all: a felt 600 wide gives about 0.81, and one narrower than about 517 stops at 0.7.
float seat_scale(std::uint64_t table_size, float felt_width) {
  if (table_size < 7) return 1.0f;
  float s = felt_width / (82.0f * static_cast<float>(layout_seat_count(table_size)));
  return std::clamp(s, 0.7f, 1.0f);
}

std::vector<Rect> seat_plates(const Rect& felt, std::uint64_t table_size, const std::vector<bool>& hero) {
  return seat_plates_scaled(felt, table_size, hero, seat_scale(table_size, felt.width()));
}

std::vector<Rect> seat_plates_scaled(const Rect& felt, std::uint64_t table_size, const std::vector<bool>& hero,
                                     float s, float spread) {
  // Far more seats than any table has would only be a broken message; keep the loop bounded.
  std::uint64_t n = std::min<std::uint64_t>(layout_seat_count(table_size), 64);
  // The plates are centred on an ellipse through the felt's edges and then pushed back so that
  // they pass the edge by at most 4 px. A spread widens both the ellipse and those bounds.
  float cx = felt.cx(), cy = felt.cy(), rx = felt.width() / 2 + spread, ry = felt.height() / 2 + spread;
  Rect bounds{felt.x0 - 4 - spread, felt.y0 - 4 - spread, felt.x1 + 4 + spread, felt.y1 + 4 + spread};
  std::vector<Rect> out;
  out.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    // The added 90 degrees put seat 0 at the bottom, because y grows downwards on the screen. The
    // others follow clockwise: with four seats the order is bottom, left, top, right.
    double a = (static_cast<double>(i) * 360.0 / static_cast<double>(n) + 90.0) * std::numbers::pi / 180.0;
    float x = cx + rx * static_cast<float>(std::cos(a));
    float y = cy + ry * static_cast<float>(std::sin(a));
    // A hero list shorter than the table is allowed; seats past its end count as opponents.
    bool big = i < hero.size() && hero[i];
    // The hero's plate holds the hero's cards, which never shrink below 82 %: it keeps at least
    // the smallest seat scale when a crowded felt shrinks the others further.
    float k = big ? std::max(s, 0.7f) : s;
    float w = (big ? 196.0f : 168.0f) * k, h = (big ? 124.0f : 92.0f) * k;
    // Beside the hero's cards (right-aligned, at least 82 %) the stack figure needs its own room.
    if (big) w = std::max(w, kHeroPlateMinWidth);
    out.push_back(keep_rect_inside({x - w / 2, y - h / 2, x + w / 2, y + h / 2}, bounds));
  }
  return out;
}

std::string seat_label(const std::string& pos, const std::string& name) {
  return pos.empty() ? name : fmt::format("{} · {}", pos, name);
}

SeatView seat_view(const SeatState& seat) {
  SeatView v;
  v.label = seat_label(seat.pos, seat.name);
  v.action_text = seat.act;
  v.stack = seat.stack;
  v.bet = seat.bet;
  v.hole = seat.hole;
  v.hero = seat.is_hero;
  v.folded = seat.folded;
  v.all_in = seat.all_in;
  v.shown = seat.shown;
  v.winner = seat.winner;
  return v;
}

// Blanks an action left over from an earlier street: a raise on the flop no longer shows on the
// turn until that seat acts again. The bet and the flags stay as they are.
SeatView seat_view(const SeatState& seat, std::uint64_t current_street) {
  SeatView v = seat_view(seat);
  if (seat.act_street != current_street) v.action_text.clear();
  return v;
}

// Folded is tested first, so it wins over acting. Its alpha of 140 lets the felt show through the
// plate.
Fill plate_fill(bool folded, bool acting) {
  if (folded) return {colour::card, 140};
  return {acting ? colour::dark_button : colour::card, 255};
}

// The winner's border takes precedence over the acting one; both are thicker than the plain
// border.
Stroke plate_border(bool winner, bool acting) {
  if (winner) return {colour::amber, 2.2f};
  if (acting) return {colour::green, 2.2f};
  return {colour::border, 1.0f};
}

// An action text with a figure already names an amount and is kept; one without is replaced by the
// bet, so "跟注" with a bet of 50 gives "50 ●". The byte scan works on UTF-8 because the bytes of
// multi-byte characters never fall in the range of ASCII digits.
std::string bet_chip_text(const std::string& action_text, std::uint64_t bet) {
  bool digit = std::any_of(action_text.begin(), action_text.end(), [](char c) { return c >= '0' && c <= '9'; });
  return fmt::format("{} ●", digit ? action_text : std::to_string(bet));
}

// Starts from the point the simpler overload gives and moves on towards the felt's centre until
// the whole chip is clear of the plate, since that overload knows nothing of the chip's size.
Point bet_chip_centre(const Rect& plate, float felt_cx, float felt_cy, float chip_w, float chip_h) {
  Point c = bet_chip_centre(plate, felt_cx, felt_cy);
  float dx = felt_cx - plate.cx(), dy = felt_cy - plate.cy();
  float len = std::sqrt(dx * dx + dy * dy);
  // A plate exactly on the felt's centre has no direction to step in, and dividing by this length
  // would give NaN.
  if (len <= 0) return c;
  dx /= len;
  dy /= len;
  auto chip = [&](Point p) { return Rect{p.x - chip_w / 2, p.y - chip_h / 2, p.x + chip_w / 2, p.y + chip_h / 2}; };
  // Step along the same direction until a 2 px gap separates the chip from its plate.
  Rect grown{plate.x0 - 2, plate.y0 - 2, plate.x1 + 2, plate.y1 + 2};
  // The cap of 200 steps, 400 px in all, bounds the loop even if the chip never gets clear.
  for (int i = 0; i < 200 && rects_overlap(chip(c), grown); ++i) {
    c.x += dx * 2;
    c.y += dy * 2;
  }
  return c;
}

// Leaves the plate by half its size plus a margin along the direction to the centre. For a 168 by
// 92 plate straight left of the centre that is 102 px, 18 past the edge. On a diagonal it's only
// about 72 by 41, still inside the plate, which is why the sized overload steps further.
Point bet_chip_centre(const Rect& plate, float felt_cx, float felt_cy) {
  float dx = felt_cx - plate.cx(), dy = felt_cy - plate.cy();
  float len = std::sqrt(dx * dx + dy * dy);
  // With no distance, dx and dy stay 0 and the result is the plate's own centre.
  if (len > 0) {
    dx /= len;
    dy /= len;
  }
  return {plate.cx() + (plate.width() / 2 + 18) * dx, plate.cy() + (plate.height() / 2 + 12) * dy};
}

std::uint32_t seat_action_colour(bool winner, bool folded) {
  if (winner) return colour::amber;
  if (folded) return colour::dim_text;
  return colour::strong_text;
}

std::string acting_label(bool hero) { return hero ? "轮到你行动" : "思考中…"; }

// Smaller y is higher up, so the max stops the label from rising above the floor. A plate starting
// at 200 puts the label's bottom at 191, or at 173 when the hero's chip needs the space.
float acting_label_bottom(const Rect& plate, float label_floor, bool hero_with_bet) {
  return std::max(plate.y0 - (hero_with_bet ? 27.0f : 9.0f), label_floor);
}

// Both layouts put the cards 8 px above the plate's bottom with 6 px between them. The hero's are
// right-aligned and never go below 82 %: at full size they start 132 px from the right edge, which
// leaves 64 px of a 196 px plate for the texts.
std::array<Rect, 2> hole_card_rects(const Rect& plate, bool hero, float s) {
  float bottom = plate.y1 - 8;
  if (hero) {
    float t = std::max(s, 0.82f);
    float w = 58 * t, h = 82 * t;
    float x = plate.x1 - 2 * w - 16;
    return {Rect{x, bottom - h, x + w, bottom}, Rect{x + w + 6, bottom - h, x + 2 * w + 6, bottom}};
  }
  // The small tolerance in the test below keeps a scale that float steps brought to just about 0.7
  // in the centred arrangement.
  float w = 27 * s, h = 38 * s;
  // On plates below the smallest regular scale the centred pair would run into the stack's
  // figure; they move to the right edge as the hero's do.
  float x = s < 0.7f - 1e-4f ? plate.x1 - 2 * w - 6 - 8 : plate.cx() - w - 3;
  return {Rect{x, bottom - h, x + w, bottom}, Rect{x + w + 6, bottom - h, x + 2 * w + 6, bottom}};
}

// The order of the tests is the rule. A face-down seat shows backs whatever else is set; a missing
// card is an empty slot; then the hero's and the shown cards appear face up. Showing cancels the
// dimming of a folded hand, so a hero who folded without showing sees dimmed faces and an opponent
// in that state has dimmed backs.
CardFace hole_card_face(const SeatView& seat, bool present) {
  bool dim_back = seat.folded && !seat.shown;
  if (seat.face_down) return dim_back ? CardFace::BackDimmed : CardFace::Back;
  if (!present) return CardFace::Empty;
  if (seat.hero || seat.shown) {
    return seat.hero && seat.folded && !seat.shown ? CardFace::FaceDimmed : CardFace::Face;
  }
  return dim_back ? CardFace::BackDimmed : CardFace::Back;
}

// The slots are 52 wide at a step of 62, which leaves 10 between them. At scale 1 the first begins
// 150 left of cx and the fifth ends 150 right of it.
Rect board_slot_rect(float cx, float cy, int i, float k) {
  float x = cx - 150 * k + 62.0f * k * static_cast<float>(i);
  return {x, cy - 43 * k, x + 52 * k, cy + 31 * k};
}

Rect board_block_rect(float cx, float cy, float k) {
  // The pot line's 17 pt text is centred 66 above the centre, the 12 pt street name 53 below.
  float top = std::min(cy - 66 * k - 10, cy - 43 * k);
  // The 7 here and the 10 above are not multiplied by k because the texts keep their size when the
  // board shrinks. At scale 1 the block runs from 76 above the centre to 60 below.
  float bottom = std::max(cy + 53 * k + 7, cy + 31 * k);
  return {cx - 150 * k, top, cx + 140 * k, bottom};
}

// The comparisons are strict, so rectangles that merely touch don't overlap. The board can
// therefore be set right against a plate without counting as a clash.
bool rects_overlap(const Rect& a, const Rect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// fit_table_scene reserves this band whether or not the hero is acting, so the layout doesn't jump
// when the turn comes round.
Rect hero_label_band(const Rect& plate) {
  // The acting label ends 27 above a hero with a bet; the chip's 20 px sit in between.
  return {plate.cx() - 60, plate.y0 - 40, plate.cx() + 60, plate.y0};
}

namespace {

// The board's centre height for these shapes: the felt's centre when the block is free there,
// else the height nearest to it between the shapes above and below the block's columns.
std::optional<float> board_centre_y(const std::vector<Rect>& shapes, float cx, float cy, float k) {
  // Worked example at scale 1: a plate ending at 200 above and one starting at 420 below allow
  // centres from 200 + 76 = 276 to 420 - 60 = 360. A felt centre of 270 is moved to 276; one of
  // 300 stays.
  Rect block = board_block_rect(cx, cy, k);
  // These far-off limits stand for "nothing there": without shapes in its columns the board stays
  // at the felt's centre.
  float above = -1e9f, below = 1e9f;
  for (const Rect& r : shapes) {
    if (r.x1 <= block.x0 || r.x0 >= block.x1) continue;  // not in the board's columns
    if (r.cy() < cy) {
      above = std::max(above, r.y1);
    } else {
      below = std::min(below, r.y0);
    }
  }
  float up = cy - block.y0, down = block.y1 - cy;  // the block's extent around its centre
  float lo = above + up, hi = below - down;  // allowed centres
  // The gap is lower than the block, and std::clamp may not be called with its bounds reversed.
  if (lo > hi) return std::nullopt;
  return std::clamp(cy, lo, hi);
}

}  // namespace

// Walks a list of compromises from the mildest to the strongest and stops at the first without a
// clash. If none is free of clashes, the scene keeps the last attempt with fits set to false, so
// the caller still gets plates and a board position.
TableScene fit_table_scene(const Rect& felt, std::uint64_t table_size, const std::vector<bool>& hero) {
  float base = seat_scale(table_size, felt.width());
  float cx = felt.cx(), cy = felt.cy();
  TableScene scene;
  // Steps: the plates shrink to the smallest seat scale (their texts keep their sizes, so no
  // further), then the board shrinks down to 55 %.
  // Last, the seats may use the felt's 20 px rim.
  struct Try {
    float s, board_k, spread;
  };
  std::vector<Try> tries;
  float floor = std::min(base, 0.6f);
  // Each step takes off 5 % of the starting scale: from 1.0 the tries are 1.0, 0.95 and so on to
  // 0.65, and the next loop begins at 0.6 with the board still at full size. The 1e-4 in these
  // loops absorbs the rounding that repeated subtraction builds up.
  for (float s = base; s > floor + 1e-4f; s -= 0.05f * base) tries.push_back({s, 1.0f, 0.0f});
  for (float k = 1.0f; k > 0.55f - 1e-4f; k -= 0.05f) tries.push_back({floor, k, 0.0f});
  for (float spread = 5.0f; spread <= 20.0f; spread += 5.0f) tries.push_back({floor, 0.55f, spread});
  // A full table at the smallest window: the plates go on shrinking a little on the felt's rim.
  for (float s = floor - 0.025f; s > 0.5f - 1e-4f; s -= 0.025f) tries.push_back({s, 0.55f, 20.0f});
  for (const Try& attempt : tries) {
    float s = attempt.s, board_k = attempt.board_k;
    std::vector<Rect> plates = seat_plates_scaled(felt, table_size, hero, s, attempt.spread);
    // Each plate with room for the dealer button, a disc on its top right corner.
    std::vector<Rect> shapes;
    for (const Rect& p : plates) shapes.push_back({p.x0, p.y0 - 9, p.x1 + 9, p.y1});
    // The bands are appended after all the plates, so an index from plates.size() on means a band;
    // the own_band test below depends on that order.
    for (std::size_t i = 0; i < plates.size() && i < hero.size(); ++i) {
      if (hero[i]) shapes.push_back(hero_label_band(plates[i]));
    }
    std::optional<float> board_y = board_centre_y(shapes, cx, cy, board_k);
    Rect block = board_block_rect(cx, board_y.value_or(cy), board_k);
    // A hero's band ends where its plate begins (its button room aside), so every pair counts
    // but a plate with its own band.
    bool clash = !board_y;
    for (std::size_t i = 0; i < shapes.size() && !clash; ++i) {
      if (rects_overlap(shapes[i], block)) clash = true;
      for (std::size_t j = i + 1; j < shapes.size() && !clash; ++j) {
        bool own_band = j >= plates.size() && i < hero.size() && hero[i];
        clash = !own_band && rects_overlap(shapes[i], shapes[j]);
      }
    }
    // The plates can be moved out only here, because the loop above still reads their count.
    scene.plates = std::move(plates);
    scene.seat_scale = s;
    scene.board_scale = board_k;
    scene.board_cy = board_y.value_or(cy);
    scene.fits = !clash;
    if (!clash) break;
  }
  return scene;
}

// ---- action bar -------------------------------------------------------------------------------

BarAmounts bar_amounts(const TableState& table, const LegalSet& legal) {
  return {legal.call_amt.value_or(0), legal.facing.value_or(0), table.seats.empty() ? 0 : table.seats[0].stack};
}

// Check and call share one button, chosen by whether there is anything to call. The label is
// capped at the stack: a call of 500 with 300 left reads "跟注 300". hero_action uses the same
// result to accept or refuse a click.
BarButtons bar_buttons(const LegalSet& legal, std::uint64_t hero_stack) {
  BarButtons b;
  b.fold_enabled = legal.can_fold;
  std::uint64_t call = legal.call_amt.value_or(0);
  if (call > 0) {
    b.check_or_call = HeroMove::Call;
    b.check_or_call_text = fmt::format("跟注 {}", std::min(call, hero_stack));
    b.check_or_call_enabled = true;
  } else {
    b.check_or_call = HeroMove::Check;
    b.check_or_call_text = "过牌";
    // A call amount of 0 is the server saying there is nothing to call.
    b.check_or_call_enabled = legal.can_check || legal.call_amt.has_value();
  }
  // Raising needs both chips and a range in the legal set; otherwise bar_row_width reserves room
  // for a note in its place.
  b.raise_area = hero_stack > 0 && legal.range.has_value();
  return b;
}

namespace {
constexpr float kFoldW = 96.0f, kCallGap = 10.0f, kSeparatorW = 13.0f, kRaiseButtonW = 8.0f + 128.0f;
constexpr float kCountdownW = 12.0f + 130.0f, kChipW = 58.0f, kChipGap = 6.0f, kNoRaiseNoteW = 120.0f;

// The test for 0 matters because n - 1 is unsigned and would wrap round to a huge count. Five
// presets take 5 * 58 + 4 * 6 = 314.
float presets_width(std::size_t n) {
  return n == 0 ? 0.0f : static_cast<float>(n) * kChipW + static_cast<float>(n - 1) * kChipGap;
}
}  // namespace

// The presets are counted as a row of their own against the slider with its button, so the raise
// area is as wide as the wider of the two.
float bar_row_width(const BarWidths& w, std::size_t presets, bool raise_area, bool countdown) {
  float raise = raise_area ? std::max(presets_width(presets), w.slider + kRaiseButtonW) : kNoRaiseNoteW;
  return kFoldW + kCallGap + w.call + kSeparatorW + raise + (countdown ? kCountdownW : 0.0f);
}

// Starts from the default widths and gives up room in order: the slider first, then up to 30 px of
// the call button, then the slider again down to 120. If the row is still too wide after that,
// these minimum widths stand.
BarWidths bar_widths(float available, std::size_t presets, bool raise_area, bool countdown) {
  BarWidths w;
  float over = bar_row_width(w, presets, raise_area, countdown) - available;
  if (raise_area && over > 0) {
    // Below the presets' width a shorter slider gains nothing, so the first cut stops there. With
    // five presets, 314 wide, and 136 for the raise button, that is at a slider of 178.
    float cut = std::min(over, std::max(0.0f, w.slider + kRaiseButtonW - presets_width(presets)));
    w.slider -= cut;
    over -= cut;
  }
  if (over > 0) {
    float cut = std::min(over, 30.0f);
    w.call -= cut;
    over -= cut;
  }
  if (raise_area && over > 0) w.slider = std::max(120.0f, w.slider - over);
  return w;
}

// Returns none for a move the bar doesn't offer, so a check can't go out while there is something
// to call, nor a call when there is nothing. A raise amount outside the range is pulled into it,
// not refused.
std::optional<Action> hero_action(const LegalSet& legal, HeroMove move, std::uint64_t raise_to,
                                  std::uint64_t hero_stack) {
  BarButtons b = bar_buttons(legal, hero_stack);
  switch (move) {
    case HeroMove::Fold:
      if (!b.fold_enabled) return std::nullopt;
      return Action::fold();
    case HeroMove::Check:
      if (b.check_or_call != HeroMove::Check || !b.check_or_call_enabled) return std::nullopt;
      return Action::check();
    case HeroMove::Call:
      if (b.check_or_call != HeroMove::Call) return std::nullopt;
      return Action::call();
    case HeroMove::BetOrRaise: {
      if (!legal.range) return std::nullopt;
      std::uint64_t to = clamp_raise(raise_to, *legal.range);
      // The same amount becomes a raise when there is a bet to face and a bet when there is none.
      return legal.facing.value_or(0) > 0 ? Action::raise_to(to) : Action::bet_to(to);
    }
  }
  return std::nullopt;
}

// If the range's maximum lies below its minimum, the minimum serves as both ends. std::clamp needs
// that, since reversed bounds are undefined behaviour.
std::uint64_t range_max(const BetRange& range) { return std::max(range.max_to, range.min_to); }

std::uint64_t clamp_raise(std::uint64_t raise_to, const BetRange& range) {
  return std::clamp(raise_to, range.min_to, range_max(range));
}

// Facing 100 with 100 to call, a pot of 250 and a minimum of 200, half pot is 100 + 0.5 * 350 =
// 275, rounded to 280. The others become 200, 330 and 450, and the last is the maximum.
std::vector<RaisePreset> raise_presets(std::uint64_t facing, std::uint64_t call, std::uint64_t pot,
                                       std::uint64_t min_to, std::uint64_t max) {
  max = std::max(max, min_to);
  struct Sized {
    const char* label;
    double f;
  };
  static constexpr Sized kSized[] = {{"最小", 0.0}, {"½池", 0.5}, {"⅔池", 0.66}, {"满池", 1.0}};
  std::vector<RaisePreset> out;
  auto add = [&](const char* label, std::uint64_t amount) {
    // Comparing with the last entry is enough because the amounts never decrease. The earlier
    // label stays: with a maximum of 300 in the example above, "⅔池" already reaches it, and "满池"
    // and "全下" are dropped.
    if (!out.empty() && out.back().amount == amount) return;
    out.push_back({label, amount});
  };
  for (const Sized& p : kSized) {
    double x = call > 0 ? static_cast<double>(facing) + p.f * (static_cast<double>(call) + static_cast<double>(pot))
                        : p.f * static_cast<double>(pot);
    std::uint64_t rounded = to_chips(x / 10.0);
    // Amounts are rounded to tens by dividing first; the check keeps the multiplication back from
    // overflowing.
    std::uint64_t amount = rounded > std::numeric_limits<std::uint64_t>::max() / 10
                               ? std::numeric_limits<std::uint64_t>::max()
                               : rounded * 10;
    add(p.label, std::clamp(amount, min_to, max));
  }
  add("全下", max);
  return out;
}

std::string raise_button_label(std::uint64_t raise_to, std::uint64_t max, std::uint64_t facing) {
  // Tested before the facing amount, so a bet or raise of everything gets the same label.
  if (raise_to >= max) return "全下";
  return facing > 0 ? fmt::format("加注至 {}", raise_to) : fmt::format("下注 {}", raise_to);
}

// One bb is 20 chips. Halving and rounding gives tenths of a bb, which the division by 10 turns
// back: 50 chips become 25 and then 2.5, and 25 chips become 13 and then 1.3.
std::string chips_bb_text(std::uint64_t chips) {
  return shortest_decimal(static_cast<double>(to_chips(static_cast<double>(chips) * 0.5)) / 10.0);
}

std::string raise_slider_label(std::uint64_t raise_to, std::uint64_t max, std::uint64_t facing) {
  return fmt::format("{} ({}bb)", raise_button_label(raise_to, max, facing), chips_bb_text(raise_to));
}

// The share of time left, from 1 down to 0: 5000 ms of 20000 gives 0.75. A timeout of 0 counts as
// run out, which also avoids the division; a negative elapsed time counts as none.
double countdown_left(double elapsed_ms, std::uint64_t timeout_ms) {
  if (timeout_ms == 0) return 0.0;
  double frac = std::max(elapsed_ms, 0.0) / static_cast<double>(timeout_ms);
  return 1.0 - std::min(frac, 1.0);
}

// Rounds to the nearest second, so the text already reads 0 during the last stretch under half a
// second.
std::string countdown_text(std::uint64_t timeout_ms, double left) {
  return fmt::format("剩余 {} 秒", to_chips(static_cast<double>(timeout_ms) * left / 1000.0));
}

bool countdown_urgent(double left) { return left < 0.33; }
// The bar turns red at 0.4, earlier than countdown_urgent, which becomes true only below 0.33.
std::uint32_t countdown_bar_colour(double left) { return left > 0.4 ? colour::green : colour::red; }
// Keeps a sliver of 2 % so the bar never vanishes completely.
double countdown_bar_fraction(double left) { return std::max(left, 0.02); }

// ---- hand log and result ----------------------------------------------------------------------

std::uint32_t log_actor_colour(bool hero) { return hero ? colour::green : colour::secondary_text; }

std::string pot_line_text(bool showdown, std::uint32_t hand_no, std::uint32_t hands_target) {
  return fmt::format("{} · 第 {}/{} 手", showdown ? "摊牌结算" : "底池归属", hand_no, hands_target);
}

std::uint32_t award_name_colour(const std::string& name, bool winner) {
  // The user's row is recognised by the literal name "你" and stays green even when the user wins.
  if (name == "你") return colour::green;
  return winner ? colour::amber : colour::secondary_text;
}

std::optional<std::string> award_amount_text(std::uint64_t won) {
  if (won == 0) return std::nullopt;
  return fmt::format("+{}", won);
}

std::string hand_result_text(double result_bb) {
  if (!std::isfinite(result_bb)) result_bb = 0.0;
  // The inner test turns a negative zero into a plain one, so a level hand can't read "+-0".
  // Losses bring their own minus sign.
  if (result_bb >= 0) return fmt::format("本手结果:+{}bb", shortest_decimal(result_bb == 0 ? 0.0 : result_bb));
  return fmt::format("本手结果:{}bb", shortest_decimal(result_bb));
}

std::uint32_t hand_result_colour(double result_bb) { return result_bb < 0 ? colour::red : colour::green; }

// Any verdict other than g or y falls to the lowest grade in red. Without a decision to show, the
// hand is called steady.
ColouredText key_decision_line(const std::optional<DecisionRec>& worst) {
  if (!worst) return {"本手决策稳定", colour::green};
  const char* grade = "C · 显著偏离";
  std::uint32_t c = colour::red;
  if (worst->verdict == U'g') {
    grade = "A · 符合基线";
    c = colour::green;
  } else if (worst->verdict == U'y') {
    grade = "B · 可优化";
    c = colour::amber;
  }
  return {fmt::format("{} 关键决策:{} · {}", worst->street_name, worst->act_text, grade), c};
}

std::string continue_label(bool session_over) { return session_over ? "查看会话小结" : "继续"; }

std::optional<std::uint64_t> review_hand_index(std::size_t finished_hands) {
  // With no hands the subtraction would wrap to the largest index, hence the early return.
  if (finished_hands == 0) return std::nullopt;
  return finished_hands - 1;
}

// An overrun gives 0, where a plain unsigned difference would wrap into a very long wait.
std::uint64_t auto_continue_remaining(std::uint64_t elapsed_ms) {
  return elapsed_ms > kAutoContinueMs ? 0 : kAutoContinueMs - elapsed_ms;
}

std::string auto_continue_text(std::uint64_t remaining_ms, bool session_over) {
  // Rounds up, so the countdown shows 1 until the time has really run out: 1 ms gives 1, 4001 ms
  // gives 5, and only 0 gives 0.
  std::uint64_t secs = (remaining_ms + 999) / 1000;
  return session_over ? fmt::format("{} 秒后进入会话小结", secs) : fmt::format("{} 秒后自动开始下一手", secs);
}

}  // namespace quarro::ui
