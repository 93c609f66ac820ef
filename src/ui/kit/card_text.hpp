#pragma once
// The painter's view of a card's text: the game model's card text split into rank and suit.
#include <cstdint>
#include <string>

#include "cards.hpp"
#include "game/labels.hpp"

namespace quarro::ui {

inline std::string card_rank_label(std::uint8_t code) { return rank_label(code / 4u + 2u); }

inline std::string card_suit_symbol(std::uint8_t code) { return std::string(solve::suit_symbol(code % 4)); }

// The same text as the game model's card text (rank label then suit symbol).
inline std::string format_card(std::uint8_t code) { return card_text(static_cast<CardCode>(code)); }

}  // namespace quarro::ui
