// Build-time tool: collects every non-ASCII character that appears in the given source files and
// writes them as one UTF-8 string literal, so the font atlas bakes exactly the glyphs the program
// can draw instead of the whole CJK range.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: glyph_collect OUT FILE...\n";
    return 2;
  }
  std::set<std::uint32_t> cps;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t k = 0; k < s.size();) {
      unsigned char c = static_cast<unsigned char>(s[k]);
      std::uint32_t cp = 0;
      int len = 0;
      if (c < 0x80) {
        ++k;
        continue;
      } else if ((c & 0xE0) == 0xC0) {
        cp = c & 0x1F, len = 2;
      } else if ((c & 0xF0) == 0xE0) {
        cp = c & 0x0F, len = 3;
      } else if ((c & 0xF8) == 0xF0) {
        cp = c & 0x07, len = 4;
      } else {
        ++k;
        continue;
      }
      if (k + len > s.size()) break;
      bool ok = true;
      for (int j = 1; j < len; ++j) {
        unsigned char cc = static_cast<unsigned char>(s[k + j]);
        if ((cc & 0xC0) != 0x80) ok = false;
        cp = (cp << 6) | (cc & 0x3F);
      }
      if (ok && cp <= 0xFFFF) cps.insert(cp);  // ImGui 1.86 draws only the 16-bit range
      k += ok ? len : 1;
    }
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << "// Generated at build time: every non-ASCII character of the program's sources.\n";
  out << "static const unsigned short kProgramGlyphs[] = {";
  for (auto cp : cps) out << cp << ",";
  out << "0};\n";
  return out ? 0 : 1;
}
