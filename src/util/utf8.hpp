#pragma once
// UTF-8 over std::string bytes: decoding, encoding, validation and cutting at character boundaries.
// Every module that looks inside text goes through these, so that "a character" means one thing.
#include <cstddef>
#include <string>
#include <string_view>

namespace quarro::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr std::string_view kReplacementText = "\xEF\xBF\xBD";

// Length of the well-formed sequence at text[i] (1 to 4), or 0 when none starts there (overlong
// forms, surrogates, values past U+10FFFF and truncated sequences are not well formed). When 0 is
// returned and `max_sub` is given it receives the length of the maximal ill-formed prefix (at least
// 1), so that a broken sequence is replaced by exactly one U+FFFD.
std::size_t sequence_length(std::string_view text, std::size_t i, std::size_t* max_sub = nullptr);

// The character at text[i], advancing `i` past it. A byte that starts no well-formed sequence gives
// U+FFFD and advances by its maximal ill-formed prefix. `i` must be below text.size().
char32_t decode_next(std::string_view text, std::size_t& i);
// The well-formed character at text[i] into `cp`, and its length; 0 (and `cp` unchanged) when none
// starts there. `i` must be below text.size().
std::size_t decode_at(std::string_view text, std::size_t i, char32_t& cp);

// Appends the encoding of `cp` (a value above U+10FFFF or a surrogate appends U+FFFD).
void append(std::string& out, char32_t cp);
std::string encode(char32_t cp);

bool is_valid(std::string_view text);
// `text` with every ill-formed sequence replaced by one U+FFFD.
std::string valid(std::string_view text);

// True for a byte that continues a multi-byte sequence.
constexpr bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The number of characters (bytes that start no sequence are counted one each).
std::size_t char_count(std::string_view text);
// The longest prefix of at most `max_bytes` bytes that does not end inside a character.
std::string_view cut_bytes(std::string_view text, std::size_t max_bytes);
// The first `n` characters, and the last `n` characters.
std::string_view first_chars(std::string_view text, std::size_t n);
std::string_view last_chars(std::string_view text, std::size_t n);

}  // namespace quarro::utf8
