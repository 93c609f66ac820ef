/*
 * Converts hands to JSON text or a generic JSON value and back, with both directions relying on
 * the json_fields overloads declared beside the hand's structs.
 */
#include "handhistory/imported_hand.hpp"

namespace quarro {

std::string imported_hand_file_text(const ImportedHand& hand) { return json::write(hand, json::Style::compact); }

json::Value imported_hand_to_value(const ImportedHand& hand) { return json::to_value(hand); }

Result<ImportedHand> read_imported_hand(std::string_view text) { return json::read<ImportedHand>(text); }

Result<ImportedHand> imported_hand_from_value(const json::Value& value) {
  return json::from_value<ImportedHand>(value);
}

}  // namespace quarro
