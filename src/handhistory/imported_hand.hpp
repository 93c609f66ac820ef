#pragma once
// A hand the user played elsewhere, read from hand-history text and kept for the review centre.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "json/json.hpp"
#include "util/result.hpp"

namespace quarro {

struct ImportSeat {
  std::uint32_t no = 0;  // 0 when the text gave no readable seat number
  std::string name;
  double chips = 0;      // the starting stack; 0 when unreadable
  bool operator==(const ImportSeat&) const = default;
};

struct ImportStreet {
  std::string name;                                       // "翻前", "翻牌", "转牌" or "河牌"
  std::vector<std::uint8_t> cards;                        // the board as the street began
  std::vector<std::pair<std::string, std::string>> acts;  // (player name, action text)
  bool operator==(const ImportStreet&) const = default;
};

// (player name, the two cards shown, description of the made hand, possibly empty)
using ShowdownEntry = std::tuple<std::string, std::array<std::uint8_t, 2>, std::string>;
// (player name, amount collected)
using CollectedEntry = std::pair<std::string, double>;

struct ImportedHand {
  std::string hand_id;  // the archive key of the hand
  double bb = 0;        // big blind in the units of the text (money or chips), to 0.01
  std::string table;
  std::vector<ImportSeat> seats;
  std::string hero;
  std::array<std::uint8_t, 2> hole{};
  std::vector<std::uint8_t> board;
  std::vector<ImportStreet> streets;
  std::vector<ShowdownEntry> showdown;
  std::vector<CollectedEntry> collected;
  double hero_net = 0;        // collected minus put in, units of the text, to 0.1
  std::uint64_t saved_at = 0;  // Unix seconds of the import; 0 until stored
  bool operator==(const ImportedHand&) const = default;
};

inline auto json_fields(json::Tag<ImportSeat>) {
  return json::fields(json::field("no", &ImportSeat::no), json::field("name", &ImportSeat::name),
                      json::field("chips", &ImportSeat::chips));
}

inline auto json_fields(json::Tag<ImportStreet>) {
  return json::fields(json::field("name", &ImportStreet::name), json::field("cards", &ImportStreet::cards),
                      json::field("acts", &ImportStreet::acts));
}

inline auto json_fields(json::Tag<ImportedHand>) {
  return json::fields(json::field("hand_id", &ImportedHand::hand_id), json::field("bb", &ImportedHand::bb),
                      json::field("table", &ImportedHand::table), json::field("seats", &ImportedHand::seats),
                      json::field("hero", &ImportedHand::hero), json::field("hole", &ImportedHand::hole),
                      json::field("board", &ImportedHand::board), json::field("streets", &ImportedHand::streets),
                      json::field("showdown", &ImportedHand::showdown),
                      json::field("collected", &ImportedHand::collected),
                      json::field("hero_net", &ImportedHand::hero_net),
                      json::defaulted("saved_at", &ImportedHand::saved_at));
}

// The file text of a hand: compact JSON, members in declaration order, non-finite floats as null.
std::string imported_hand_file_text(const ImportedHand& hand);

// The hand as a generic JSON value (the upload payload): the same twelve members, keys sorted.
json::Value imported_hand_to_value(const ImportedHand& hand);

// Reads a hand from JSON text: the object form (any member order, unknown members ignored, a
// repeated member refused, only "saved_at" optional) or the positional array form (saved_at may
// be left off).
Result<ImportedHand> read_imported_hand(std::string_view text);

// The same rules for a generic JSON value (a pulled archive item's payload).
Result<ImportedHand> imported_hand_from_value(const json::Value& value);

}  // namespace quarro
