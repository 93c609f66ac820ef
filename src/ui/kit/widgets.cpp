/*
 * Builds the shared page pieces on ImGui: boxes, sized text, buttons, a page header and a text
 * box. At the core, framed runs a body callback, measures what that laid out and paints the
 * background beneath; page_scaffold, card_frame, statement_item and card_column call it with their
 * own padding or width. A shared stack of right edges lets available_width size content inside
 * nested fixed-width frames, so its pushes and pops must stay paired.
 */
#include "ui/kit/widgets.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "ui/kit/theme.hpp"

namespace quarro::ui {

namespace {
ImVec2 add(ImVec2 a, ImVec2 b) { return ImVec2(a.x + b.x, a.y + b.y); }
// Right edges (screen x) of the fixed-width frames being drawn, innermost last.
std::vector<float>& right_edges() {
  static std::vector<float> edges;
  return edges;
}
}  // namespace

// Takes the smaller of ImGui's own remainder and the distance to the innermost fixed frame's right
// edge. In a frame 300 wide with the cursor 40 in, the answer is at most 260; past the edge it is
// 0.
float available_width() {
  float avail = ImGui::GetContentRegionAvail().x;
  if (!right_edges().empty()) avail = std::min(avail, right_edges().back() - ImGui::GetCursorScreenPos().x);
  return std::max(avail, 0.0f);
}

// The size is known only after the body has run, so the body goes to channel 1 first and the
// background to channel 0, which the merge puts underneath. An inner_width of 0 or less fits the
// frame to its content.
void framed(const FrameStyle& st, float inner_width, const std::function<void()>& body) {
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Each frame has its own splitter so that frames inside frames keep their backgrounds below.
  ImDrawListSplitter splitter;
  splitter.Split(dl, 2);
  splitter.SetCurrentChannel(dl, 1);
  ImVec2 start = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos(add(start, ImVec2(st.pad_left, st.pad_top)));
  ImGui::BeginGroup();
  if (inner_width > 0) {
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner_width);
    ImGui::PushItemWidth(inner_width);
    // In screen coordinates, unlike the window-local wrap position above, because available_width
    // compares it with the screen cursor.
    right_edges().push_back(ImGui::GetCursorScreenPos().x + inner_width);
  }
  body();
  if (inner_width > 0) {
    right_edges().pop_back();
    ImGui::PopItemWidth();
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(inner_width, 0.0f));
  }
  ImGui::EndGroup();
  ImVec2 inner_min = ImGui::GetItemRectMin();
  ImVec2 inner_max = ImGui::GetItemRectMax();
  // Content that runs wider than asked does not widen the frame.
  if (inner_width > 0) inner_max.x = inner_min.x + inner_width;
  ImVec2 end(std::max(inner_max.x, start.x + st.pad_left) + st.pad_right,
             std::max(inner_max.y, start.y + st.pad_top) + st.pad_bottom);
  splitter.SetCurrentChannel(dl, 0);
  if ((st.fill >> IM_COL32_A_SHIFT) & 0xFF) dl->AddRectFilled(start, end, st.fill, st.rounding);
  if (st.border_width > 0) dl->AddRect(start, end, st.border, st.rounding, 0, st.border_width);
  splitter.Merge(dl);
  // Goes back to the start and submits one item of the outer size, so the layout that follows
  // counts the padding and sees the frame as the last item.
  ImGui::SetCursorScreenPos(start);
  ImGui::Dummy(ImVec2(end.x - start.x, end.y - start.y));
}

void page_scaffold(const std::function<void()>& body) {
  ColumnLayout col = column_layout(available_width());
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + col.margin);
  // The column tint is a dark green at about 19 % opacity over the page fill.
  FrameStyle st{IM_COL32(3, 14, 10, 48), 0, 0.0f, 16.0f, 14, 14, 10, 14};
  // The 28 is the left and right padding of 14 each, so the outer box is col.width wide.
  framed(st, col.width - 28.0f, body);
}

void card_frame(const std::function<void()>& body) {
  FrameStyle st{rgb(colour::card), rgb(colour::border), 1.0f, 12.0f, 16, 16, 16, 16};
  float w = available_width() - 32.0f;
  // At least 1, because framed would read 0 or less as no fixed width.
  framed(st, std::max(w, 1.0f), body);
}

void text_at(float size, ImU32 col, const std::string& text) {
  FontScope f(size);
  ImGui::PushStyleColor(ImGuiCol_Text, col);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopStyleColor();
}

// TextWrapped keeps a wrap position that is already set, as framed and page_header do. The "%s"
// keeps percent signs in the text from being read as formats.
void wrapped_text_at(float size, ImU32 col, const std::string& text) {
  FontScope f(size);
  ImGui::PushStyleColor(ImGuiCol_Text, col);
  ImGui::TextWrapped("%s", text.c_str());
  ImGui::PopStyleColor();
}

namespace {
constexpr std::string_view kBook = "\xF0\x9F\x93\x96";   // 📖
constexpr std::string_view kParty = "\xF0\x9F\x8E\x89";  // 🎉
}  // namespace

// Every point is a fraction of s, so the icon scales with its size; the page outline grows too but
// never drops under 1: it is 1 at 12 and 2 at 24.
void draw_book_icon(ImDrawList* dl, ImVec2 p, float s, ImU32 col) {
  // An open book: two pages meeting at the spine, with a line on each.
  float t = std::max(1.0f, s / 12.0f);
  ImVec2 a(p.x, p.y + s * 0.2f), m(p.x + s * 0.5f, p.y + s * 0.3f), b(p.x + s, p.y + s * 0.2f);
  ImVec2 a2(p.x, p.y + s * 0.85f), m2(p.x + s * 0.5f, p.y + s * 0.95f), b2(p.x + s, p.y + s * 0.85f);
  dl->AddQuad(a, m, m2, a2, col, t);
  dl->AddQuad(m, b, b2, m2, col, t);
  dl->AddLine(ImVec2(p.x + s * 0.15f, p.y + s * 0.45f), ImVec2(p.x + s * 0.38f, p.y + s * 0.5f), col, t * 0.8f);
  dl->AddLine(ImVec2(p.x + s * 0.62f, p.y + s * 0.5f), ImVec2(p.x + s * 0.85f, p.y + s * 0.45f), col, t * 0.8f);
}

void draw_party_icon(ImDrawList* dl, ImVec2 p, float s) {
  // A party popper: a cone from the lower left with confetti above it.
  dl->AddTriangleFilled(ImVec2(p.x, p.y + s), ImVec2(p.x + s * 0.25f, p.y + s * 0.35f), ImVec2(p.x + s * 0.65f, p.y + s * 0.75f),
                        rgb(colour::amber));
  dl->AddCircleFilled(ImVec2(p.x + s * 0.55f, p.y + s * 0.2f), s * 0.09f, rgb(colour::red), 8);
  dl->AddCircleFilled(ImVec2(p.x + s * 0.85f, p.y + s * 0.35f), s * 0.08f, rgb(colour::blue), 8);
  dl->AddCircleFilled(ImVec2(p.x + s * 0.8f, p.y + s * 0.05f), s * 0.07f, rgb(colour::green), 8);
  dl->AddLine(ImVec2(p.x + s * 0.45f, p.y + s * 0.35f), ImVec2(p.x + s * 0.7f, p.y + s * 0.1f), rgb(colour::green), 1.2f);
  dl->AddLine(ImVec2(p.x + s * 0.6f, p.y + s * 0.55f), ImVec2(p.x + s * 0.95f, p.y + s * 0.5f), rgb(colour::red), 1.2f);
}

// Splits the text at each book or party emoji, printing the pieces and drawing the emoji as
// shapes, joined with zero spacing. For A, book, B it prints A, draws the book, drops 1 + 4 bytes
// and prints B.
void icon_text(const std::string& text, ImU32 col) {
  ImGui::PushStyleColor(ImGuiCol_Text, col);
  std::string_view rest = text;
  bool first = true;
  float h = ImGui::GetTextLineHeight();
  while (!rest.empty()) {
    std::size_t book = rest.find(kBook), party = rest.find(kParty);
    // A missing emoji gives npos, the largest value, so min picks whichever comes first; when both
    // are missing, substr takes the whole rest and the loop ends below.
    std::size_t at = std::min(book, party);
    std::string_view piece = rest.substr(0, at);
    if (!piece.empty()) {
      if (!first) ImGui::SameLine(0, 0);
      ImGui::TextUnformatted(piece.data(), piece.data() + piece.size());
      first = false;
    }
    if (at == std::string_view::npos) break;
    if (!first) ImGui::SameLine(0, 0);
    ImVec2 p = ImGui::GetCursorScreenPos();
    float s = h * 0.85f;
    ImVec2 q(p.x + 1, p.y + (h - s) * 0.5f);
    if (at == book) {
      draw_book_icon(ImGui::GetWindowDrawList(), q, s, col);
    } else {
      draw_party_icon(ImGui::GetWindowDrawList(), q, s);
    }
    ImGui::Dummy(ImVec2(s + 2, h));
    first = false;
    // Both emoji are four bytes long in UTF-8; one of another length would need its own count
    // here.
    rest.remove_prefix(at + 4);
  }
  ImGui::PopStyleColor();
}

// The ImGui ID is fixed, so two of these in one window need different IDs pushed around them, as
// page_header does with the guide number.
bool usage_help_button() {
  // "📖 使用说明": the book is drawn, since the emoji lies outside what this ImGui can draw.
  FontScope f(12.0f);
  const char* label = "使用说明";
  ImVec2 ts = ImGui::CalcTextSize(label);
  float icon = 12.0f, pad = 10.0f;
  // The width adds up to the label plus 37 (10 + 12 + 5 + 10), a figure page_header repeats to
  // place the button; change both together.
  ImVec2 size(pad + icon + 5 + ts.x + pad, std::max(24.0f, ts.y + 8));
  ImVec2 p = ImGui::GetCursorScreenPos();
  bool clicked = ImGui::InvisibleButton("##usage", size);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 q(p.x + size.x, p.y + size.y);
  dl->AddRectFilled(p, q, rgb(colour::dark_button), 9.0f);
  dl->AddRect(p, q, ImGui::IsItemHovered() ? rgb(colour::green) : rgb(colour::border), 9.0f, 0, 1.0f);
  draw_book_icon(dl, ImVec2(p.x + pad, p.y + (size.y - icon) * 0.5f), icon, rgb(colour::secondary_text));
  dl->AddText(ImVec2(p.x + pad + icon + 5, p.y + (size.y - ts.y) * 0.5f), rgb(colour::secondary_text), label);
  return clicked;
}

bool page_header(std::optional<int> guide, const std::string& title, const std::string& subtitle,
                 const std::optional<std::string>& badge) {
  ColumnLayout col = column_layout(available_width());
  bool activated = false;
  vgap(18);
  // The extra 14 matches page_scaffold's left padding, so header and page content line up when
  // both start from the same available width.
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + col.margin + 14.0f);
  ImGui::BeginGroup();
  float w = col.width - 28.0f;
  float row_start = ImGui::GetCursorPosX();
  text_at(21.0f, rgb(colour::strong_text), title);
  if (badge) {
    ImGui::SameLine(0, 10);
    ImFont* f = font(11.0f);
    ImVec2 ts = f->CalcTextSizeA(11.0f, FLT_MAX, 0.0f, badge->c_str());
    ImVec2 size(ts.x + 20, ts.y + 7);
    ImVec2 p = ImGui::GetCursorScreenPos();
    p.y += (ImGui::GetTextLineHeight() - size.y) * 0.5f + 3.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    ImVec2 q(p.x + size.x, p.y + size.y);
    dl->AddRectFilled(p, q, rgb(colour::amber), size.y * 0.5f);
    dl->AddRect(p, q, rgb(colour::amber_outline), size.y * 0.5f, 0, 1.2f);
    dl->AddText(f, 11.0f, ImVec2(p.x + 10, p.y + 3.5f), rgb(colour::text_on_amber), badge->c_str());
    ImGui::Dummy(size);
  }
  if (guide) {
    ImGui::SameLine();
    float button_w = 0;
    {
      FontScope f(12.0f);
      button_w = ImGui::CalcTextSize("使用说明").x + 37.0f;
    }
    // Right-aligns the button but never moves it left over the title or badge. With row_start 14,
    // w 600 and a label 48 wide, the button takes 85 and starts at 529.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), row_start + w - button_w));
    ImGui::PushID(*guide);
    activated = usage_help_button();
    ImGui::PopID();
  }
  if (!subtitle.empty()) {
    ImGui::PushTextWrapPos(row_start + w);
    wrapped_text_at(12.0f, rgb(colour::secondary_text), subtitle);
    ImGui::PopTextWrapPos();
  }
  ImGui::Dummy(ImVec2(w, 0));
  ImGui::EndGroup();
  vgap(8);
  return activated;
}

namespace {
// An ImGui button in one flat fill that stays the same under the pointer and while pressed, for
// as long as the scope lives.
class FlatButtonStyle {
 public:
  // The destructor pops exactly the two variables and five colours pushed here, so an added push
  // needs its match there.
  FlatButtonStyle(float rounding, float border, ImU32 fill, ImU32 text) {
    ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, rounding);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, border);
    ImGui::PushStyleColor(ImGuiCol_Button, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, fill);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, fill);
    ImGui::PushStyleColor(ImGuiCol_Text, text);
    ImGui::PushStyleColor(ImGuiCol_Border, rgb(colour::border));
  }
  ~FlatButtonStyle() {
    ImGui::PopStyleColor(5);
    ImGui::PopStyleVar(2);
  }
  FlatButtonStyle(const FlatButtonStyle&) = delete;
  FlatButtonStyle& operator=(const FlatButtonStyle&) = delete;
};

// The width is a share of what is available, but never less than the padded label: half of 400 is
// 200, yet a label 230 wide with 14 either side gives 258. The label is also the ImGui ID.
bool styled_button(const std::string& label, float fraction, ImU32 fill, ImU32 text, float border, float height) {
  FontScope f(14.0f);
  FlatButtonStyle style(9.0f, border, fill, text);
  float min_w = fraction * available_width();
  // The last argument leaves out whatever follows ##, which ImGui does not show either.
  ImVec2 ts = ImGui::CalcTextSize(label.c_str(), nullptr, true);
  float w = std::max(min_w, ts.x + ImGui::GetStyle().FramePadding.x * 2);
  bool clicked = ImGui::Button(label.c_str(), ImVec2(w, height));
  // Hovering brightens the frame a little so the button answers the pointer.
  if (ImGui::IsItemHovered()) {
    ImGui::GetWindowDrawList()->AddRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), rgb(colour::green), 9.0f, 0, 1.2f);
  }
  return clicked;
}
}  // namespace

bool danger_button(const std::string& label, float fraction) {
  return styled_button(label, fraction, rgb(colour::red), rgb(colour::strong_text), 0.0f, 32.0f);
}
bool primary_button(const std::string& label, float fraction) {
  return styled_button(label, fraction, rgb(colour::green), rgb(colour::text_on_green), 0.0f, 34.0f);
}
bool secondary_button(const std::string& label, float fraction) {
  return styled_button(label, fraction, rgb(colour::dark_button), rgb(colour::strong_text), 1.0f, 32.0f);
}

void statement_item(float width, const std::string& title, const std::string& body) {
  FrameStyle st{rgb(colour::card), rgb(colour::border), 1.0f, 10.0f, 14, 14, 10, 10};
  framed(st, std::max(width - 28.0f, 1.0f), [&] {
    text_at(14.0f, rgb(colour::green), title);
    wrapped_text_at(12.0f, rgb(colour::secondary_text), body);
  });
}

void vgap(float px) {
  // The space replaces the item spacing after the previous item; at the top of a window there is
  // no previous item and so no spacing to take back.
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  bool at_top = w->DC.CursorPos.y <= w->DC.CursorStartPos.y;
  // With a spacing of 8, vgap(18) moves on by 10, which with the 8 already added makes 18; at the
  // top it moves the full 18.
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() - (at_top ? 0.0f : ImGui::GetStyle().ItemSpacing.y) + px);
}

// The cell is as high as a line of the current font, so call it under the same font as the text
// beside it.
void dot_cell(ImU32 col) {
  ImVec2 p = ImGui::GetCursorScreenPos();
  float line = ImGui::GetTextLineHeight();
  ImVec2 c(p.x + 4.0f, p.y + line * 0.5f);
  ImGui::GetWindowDrawList()->AddCircleFilled(c, 4.0f, col, 12);
  ImGui::Dummy(ImVec2(8.0f, line));
}

// Tests the last submitted item, so the call must directly follow the widget it explains. The wrap
// width follows the font: 26 times 14 is 364.
void hover_tooltip(const std::string& text) {
  if (!ImGui::IsItemHovered()) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 26.0f);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// Centres vertically only, around cy. x is the left edge, or the right edge when right is true: at
// x = 200 a text 60 wide then starts at 140.
void draw_text_centred(ImDrawList* dl, float size, ImU32 col, float x, float cy, const std::string& text, bool right) {
  ImFont* f = font(size);
  ImVec2 ts = f->CalcTextSizeA(size, FLT_MAX, 0.0f, text.c_str());
  dl->AddText(f, size, ImVec2(right ? x - ts.x : x, cy - ts.y * 0.5f), col, text.c_str());
}

bool chip_button(const std::string& label, float size, ImU32 fill, ImU32 text, float rounding, float border) {
  FontScope f(size);
  FlatButtonStyle style(rounding, border, fill, text);
  return ImGui::Button(label.c_str());
}

namespace {
// ImGui calls this when the edited text needs a different buffer size. Resizing may move the
// string's storage, so the new address goes back through Buf.
int resize_string(ImGuiInputTextCallbackData* data) {
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    auto* text = static_cast<std::string*>(data->UserData);
    text->resize(static_cast<std::size_t>(data->BufTextLen));
    data->Buf = text->data();
  }
  return 0;
}
}  // namespace

bool multiline_text_box(const char* id, std::string& text, ImVec2 size, const std::string& hint) {
  // This ImGui has no hint for multi-line boxes: the hint is painted over the empty box.
  ImVec2 p = ImGui::GetCursorScreenPos();
  // Capacity leaves out the terminating zero, hence the + 1. The emptiness test below relies on
  // the callback keeping the string's length in step.
  bool changed = ImGui::InputTextMultiline(id, text.data(), text.capacity() + 1, size,
                                           ImGuiInputTextFlags_CallbackResize, resize_string, &text);
  if (text.empty()) {
    ImVec2 pad = ImGui::GetStyle().FramePadding;
    ImVec2 max = ImGui::GetItemRectMax();
    ImGui::GetWindowDrawList()->PushClipRect(p, max, true);
    ImGui::GetWindowDrawList()->AddText(ImVec2(p.x + pad.x, p.y + pad.y), rgb(colour::dim_text), hint.c_str());
    ImGui::GetWindowDrawList()->PopClipRect();
  }
  return changed;
}

// Here width is the inner width, passed on as it is, whereas statement_item takes its padding off
// first.
void card_column(float width, const std::function<void()>& body) { framed(FrameStyle{}, width, body); }

void version_label() {
  ImGui::Dummy(ImVec2(16, 0));
  ImGui::SameLine(0, 0);
  text_at(11.0f, rgb(colour::dim_text), std::string("桌面原生版 v") + kClientVersion);
}

void connection_status_line(const StatusLine& line) {
  // An item 16 wide without height, then a join with no spacing, indents the line.
  ImGui::Dummy(ImVec2(16, 0));
  ImGui::SameLine(0, 0);
  FontScope f(11.0f);
  dot_cell(rgb(line.colour));
  ImGui::SameLine(0, 6);
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(colour::secondary_text));
  ImGui::TextUnformatted(line.text.c_str());
  ImGui::PopStyleColor();
}

}  // namespace quarro::ui
