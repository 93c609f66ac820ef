#include "proto/drill.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace quarro {

Result<DrillScene> visit_drill_scene(const json::Value& v) { return json::from_value<DrillScene>(v); }
Result<DrillSeat> visit_drill_seat(const json::Value& v) { return json::from_value<DrillSeat>(v); }

std::size_t scene_table_size(const DrillScene& scene) {
  if (scene.seats >= 2) return scene.seats;
  return scene.players.size() < 2 ? 2 : scene.players.size();
}

namespace {
// Names after the button, by distance 1, 2, ...
constexpr std::array<std::string_view, 1> kHeadsUp = {"BB"};
constexpr std::array<std::string_view, 5> kSixMax = {"SB", "BB", "UTG", "MP", "CO"};
constexpr std::array<std::string_view, 7> kEightMax = {"SB", "BB", "UTG", "MP1", "MP2", "HJ", "CO"};
constexpr std::array<std::string_view, 8> kGeneral = {"SB", "BB", "UTG", "MP1", "MP2", "MP3", "HJ", "CO"};

template <std::size_t N>
std::string name_at(const std::array<std::string_view, N>& list, std::size_t d) {
  if (d - 1 < N) return std::string(list[d - 1]);
  // Only tables of ten or more get here: the seats between UTG and the named late positions.
  return fmt::format("UTG+{}", d - 3);
}
}  // namespace

std::string seat_position_name(const DrillScene& scene, std::uint8_t seat) {
  const std::size_t n = scene_table_size(scene);
  // The distance is taken in byte arithmetic, as the server counts seats: a button outside the
  // table still yields some seat, never a failure. Only the modulus keeps the full size so that a
  // players list of 256 or more entries cannot make it zero.
  const std::uint8_t sum = static_cast<std::uint8_t>(seat + static_cast<std::uint8_t>(n) - scene.button);
  const std::size_t d = sum % n;
  if (d == 0) return "BTN";
  switch (n) {
    case 2: return name_at(kHeadsUp, d);
    case 6: return name_at(kSixMax, d);
    case 8: return name_at(kEightMax, d);
    default: return name_at(kGeneral, d);
  }
}

}  // namespace quarro
