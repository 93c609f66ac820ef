/*
 * Draws the two banners with ImGui and reports clicks, leaving the action to the caller. The
 * update banner is a single invisible button over the available area, with progress, link and text
 * painted on top. Its click is therefore split by mouse position between the link and the rest.
 * The announcement is an ordinary text item tested directly.
 */
#include "ui/chrome/update_banner.hpp"

#include <cmath>

#include "ui/kit/theme.hpp"

namespace quarro::ui {

// Works channel by channel and rounds to nearest: 255 becomes 63.75 and so 64.
ImU32 quarter_strength(ImU32 c) {
  auto q = [&](int shift) { return static_cast<ImU32>(std::lround(((c >> shift) & 0xFF) * 0.25)) << shift; };
  return q(IM_COL32_R_SHIFT) | q(IM_COL32_G_SHIFT) | q(IM_COL32_B_SHIFT) | q(IM_COL32_A_SHIFT);
}

BannerClick draw_update_banner(const BannerText& text, ImU32 text_colour, const UpdateState& state, double t) {
  BannerClick click = BannerClick::None;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  ImVec2 p0 = ImGui::GetCursorScreenPos();
  float width = ImGui::GetContentRegionAvail().x;
  float height = std::max(20.0f, ImGui::GetContentRegionAvail().y);
  ImVec2 p1(p0.x + width, p0.y + height);
  float cy = (p0.y + p1.y) * 0.5f;

  // Must stay directly before the hover and click queries, which refer to the last item submitted.
  ImGui::InvisibleButton("##update-banner", ImVec2(width, height));
  bool hovered = ImGui::IsItemHovered();
  bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);

  if (const auto* d = std::get_if<UpdateDownloading>(&state)) {
    float g = progress_fraction(d->received, d->total, t);
    // Painted first so that the texts lie over the bar.
    dl->AddRectFilled(p0, ImVec2(p0.x + g * width, p1.y), quarter_strength(text_colour));
  }
  bool on_link = false;
  if (std::holds_alternative<UpdateFailed>(state)) {
    ImFont* f = font(13.0f);
    const char* link = "浏览器下载";
    ImVec2 ts = f->CalcTextSizeA(13.0f, FLT_MAX, 0, link);
    // The hit area reaches 6 pixels left of the link text and 4 right of it.
    ImVec2 a(p1.x - (ts.x + 10), cy - 10), b(p1.x, cy + 10);
    dl->AddText(f, 13.0f, ImVec2(p1.x - 4 - ts.x, cy - ts.y * 0.5f), text_colour, link);
    on_link = ImGui::IsMouseHoveringRect(a, b);
    if (on_link) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (on_link && clicked) click = BannerClick::BrowserLink;
  }
  ImFont* f = font(13.5f);
  ImVec2 ts = f->CalcTextSizeA(13.5f, FLT_MAX, 0, text.text.c_str());
  dl->AddText(f, 13.5f, ImVec2(p0.x + 2, cy - ts.y * 0.5f), text_colour, text.text.c_str());
  if (text.clickable && hovered && !on_link) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  // Excluding the link keeps this line from overwriting BrowserLink.
  if (text.clickable && clicked && !on_link) click = BannerClick::Banner;
  return click;
}

bool draw_announcement(const std::string& text, bool has_link) {
  ImGui::PushStyleColor(ImGuiCol_Text, rgb(0x3A2A00));
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopStyleColor();
  // Without a link the label shows no hand cursor and never reports a click.
  if (!has_link) return false;
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return ImGui::IsItemClicked(ImGuiMouseButton_Left);
}

}  // namespace quarro::ui
