#pragma once
// Drawing of the two top banners: the client update and the server's announcement.
#include <imgui.h>

#include <string>

#include "update/update.hpp"

namespace quarro::ui {

enum class BannerClick { None, Banner, BrowserLink };

// Draws the update banner's content into the current panel: the progress bar while downloading,
// the "浏览器下载" link after a failure, and the text. Reports what was clicked.
BannerClick draw_update_banner(const BannerText& text, ImU32 text_colour, const UpdateState& state, double gui_time);

// The progress bar's colour: every channel of the text colour, alpha included, at a quarter.
ImU32 quarter_strength(ImU32 colour);

// The announcement label; true when it was clicked while it carries a link.
bool draw_announcement(const std::string& text, bool has_link);

}  // namespace quarro::ui
