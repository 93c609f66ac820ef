#pragma once
// Short texts that the game model and the pages share: ranks, cards, streets, positions, leak tags.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cards.hpp"
#include "game/records.hpp"

namespace quarro {

// "2".."9", "10", "J", "Q", "K", "A" for 2..14, other values as digits; and the display form of a
// card code ("10♥", "A♠"). Both come from the one card-text module.
using solve::card_text;
using solve::rank_label;

// The card texts of the cards present, in order.
std::vector<std::string> cards_to_texts(const std::array<std::optional<CardCode>, 2>& cards);

// The card texts of `cards` joined by one space (the board text of a decision).
std::string join_card_texts(const std::vector<CardCode>& cards);

// Street index of a wire street key: flop 1, turn 2, river and showdown 3, anything else 0.
std::uint64_t street_index(std::string_view key);

// Display name of a street index 0..3: 翻前, 翻牌, 转牌, 河牌 (indexes above 3 read as the river).
std::string_view street_display_name(std::uint64_t index);

// Display name of a wire street key (the drill table's label).
std::string street_label(std::string_view key);

std::string leak_tag_label(std::string_view tag);
std::string leak_key_label(std::string_view key);

}  // namespace quarro
