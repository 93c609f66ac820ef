/*
 * Searches font folders for a fixed set of file names and turns the hits into two ordered lists,
 * proportional and monospace. Each name is looked up separately, and a font that is not found is
 * simply left out, so either list can come back empty.
 */
#include "platform/fonts.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quarro::platform {

namespace fs = std::filesystem;

namespace {

// Looks for a file by its exact name anywhere below the roots (font folders are shallow).
std::string find_font(const std::vector<std::string>& roots, const std::string& file_name) {
  // Earlier roots win: with the default list, a copy in the user's own folders is taken before a
  // system-wide one.
  for (const auto& root : roots) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) continue;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      // Entries directly in a root have depth 0, so files are considered down to four folders
      // below it; deeper folders are not entered.
      if (it.depth() > 4) {
        it.disable_recursion_pending();
        continue;
      }
      if (it->path().filename() == file_name && it->is_regular_file(ec)) return it->path().string();
    }
  }
  return {};
}

std::vector<std::string> default_roots() {
  std::vector<std::string> roots;
  const char* home = std::getenv("HOME");
  if (home && *home) {
    roots.push_back(std::string(home) + "/.local/share/fonts");
    roots.push_back(std::string(home) + "/.fonts");
  }
  roots.push_back("/usr/local/share/fonts");
  roots.push_back("/usr/share/fonts");
  return roots;
}

}  // namespace

FontChoice choose_fonts(const std::vector<std::string>& roots_in) {
  std::vector<std::string> roots = roots_in.empty() ? default_roots() : roots_in;
  FontChoice choice;
  std::string msyh = find_font(roots, "msyh.ttc");
  std::string msyhbd = find_font(roots, "msyhbd.ttc");
  std::string simhei = find_font(roots, "simhei.ttf");
  std::string noto = find_font(roots, "NotoSansCJK-Regular.ttc");
  std::string wqy = find_font(roots, "wqy-microhei.ttc");
  std::string dejavu = find_font(roots, "DejaVuSans.ttf");

  if (!msyh.empty()) choice.proportional.push_back({msyh, 0, "msyh"});
  if (!msyhbd.empty()) choice.proportional.push_back({msyhbd, 0, "msyhbd"});
  if (!simhei.empty()) choice.proportional.push_back({simhei, 0, "simhei"});
  // These are fallbacks: one preferred face, even only the bold msyhbd, keeps both out. When both
  // are used, Noto comes first and is the main face.
  if (choice.proportional.empty()) {
    // Face 2 of the Noto collection is the simplified-Chinese face.
    if (!noto.empty()) {
      choice.proportional.push_back({noto, 2, "noto-sans-cjk-sc"});
    }
    if (!wqy.empty()) choice.proportional.push_back({wqy, 0, "wqy-microhei"});
  }
  // Added after the Chinese faces, so it becomes the main face only when none of them was found.
  if (!dejavu.empty()) choice.proportional.push_back({dejavu, 0, "dejavu-sans"});
  if (!msyh.empty()) choice.monospace.push_back({msyh, 0, "msyh"});
  return choice;
}

}  // namespace quarro::platform
