/*
 * Turns cards into text and text into cards. parse_cards decodes its input one code point at a
 * time, gathers ASCII characters into words and passes each word to parse_card in pairs, giving up
 * on the whole text at the first fault. Printing and parsing share the same character tables,
 * where a character's position is its rank or suit index.
 */
#include "cards.hpp"

#include <algorithm>

namespace quarro::solve {
namespace {

// '2' is index 0, 'T' is 8 and 'A' is 12; reordering would change what existing indices mean.
constexpr std::string_view kRankChars = "23456789TJQKA";
constexpr std::string_view kSuitChars = "shdc";
// Must keep the order of kSuitChars, so that one index gives the letter and the symbol of the same
// suit.
constexpr std::string_view kSuitSymbols[4] = {"♠", "♥", "♦", "♣"};

// Decodes one UTF-8 code point at `i`, advancing `i`. Malformed input gives U+FFFD and advances by
// one byte, which is never white space and so makes the word unreadable.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  char32_t cp = 0;
  // The high bits of the first byte give the length, its low bits the start of the value.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // Tested before the loop, which would otherwise read past the end of a text cut short.
  if (i + static_cast<std::size_t>(len) > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    // Each further byte adds six bits: E3 80 80 goes from 3 to C0 to 3000, the ideographic space,
    // which separates words like a blank.
    cp = (cp << 6) | (b & 0x3F);
  }
  i += static_cast<std::size_t>(len);
  return cp;
}

// The Unicode White_Space property.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

char rank_char(int rank_index) {
  return rank_index >= 0 && rank_index < 13 ? kRankChars[static_cast<std::size_t>(rank_index)] : '?';
}

char suit_char(int suit) { return suit >= 0 && suit < 4 ? kSuitChars[static_cast<std::size_t>(suit)] : '?'; }

std::string_view suit_symbol(int suit) {
  return suit >= 0 && suit < 4 ? kSuitSymbols[suit] : std::string_view("?");
}

// Takes the rank itself, not an index, so ten reads "10" here and 'T' in rank_char.
std::string rank_label(int rank) {
  switch (rank) {
    case 11: return "J";
    case 12: return "Q";
    case 13: return "K";
    case 14: return "A";
    default: return std::to_string(rank);
  }
}

std::string card_text(Card c) {
  std::string s = rank_label(card_rank(c));
  s += suit_symbol(card_suit(c));
  return s;
}

std::string card_code_text(Card c) {
  if (!is_valid_card(c)) return "??";
  return {rank_char(card_rank_index(c)), suit_char(card_suit(c))};
}

std::string card_symbol_text(Card c) {
  std::string s(1, rank_char(card_rank_index(c)));
  s += suit_symbol(card_suit(c));
  return s;
}

std::optional<int> rank_index_from_char(char ch) {
  // Folds ASCII letters by hand, so the result does not depend on the locale.
  const char up = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
  const std::size_t pos = kRankChars.find(up);
  if (pos == std::string_view::npos || ch == '\0') return std::nullopt;
  return static_cast<int>(pos);
}

std::optional<int> suit_from_char(char ch) {
  const char low = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
  const std::size_t pos = kSuitChars.find(low);
  if (pos == std::string_view::npos || ch == '\0') return std::nullopt;
  return static_cast<int>(pos);
}

std::optional<Card> parse_card(std::string_view text) {
  // Exactly two characters, so "Th" is read and "10h" is not.
  if (text.size() != 2) return std::nullopt;
  const auto r = rank_index_from_char(text[0]);
  const auto s = suit_from_char(text[1]);
  if (!r || !s) return std::nullopt;
  return make_card(*r, *s);
}

std::optional<std::vector<Card>> parse_cards(std::string_view text, std::size_t min_count,
                                             std::size_t max_count) {
  std::vector<Card> cards;
  // Kept across words, so a card repeated anywhere in the text fails: "Ah Ah" as well as "AhAh".
  CardMask seen = 0;
  std::string word;  // the current word, ASCII only (anything else already failed)
  bool any_word = false;
  auto finish_word = [&]() -> bool {
    // Runs of spaces and spaces at either end arrive here with an empty word, which is no error.
    if (word.empty()) return true;
    any_word = true;
    // "AhKd" splits into two cards; "AhK" leaves half a card and fails.
    if (word.size() % 2 != 0) return false;
    for (std::size_t i = 0; i < word.size(); i += 2) {
      const auto c = parse_card(std::string_view(word).substr(i, 2));
      if (!c) return false;
      if (seen & card_bit(*c)) return false;
      seen |= card_bit(*c);
      cards.push_back(*c);
      if (cards.size() > max_count) return false;
    }
    word.clear();
    return true;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = next_code_point(text, i);
    if (is_unicode_space(cp)) {
      if (!finish_word()) return std::nullopt;
    } else if (cp < 0x80) {
      word.push_back(static_cast<char>(cp));
    } else {
      return std::nullopt;  // no card character outside ASCII
    }
  }
  // The last word has no space after it to finish it.
  if (!finish_word()) return std::nullopt;
  if (!any_word) {
    // Blank text is an empty list only when no card is required, which callers can tell apart from
    // a failed parse.
    if (min_count == 0) return std::vector<Card>{};
    return std::nullopt;
  }
  if (cards.size() < min_count || cards.size() > max_count) return std::nullopt;
  return cards;
}

std::string cards_code_text(std::span<const Card> cards, std::string_view separator) {
  std::string s;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (i > 0) s += separator;
    s += card_code_text(cards[i]);
  }
  return s;
}

}  // namespace quarro::solve
