/*
 * Turns cards, street keys and leak tags into display text. Street names come from one table
 * indexed 0 to 3, and an unknown street or tag gets a fallback label instead of an error. Leak
 * keys combine both vocabularies: an optional street, then a tag.
 */
#include "game/labels.hpp"

#include <fmt/format.h>

namespace quarro {

namespace {

constexpr std::array<std::string_view, 4> kStreetNames = {"翻前", "翻牌", "转牌", "河牌"};
}  // namespace

std::vector<std::string> cards_to_texts(const std::array<std::optional<CardCode>, 2>& cards) {
  std::vector<std::string> out;
  for (const auto& c : cards) {
    if (c) out.push_back(card_text(*c));
  }
  return out;
}

std::string join_card_texts(const std::vector<CardCode>& cards) {
  std::string out;
  for (CardCode c : cards) {
    if (!out.empty()) out += ' ';
    out += card_text(c);
  }
  return out;
}

std::uint64_t street_index(std::string_view key) {
  if (key == "flop") return 1;
  if (key == "turn") return 2;
  if (key == "river" || key == "showdown") return 3;
  return 0;
}

std::string_view street_display_name(std::uint64_t index) {
  // Clamps first, so an index of 7 reads the last entry instead of running past the table.
  return kStreetNames[index < 3 ? index : 3];
}

std::string street_label(std::string_view key) { return std::string(street_display_name(street_index(key))); }

std::string leak_tag_label(std::string_view tag) {
  if (tag == "over_aggression") return "过度进攻";
  if (tag == "missed_value") return "错失价值";
  if (tag == "passive_line") return "被动跟注";
  if (tag == "over_fold") return "弃牌过多";
  if (tag == "over_call") return "跟注过多";
  return "决策偏离";
}

std::string leak_key_label(std::string_view key) {
  // Only the first underscore splits, as tags contain underscores too: "flop_over_fold" becomes
  // "翻牌·弃牌过多". In "over_fold" the head "over" is no street, so the whole key is looked up as a
  // tag.
  const auto cut = key.find('_');
  if (cut != std::string_view::npos) {
    const std::string_view head = key.substr(0, cut);
    // Streets are matched here rather than with street_index, which returns 0 for unknown words
    // and would label "over_fold" as preflop.
    int street = -1;
    if (head == "preflop") street = 0;
    else if (head == "flop") street = 1;
    else if (head == "turn") street = 2;
    else if (head == "river") street = 3;
    if (street >= 0) {
      return fmt::format("{}·{}", kStreetNames[street], leak_tag_label(key.substr(cut + 1)));
    }
  }
  return leak_tag_label(key);
}

}  // namespace quarro
