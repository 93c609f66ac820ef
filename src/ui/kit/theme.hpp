#pragma once
// The dark theme: colours, text sizes and the baked fonts.
#include <imgui.h>

#include <cstdint>
#include <string_view>

namespace quarro::ui {

// Colours as 0xRRGGBB; `rgb(x)` makes an opaque ImU32, `rgba(x, a)` one with alpha.
constexpr ImU32 rgba(std::uint32_t rgb, std::uint8_t a = 255) {
  return IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, a);
}
constexpr ImU32 rgb(std::uint32_t v) { return rgba(v, 255); }
inline ImVec4 vec4(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

namespace colour {
inline constexpr std::uint32_t panel = 0x0B0F14;        // panels, central page, sunken areas
inline constexpr std::uint32_t side_fill = 0x11161D;    // control panels, dialog windows
inline constexpr std::uint32_t card = 0x161C25;
inline constexpr std::uint32_t border = 0x232D3A;
inline constexpr std::uint32_t dark_button = 0x1C232E;
inline constexpr std::uint32_t strong_text = 0xE8EDF2;
inline constexpr std::uint32_t secondary_text = 0x8B97A6;
inline constexpr std::uint32_t dim_text = 0x5B6674;
inline constexpr std::uint32_t green = 0x34D399;
inline constexpr std::uint32_t pressed_green = 0x1F9D6D;
inline constexpr std::uint32_t text_on_green = 0x06231A;
inline constexpr std::uint32_t amber = 0xF5B74E;
inline constexpr std::uint32_t amber_outline = 0xF0D482;
inline constexpr std::uint32_t text_on_amber = 0x33210A;
inline constexpr std::uint32_t red = 0xEF4444;
inline constexpr std::uint32_t blue = 0x60A5FA;
inline constexpr std::uint32_t grey = 0x8B97A6;
}  // namespace colour

// Text sizes used by the pages (logical points).
namespace text_size {
inline constexpr float heading = 21.0f;
inline constexpr float body = 14.0f;
inline constexpr float button = 14.0f;
inline constexpr float small = 12.0f;
inline constexpr float mono = 13.0f;
}  // namespace text_size

// Loads the fonts into the current ImGui context: every size the pages use is baked ahead, since
// this ImGui cannot scale fonts per frame. Returns the seconds it took (for diagnostics).
double load_fonts();

// The baked font closest to `size` (at or above it when possible). Never null after load_fonts().
ImFont* font(float size);
ImFont* mono_font();

// Text from outside (server answers, names, pasted hands, file labels) may hold characters the
// atlas was not baked with. `want_glyphs` notes those; between two frames the window runner sees
// `glyphs_pending()`, bakes the atlas again with them and uploads it, so they draw from the next
// frame on. Cheap for text whose characters are all known.
void want_glyphs(std::string_view text);
bool glyphs_pending();

// Scoped font push for layout text at a given size.
class FontScope {
 public:
  explicit FontScope(float size);
  ~FontScope();
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;
};

// The style of the dark theme, starting from ImGui's dark style.
void apply_theme();

}  // namespace quarro::ui
