#pragma once
// The table situation of a drill question (the "scene" of a drill's "match_started"), and the
// position names the drill pages put on its seats.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "proto/game_event.hpp"
#include "util/result.hpp"

namespace quarro {

struct DrillSeat {
  std::uint8_t seat = 0;
  std::uint64_t stack = 0;
  std::uint64_t bet = 0;
  bool folded = false;
  bool allin = false;
  bool operator==(const DrillSeat&) const = default;
};

// Seat indices and card codes are taken as sent; whoever draws the scene must not trust them.
struct DrillScene {
  std::uint32_t hand_no = 0;
  std::string street;
  std::uint8_t button = 0;
  std::uint8_t seats = 0;  // table size; 0 or 1 when the server left it to the players list
  std::uint8_t user_seat = 0;
  std::array<CardCode, 2> hole{};
  std::vector<CardCode> board;
  std::uint64_t pot = 0;
  std::uint64_t bb = 0;
  std::uint64_t sb = 0;
  std::vector<DrillSeat> players;
  bool operator==(const DrillScene&) const = default;
};

inline auto json_fields(json::Tag<DrillSeat>) {
  return json::fields("DrillSeat", json::defaulted("seat", &DrillSeat::seat),
                      json::defaulted("stack", &DrillSeat::stack), json::defaulted("bet", &DrillSeat::bet),
                      json::defaulted("folded", &DrillSeat::folded),
                      json::defaulted("allin", &DrillSeat::allin));
}
inline auto json_fields(json::Tag<DrillScene>) {
  return json::fields("DrillScene", json::defaulted("hand_no", &DrillScene::hand_no),
                      json::defaulted("street", &DrillScene::street),
                      json::defaulted("button", &DrillScene::button),
                      json::defaulted("seats", &DrillScene::seats),
                      json::defaulted("user_seat", &DrillScene::user_seat),
                      json::field("hole", &DrillScene::hole), json::defaulted("board", &DrillScene::board),
                      json::defaulted("pot", &DrillScene::pot), json::defaulted("bb", &DrillScene::bb),
                      json::defaulted("sb", &DrillScene::sb),
                      json::defaulted("players", &DrillScene::players));
}

Result<DrillScene> visit_drill_scene(const json::Value& v);
Result<DrillSeat> visit_drill_seat(const json::Value& v);

// The table size the scene describes: `seats` when it is 2 or more, else the number of players,
// at least 2.
std::size_t scene_table_size(const DrillScene& scene);

// "BTN", "SB", "BB", "UTG", ... for `seat`, counted from the scene's button. Never fails: a
// button or seat outside the table still gets a name, and seats beyond the named positions of a
// table of ten or more are called "UTG+k".
std::string seat_position_name(const DrillScene& scene, std::uint8_t seat);

}  // namespace quarro
