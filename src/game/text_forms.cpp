/*
 * Builds quoted diagnostic text in one pass over the bytes; the pair list sends each label through
 * the string quoter, so both escape alike.
 */
#include "game/text_forms.hpp"

#include <fmt/format.h>

#include "util/utf8.hpp"

namespace quarro {

bool is_valid_utf8(std::string_view text) { return utf8::is_valid(text); }

std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the `< 0x20` test below.
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
          // C1 control characters (U+0080..U+009F) are not printable either.
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
          ++i;
        } else {
          // Other multi-byte characters pass through byte by byte, unvalidated.
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// An empty list gives "[]".
std::string debug_pair_list(const std::vector<std::pair<std::string_view, std::uint64_t>>& pairs) {
  std::string out = "[";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i) out += ", ";
    out += fmt::format("({}, {})", debug_quoted(pairs[i].first), pairs[i].second);
  }
  out += ']';
  return out;
}

}  // namespace quarro
