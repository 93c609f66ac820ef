/*
 * Decodes, encodes, checks and cuts UTF-8 text. sequence_length holds the one definition of a
 * well-formed sequence, and decoding and validation rest on it. Counting and cutting look only at
 * continuation bits and never validate, so on broken text they can split differently from the
 * decoder. Nothing here keeps state, and the cutting functions return views into the caller's
 * bytes.
 */
#include "util/utf8.hpp"

namespace quarro::utf8 {

std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t* max_sub) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t need = 0;
  // Range of the second byte only; later bytes take 80..BF. E0 and F0 raise the floor to shut out
  // overlong forms, ED lowers the ceiling to shut out surrogates, and F4 to stay within U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c == 0xE0) {
    need = 2, lo = 0xA0;
  } else if (c >= 0xE1 && c <= 0xEC) {
    need = 2;
  } else if (c == 0xED) {
    need = 2, hi = 0x9F;
  } else if (c >= 0xEE && c <= 0xEF) {
    need = 2;
  } else if (c == 0xF0) {
    need = 3, lo = 0x90;
  } else if (c >= 0xF1 && c <= 0xF3) {
    need = 3;
  } else if (c == 0xF4) {
    need = 3, hi = 0x8F;
  } else {
    if (max_sub) *max_sub = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= s.size()) break;
    unsigned char x = b(i + k);
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (x < l || x > h) break;
  }
  if (k > need) return need + 1;
  // k counts the lead and the continuation bytes accepted so far. E2 82 41 stops at k = 2, so E2
  // 82 is replaced once and 41 is read again as a letter.
  if (max_sub) *max_sub = k;
  return 0;
}

char32_t decode_next(std::string_view text, std::size_t& i) {
  std::size_t sub = 1;
  const std::size_t n = sequence_length(text, i, &sub);
  if (n == 0) {
    i += sub;
    return kReplacement;
  }
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[i + k])); };
  char32_t cp = 0;
  switch (n) {
    case 1: cp = b(0); break;
    case 2: cp = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F); break;
    case 3: cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F); break;
    default: cp = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F); break;
  }
  i += n;
  return cp;
}

std::size_t decode_at(std::string_view text, std::size_t i, char32_t& cp) {
  const std::size_t n = sequence_length(text, i);
  if (n == 0) return 0;
  std::size_t next = i;
  cp = decode_next(text, next);
  return n;
}

void append(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string encode(char32_t cp) {
  std::string out;
  append(out, cp);
  return out;
}

bool is_valid(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = sequence_length(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string valid(std::string_view text) {
  if (is_valid(text)) return std::string(text);
  std::string out;
  // A replacement takes three bytes where the broken prefix may have one, so the result can
  // outgrow the input.
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    std::size_t sub = 1;
    std::size_t n = sequence_length(text, i, &sub);
    if (n == 0) {
      out += kReplacementText;
      i += sub;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if (!is_continuation(c)) ++n;
  return n;
}

std::string_view cut_bytes(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // text[cut] is the first byte dropped. While it is a continuation byte the cut lies inside a
  // character, so the cut moves back to the lead byte: a lone "€" (3 bytes) cut at 2 gives an
  // empty view.
  std::size_t cut = max_bytes;
  while (cut > 0 && is_continuation(static_cast<unsigned char>(text[cut]))) --cut;
  return text.substr(0, cut);
}

std::string_view first_chars(std::string_view text, std::size_t n) {
  std::size_t pos = 0, seen = 0;
  while (pos < text.size()) {
    if (!is_continuation(static_cast<unsigned char>(text[pos]))) {
      // Stops at the lead byte of the character after the nth, so that the nth keeps its
      // continuation bytes.
      if (seen == n) break;
      ++seen;
    }
    ++pos;
  }
  return text.substr(0, pos);
}

std::string_view last_chars(std::string_view text, std::size_t n) {
  std::size_t pos = text.size();
  std::size_t seen = 0;
  while (pos > 0 && seen < n) {
    --pos;
    // Walking backwards, the lead byte comes last, so a character is complete once it is counted.
    if (!is_continuation(static_cast<unsigned char>(text[pos]))) ++seen;
  }
  return text.substr(pos);
}

}  // namespace quarro::utf8
