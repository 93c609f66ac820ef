/*
 * Draws the solver workbench page with Dear ImGui, rebuilt from state on each frame, as two
 * columns of cards: parameters, node lock and scenarios on the left; range editor with equity
 * check, run and results on the right. The cards share the page state in `app.workbench`: a
 * control reads it, draws it and writes the edit straight back, so a card drawn later in the frame
 * already sees the change. Work that outlasts a frame is started elsewhere and shows up here as
 * page fields, such as the equity receiver, the progress counter and the last result.
 * `workbench_page` collects finished work and refreshes the scenario list before it draws. Clicks
 * that replace or delete what a loop is drawing are remembered and carried out after that loop.
 */
#include "ui/pages/workbench/workbench_page.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "util/clock.hpp"

#include "game/archive.hpp"
#include "range.hpp"
#include "ui/state/app.hpp"
#include "platform/save_dialog.hpp"
#include "ui/pages/workbench/workbench_export.hpp"
#include "ui/pages/workbench/workbench_logic.hpp"
#include "ui/pages/workbench/workbench_scenarios.hpp"
#include "ui/pages/workbench/workbench_solve.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

namespace {

constexpr const char* kSubtitle = "自定义局面 · 桶级 CFR 求解 · 本地近似基准,不计入段位与评分";
// Side of a range grid cell in pixels. With the 14 px rank column and 2 px spacing the grid is 14
// + 13 × (21 + 2) = 313 px wide.
constexpr float kCell = 21.0f;

// Tests the item or group submitted last, so it has to follow that item directly. The "%s" keeps
// percent signs in the texts, such as "33%", from being read as format codes.
void hover_text(const char* text) {
  if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", text);
}

// A small dark button of the card's second rank: 11.5 to 12 pt, corner radius 7.
bool chip_button(const char* label, float size = 12.0f, std::uint32_t fill = colour::dark_button,
                 std::uint32_t text = colour::strong_text, bool enabled = true) {
  FontScope f(size);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 7.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(9, 3));
  ImGui::PushStyleColor(ImGuiCol_Button, rgb(fill));
  // Hover and press reuse the fill with less opacity (220 and 180 of 255), so a caller passes one
  // colour for the three states.
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, rgba(fill, 220));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, rgba(fill, 180));
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(text));
  // The flag is read again after the button to close the disabled block; both tests have to agree
  // or ImGui's disabled stack goes out of balance.
  if (!enabled) ImGui::BeginDisabled();
  bool clicked = ImGui::Button(label);
  if (!enabled) ImGui::EndDisabled();
  // The counts match the four colours and two style variables pushed above. A push added without
  // raising them would leak its style into the widgets that follow.
  ImGui::PopStyleColor(4);
  ImGui::PopStyleVar(2);
  return clicked && enabled;
}

// One option of a row of mutually exclusive choices. It keeps no state: the caller says whether it
// is selected and stores the new value when it returns true.
bool choice(const char* label, bool selected, float size, std::uint32_t text = colour::strong_text) {
  FontScope f(size);
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(text));
  ImGui::PushStyleColor(ImGuiCol_Header, rgba(colour::green, 60));
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, rgba(colour::green, 40));
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, rgba(colour::green, 80));
  // The width is the label's own, measured in the pushed font. A width of 0 would let the
  // selectable take the rest of the row and leave no space for the next option.
  bool clicked = ImGui::Selectable(label, selected, 0, ImVec2(ImGui::CalcTextSize(label).x, 0));
  ImGui::PopStyleColor(4);
  return clicked;
}

// Text placed at the right end of the current row.
void right_aligned(float size, std::uint32_t col, const std::string& text, float row_end) {
  // The text is measured in the size it is drawn with, in an inner scope so that the font is
  // restored before `text_at` sets its own.
  float w = 0;
  {
    FontScope f(size);
    w = ImGui::CalcTextSize(text.c_str()).x;
  }
  ImGui::SameLine();
  // `row_end` and the cursor are both window-relative x positions. With the cursor at 100, a row
  // end of 400 and a 60 px text, it starts at 340; if the row is already filled past that point,
  // it follows the cursor instead of overlapping.
  ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_end - w));
  text_at(size, rgb(col), text);
}

// Called by ImGui while a field is edited. It lets a `std::string` serve as the edit buffer, which
// ImGui would otherwise treat as having a fixed size.
int input_resize(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* s = static_cast<std::string*>(data->UserData);
    // `BufTextLen` leaves out the terminator, which the string keeps by itself. Growing may move
    // the characters, so ImGui must get the new pointer, or it would go on writing to the old
    // storage.
    s->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = s->data();
  }
  return 0;
}

// A single-line field over a std::string; true when Enter was pressed in it.
bool text_field(const char* id, const char* hint, std::string& text, float width) {
  FontScope f(12.0f);
  ImGui::SetNextItemWidth(width);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 4));
  // The buffer size includes the terminator, hence capacity + 1. `&text` comes back to the
  // callback as `UserData`. Typed characters reach `text` in either case; the return value reports
  // Enter and not each edit.
  bool enter = ImGui::InputTextWithHint(id, hint, text.data(), text.capacity() + 1,
                                        ImGuiInputTextFlags_CallbackResize | ImGuiInputTextFlags_EnterReturnsTrue,
                                        input_resize, &text);
  ImGui::PopStyleVar();
  return enter;
}

// A label and the row's controls at a fixed indent, with one hover text for the whole row.
template <class Body>
void param_row(const char* label, const char* hover, Body body) {
  // The group turns label, control and unit text into one item, which is what lets the hover test
  // after `EndGroup` cover the whole row.
  ImGui::BeginGroup();
  ImGui::AlignTextToFramePadding();
  text_at(12.5f, rgb(colour::secondary_text), label);
  // The controls start at a fixed x of 68, so they line up whatever the length of the label.
  ImGui::SameLine(68.0f);
  body();
  ImGui::EndGroup();
  hover_text(hover);
}

// Every slider of the section ends at the same x, with room for the widest unit text after it.
float slider_width() { return std::max(available_width() - 62.0f, 60.0f); }

// Edits `page.spec` and `page.iter_exponent` in place. Sliders work on local copies that go back
// through the write-back helpers, which hold the limits; street and algorithm are stored directly
// on a click.
void parameters_section(WorkbenchPage& page) {
  WorkbenchUiSpec& spec = page.spec;
  card_frame([&] {
    text_at(15.0f, rgb(colour::strong_text), "求解参数");
    vgap(4);
    ImGui::BeginGroup();
    text_at(12.5f, rgb(colour::secondary_text), "街道");
    for (const StreetChoice& c : kStreetChoices) {
      ImGui::SameLine();
      // With less than 120 px left in the row, the option moves to the next line instead of being
      // cut off at the card's edge.
      if (available_width() < 120.0f) ImGui::NewLine();
      if (choice(c.label, spec.street == c.street, 12.5f)) spec.street = c.street;
    }
    ImGui::EndGroup();
    hover_text("求解的下注回合数:单街最快,三街最慢但更贴近实战路线。");
    vgap(4);

    FontScope f(12.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(8, 3));
    float b1 = static_cast<float>(spec.bet1), b2 = static_cast<float>(spec.bet2);
    param_row("小注", "第一档下注尺度(占当街底池的比例)。33%≈阻射,75%≈价值,100%+≈极化。", [&] {
      ImGui::SetNextItemWidth(slider_width());
      ImGui::SliderFloat("##bet1", &b1, 0.1f, 2.0f, "%.2f");
      ImGui::SameLine();
      text_at(12.0f, rgb(colour::secondary_text), "倍底池");
    });
    param_row("大注", "第二档下注/加注尺度;加注自大注新增额起按几何翻倍。", [&] {
      ImGui::SetNextItemWidth(slider_width());
      ImGui::SliderFloat("##bet2", &b2, 0.1f, 2.0f, "%.2f");
      ImGui::SameLine();
      text_at(12.0f, rgb(colour::secondary_text), "倍底池");
    });
    // Both bets are written together after both sliders, because the rule that ties the big bet to
    // the small one needs the two new values.
    write_back_bets(spec, b1, b2);

    // The integer sliders work on the low 32 bits, as signed values.
    auto low32 = [](std::uint64_t v) { return static_cast<int>(static_cast<std::uint32_t>(v)); };
    int raises = low32(spec.max_raises), buckets = low32(spec.buckets), deals = low32(spec.deals);
    param_row("加注层数", "每街允许的再加注次数上限;0 = 下注后只能弃/跟。层数越多树越大、求解越慢。", [&] {
      ImGui::SetNextItemWidth(slider_width());
      ImGui::SliderInt("##raises", &raises, 0, 4);
      ImGui::SameLine();
      text_at(12.0f, rgb(colour::secondary_text), "层");
    });
    param_row("桶数", "手牌抽象精度:按胜率分位把手牌聚成 N 桶。桶越多频率越细、求解越慢。", [&] {
      ImGui::SetNextItemWidth(slider_width());
      ImGui::SliderInt("##buckets", &buckets, 8, 40);
      ImGui::SameLine();
      text_at(12.0f, rgb(colour::secondary_text), "个");
    });
    param_row("发牌数", "随机发牌样本量(胜率分桶的估计精度);越多分桶越准,速度略降。", [&] {
      ImGui::SetNextItemWidth(slider_width());
      ImGui::SliderInt("##deals", &deals, 500, 20000);
      ImGui::SameLine();
      text_at(12.0f, rgb(colour::secondary_text), "手");
    });
    write_back_integers(spec, raises, buckets, deals);

    // Has to run before the slider, the presets and the count text, which read the exponent as it
    // stands.
    page.iter_exponent = prepared_exponent(page.iter_exponent, spec.iters);
    param_row("迭代数", "CFR 训练迭代数(对数滑条):越多越接近均衡,可利用度越低。10 万≈秒级,500 万≈分钟级。", [&] {
      ImGui::SetNextItemWidth(slider_width());
      // The slider moves the power of ten, not the count, so equal distances multiply the
      // iterations equally: 5.0 stands for 100,000 and 6.0 for 1,000,000. At the right end, 7.3 is
      // just under 20 million.
      ImGui::SliderFloat("##iters", &page.iter_exponent, kIterExponentMin, kIterExponentMax, "%.2f");
      ImGui::SameLine();
      text_at(12.0f, rgb(colour::secondary_text), iter_slider_text(page.iter_exponent));
    });
    // Taken before the cursor is indented for the presets, so that the count text ends at the
    // card's right edge.
    const float row_end = ImGui::GetCursorPosX() + available_width();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 68.0f);
    for (std::size_t i = 0; i < kIterPresets.size(); ++i) {
      if (i > 0) ImGui::SameLine(0, 6);
      ImGui::PushID(static_cast<int>(i));
      // The slider above is already drawn, so it shows the preset from the next frame on; the
      // count text below uses it in this one.
      if (chip_button(kIterPresets[i].label)) page.iter_exponent = kIterPresets[i].exponent;
      ImGui::PopID();
    }
    right_aligned(11.5f, colour::dim_text, fmt::format("= {} 次", count_text(exponent_count(page.iter_exponent))),
                  row_end);

    ImGui::BeginGroup();
    ImGui::AlignTextToFramePadding();
    text_at(12.5f, rgb(colour::secondary_text), "算法");
    ImGui::SameLine(68.0f);
    if (choice("CFR+", !spec.algo_es, 12.5f)) spec.algo_es = false;
    ImGui::SameLine();
    if (choice("ES-DCFR", spec.algo_es, 12.5f)) spec.algo_es = true;
    ImGui::EndGroup();
    hover_text("CFR+(全树遍历,小规模收敛更稳)| ES-DCFR(外部采样,同墙钟可跑更多迭代,默认推荐)。");
    ImGui::PopStyleVar();
  });
}

// Draws the 13 × 13 weight grid and, when a cell has been picked by right click, a slider row for
// that cell. ImGui handles the mouse through invisible buttons, while fills and texts go directly
// to the draw list.
void range_grid(WorkbenchPage& page) {
  // Built on the first call and kept, since the hand classes do not change between frames. Its
  // order has to match that of `page.range`, as one index serves both.
  static const std::vector<solve::RangeCell> cells = solve::hand_classes();
  static const char kRanks[] = "AKQJT98765432";
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2, 2));
  ImFont* label_font = font(9.5f);
  ImFont* cell_font = font(8.0f);
  // Centres a text in a box by its measured size. It draws without moving the layout cursor, so
  // the space must be reserved by an item of its own.
  auto centred = [&](ImFont* f, float size, ImVec2 p, ImVec2 box, ImU32 col, const char* text) {
    ImVec2 ts = f->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
    dl->AddText(f, size, ImVec2(p.x + (box.x - ts.x) * 0.5f, p.y + (box.y - ts.y) * 0.5f), col, text);
  };
  // Header: the blank corner, then the column ranks.
  ImGui::Dummy(ImVec2(14, 12));
  for (int c = 0; c < 13; ++c) {
    ImGui::SameLine();
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(kCell, 12));
    char letter[2] = {kRanks[c], 0};
    centred(label_font, 9.5f, p, ImVec2(kCell, 12), rgb(colour::dim_text), letter);
  }
  for (int r = 0; r < 13; ++r) {
    ImVec2 p = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(14, kCell));
    char letter[2] = {kRanks[r], 0};
    centred(label_font, 9.5f, p, ImVec2(14, kCell), rgb(colour::dim_text), letter);
    for (int c = 0; c < 13; ++c) {
      // Row-major index, the key shared by labels, weights and `fine_tune_cell`: row K (1), column
      // A (0) is 13, and row 2 (12), column 2 (12) is 168.
      const std::size_t i = static_cast<std::size_t>(13 * r + c);
      // The weight is read once, before the click is handled. The cell is drawn with the old value
      // in this frame and with the new one in the next.
      const double v = page.range[i];
      ImGui::SameLine();
      ImGui::PushID(static_cast<int>(i));
      ImVec2 q = ImGui::GetCursorScreenPos();
      // Both buttons are named because an invisible button reacts to the left one alone by
      // default.
      ImGui::InvisibleButton("##cell", ImVec2(kCell, kCell), ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
      bool left = ImGui::IsItemClicked(ImGuiMouseButton_Left);
      bool right = ImGui::IsItemClicked(ImGuiMouseButton_Right);
      if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", fmt::format("{} · 权重 {:.0f}% · 左键循环,右键细调", cells[i].label, v * 100.0).c_str());
      ImGui::PopID();
      ImVec2 end(q.x + kCell, q.y + kCell);
      dl->AddRectFilled(q, end, rgb(range_cell_fill(v)), 2.0f);
      dl->AddRect(q, end, rgb(colour::border), 2.0f, 0, 0.6f);
      if (auto t = range_cell_text(v)) centred(cell_font, 8.0f, q, ImVec2(kCell, kCell), rgb(colour::strong_text), t->c_str());
      if (left) {
        // A cell at 50 % goes to 75 %, and a full one goes back to 0.
        solve::set_range_weight(page.range, i, cycle_weight(v));
        // This label equals none of the preset keys, so no preset is shown as selected after a
        // manual change.
        page.range_label = "自定义";
      }
      if (right) page.fine_tune_cell = i;
    }
  }
  ImGui::PopStyleVar();

  // The range check keeps `cells[i]` and `page.range[i]` within bounds for whatever index is
  // stored.
  if (page.fine_tune_cell && *page.fine_tune_cell < solve::kHandClassCount) {
    const std::size_t i = *page.fine_tune_cell;
    ImGui::AlignTextToFramePadding();
    text_at(12.0f, rgb(colour::strong_text), fmt::format("细调 {}", cells[i].label));
    ImGui::SameLine();
    float w = static_cast<float>(page.range[i]);
    {
      FontScope f(12.0f);
      ImGui::SetNextItemWidth(std::max(available_width() - 110.0f, 60.0f));
      ImGui::SliderFloat("##fine", &w, 0.0f, 1.0f, "%.2f");
    }
    ImGui::SameLine();
    text_at(12.0f, rgb(colour::secondary_text), "权重");
    ImGui::SameLine();
    bool done = chip_button("完成", 11.5f);
    solve::set_range_weight(page.range, i, w);
    page.range_label = "自定义";
    // The cell is released last, after the slider's final value has been stored through the index
    // copied above.
    if (done) page.fine_tune_cell.reset();
  }
}

// Opens the picker by filling `picker_cards`, whose presence is what makes `card_entry` draw it.
// It starts from the cards already typed; text that does not parse gives an empty selection. The
// board accepts 0 to 5 cards here, so an unfinished "Ks 7h" is taken over as two cards.
void open_picker(WorkbenchPage& page, PickerTarget target) {
  bool hand = target == PickerTarget::Hand;
  auto cards = hand ? parse_cards(page.hand_text, 2, 2) : parse_cards(page.board_text, 0, 5);
  page.picker_target = target;
  page.picker_cards = cards ? *cards : std::vector<solve::Card>{};
}

// Needs `picker_cards` to hold a value. Clicks change that selection alone; the input text stays
// as it was until the selection is confirmed.
void card_picker(WorkbenchPage& page) {
  const bool hand = page.picker_target == PickerTarget::Hand;
  std::vector<solve::Card>& selected = *page.picker_cards;
  text_at(11.0f, rgb(colour::secondary_text),
          hand ? "图选手牌(点选 2 张;公共牌已用的牌置灰)" : "图选公共牌(点选 3-5 张;手牌两张置灰)");
  // Recomputed on each frame from the two texts, so typing in the other field while the picker is
  // open updates the greyed cards at once.
  const std::vector<solve::Card> blocked = picker_blocked(hand, page.hand_text, page.board_text);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImFont* f = font(10.5f);
  // 2 px between cards; at the narrowest column the gaps give way before the 24 px cards do.
  const float avail = available_width();
  // At 400 px: (400 - 24) / 13 = 28.9 px per card and a gap of 2. At 320 px the quotient is 22.8,
  // so the width is held at 24 and the gap shrinks to (320 - 312) / 12 = 0.67.
  const float w = std::max(24.0f, std::min(30.0f, (avail - 24.0f) / 13.0f));
  const float gap = std::clamp((avail - 13.0f * w) / 12.0f, 0.0f, 2.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(gap, 2));
  // The click is kept until the grid is finished, so the selection does not change while the cards
  // are being drawn from it.
  std::optional<solve::Card> clicked;
  for (int suit = 0; suit < 4; ++suit) {
    for (int rank = 12; rank >= 0; --rank) {
      const solve::Card card = solve::make_card(rank, suit);
      const bool is_blocked = std::find(blocked.begin(), blocked.end(), card) != blocked.end();
      const bool is_selected = std::find(selected.begin(), selected.end(), card) != selected.end();
      if (rank != 12) ImGui::SameLine();
      ImGui::PushID(card);
      ImVec2 p = ImGui::GetCursorScreenPos();
      if (is_blocked) ImGui::BeginDisabled();
      if (ImGui::InvisibleButton("##card", ImVec2(w, 20))) clicked = card;
      if (is_blocked) ImGui::EndDisabled();
      // ImGui reports disabled items as not hovered unless this flag is given; without it the
      // explanation for a blocked card would not appear.
      if (is_blocked && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", "该牌已被另一输入占用");
      ImGui::PopID();
      ImVec2 q(p.x + w, p.y + 20);
      if (is_selected) {
        // The accent green at about a fifth over the card fill, made opaque.
        dl->AddRectFilled(p, q, IM_COL32(28, 69, 60, 255), 4.0f);
        dl->AddRect(p, q, rgb(colour::green), 4.0f, 0, 1.5f);
      } else {
        dl->AddRectFilled(p, q, rgb(colour::dark_button), 4.0f);
        dl->AddRect(p, q, rgb(colour::border), 4.0f, 0, 0.5f);
      }
      std::string label = solve::card_symbol_text(card);
      ImVec2 ts = f->CalcTextSizeA(10.5f, FLT_MAX, 0.0f, label.c_str());
      dl->AddText(f, 10.5f, ImVec2(p.x + (w - ts.x) * 0.5f, p.y + (20 - ts.y) * 0.5f),
                  rgb(picker_card_colour(card, is_blocked)), label.c_str());
    }
  }
  ImGui::PopStyleVar();
  if (clicked) picker_toggle(selected, *clicked, hand);

  ImGui::AlignTextToFramePadding();
  text_at(11.0f, rgb(colour::secondary_text), picker_status_text(hand, selected));
  ImGui::SameLine();
  bool clear = chip_button("清除", 11.5f);
  ImGui::SameLine();
  bool confirm = chip_button("确定", 11.5f, colour::green, colour::text_on_green, picker_can_confirm(hand, selected.size()));
  ImGui::SameLine();
  bool close = chip_button("收起", 11.5f);
  if (clear) selected.clear();
  // Confirming writes the selection as text before `reset` destroys the vector that `selected`
  // refers to. Closing drops the selection and leaves the input text unchanged.
  if (confirm) {
    (hand ? page.hand_text : page.board_text) = picker_result_text(hand, selected);
    page.picker_cards.reset();
  } else if (close) {
    page.picker_cards.reset();
  }
}

// Lays out the hand row with the equity check, then the board row, then the picker if one is open.
// One picker serves both fields; `picker_target` says which of them it fills.
void card_entry(WorkbenchPage& page) {
  ImGui::AlignTextToFramePadding();
  text_at(11.5f, rgb(colour::secondary_text), "手牌");
  ImGui::SameLine(52.0f);
  bool enter = text_field("##hand", "如 AhKd", page.hand_text, 76.0f);
  ImGui::SameLine();
  // The two picker buttons carry the same label, which is also their ImGui id. The pushed "hand"
  // and "board" tell them apart.
  ImGui::PushID("hand");
  if (chip_button("图选")) open_picker(page, PickerTarget::Hand);
  ImGui::PopID();
  ImGui::SameLine();
  if (chip_button("查胜率", 12.0f, colour::dark_button, colour::strong_text, !page.equity_receiver) || enter)
    start_equity_check(page);
  // A receiver means that a check is still running, and this takes precedence over an older
  // result. With neither a receiver nor a result the row ends at the button.
  if (page.equity_receiver) {
    ImGui::SameLine();
    text_at(12.0f, rgb(colour::secondary_text), "计算中…");
  } else if (page.equity) {
    ImGui::SameLine();
    text_at(13.0f, rgb(equity_colour(*page.equity)), equity_text(*page.equity));
    hover_text("该手牌 vs 当前范围的胜率(平局记一半);公共牌留空 = 翻前摊牌口径。");
  }

  ImGui::AlignTextToFramePadding();
  text_at(11.5f, rgb(colour::secondary_text), "公共牌");
  ImGui::SameLine(52.0f);
  // Wide enough for its hint (and so for a full board of five cards).
  float board_w = 76.0f;
  {
    FontScope f(12.0f);
    // The hint is measured in the field's own 12 pt font; 14 px covers the padding of 2 × 6 and
    // leaves 2 to spare.
    board_w = std::max(board_w, ImGui::CalcTextSize("如 Ks 7h 2c(空=翻前)").x + 14.0f);  // the field pads 6 a side
  }
  text_field("##board", "如 Ks 7h 2c(空=翻前)", page.board_text, board_w);
  ImGui::SameLine();
  ImGui::PushID("board");
  if (chip_button("图选")) open_picker(page, PickerTarget::Board);
  ImGui::PopID();

  // Tested after both buttons, so a picker opened by a click appears in the same frame.
  if (page.picker_cards) {
    vgap(4);
    card_picker(page);
  }
}

void range_section(WorkbenchPage& page) {
  card_frame([&] {
    float row_end = ImGui::GetCursorPosX() + available_width();
    text_at(15.0f, rgb(colour::strong_text), "范围编辑器(13×13)");
    // Drawn before the grid, so an edit made in this frame is counted in the next. With each cell
    // at full weight the total is 13 × 6 + 78 × 4 + 78 × 12 = 1326 combinations.
    right_aligned(11.5f, colour::secondary_text, combo_count_text(page.range), row_end);
    hover_text("加权的总组合数(每格权重 × 该格组合数:对子 6 / 同花 4 / 杂色 12)。");
    wrapped_text_at(11.0f, rgb(colour::dim_text), "点击格子循环 25%;右键细调;用于下方胜率速查(求解本身对均匀范围发牌)");
    vgap(4);
    ImGui::AlignTextToFramePadding();
    text_at(11.5f, rgb(colour::secondary_text), "预设");
    for (const RangePreset& p : kRangePresets) {
      ImGui::SameLine();
      if (choice(p.label, page.range_label == p.key, 12.0f)) {
        // Range and label change together. A key without a preset leaves both as they were.
        if (auto w = solve::range_preset(p.key)) {
          page.range = *w;
          page.range_label = p.key;
        }
      }
    }
    vgap(4);
    range_grid(page);
    vgap(6);
    card_entry(page);
  });
}

// Shows one of two states: the start button with the last message, or the progress of the running
// solve. Progress is read afresh on each frame from a counter that the solve advances.
void run_section(DesktopApp& app) {
  WorkbenchPage& page = app.workbench;
  card_frame([&] {
    float row_end = ImGui::GetCursorPosX() + available_width();
    text_at(15.0f, rgb(colour::strong_text), "求解");
    right_aligned(11.0f, colour::dim_text, page.spec.algo_es ? "ES-DCFR" : "CFR+", row_end);
    vgap(4);
    if (!page.solving()) {
      if (primary_button("开始求解", 1.0f)) start_solve(page, app.now());
      if (page.message) wrapped_text_at(12.0f, rgb(colour::red), *page.message);
      // Leaves the lambda, not the function, so `card_frame` can still finish the card.
      return;
    }
    // A missing counter reads as 0 done and a missing start time as 0 seconds, so the bar can be
    // drawn in either case.
    const std::uint64_t done = page.solve_progress ? page.solve_progress->load() : 0;
    const float fraction = progress_fraction(done, page.solve_total);
    const double elapsed = page.solve_started ? std::chrono::duration<double>(app.now() - *page.solve_started).count() : 0.0;
    {
      FontScope f(11.0f);
      ImGui::PushStyleColor(ImGuiCol_PlotHistogram, rgb(colour::green));
      ImGui::PushStyleColor(ImGuiCol_FrameBg, rgb(colour::dark_button));
      ImGui::PushStyleColor(ImGuiCol_Text, rgb(colour::strong_text));
      ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 0));
      // The percentage is passed as the bar's own text: a fraction of 0.256 is shown as "26%".
      std::string pct = fmt::format("{:.0f}%", static_cast<double>(fraction) * 100.0);
      ImGui::ProgressBar(fraction, ImVec2(available_width(), 14.0f), pct.c_str());
      ImGui::PopStyleVar();
      ImGui::PopStyleColor(3);
    }
    text_at(11.5f, rgb(colour::secondary_text), run_progress_line(done, page.solve_total, elapsed));
  });
}

// One table row per bucket: number, one coloured cell per action, EV. Rows may be shorter than the
// headers but must not be longer, since an extra action would take the EV column and push the EV
// onto the next line.
void result_heat_table(const std::vector<std::string>& headers, const std::vector<solve::BucketRow>& rows) {
  // The two extra columns are the bucket number and the EV: three actions give five columns.
  const int columns = static_cast<int>(headers.size()) + 2;
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(3, 1));
  // `BeginTable` returns false when nothing is to be drawn, and `EndTable` must not be called
  // then. The padding was pushed before, so it has to be popped on this path too.
  if (!ImGui::BeginTable("##heat", columns, ImGuiTableFlags_SizingFixedFit)) {
    ImGui::PopStyleVar();
    return;
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImFont* cell_font = font(10.5f);
  ImGui::TableNextRow();
  auto header = [](const std::string& text) {
    ImGui::TableNextColumn();
    text_at(11.0f, rgb(colour::strong_text), text);
  };
  header("桶");
  for (const std::string& h : headers) header(h);
  header("EV");
  for (const solve::BucketRow& row : rows) {
    ImGui::TableNextRow();
    // The bucket number and the EV stand centred on the row's 20 px cells.
    const auto centred_on_cell = [] { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (20.0f - 11.5f) * 0.5f - 1.0f); };
    ImGui::TableNextColumn();
    centred_on_cell();
    // Buckets count from 0 internally and from 1 on screen, as the hover text explains.
    text_at(11.5f, rgb(colour::secondary_text), fmt::format("{}", row.bucket + 1));
    hover_text("按胜率分位的桶:1 = 最弱,N = 最强(坚果向)。");
    for (std::size_t a = 0; a < row.actions.size(); ++a) {
      const double freq = row.actions[a].freq;
      ImGui::TableNextColumn();
      ImVec2 p = ImGui::GetCursorScreenPos();
      ImGui::PushID(static_cast<int>(row.bucket * 16 + a));
      // Reserves the 58 × 20 px cell. The draw-list calls below add no item, so the later hover
      // test still refers to this one.
      ImGui::Dummy(ImVec2(58, 20));
      ImGui::PopID();
      ImVec2 q(p.x + 58, p.y + 20);
      dl->AddRectFilled(p, q, rgb(heat_fill(freq)), 3.0f);
      std::string t = heat_text(freq);
      ImVec2 ts = cell_font->CalcTextSizeA(10.5f, FLT_MAX, 0.0f, t.c_str());
      dl->AddText(cell_font, 10.5f, ImVec2(p.x + (58 - ts.x) * 0.5f, p.y + (20 - ts.y) * 0.5f),
                  rgb(heat_text_colour(freq)), t.c_str());
      if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", fmt::format("该桶采取此动作的频率 {:.1f}%——颜色越绿频率越高;桶级近似,非单手最优",
                                            freq * 100.0).c_str());
    }
    // Rows with fewer actions than the headers leave their cells empty.
    for (std::size_t a = row.actions.size(); a < headers.size(); ++a) ImGui::TableNextColumn();
    ImGui::TableNextColumn();
    centred_on_cell();
    text_at(11.5f, rgb(ev_colour(row.ev)), ev_text(row.ev));
    hover_text("EV = 该桶在均衡策略下的期望值(bb,正=期望盈利)。近似口径:按发牌样本条件平均。");
  }
  ImGui::EndTable();
  ImGui::PopStyleVar();
}

// Draws the result card and starts the CSV export. The click is carried out of the lambda, so the
// export begins once the card is finished.
void results_section(DesktopApp& app) {
  WorkbenchPage& page = app.workbench;
  bool export_clicked = false;
  card_frame([&] {
    float row_end = ImGui::GetCursorPosX() + available_width();
    ImGui::AlignTextToFramePadding();
    text_at(15.0f, rgb(colour::strong_text), "求解结果");
    if (page.last_result) {
      float w = 0;
      {
        FontScope f(12.0f);
        // The 18 px are the chip button's horizontal padding, 9 on each side; a change to that
        // padding has to be repeated here.
        w = ImGui::CalcTextSize("导出 CSV").x + 18.0f;
      }
      ImGui::SameLine();
      ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_end - w));
      ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
      // One dialog at a time: the button waits while the save dialog is open.
      export_clicked = chip_button("导出 CSV", 12.0f, colour::dark_button, colour::strong_text, !page.export_dialog);
      ImGui::PopStyleVar();
      hover_text("保存为 CSV(UTF-8 BOM,Excel 中文直开):桶 × 动作频率 + 桶 EV。");
    }
    if (!page.last_result) {
      text_at(12.5f, rgb(colour::dim_text),
              page.solving() ? "求解中…完成后这里出现桶×动作频率热表" : "还没有结果:设好参数后点「开始求解」");
      return;
    }
    const solve::WorkbenchResult& result = *page.last_result;
    vgap(2);
    const std::vector<std::string> headers = result_headers(result, page.spec);
    // At most 330 px high, no higher than the table.
    const float row_h = 22.0f;
    // Counts the header as one more row. Eight buckets need 9 × 22 + 8 = 206 px and are shown in
    // full; twenty need 470, so the area stops at 330 and scrolls.
    const float content_h = row_h * static_cast<float>(result.rows.size() + 1) + 8.0f;
    ImGui::BeginChild("##heat-scroll", ImVec2(available_width(), std::min(content_h, 330.0f)), false);
    result_heat_table(headers, result.rows);
    ImGui::EndChild();
    vgap(4);
    text_at(11.5f, rgb(exploitability_colour(result.exploitability)), exploitability_text(result.exploitability));
    hover_text("可利用度 = 对手偏离均衡最多能多赢的量(bb/单次博弈)。0 = 完全均衡;<1bb 已相当接近;越大越要加迭代。");
    ImGui::SameLine();
    text_at(11.5f, rgb(colour::secondary_text), seconds_text(result.seconds));
    ImGui::SameLine();
    text_at(10.5f, rgb(colour::dim_text), "· " + result.version);
    hover_text("结果版本哈希(策略内容溯源);同参数同种子结果可复现。");
  });
  if (export_clicked && page.last_result) export_result_csv(app, page.save_dialog);
}

// Edits the lock frequencies in place. When disabled, the values stay visible but greyed. Each one
// is limited to 0..1 on its own; nothing here makes the three of a row add up to 1.
void nodelock_rows_editor(std::vector<std::array<double, 3>>& rows, bool enabled) {
  if (!ImGui::BeginTable("##lock-rows", 4, ImGuiTableFlags_SizingFixedFit)) return;
  for (const char* h : {"桶", "过牌", "小注", "大注"}) ImGui::TableSetupColumn(h, ImGuiTableColumnFlags_WidthFixed, 52.0f);
  ImGui::TableNextRow();
  for (const char* h : {"桶", "过牌", "小注", "大注"}) {
    ImGui::TableNextColumn();
    text_at(11.0f, rgb(colour::strong_text), h);
  }
  FontScope f(11.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4, 1));
  if (!enabled) ImGui::BeginDisabled();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    text_at(11.0f, rgb(colour::secondary_text), fmt::format("{}", i + 1));
    for (std::size_t k = 0; k < 3; ++k) {
      ImGui::TableNextColumn();
      float v = static_cast<float>(rows[i][k]);
      // The fields share the label "##v", so each needs its own id: i × 3 + k gives 7 for row 2,
      // column 1, and no two cells collide.
      ImGui::PushID(static_cast<int>(i * 3 + k));
      ImGui::SetNextItemWidth(52.0f);
      // `AlwaysClamp` extends the limits to numbers typed into the field; without it they would
      // apply to dragging alone.
      ImGui::DragFloat("##v", &v, 0.01f, 0.0f, 1.0f, "%.2f", ImGuiSliderFlags_AlwaysClamp);
      ImGui::PopID();
      rows[i][k] = static_cast<double>(std::clamp(v, 0.0f, 1.0f));
    }
  }
  if (!enabled) ImGui::EndDisabled();
  ImGui::PopStyleVar();
  ImGui::EndTable();
}

void nodelock_section(WorkbenchPage& page) {
  // Runs before the rows are drawn and after the bucket slider of the same frame, so the table
  // follows the slider at once. The limit keeps a huge bucket count from allocating as many rows.
  // Dropped rows are gone: going from 20 buckets to 10 and back refills the last ten with 1/3
  // each.
  resize_lock_rows(page.lock_rows, std::min(page.spec.buckets, solve::kMaxBuckets));
  card_frame([&] {
    float row_end = ImGui::GetCursorPosX() + available_width();
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(3, 2));
    ImGui::BeginGroup();
    ImGui::AlignTextToFramePadding();
    text_at(15.0f, rgb(colour::strong_text), "节点锁");
    ImGui::SameLine();
    {
      FontScope f(12.0f);
      ImGui::Checkbox("启用", &page.lock_enabled);
    }
    // Placed from the right edge leftwards: 锁定玩家, 玩家0(先手), 玩家1.
    float w_label = 0, w_p0 = 0, w_p1 = 0;
    {
      FontScope f(12.0f);
      w_label = ImGui::CalcTextSize("锁定玩家").x;
      w_p0 = ImGui::CalcTextSize("玩家0(先手)").x;
      w_p1 = ImGui::CalcTextSize("玩家1").x;
    }
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    ImGui::SameLine();
    // Three texts with two gaps between them make up the width. `max` keeps them right of the
    // checkbox when the column is too narrow.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_end - (w_label + w_p0 + w_p1 + 2 * gap)));
    if (choice("玩家1", page.lock_player == 1, 11.5f)) page.lock_player = 1;
    ImGui::SameLine();
    if (choice("玩家0(先手)", page.lock_player == 0, 11.5f)) page.lock_player = 0;
    ImGui::SameLine();
    text_at(11.5f, rgb(colour::secondary_text), "锁定玩家");
    ImGui::EndGroup();
    ImGui::PopStyleVar();
    hover_text("训练时固定一方的首街策略(不然后悔更新),用于研究「对手如果这么打,我该怎么打」。");
    vgap(4);

    // The chips are disabled from outside here, so one block covers both and they take on the
    // greyed look together.
    if (!page.lock_enabled) ImGui::BeginDisabled();
    if (chip_button("锁定为均匀", 11.5f)) lock_uniform(page.lock_rows);
    ImGui::SameLine();
    if (chip_button("锁定当前结果", 11.5f)) lock_current_result(page);
    if (!page.lock_enabled) ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    text_at(10.5f, rgb(colour::dim_text), "表格 = 桶 × [过牌, 小注, 大注]");
    // Same sizing as the result table with a lower limit: 8 rows need 9 × 22 + 6 = 204 px, so they
    // already scroll within 190.
    const float content_h = 22.0f * static_cast<float>(page.lock_rows.size() + 1) + 6.0f;
    ImGui::BeginChild("##lock-scroll", ImVec2(available_width(), std::min(content_h, 190.0f)), false);
    nodelock_rows_editor(page.lock_rows, page.lock_enabled);
    ImGui::EndChild();
  });
}

// Saves, lists, loads and deletes scenarios. The calls return nothing that is used here: an empty
// `page.message` afterwards counts as success and brings up the toast.
void scenarios_section(DesktopApp& app) {
  WorkbenchPage& page = app.workbench;
  card_frame([&] {
    text_at(15.0f, rgb(colour::strong_text), "场景");
    wrapped_text_at(11.0f, rgb(colour::dim_text), "保存当前参数+范围,下次一键载入(本地 solver 目录)");
    vgap(4);
    bool enter = text_field("##scenario-name", "场景名", page.scenario_name, 150.0f);
    ImGui::SameLine();
    if (secondary_button("保存") || enter) {
      save_scenario(page, solver_dir(), unix_seconds_now(app.wall_clock));
      if (!page.message) push_toast(app, "场景已保存 √", colour::green);
    }
    if (page.scenarios.empty()) {
      text_at(11.5f, rgb(colour::dim_text), "暂无已保存场景");
      return;
    }
    // A copy, taken after a possible save. The loop and the toast can still read names from it
    // after loading or deleting has touched the page. Its indices match `page.scenarios`, which
    // does not change before the chosen action runs.
    const std::vector<ScenarioEntry> entries = page.scenarios;
    // A row: the name and the two small buttons, all on the buttons' frame padding.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(9, 3));
    // The taller of the 12 pt name and the 10.5 pt button with its 3 px padding above and below,
    // plus the spacing between rows.
    const float row_h = std::max(font(12.0f)->FontSize, font(10.5f)->FontSize + 6.0f) + ImGui::GetStyle().ItemSpacing.y;
    const float list_h = std::min(row_h * static_cast<float>(entries.size()), 150.0f);
    ImGui::BeginChild("##scenario-list", ImVec2(available_width(), list_h), false);
    // Filled by the loop and acted on after the child window and the style are closed, so no list
    // is altered while its rows are drawn.
    std::optional<std::size_t> load, remove;
    const float row_end = ImGui::GetCursorPosX() + available_width();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      ImGui::AlignTextToFramePadding();
      text_at(12.0f, rgb(colour::strong_text), entries[i].name);
      float w = 0;
      {
        FontScope f(10.5f);
        // Both labels with 18 px of button padding each, and the 6 px gap passed to `SameLine`
        // between the buttons.
        w = ImGui::CalcTextSize("载入").x + ImGui::CalcTextSize("删除").x + 18.0f * 2 + 6.0f;
      }
      ImGui::SameLine();
      ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_end - w - 4.0f));
      if (chip_button("载入", 10.5f)) load = i;
      ImGui::SameLine(0, 6);
      if (chip_button("删除", 10.5f)) remove = i;
      ImGui::PopID();
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    if (load) {
      load_scenario(page, *load);
      if (!page.message) push_toast(app, fmt::format("已载入场景「{}」", entries[*load].name), colour::green);
    } else if (remove) {
      delete_scenario(page, *remove);
    }
  });
}

// A column of fixed width: the cards inside take its width.
template <class Body>
void column(float width, Body body) {
  framed(FrameStyle{}, width, body);
}

}  // namespace

// Entry point, called once per frame. Finished equity checks and exports are taken in first, so
// the cards below show their outcome in the same frame.
void workbench_page(DesktopApp& app) {
  WorkbenchPage& page = app.workbench;
  take_equity_outcome(page);
  poll_export_csv(app);
  // Turns the app-wide signal into the page's own flag and clears it, so one signal causes one
  // re-read of the scenario list.
  if (app.scenarios_stale) {
    page.scenarios_loaded = false;
    app.scenarios_stale = false;
  }
  if (!page.scenarios_loaded) {
    refresh_scenarios(page, solver_dir());
    // File names are outside text: their characters may not be in the atlas yet.
    for (const ScenarioEntry& e : page.scenarios) want_glyphs(e.name);
  }

  if (page_header(9, "解算器工作台", kSubtitle, std::nullopt)) app.dialog = guide_dialog(Route::Workbench);

  // A size of 0 takes the remaining space, which keeps the page header fixed while the cards
  // scroll. `EndChild` has to be called whatever `BeginChild` returns.
  ImGui::BeginChild("##workbench-scroll", ImVec2(0, 0), false);
  const WorkbenchColumns cols = workbench_columns(column_layout(available_width()).width);
  page_scaffold([&] {
    ImGui::BeginGroup();
    // The order matters: the parameters come first because the lock table is sized by their bucket
    // count, and the left column comes before the run card, so a start click sees this frame's
    // edits.
    column(cols.left, [&] {
      parameters_section(page);
      vgap(10);
      nodelock_section(page);
      vgap(10);
      scenarios_section(app);
    });
    ImGui::EndGroup();
    // The group around the left column makes it a single item, so this puts the right column
    // beside its top, 16 px away, and not beside its last card.
    ImGui::SameLine(0, 16);
    ImGui::BeginGroup();
    column(cols.right, [&] {
      range_section(page);
      vgap(10);
      run_section(app);
      vgap(10);
      results_section(app);
    });
    ImGui::EndGroup();
  });
  vgap(20);
  ImGui::EndChild();
}

}  // namespace quarro::ui
