#pragma once
// Which font files the window uses for Chinese text and for the symbols the CJK faces lack.
#include <string>
#include <vector>

namespace quarro::platform {

struct FontFile {
  std::string path;
  int face_index = 0;
  std::string name;  // short name for diagnostics
};

struct FontChoice {
  // The main face first; further entries are merged in for glyphs the main face lacks.
  std::vector<FontFile> proportional;
  // A monospace face with Chinese glyphs, when the preferred family is present.
  std::vector<FontFile> monospace;
};

// Microsoft YaHei or SimHei when present (the preferred family of the design), else Noto Sans CJK
// SC, else WenQuanYi Micro Hei; DejaVu Sans and WenQuanYi fill symbols such as ♠ ⅔ ↻. `roots` are
// the folders searched (the system's font folders by default; tests pass their own).
FontChoice choose_fonts(const std::vector<std::string>& roots = {});

}  // namespace quarro::platform
