/*
 * Trims, splits and counts UTF-8 text without copying it: the returned views point into the
 * caller's buffer, which must outlive them. Forward scans advance by the byte length that space_at
 * or decode_at reports, so they stay on character boundaries even across malformed bytes. Only
 * trim_end walks backwards, and it confirms each step with space_at.
 */
#include "handhistory/text_scan.hpp"

#include "util/utf8.hpp"

namespace quarro::hh {

bool is_unicode_space(char32_t cp) {
  if (cp <= 0x7F) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
  switch (cp) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::size_t decode_at(std::string_view text, std::size_t i, char32_t& cp) {
  // A length of zero means malformed input; turning it into 1 keeps the callers' loops advancing.
  if (const std::size_t n = utf8::decode_at(text, i, cp)) return n;
  cp = utf8::kReplacement;  // a malformed byte stands for one replacement character
  return 1;
}

std::size_t space_at(std::string_view text, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return (c == 0x20 || (c >= 0x09 && c <= 0x0D)) ? 1 : 0;
  // Every non-ASCII space starts with one of these lead bytes.
  if (c != 0xC2 && c != 0xE1 && c != 0xE2 && c != 0xE3) return 0;
  char32_t cp = 0;
  const std::size_t len = decode_at(text, i, cp);
  // The lead byte alone doesn't settle it: E2 80 89 is U+2009, a space of length 3, while E2 82 AC
  // is the euro sign and gives 0.
  return is_unicode_space(cp) ? len : 0;
}

std::string_view trim_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = space_at(text, i);
    if (n == 0) break;
    i += n;
  }
  return text.substr(i);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    // Step back to the start of the last character (at most three continuation bytes).
    std::size_t start = end - 1;
    std::size_t back = 0;
    while (start > 0 && back < 3 && utf8::is_continuation(static_cast<unsigned char>(text[start]))) {
      --start;
      ++back;
    }
    const std::size_t n = space_at(text, start);
    // The space must end exactly at `end`. For C2 A0 80 the walk back reaches C2, where a two-byte
    // space starts, but 0 + 2 is not 3, so the stray last byte stays and trimming stops.
    if (n == 0 || start + n != end) break;
    end = start;
  }
  return text.substr(0, end);
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = space_at(text, i);
    if (n > 0) {
      i += n;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && space_at(text, i) == 0) {
      char32_t cp = 0;
      i += decode_at(text, i, cp);
    }
    out.push_back(text.substr(start, i - start));
  }
  return out;
}

std::string_view first_word(std::string_view text) {
  text = trim_start(text);
  std::size_t i = 0;
  while (i < text.size() && space_at(text, i) == 0) {
    char32_t cp = 0;
    i += decode_at(text, i, cp);
  }
  return text.substr(0, i);
}

std::string_view last_word(std::string_view text) {
  text = trim_end(text);
  // Walk forward so that malformed bytes are stepped over the same way as in words().
  std::size_t word_start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = space_at(text, i);
    if (n > 0) {
      i += n;
      // Trailing space is already gone, so the last value set here is where the final word begins.
      word_start = i;
      continue;
    }
    char32_t cp = 0;
    i += decode_at(text, i, cp);
  }
  return text.substr(word_start);
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    char32_t cp = 0;
    i += decode_at(text, i, cp);
  }
  return count;
}

std::string_view trim_chars(std::string_view text, std::initializer_list<std::string_view> chars) {
  // Another pass is needed after any removal, since one character can hide another: with "(" and
  // "$" listed in that order, "$($5" becomes "($5", then "5" on the second pass.
  bool changed = true;
  while (changed && !text.empty()) {
    changed = false;
    for (std::string_view c : chars) {
      // An empty entry matches every text and removes nothing, so the loops below would never end.
      if (c.empty()) continue;
      while (text.starts_with(c)) {
        text.remove_prefix(c.size());
        changed = true;
      }
      while (text.ends_with(c)) {
        text.remove_suffix(c.size());
        changed = true;
      }
    }
  }
  return text;
}

}  // namespace quarro::hh
