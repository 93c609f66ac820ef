#pragma once
// Card codes and every text form of a card in the program. This is the one card-text module: the
// solver, the game model, the importers and the pages all convert through it.
//
// A card is one byte: code = rank index * 4 + suit. The rank index runs 0..12 for deuce .. ace
// (rank value 2..14 minus 2); suits are 0 spade, 1 heart, 2 diamond, 3 club. Valid codes are
// 0..51. Codes from outside (the server, files) may be any byte; the text functions accept them
// and never fail.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarro::solve {

using Card = std::uint8_t;

// A set of cards: bit c for card code c.
using CardMask = std::uint64_t;

inline constexpr int kDeckSize = 52;

constexpr int card_rank_index(Card c) { return c >> 2; }  // 0 = deuce .. 12 = ace
constexpr int card_rank(Card c) { return (c >> 2) + 2; }  // 2 .. 14
constexpr int card_suit(Card c) { return c & 3; }
constexpr Card make_card(int rank_index, int suit) { return static_cast<Card>(rank_index * 4 + suit); }
constexpr bool is_valid_card(int code) { return code >= 0 && code < kDeckSize; }
// Only valid codes (0..51) have a bit; any other byte gives the empty mask.
constexpr CardMask card_bit(Card c) { return c < kDeckSize ? CardMask{1} << c : CardMask{0}; }

// "23456789TJQKA" by rank index and "shdc" by suit. Out-of-range arguments give '?'.
char rank_char(int rank_index);
char suit_char(int suit);

// The suit signs "♠", "♥", "♦", "♣" by suit 0..3 (UTF-8); any other suit gives "?".
std::string_view suit_symbol(int suit);

// Rank value 2..14 -> "2".."9", "10", "J", "Q", "K", "A"; any other value gives its decimal digits.
std::string rank_label(int rank);

// Display form: rank label of code / 4 + 2 followed by the suit symbol of code mod 4, so the ten is
// written "10" ("10♥", "A♠"). Codes above 51 still give a text (rank label as digits).
std::string card_text(Card c);
// The same function under the painter's name.
inline std::string format_card(Card c) { return card_text(c); }

// Text form: rank character plus suit character, "Ah", "Td". Codes above 51 give "??".
std::string card_code_text(Card c);

// Compact display form for small buttons: rank character plus suit symbol, "A♠", "T♥".
std::string card_symbol_text(Card c);

// Reading one character of the text form, in upper or lower case ('t' and 'T' are the ten).
std::optional<int> rank_index_from_char(char ch);
std::optional<int> suit_from_char(char ch);

// Exactly two characters, rank then suit ("Ah", "td"); anything else gives none.
std::optional<Card> parse_card(std::string_view text);

// The card-entry rule of the pages: the text is split at white space (any Unicode white space, the
// text being UTF-8) into words; each word holds one or more cards written as rank-suit pairs
// ("AhKd", "ah kd", "Ah Kd" all read the same). Gives the codes in text order, or none when a word
// has an odd length or another character, when the count lies outside min_count..max_count, or when
// a card occurs twice. No words at all give an empty list when min_count is 0.
std::optional<std::vector<Card>> parse_cards(std::string_view text, std::size_t min_count,
                                             std::size_t max_count);

// The text forms of the cards joined by `separator` ("AhKd" with "", "Ks 7h 2c" with " ").
std::string cards_code_text(std::span<const Card> cards, std::string_view separator);

}  // namespace quarro::solve
