/*
 * Draws the range-chart page with Dear ImGui, frame by frame, from the ChartPageState held in the
 * app. The page function settles the index, the calibre and the level, then shows either the
 * teaching chart or a configuration matrix. Both views go through the same layout and the same 13
 * x 13 grid; a click there toggles the selected hand, which the panel drawn after the grid reads.
 * Verdicts, texts and geometry come from the chart logic, so the code here mostly places widgets
 * and writes clicks back to the state. Leaving the page is only noted while drawing and carried
 * out once the child window is closed.
 */
#include "ui/pages/charts/charts_page.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "charts/asset.hpp"
#include "charts/chart_dir.hpp"
#include "charts/hand_class.hpp"
#include "ui/state/app.hpp"
#include "ui/pages/charts/charts_logic.hpp"
#include "ui/kit/painted_button.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

namespace {

// Shared by the focus outline in the grid, the focus card's text and the glossary terms, so a
// change shows in all three.
constexpr std::uint32_t kFocusColour = 0xF5B74E;
constexpr std::uint32_t kOwnPlayColour = 0x38BDF8;

// Measures at the requested size, which is the size toggle_button hands to its look. Text placed
// with text_at needs measure_label instead.
ImVec2 measure(float size, const std::string& text) {
  return font(size)->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
}

// The size of a text drawn by text_at, which uses the baked font at its own size.
ImVec2 measure_label(float size, const std::string& text) {
  ImFont* f = font(size);
  return f->CalcTextSizeA(f->FontSize, FLT_MAX, 0.0f, text.c_str());
}

// A button that shows whether it is the current choice. `id` keeps the widget apart from its text.
bool toggle_button(const char* id, const std::string& text, bool selected, float size) {
  const ImVec2 ts = measure(size, text);
  ButtonLook look;
  look.text_size = size;
  look.text = selected ? colour::text_on_green : colour::strong_text;
  look.fill = selected ? colour::green : colour::dark_button;
  look.border_width = 1.0f;
  look.rounding = 7.0f;
  look.hover_alpha = 70;
  look.hover_over_border = true;
  // The 20 px of horizontal padding is repeated in toggle_row and focus_card, which work out a
  // button's width before drawing it. Change all three together, or the wrapping and the right
  // alignment drift.
  return look_button(id, text, ImVec2(ts.x + 20.0f, ts.y + 10.0f), look);
}

// A row of toggle buttons that wraps onto the next line; returns the index clicked.
std::optional<std::size_t> toggle_row(const char* id, const std::vector<std::string>& texts, std::size_t current,
                                      float size) {
  std::optional<std::size_t> clicked;
  // The right edge is taken before the first button, because each button moves the cursor and the
  // available width with it.
  const float right = ImGui::GetCursorScreenPos().x + available_width();
  ImGui::PushID(id);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) {
      const float w = measure(size, texts[i]).x + 20.0f;
      // SameLine comes first so that the cursor shows where the button would start; NewLine then
      // drops it to the next row if it does not fit. With the edge at 300 and the cursor at 240, a
      // button 80 wide would end at 320 and wraps.
      ImGui::SameLine(0.0f, 6.0f);
      if (ImGui::GetCursorScreenPos().x + w > right) ImGui::NewLine();
    }
    // The buttons of a row share the label "##tab", so the index is what tells them apart, even
    // when two texts are equal.
    ImGui::PushID(static_cast<int>(i));
    if (toggle_button("##tab", texts[i], i == current, size)) clicked = i;
    ImGui::PopID();
  }
  ImGui::PopID();
  return clicked;
}

// Uses the unformatted call because hover texts can hold percent signs, which a printf-style call
// would read as format codes.
void tooltip(const std::string& text) {
  ImGui::BeginTooltip();
  ImGui::TextUnformatted(text.c_str());
  ImGui::EndTooltip();
}

// A text centred on `centre` (as a block when it has two lines), with a shadow.
void centred_text(ImDrawList* dl, ImVec2 centre, float size, const std::string& text) {
  ImFont* f = font(size);
  const ImVec2 ts = f->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
  // Walks the text line by line, centring each line by its own width while the block as a whole is
  // centred vertically. For "AKs\n70%" the first line ends at 3 and the second starts at 4; that
  // one ends at 7, start becomes 8, past the size of 7, and the loop stops. An empty text makes
  // one pass and draws nothing visible.
  std::size_t start = 0;
  float y = centre.y - ts.y / 2.0f;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const ImVec2 ls = f->CalcTextSizeA(size, FLT_MAX, 0.0f, line.c_str());
    const ImVec2 at(centre.x - ls.x / 2.0f, y);
    // The dark copy goes down first, one pixel lower and to the right, so the white text lies on
    // top of it.
    dl->AddText(f, size, ImVec2(at.x + 1.0f, at.y + 1.0f), IM_COL32(0, 0, 0, 190), line.c_str());
    dl->AddText(f, size, at, IM_COL32_WHITE, line.c_str());
    // The step comes to `size`, the line height CalcTextSizeA counts with, so the lines fill the
    // block height measured above.
    y += f->FontSize * size / f->FontSize;
    start = end + 1;
  }
}

// A cell carries at most one outline; which one wins is settled by the caller. The strokes differ
// in width as well as in colour.
void stroke_outline(ImDrawList* dl, ImVec2 p, ImVec2 q, CellOutline o) {
  switch (o) {
    case CellOutline::none: return;
    case CellOutline::selection: dl->AddRect(p, q, IM_COL32_WHITE, 4.0f, 0, 2.0f); return;
    case CellOutline::focus: dl->AddRect(p, q, rgb(kFocusColour), 4.0f, 0, 2.4f); return;
    case CellOutline::own_play: dl->AddRect(p, q, rgb(kOwnPlayColour), 4.0f, 0, 1.6f); return;
  }
}

// The cell base: the premultiplied slate (32, 39, 47, 89) as a straight colour.
constexpr ImU32 kCellBase = IM_COL32(92, 112, 135, 89);

// Paints a cell in one colour, in layers: slate base, action colour, outline, text. The order
// matters, since a later layer covers an earlier one and the text has to stay readable.
void paint_chart_cell(ImDrawList* dl, ImVec2 p, float s, float f, int action, const std::string& text, float size,
                      CellOutline outline) {
  const ImVec2 q(p.x + s, p.y + s);
  dl->AddRectFilled(p, q, kCellBase, 4.0f);
  const int alpha = chart_cell_alpha(f);
  // The clamp keeps an action number outside 0 to 3 from indexing past the colour table. At alpha
  // 0 only the slate base remains.
  if (alpha > 0) dl->AddRectFilled(p, q, rgba(kChartActionColours[std::clamp(action, 0, 3)], alpha), 4.0f);
  stroke_outline(dl, p, q, outline);
  centred_text(dl, ImVec2(p.x + s / 2.0f, p.y + s / 2.0f), size, text);
}

// Paints a cell as stacked bars: raise at the bottom, call directly above it, and slate for
// whatever is left. With heights 20 and 10 in a 40 px cell, raise fills the lowest 20 px, call the
// next 10, and the top 10 stay slate. A bar under 2 px is left out.
void paint_mixed_chart_cell(ImDrawList* dl, ImVec2 p, float s, float raise, float call, const std::string& text,
                            float size, CellOutline outline) {
  const ImVec2 q(p.x + s, p.y + s);
  dl->AddRectFilled(p, q, kCellBase, 4.0f);
  const auto [hr, hc] = mixed_bar_heights(raise, call, s);
  if (hc >= 2)
    dl->AddRectFilled(ImVec2(p.x, q.y - hr - hc), ImVec2(q.x, q.y - hr), rgb(kChartActionColours[2]), 2.0f,
                      ImDrawFlags_RoundCornersTop);
  if (hr >= 2)
    dl->AddRectFilled(ImVec2(p.x, q.y - hr), q, rgb(kChartActionColours[0]), 4.0f, ImDrawFlags_RoundCornersBottom);
  stroke_outline(dl, p, q, outline);
  centred_text(dl, ImVec2(p.x + s / 2.0f, p.y + s / 2.0f), size, text);
}

// One grid: `cell(row, col, p)` paints the cell at p and gives its class and hover text.
template <class Cell>
void chart_grid(ChartPageState& s, float cell_size, const char* id, Cell&& cell) {
  // For each cell an invisible button takes the mouse first, then the callback paints and returns
  // the class and the hover text. The click is applied after painting, so a newly selected cell
  // gets its outline in the next frame, while a panel drawn after the grid already sees the new
  // selection.
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  ImGui::PushID(id);
  for (int r = 0; r < 13; ++r) {
    for (int c = 0; c < 13; ++c) {
      // The pitch is the cell plus a 2 px gap: at a cell size of 30, column 3 starts 96 px from
      // the origin. chart_grid_width counts with the same gap, so the two must agree.
      const ImVec2 p(origin.x + c * (cell_size + 2.0f), origin.y + r * (cell_size + 2.0f));
      ImGui::SetCursorScreenPos(p);
      // Row and column give one number from 0 to 168, for example row 1, column 2 gives 15, so no
      // two cells share an ID.
      ImGui::PushID(r * 13 + c);
      const bool clicked = ImGui::InvisibleButton("##cell", ImVec2(cell_size, cell_size));
      const bool hovered = ImGui::IsItemHovered();
      ImGui::PopID();
      const auto [h, hover] = cell(dl, r, c, p);
      if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        tooltip(hover);
      }
      if (clicked) {
        // Clicking the selected class again clears it. An empty selection never equals a class
        // name, so the first click selects.
        if (s.selected_hand == h)
          s.selected_hand.reset();
        else
          s.selected_hand = h;
      }
    }
  }
  ImGui::PopID();
  // The loop leaves the cursor by the last cell. Going back to the origin and reserving the full
  // square makes the grid one block for the layout, so the legend starts below it and a
  // surrounding group gets the right size.
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(chart_grid_width(cell_size), chart_grid_width(cell_size)));
}

// Draws colour squares with labels, then the note, then the rate at the right edge if there is
// one. Action numbers index the colour table unchecked here, so callers must pass 0 to 3.
void legend_row(const std::vector<std::pair<int, std::string>>& items, const std::string& note,
                const std::string& rate) {
  vgap(8.0f);
  const float left = ImGui::GetCursorScreenPos().x;
  const float width = available_width();
  ImDrawList* dl = ImGui::GetWindowDrawList();
  bool first = true;
  for (const auto& [action, label] : items) {
    if (!first) ImGui::SameLine(0.0f, 8.0f);
    first = false;
    const ImVec2 p = ImGui::GetCursorScreenPos();
    const float line = measure_label(11.5f, label).y;
    // Centres a 10 px square on the label's height: for a label 12 px high it runs from 1 to 11.
    // The 14 px dummy below covers the square and leaves 4 px before the label.
    dl->AddRectFilled(ImVec2(p.x, p.y + (line - 10.0f) / 2.0f), ImVec2(p.x + 10.0f, p.y + (line + 10.0f) / 2.0f),
                      rgb(kChartActionColours[action]), 3.0f);
    ImGui::Dummy(ImVec2(14.0f, line));
    ImGui::SameLine(0.0f, 0.0f);
    text_at(11.5f, rgb(colour::secondary_text), label);
  }
  ImGui::SameLine(0.0f, 8.0f);
  text_at(11.0f, rgb(colour::dim_text), note);
  if (!rate.empty()) {
    const float w = measure_label(11.5f, rate).x + 2.0f;
    // Read while the note is still the last item; it marks the leftmost place the rate may start.
    const ImVec2 after(ImGui::GetItemRectMax().x + 8.0f, ImGui::GetItemRectMin().y);
    ImGui::SameLine();
    // Right-aligned unless that would run into the note. With a right edge at 414 and a rate 90
    // wide the start is 324, but a note ending at 350 pushes it to 358.
    ImGui::SetCursorScreenPos(ImVec2(std::max(left + width - w, after.x), after.y));
    text_at(11.5f, rgb(colour::secondary_text), rate);
  }
}

// Grid and side panel beside each other when there is room, else one above the other.
void grid_and_panel(float width, const std::function<void(float)>& grid, const std::function<void()>& panel) {
  const float s = chart_cell_size(width);
  if (chart_side_by_side(width, s)) {
    // The group turns the grid and its legend into a single item, so SameLine puts the panel
    // beside both and not just beside the legend.
    ImGui::BeginGroup();
    grid(s);
    ImGui::EndGroup();
    ImGui::SameLine(0.0f, 16.0f);
    ImGui::BeginGroup();
    // The 16 here is the gap given to SameLine above. At a width of 1000 the cells are 40 px, the
    // grid is 544 and the panel gets 440.
    framed(FrameStyle{}, std::max(width - chart_grid_width(s) - 16.0f, 1.0f), panel);
    ImGui::EndGroup();
  } else {
    grid(s);
    vgap(10.0f);
    panel();
  }
}

// ----- teaching view -----

struct TeachingSpot {
  // One spot of the teaching chart, looked up once per frame. At most one of the two pointers is
  // set, according to `defence`; they point into the asset and do not own anything, so the asset
  // must outlive the spot.
  std::string key;
  bool defence = false;
  const charts::ClassFrequencies* rfi = nullptr;
  const charts::DefenseChart* defense = nullptr;

  // A null chart reads as frequency 0, so callers can ask for a hand without checking whether the
  // spot was found.
  float f(const std::string& h) const { return rfi ? charts::chart_frequency(*rfi, h) : 0.0f; }
  float t(const std::string& h) const { return defense ? charts::chart_frequency(defense->threebet, h) : 0.0f; }
  float c(const std::string& h) const { return defense ? charts::chart_frequency(defense->call, h) : 0.0f; }
};

// A key the asset does not hold, such as the empty one for a matchup index past the list, leaves
// both pointers null and raises no error.
TeachingSpot teaching_spot(const ChartPageState& s, const charts::Asset& asset, const std::vector<std::string>& keys) {
  TeachingSpot spot;
  spot.key = teaching_spot_key(s, keys);
  spot.defence = s.teaching_tab == 1;
  if (!spot.defence) {
    auto it = asset.rfi.find(spot.key);
    if (it != asset.rfi.end()) spot.rfi = &it->second;
  } else {
    auto it = asset.defense.find(spot.key);
    if (it != asset.defense.end()) spot.defense = &it->second;
  }
  return spot;
}

void teaching_grid_panel(ChartPageState& s, float cell_size, const TeachingSpot& spot, const api::PreflopStats* stats) {
  const charts::Asset& asset = charts::embedded_chart_asset();
  // At level 2 the cell text has a second line with the percentage, hence the smaller size.
  const float text_size = s.level == 2 ? 9.5f : 10.5f;
  chart_grid(s, cell_size, "teaching-grid", [&](ImDrawList* dl, int r, int c, ImVec2 p) {
    const std::string h = charts::hand_class_name(r, c);
    CellVerdict v;
    std::string hover;
    float chart_value = 0.0f;
    if (!spot.defence) {
      const float f = spot.f(h);
      // The verdict depends on the display level and drives colour and cell text. The hover text
      // and the comparison with the user's own play take the unreduced chart frequency, so they
      // stay the same at each level.
      v = rfi_cell_verdict(f, s.level);
      hover = rfi_hover_text(h, f);
      chart_value = f;
    } else {
      const float t = spot.t(h), cc = spot.c(h);
      v = defense_cell_verdict(t, cc, s.level);
      hover = defense_hover_text(h, t, cc);
      chart_value = std::max(t, cc);
    }
    const bool deviates = own_play_deviates(stats, spot.key, h, spot.defence, chart_value);
    paint_chart_cell(dl, p, cell_size, v.freq, v.action, teaching_cell_text(h, v.freq, s.level), text_size,
                     teaching_outline(s, r, c, h, deviates));
    // chart_grid unpacks the pair by position: class first, then hover text.
    return std::pair{h, hover};
  });
  // On the defence tab the rate is empty, and legend_row then leaves it out.
  legend_row({{0, "开池/加注"}, {1, "3bet"}, {2, "跟注"}, {3, "弃牌"}}, "颜色深浅 = 动作频率(悬停看精确值)",
             spot.defence ? "" : teaching_rate_text(asset, spot.key));
}

// Gathers the texts for the selected hand from the opening or the defence side first, then draws
// them in one common card. With no hand selected it shows a hint and stops.
void teaching_explanation_panel(const ChartPageState& s, const TeachingSpot& spot, const api::PreflopStats* stats) {
  const charts::Asset& asset = charts::embedded_chart_asset();
  if (!s.selected_hand) {
    card_frame([] { wrapped_text_at(13.0f, rgb(colour::secondary_text), "点任意一格:看这手牌的标准打法与「为什么」"); });
    return;
  }
  const std::string& h = *s.selected_hand;
  std::string summary, note, closing, label, conclusion;
  if (!spot.defence) {
    const float f = spot.f(h);
    summary = rfi_summary(f);
    // Notes are optional: a spot without one leaves `note` empty, and the card skips that whole
    // section.
    auto n = asset.rationales.spot_notes.find(spot.key);
    if (n != asset.rationales.spot_notes.end()) note = n->second;
    closing = asset.rationales.takeaway.rfi;
    label = spot.key;
    conclusion = rfi_conclusion(h, spot.key, f);
  } else {
    const float t = spot.t(h), c = spot.c(h);
    summary = defense_summary(t, c);
    auto n = asset.rationales.defense_notes.find(spot.key);
    if (n != asset.rationales.defense_notes.end()) note = n->second;
    closing = asset.rationales.takeaway.defense;
    label = matchup_label(spot.key);
    conclusion = defense_conclusion(t, c);
  }
  auto cls = asset.rationales.hand_class.find(h);
  // A hand without a listed class falls back to "junk". If the class table lacks the resulting id
  // too, the card leaves out the reason text and keeps the rest.
  const std::string class_id = cls == asset.rationales.hand_class.end() ? "junk" : cls->second;
  auto info = asset.rationales.classes.find(class_id);
  card_frame([&] {
    text_at(19.0f, rgb(colour::strong_text), h);
    ImGui::SameLine(0.0f, 10.0f);
    text_at(12.5f, rgb(colour::secondary_text), fmt::format("{} · {}", label, summary));
    vgap(4.0f);
    text_at(12.0f, rgb(colour::green), "结论");
    wrapped_text_at(13.0f, rgb(colour::strong_text), conclusion);
    vgap(3.0f);
    text_at(12.0f, rgb(colour::green), "理由");
    if (info != asset.rationales.classes.end())
      wrapped_text_at(13.0f, rgb(colour::strong_text), fmt::format("手牌类别:{}。{}", info->second.label, info->second.why));
    if (!note.empty()) {
      vgap(3.0f);
      text_at(12.0f, rgb(colour::secondary_text), "这个位置");
      wrapped_text_at(12.5f, rgb(colour::secondary_text), note);
    }
    vgap(5.0f);
    wrapped_text_at(12.5f, rgb(colour::strong_text), closing);
    if (auto own = own_record(stats, spot.key, h)) {
      const auto [line, red] = own_record_line(*own);
      vgap(4.0f);
      wrapped_text_at(12.5f, rgb(red ? colour::red : colour::secondary_text), line);
    }
  });
}

void teaching_view(ChartPageState& s, const api::PreflopStats* stats) {
  const charts::Asset& asset = charts::embedded_chart_asset();
  const std::vector<std::string> keys = sorted_defense_keys(asset);
  // Handled before the tabs are built, so a switch shows the other list in the same frame. The
  // selection is dropped because it was made on the other chart.
  if (auto mode = toggle_row("chart-mode", {"开池范围", "防守范围"}, s.teaching_tab, 13.5f)) {
    s.teaching_tab = static_cast<std::uint8_t>(*mode);
    s.selected_hand.reset();
  }
  vgap(6.0f);
  std::vector<std::string> tabs;
  if (s.teaching_tab == 0) {
    for (auto p : kRfiPositionNames) tabs.emplace_back(p);
  } else {
    for (const auto& k : keys) tabs.push_back(matchup_label(k));
  }
  // Each mode keeps its own index, so going back to a mode finds the position or matchup last
  // chosen there.
  const std::size_t current = s.teaching_tab == 0 ? s.rfi_position : s.defense_matchup;
  if (auto tab = toggle_row(s.teaching_tab == 0 ? "chart-rfi" : "chart-defense", tabs, current, 12.5f)) {
    (s.teaching_tab == 0 ? s.rfi_position : s.defense_matchup) = *tab;
    s.selected_hand.reset();
  }
  vgap(8.0f);
  // Looked up after both rows, so it already reflects a click made in this frame. The matchup
  // index counts in `keys`, the same list the tabs were built from.
  const TeachingSpot spot = teaching_spot(s, asset, keys);
  grid_and_panel(
      available_width(), [&](float cell) { teaching_grid_panel(s, cell, spot, stats); },
      [&] { teaching_explanation_panel(s, spot, stats); });
  vgap(6.0f);
  wrapped_text_at(11.5f, rgb(colour::dim_text), asset.rationales.takeaway.rfi);
}

// ----- configuration view -----

// The texts of a configuration file, noted for the atlas when the file is read.
void want_config_glyphs(const charts::MatrixConfig& cfg) {
  want_glyphs(cfg.meta.label);
  want_glyphs(cfg.meta.calibre);
  want_glyphs(cfg.meta.size_note);
  for (const auto& [key, spot] : cfg.spots) {
    want_glyphs(key);
    if (spot.note) want_glyphs(*spot.note);
  }
}

void config_matrix_view(ChartPageState& s) {
  // On true, the selection and the spot index are reset, since they belonged to what was loaded
  // before. The configuration can be empty even then, which is why the glyph call is guarded.
  if (ensure_matrix_config(s.loaded, s.calibre, s.matrix_index, charts::load_matrix_config_from_disk)) {
    s.selected_hand.reset();
    s.spot_index = 0;
    if (s.loaded.config) want_config_glyphs(*s.loaded.config);
  }
  // The calibre row has been drawn above by now, so another calibre can still be chosen after a
  // failed load.
  if (!s.loaded.config) {
    card_frame([] {
      wrapped_text_at(13.0f, rgb(colour::red), "配置数据加载失败——检查 tavro/data/chart-configs/ 目录与 index.json");
    });
    return;
  }
  const charts::MatrixConfig& cfg = *s.loaded.config;
  std::vector<std::string> families(kSpotFamilyLabels.begin(), kSpotFamilyLabels.end());
  if (auto f = toggle_row("chart-family", families, s.spot_family, 13.0f)) {
    // The spot index counts within one family, so it has to go back to 0 along with the selection.
    s.spot_family = *f;
    s.spot_index = 0;
    s.selected_hand.reset();
  }
  vgap(4.0f);
  const std::vector<SpotEntry> spots = family_spots(cfg, s.spot_family);
  // Returning here guarantees at least one spot below, so resetting an index that is too large to
  // 0 is valid.
  if (spots.empty()) {
    card_frame([] { text_at(13.0f, rgb(colour::secondary_text), "该节无数据"); });
    return;
  }
  if (s.spot_index >= spots.size()) s.spot_index = 0;
  // Rebuilds the map key as family, colon, rest. The lookup with `at` throws on an unknown key, so
  // the rests from family_spots must match the keys of this same configuration.
  const std::string key = std::string(charts::kSpotFamilies[s.spot_family]) + ":" + spots[s.spot_index].rest;
  const charts::MatrixSpot& spot = cfg.spots.at(key);

  ImGui::AlignTextToFramePadding();
  text_at(12.0f, rgb(colour::secondary_text), "局面");
  ImGui::SameLine(0.0f, 8.0f);
  ImGui::SetNextItemWidth(300.0f);
  if (ImGui::BeginCombo("##chart-matrix-spot", spots[s.spot_index].label.c_str())) {
    for (std::size_t i = 0; i < spots.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      const ImVec2 at = ImGui::GetCursorPos();
      // Choosing another spot keeps the selected hand, unlike a change of family, which clears it.
      if (ImGui::Selectable("##spot", i == s.spot_index)) s.spot_index = i;
      // The cursor goes back to the start of the row so the label is drawn over the selectable,
      // indented by 4 px, and does not take a line of its own.
      ImGui::SetCursorPos(ImVec2(at.x + 4.0f, at.y));
      ImGui::TextUnformatted(spots[i].label.c_str());
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  ImGui::SameLine(0.0f, 6.0f);
  ImGui::TextDisabled("|");
  ImGui::SameLine(0.0f, 6.0f);
  text_at(11.5f, rgb(colour::secondary_text), fmt::format("{} · {}", spot_rate_text(spot), precision_label(spot.precision)));
  vgap(2.0f);
  wrapped_text_at(10.5f, rgb(colour::dim_text), cfg.meta.size_note);
  vgap(8.0f);

  const std::string label = spots[s.spot_index].label;
  grid_and_panel(
      available_width(),
      [&](float cell) {
        chart_grid(s, cell, "matrix-grid", [&](ImDrawList* dl, int r, int c, ImVec2 p) {
          const std::string h = charts::hand_class_name(r, c);
          const MatrixCell m = matrix_cell(spot, h, s.level);
          const CellOutline outline = s.selected_hand == h ? CellOutline::selection : CellOutline::none;
          // Only a reachable hand at level 2 gets stacked bars. At the other levels, and for hands
          // outside the range, the cell shows a single action.
          if (m.reachable && s.level == 2)
            paint_mixed_chart_cell(dl, p, cell, m.raise, m.call, m.text, 9.5f, outline);
          else
            paint_chart_cell(dl, p, cell, m.freq, m.action, m.text, s.level == 2 ? 9.5f : 10.5f, outline);
          return std::pair{h, matrix_hover_text(m, h)};
        });
        legend_row({{0, "加注(含全下)"}, {2, "跟注"}, {3, "弃牌/范围外"}},
                   "颜色深浅 = 频率(全频率档:堆叠高度拆加注/跟注)",
                   spot.open_pct ? fmt::format("开池率 {:.1f}%", *spot.open_pct) : "");
      },
      [&] {
        if (!s.selected_hand) {
          card_frame([] {
            wrapped_text_at(13.0f, rgb(colour::secondary_text), "点任意一格看该手牌在此口径下的频率;悬停看加注/跟注拆分");
          });
          return;
        }
        const std::string& h = *s.selected_hand;
        // The verdict takes no display level, so the panel gives the same split whichever level
        // the grid is drawn at.
        const std::string verdict = matrix_verdict_text(spot, h);
        card_frame([&] {
          text_at(19.0f, rgb(colour::strong_text), h);
          ImGui::SameLine(0.0f, 10.0f);
          text_at(12.5f, rgb(colour::secondary_text), fmt::format("{} · {}", label, verdict));
          vgap(3.0f);
          wrapped_text_at(12.0f, rgb(colour::secondary_text),
                          fmt::format("口径:{} · 精度:{}", cfg.meta.label, precision_label(spot.precision)));
          // Both checks are needed: the note may be missing or present but empty, and an empty one
          // would leave a bare prefix.
          if (spot.note && !spot.note->empty())
            wrapped_text_at(12.0f, rgb(colour::secondary_text), fmt::format("注:{}", *spot.note));
          if (s.level == 0)
            wrapped_text_at(11.5f, rgb(colour::dim_text), "简版档只显示可背诵的纯动作;切到「标准/全频率」看混合频率。");
        });
      });
}

// ----- page -----

void calibre_and_level_row(ChartPageState& s) {
  ImGui::AlignTextToFramePadding();
  text_at(12.0f, rgb(colour::secondary_text), "口径");
  ImGui::SameLine(0.0f, 8.0f);
  ImGui::SetNextItemWidth(330.0f);
  const std::string face = calibre_name(s);
  if (ImGui::BeginCombo("##chart-calibre", face.c_str())) {
    // Entry 0 is the teaching chart and entry i is configs[i - 1], so calibre 3 means configs[2].
    // s.calibre uses this numbering, so the teaching entry has to stay first.
    std::vector<std::string> entries = {"教学口径 v1(全桌通用·100bb·无前注)"};
    if (s.matrix_index)
      for (const auto& e : s.matrix_index->configs) entries.push_back(calibre_entry_text(e));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      const ImVec2 at = ImGui::GetCursorPos();
      if (ImGui::Selectable("##calibre", i == s.calibre)) s.calibre = i;
      ImGui::SetCursorPos(ImVec2(at.x + 4.0f, at.y));
      ImGui::TextUnformatted(entries[i].c_str());
      ImGui::PopID();
    }
    ImGui::EndCombo();
  }
  ImGui::SameLine(0.0f, 6.0f);
  ImGui::TextDisabled("|");
  ImGui::SameLine(0.0f, 6.0f);
  text_at(12.0f, rgb(colour::secondary_text), "显示级别");
  ImGui::SameLine(0.0f, 8.0f);
  // Inside the group a wrapped row starts again below its first button and not at the left edge of
  // the page.
  ImGui::BeginGroup();
  // The position of a button is the level itself, so the three texts must stay in the order 0, 1,
  // 2.
  if (auto l = toggle_row("chart-level", {"简版(新手)", "标准", "全频率"}, s.level, 12.5f))
    s.level = static_cast<ChartLevel>(*l);
  ImGui::EndGroup();
}

// Needs focus_label to be set, which the page checks before the call. A button that leaves the
// page only fills `go`; the page navigates after drawing.
void focus_card(DesktopApp& app, std::optional<Route>& go) {
  ChartPageState& s = app.chart_page;
  card_frame([&] {
    const float right = ImGui::GetCursorScreenPos().x + available_width();
    text_at(13.0f, rgb(kFocusColour), fmt::format("已定位你的手牌 {} · 网格中金框标出,讲解卡即这手牌的打法", *s.focus_label));
    const float line_y = ImGui::GetItemRectMin().y - 4.0f;
    struct Action {
      std::string text;
      std::optional<Route> route;  // none: clear the focus
      float size;
    };
    std::vector<Action> actions;  // laid out from the right edge leftwards
    if (app.session) actions.push_back({"‹ 返回牌桌", Route::Table, 12.5f});
    if (app.drill) actions.push_back({"‹ 回到练习", Route::Drills, 12.5f});
    actions.push_back({"清除定位", std::nullopt, 12.0f});
    float x = right;
    for (std::size_t i = 0; i < actions.size(); ++i) {
      // Each button is placed by its right end, so the first action in the list is the rightmost.
      // From a right edge of 900, widths of 100 and 90 start at 800 and 702, with 8 px between
      // them.
      x -= measure(actions[i].size, actions[i].text).x + 20.0f;
      ImGui::SameLine();
      ImGui::SetCursorScreenPos(ImVec2(x, line_y));
      ImGui::PushID(static_cast<int>(i));
      if (toggle_button("##focus-action", actions[i].text, false, actions[i].size)) {
        if (actions[i].route)
          go = actions[i].route;
        else
          s.focus_label.reset();
      }
      ImGui::PopID();
      x -= 8.0f;
    }
  });
  vgap(6.0f);
}

void glossary_card(ChartPageState& s) {
  card_frame([&] {
    // The 23 in the text is written out by hand and has to follow the size of kChartGlossary. The
    // flag is read again right after the click, so the list opens in the same frame.
    if (toggle_button("##chart-glossary", "术语表(23 条 · 新手先读这个)", s.glossary_open, 12.5f))
      s.glossary_open = !s.glossary_open;
    if (!s.glossary_open) return;
    vgap(4.0f);
    for (const GlossaryEntry& e : kChartGlossary) {
      text_at(12.5f, rgb(kFocusColour), e.term);
      ImGui::SameLine(0.0f, 10.0f);
      wrapped_text_at(12.0f, rgb(colour::strong_text), e.text);
    }
  });
}

}  // namespace

void range_charts_page(DesktopApp& app) {
  ChartPageState& s = app.chart_page;
  const int frame = ImGui::GetFrameCount();
  // While the page stays open, the frame numbers follow each other. Last drawn at 100, frame 101
  // passes as continuous, but frame 150 means the page was away, and a load may be tried again.
  // The first visit has no earlier frame and skips this.
  if (s.drawn_frame && *s.drawn_frame + 1 < frame) s.loaded.retry_on_open();  // the page was opened again
  s.drawn_frame = frame;
  if (!s.index_loaded) {
    if (auto dir = charts::resolve_chart_config_dir()) s.matrix_index = charts::load_matrix_index(*dir);
    else s.matrix_index.reset();
    if (s.matrix_index)
      for (const auto& e : s.matrix_index->configs) want_glyphs(e.label);
    // Set even when no directory or index was found, so the disk is not searched again on each
    // frame.
    s.index_loaded = true;
  }
  // Without an index only entry 0 exists. This has to come before the header and `teaching`, which
  // both read the calibre.
  if (!s.matrix_index) s.calibre = 0;
  if (page_header(8, "翻前范围表", s.calibre == 0 ? "教学口径 v1 · 你的翻前决策会对照这张表评分" : "配置矩阵",
                  std::nullopt))
    app.dialog = guide_dialog(Route::Charts);
  init_level_from_profile(s, app.config.level);
  // Fixed before the calibre row can change the choice, so header and view agree within a frame; a
  // switch between teaching chart and matrix shows from the next one.
  const bool teaching = s.calibre == 0;
  // The views get a pointer into this local copy, which stays valid until the page function
  // returns.
  const std::optional<api::PreflopStats> stats = app.preflop_stats;
  std::optional<Route> go;

  ImGui::BeginChild("##page-scroll", ImVec2(0, 0), false);
  page_scaffold([&] {
    if (teaching && s.focus_label) focus_card(app, go);
    calibre_and_level_row(s);
    if (!s.matrix_index)
      wrapped_text_at(11.0f, rgb(colour::red),
                      "未找到人数桌配置矩阵:6-9人桌×前注×straddle 等 32 口径不可用,仅教学口径可查(开发环境可设 "
                      "QUARRO_CHART_CONFIGS 指路)");
    vgap(6.0f);
    if (!teaching)
      config_matrix_view(s);
    else
      teaching_view(s, stats ? &*stats : nullptr);
    vgap(10.0f);
    glossary_card(s);
  });
  vgap(20.0f);
  // ImGui requires EndChild after BeginChild whatever BeginChild returned, so nothing in between
  // may leave the function early.
  ImGui::EndChild();
  // Carried out last, so the route does not change while the child window and the cards are still
  // being drawn.
  if (go) navigate(app, *go, PageEntry::Quiet);
}

void open_charts_on_hand(DesktopApp& app, std::optional<std::uint8_t> first, std::optional<std::uint8_t> second) {
  focus_chart_on_hand(app.chart_page, first, second);
  // Asked for directly, because the frame check in range_charts_page does not fire on a first
  // visit or when the page was drawn just before.
  app.chart_page.loaded.retry_on_open();
  navigate(app, Route::Charts, PageEntry::Quiet);
}

// Takes the two cards of seat 0. With no seats, or a card not known, an empty value is passed on
// and the page opens all the same.
void open_charts_on_table_hand(DesktopApp& app) {
  std::optional<std::uint8_t> a, b;
  if (!app.table.seats.empty()) {
    const auto& hole = app.table.seats[0].hole;
    if (hole[0]) a = static_cast<std::uint8_t>(*hole[0]);
    if (hole[1]) b = static_cast<std::uint8_t>(*hole[1]);
  }
  open_charts_on_hand(app, a, b);
}

// Drops the label, and with it the focus card, but leaves tab, calibre and selected hand as they
// were. It does not navigate itself.
void charts_chosen_in_sidebar(DesktopApp& app) {
  app.chart_page.focus_label.reset();
  app.chart_page.loaded.retry_on_open();
}

}  // namespace quarro::ui
