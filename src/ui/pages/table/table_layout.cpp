/*
 * Divides the table page into four child windows and runs the matching painter in each. The
 * control panel's height is worked out from the application state before anything is drawn, and
 * the header, log and felt then share what is left above it. Because of that order, the row
 * heights added up here must agree with the rows that table_control_panel really draws; a row
 * added there needs its height here too.
 */
#include "ui/pages/table/table_layout.hpp"

#include <imgui.h>

#include <algorithm>
#include <functional>

#include "ui/state/app.hpp"
#include "ui/pages/table/table.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {

namespace {

// One region of the page: a child window with its own fill, inner margins and item spacing.
void region(const char* id, const Rect& r, std::uint32_t fill, ImVec2 margin, ImVec2 spacing,
            const std::function<void()>& body, bool scrolls = false) {
  // The order of pushes matters: BeginChild reads the window padding, so it's pushed before, while
  // the item spacing is pushed inside and applies to the body. EndChild is due whatever BeginChild
  // returns. The pops run in reverse order.
  ImGui::SetCursorScreenPos(ImVec2(r.x0, r.y0));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, rgb(fill));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margin);
  // ImGui drops the window padding of a child without a border unless this flag is set.
  ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysUseWindowPadding;
  if (!scrolls) flags |= ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;
  ImGui::BeginChild(id, ImVec2(r.width(), r.height()), false, flags);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, spacing);
  body();
  ImGui::PopStyleVar();
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

// Heights of the rows the control panel draws (text rows are as tall as their font size).
constexpr float kStatusTop = 10.0f, kStatusText = 14.0f, kReconnectText = 12.0f;
constexpr float kBarTop = 2.0f, kBarRow = 60.0f;
constexpr float kLostTitle = 14.0f, kLostNote = 12.0f, kLostGap = 8.0f, kButtonRow = 32.0f;
constexpr float kPotLine = 14.0f, kBoardGap = 4.0f, kBoardCards = 48.0f, kSeparator = 12.0f, kAwardRow = 12.0f;
constexpr float kResultLine = 15.0f, kBustedLine = 12.0f, kKeyLine = 12.0f, kContinueGap = 2.0f;

}  // namespace

// The result fields are filled whenever a hand result exists, even if a lost connection takes over
// the panel; the height function then ignores them.
ControlContent control_content(const DesktopApp& app) {
  ControlContent c;
  c.mode = control_mode(app.table, app.conn_state);
  if (app.table.hand_result) {
    c.result_rows = app.table.hand_result->rows.size();
    c.busted = app.table.hand_result->busted;
  }
  c.reconnecting = shows_reconnect_line(app.conn_state);
  return c;
}

// Examples: a plain status takes 10 + 14 = 24, and 40 with the reconnect line; the action bar
// takes 62 and the lost connection 70.
float control_content_height(const ControlContent& c) {
  const float gap = kControlRowGap;
  switch (c.mode) {
    case ControlMode::Status:
      return kStatusTop + kStatusText + (c.reconnecting ? gap + kReconnectText : 0.0f);
    case ControlMode::ActionBar:
      return kBarTop + kBarRow;
    case ControlMode::ConnectionLost:
      return kLostTitle + gap + kLostNote + kLostGap + kButtonRow;
    case ControlMode::Result: {
      // Gaps lie only between award rows, hence the one taken off: two rows give 2 * 16 - 4 = 28.
      // The whole result is then 183 high, or 199 with the busted line.
      float rows = static_cast<float>(c.result_rows) * (kAwardRow + gap) - gap;
      return kPotLine + kBoardGap + kBoardCards + kSeparator + rows + kSeparator + kResultLine + gap +
             (c.busted ? kBustedLine + gap : 0.0f) + kKeyLine + kContinueGap + kButtonRow;
    }
  }
  return 0.0f;
}

float control_panel_height(const ControlContent& c) {
  return std::max(control_content_height(c) + 2 * kControlMarginY, 20.0f);
}

TableRegions table_regions(float x, float y, float w, float h, float control_height) {
  TableRegions r;
  // Added in this order, each taking the whole length of its edge: controls, header, log, felt.
  float bottom = y + h;
  // The clamps keep a short page from producing negative heights. With a page 100 high and
  // controls of 86, the controls start at 14, the header is cut to 14, and log and felt get height
  // 0.
  float controls_top = std::max(y, bottom - control_height);
  r.controls = {x, controls_top, x + w, bottom};
  float header_bottom = std::min(controls_top, y + kTableHeaderHeight);
  r.header = {x, y, x + w, header_bottom};
  float log_left = std::max(x, x + w - kHandLogWidth);
  r.log = {log_left, header_bottom, x + w, controls_top};
  r.felt = {x, header_bottom, log_left, controls_top};
  return r;
}

// The regions are placed from a single reading of cursor and free room, taken before the first
// child moves the cursor.
void table_page(DesktopApp& app) {
  ImVec2 p = ImGui::GetCursorScreenPos();
  ImVec2 avail = ImGui::GetContentRegionAvail();
  TableRegions r = table_regions(p.x, p.y, avail.x, avail.y, control_panel_height(control_content(app)));
  const ImVec2 rows(8.0f, kControlRowGap);
  region("##controls", r.controls, colour::side_fill, ImVec2(kControlMarginX, kControlMarginY), rows, [&] {
    // The separator line along the panel's top edge.
    ImVec2 w = ImGui::GetWindowPos();
    // The half pixel puts the 1 px line on a pixel row's centre, so it isn't smeared over two
    // rows.
    ImGui::GetWindowDrawList()->AddLine(ImVec2(w.x, w.y + 0.5f), ImVec2(w.x + r.controls.width(), w.y + 0.5f),
                                        rgb(colour::border), 1.0f);
    table_control_panel(app);
  });
  region("##hand-header", r.header, colour::panel, ImVec2(18, 10), rows, [&] { table_hand_header(app); });
  // ImGui takes a child size of 0 as "use the remaining room", so a collapsed log or felt is left
  // out rather than opened.
  if (r.log.height() > 1.0f) {
    region("##hand-log", r.log, colour::side_fill, ImVec2(12, 12), rows, [&] { table_hand_log_panel(app); }, true);
  }
  if (r.felt.height() > 1.0f && r.felt.width() > 1.0f) {
    region("##felt", r.felt, colour::panel, ImVec2(4, 4), rows, [&] { table_felt(app); });
  }
}

}  // namespace quarro::ui
