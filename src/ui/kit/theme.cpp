#include "ui/kit/theme.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "platform/fonts.hpp"
#include "util/utf8.hpp"
#include "ui/program_glyphs.inc"

namespace quarro::ui {

namespace {

constexpr float kSizes[] = {10.5f, 11.0f, 12.0f, 13.0f, 14.0f, 15.0f, 17.0f, 21.0f, 22.0f, 34.0f};

std::map<float, ImFont*>& fonts_by_size() {
  static std::map<float, ImFont*> m;
  return m;
}
ImFont* g_mono = nullptr;

// Characters met in outside text (server answers, names, pasted hands, files) that the baked
// ranges did not hold. Each one is asked for once: a character no installed font has stays "?"
// without asking for a rebuild in every frame.
std::set<ImWchar>& asked_glyphs() {
  static std::set<ImWchar> s;
  return s;
}
bool g_glyphs_pending = false;

// One copy of each font file serves every size. ImGui copies font data it does not own, once per
// size (13 copies of a 19 MB collection), so the atlas is told it owns our buffer and is made to
// let go of it again right after the build, before it could free it.
std::vector<std::vector<char>>& font_buffers() {
  static std::vector<std::vector<char>> b;
  return b;
}

// The file's bytes; the pointer stays valid until font_buffers() is cleared (moving the outer
// vector's elements never moves their heap buffers).
std::vector<char>* read_font(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::vector<char> buf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (buf.empty()) return nullptr;
  font_buffers().push_back(std::move(buf));
  return &font_buffers().back();
}

// The program's own texts, plus the common simplified-Chinese characters at the body sizes, where
// texts from the server (announcements, names, course titles) appear.
const ImWchar* glyph_ranges(bool with_common_chinese) {
  static ImVector<ImWchar> ranges[2];
  static std::size_t built_with[2] = {~std::size_t{0}, ~std::size_t{0}};
  const int k = with_common_chinese ? 1 : 0;
  ImVector<ImWchar>& r = ranges[k];
  if (built_with[k] != asked_glyphs().size()) {
    ImFontGlyphRangesBuilder b;
    b.AddRanges(ImGui::GetIO().Fonts->GetGlyphRangesDefault());  // ASCII and Latin-1
    static const ImWchar common[] = {
        0x2000, 0x206F,  // punctuation: dashes, quotes, ellipsis
        0x2190, 0x21FF,  // arrows
        0x2150, 0x218F,  // number forms (⅔)
        0x2460, 0x24FF,  // circled numbers
        0x2500, 0x25FF,  // box drawing, geometric shapes
        0x2600, 0x26FF,  // card suits, stars, check marks
        0x2700, 0x27BF,  // dingbats (✓ ✗)
        0x3000, 0x303F,  // CJK punctuation
        0xFF00, 0xFFEF,  // full-width forms
        0,
    };
    b.AddRanges(common);
    for (const unsigned short* p = kProgramGlyphs; *p; ++p) b.AddChar(static_cast<ImWchar>(*p));
    if (with_common_chinese) b.AddRanges(ImGui::GetIO().Fonts->GetGlyphRangesChineseSimplifiedCommon());
    for (ImWchar c : asked_glyphs()) b.AddChar(c);
    r.clear();
    b.BuildRanges(&r);
    built_with[k] = asked_glyphs().size();
  }
  return r.Data;
}

bool is_body_size(float size) { return size >= 10.5f && size <= 15.0f; }

}  // namespace

double load_fonts() {
  auto t0 = std::chrono::steady_clock::now();
  g_glyphs_pending = false;
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts->Clear();
  fonts_by_size().clear();
  platform::FontChoice choice = platform::choose_fonts();
  struct Loaded {
    char* data;
    std::size_t size;
    int face;
  };
  std::vector<Loaded> files;
  for (const auto& f : choice.proportional) {
    if (auto* d = read_font(f.path)) files.push_back({d->data(), d->size(), f.face_index});
  }
  for (float size : kSizes) {
    const ImWchar* ranges = glyph_ranges(is_body_size(size));
    ImFont* base = nullptr;
    for (std::size_t i = 0; i < files.size(); ++i) {
      ImFontConfig cfg;
      cfg.FontDataOwnedByAtlas = true;  // see font_buffers(): no copy is made
      cfg.FontNo = files[i].face;
      cfg.MergeMode = i > 0;  // later files only fill glyphs the first one lacks
      cfg.OversampleH = 1;
      cfg.OversampleV = 1;
      cfg.PixelSnapH = true;
      ImFont* f = io.Fonts->AddFontFromMemoryTTF(files[i].data, static_cast<int>(files[i].size), size, &cfg, ranges);
      if (!base) base = f;
    }
    if (!base) {
      ImFontConfig cfg;
      cfg.SizePixels = size;
      base = io.Fonts->AddFontDefault(&cfg);
    }
    fonts_by_size()[size] = base;
  }
  g_mono = fonts_by_size()[13.0f];
  io.FontDefault = fonts_by_size()[14.0f];
  io.Fonts->Build();
  if (std::getenv("QUARRO_FONT_TRACE")) {
    std::fprintf(stderr, "[fonts] %.3f s, atlas %dx%d\n",
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), io.Fonts->TexWidth,
                 io.Fonts->TexHeight);
  }
  // The glyphs are in the atlas now; the font files are no longer needed.
  for (ImFontConfig& cfg : io.Fonts->ConfigData) {
    if (cfg.FontDataOwnedByAtlas) {
      cfg.FontData = nullptr;
      cfg.FontDataSize = 0;
      cfg.FontDataOwnedByAtlas = false;
    }
  }
  font_buffers().clear();
  font_buffers().shrink_to_fit();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

ImFont* font(float size) {
  auto& m = fonts_by_size();
  if (m.empty()) return ImGui::GetFont();
  auto it = m.lower_bound(size - 0.01f);
  if (it == m.end()) return std::prev(m.end())->second;
  return it->second;
}

ImFont* mono_font() { return g_mono ? g_mono : ImGui::GetFont(); }

void want_glyphs(std::string_view text) {
  auto& m = fonts_by_size();
  if (m.empty()) return;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const char32_t cp = utf8::decode_next(text, i);
    // This ImGui draws the 16-bit range only; the rest are vector icons or stay as they are.
    if (cp > 0xFFFF || cp == utf8::kReplacement) continue;
    const auto c = static_cast<ImWchar>(cp);
    if (asked_glyphs().count(c)) continue;
    bool everywhere = true;
    for (const auto& [size, f] : m) everywhere = everywhere && f->FindGlyphNoFallback(c) != nullptr;
    if (everywhere) continue;
    asked_glyphs().insert(c);
    g_glyphs_pending = true;
  }
}

bool glyphs_pending() { return g_glyphs_pending; }

FontScope::FontScope(float size) { ImGui::PushFont(font(size)); }
FontScope::~FontScope() { ImGui::PopFont(); }

void apply_theme() {
  ImGui::StyleColorsDark();
  ImGuiStyle& s = ImGui::GetStyle();
  ImVec4* c = s.Colors;
  c[ImGuiCol_WindowBg] = vec4(rgb(colour::card));
  c[ImGuiCol_ChildBg] = vec4(rgba(0, 0));
  c[ImGuiCol_PopupBg] = vec4(rgb(colour::side_fill));
  c[ImGuiCol_Border] = vec4(rgb(colour::border));
  c[ImGuiCol_FrameBg] = vec4(rgb(colour::panel));
  c[ImGuiCol_FrameBgHovered] = vec4(rgb(colour::dark_button));
  c[ImGuiCol_FrameBgActive] = vec4(rgb(colour::dark_button));
  c[ImGuiCol_Text] = vec4(rgb(colour::strong_text));
  c[ImGuiCol_TextDisabled] = vec4(rgb(colour::dim_text));
  c[ImGuiCol_Button] = vec4(rgb(colour::dark_button));
  c[ImGuiCol_ButtonHovered] = vec4(rgb(colour::dark_button));
  c[ImGuiCol_ButtonActive] = vec4(rgb(colour::pressed_green));
  c[ImGuiCol_Header] = vec4(rgb(colour::dark_button));
  c[ImGuiCol_HeaderHovered] = vec4(rgb(colour::dark_button));
  c[ImGuiCol_HeaderActive] = vec4(rgb(colour::pressed_green));
  // The selection colour is green at 35 % in linear light; drawn as the opaque colour it gives
  // over the dark panel, since ImGui blends with straight alpha.
  c[ImGuiCol_TextSelectedBg] = vec4(IM_COL32(29, 131, 94, 255));
  c[ImGuiCol_CheckMark] = vec4(rgb(colour::green));
  c[ImGuiCol_SliderGrab] = vec4(rgb(colour::green));
  c[ImGuiCol_SliderGrabActive] = vec4(rgb(colour::pressed_green));
  c[ImGuiCol_ScrollbarBg] = vec4(rgba(0, 0));
  c[ImGuiCol_Separator] = vec4(rgb(colour::border));
  c[ImGuiCol_NavHighlight] = vec4(rgb(colour::green));
  s.WindowBorderSize = 1.0f;
  s.FrameBorderSize = 1.0f;
  s.ItemSpacing = ImVec2(10, 8);
  s.FramePadding = ImVec2(14, 7);
  s.WindowPadding = ImVec2(0, 0);
  s.WindowRounding = 0.0f;
  s.FrameRounding = 6.0f;
  s.ScrollbarSize = 10.0f;
}

}  // namespace quarro::ui
