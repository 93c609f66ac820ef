#pragma once
// Scanning pasted text: Unicode white space, trimming and words over UTF-8.
//
// Hand histories copied out of a client or a chat window often carry no-break spaces (U+00A0) and
// ideographic spaces (U+3000) where the client wrote plain ones, so every trim and every word split
// of the importer treats the whole Unicode White_Space set as space. Malformed bytes never match a
// space and are stepped over one byte at a time, so scanning cannot run past the end of the text.
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace quarro::hh {

bool is_unicode_space(char32_t cp);

// The code point at text[i] and the length of its encoding (1 for a malformed byte, which decodes
// as U+FFFD). Requires i < text.size().
std::size_t decode_at(std::string_view text, std::size_t i, char32_t& cp);

// Length of the white-space character at text[i], or 0 when none starts there.
std::size_t space_at(std::string_view text, std::size_t i);

std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
inline std::string_view trim(std::string_view text) { return trim_start(trim_end(text)); }

// The maximal runs of non-white-space characters, in order.
std::vector<std::string_view> words(std::string_view text);
// The first / last word, or an empty view when the text has none.
std::string_view first_word(std::string_view text);
std::string_view last_word(std::string_view text);

// The number of characters (code points, a malformed byte counting as one).
std::size_t char_count(std::string_view text);

// `text` with every occurrence of the given characters (each written as its UTF-8 text) removed
// from both ends, repeatedly.
std::string_view trim_chars(std::string_view text, std::initializer_list<std::string_view> chars);

}  // namespace quarro::hh
