#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "proto/drill.hpp"

namespace quarro {
namespace {

DrillScene table(std::uint8_t seats, std::uint8_t button, std::size_t players = 0) {
  DrillScene s;
  s.seats = seats;
  s.button = button;
  for (std::size_t i = 0; i < players; ++i) s.players.push_back(DrillSeat{static_cast<std::uint8_t>(i), 0, 0, false, false});
  return s;
}

// Names by distance from the button, as the drill pages show them.
const std::vector<std::vector<std::string>> kNames = {
    {},
    {},
    {"BTN", "BB"},
    {"BTN", "SB", "BB"},
    {"BTN", "SB", "BB", "UTG"},
    {"BTN", "SB", "BB", "UTG", "MP1"},
    {"BTN", "SB", "BB", "UTG", "MP", "CO"},
    {"BTN", "SB", "BB", "UTG", "MP1", "MP2", "MP3"},
    {"BTN", "SB", "BB", "UTG", "MP1", "MP2", "HJ", "CO"},
    {"BTN", "SB", "BB", "UTG", "MP1", "MP2", "MP3", "HJ", "CO"},
};

TEST(SeatPositionName, EveryTableSizeAtEveryButton) {
  for (std::uint8_t n = 2; n <= 9; ++n) {
    for (std::uint8_t button = 0; button < n; ++button) {
      for (std::uint8_t seat = 0; seat < n; ++seat) {
        const std::size_t d = (seat + n - button) % n;
        EXPECT_EQ(seat_position_name(table(n, button), seat), kNames[n][d])
            << "n=" << int(n) << " button=" << int(button) << " seat=" << int(seat);
      }
    }
  }
}

TEST(SeatPositionName, TableSizeFromThePlayersWhenSeatsIsNotGiven) {
  for (std::uint8_t seats : {0, 1}) {
    for (std::size_t players = 2; players <= 9; ++players) {
      for (std::uint8_t button = 0; button < players; ++button) {
        for (std::uint8_t seat = 0; seat < players; ++seat) {
          const std::size_t d = (seat + players - button) % players;
          EXPECT_EQ(seat_position_name(table(seats, button, players), seat), kNames[players][d])
              << "seats=" << int(seats) << " players=" << players << " button=" << int(button);
        }
      }
    }
  }
}

TEST(SeatPositionName, CasesTheDrillPagesMeet) {
  struct Case {
    DrillScene scene;
    std::uint8_t seat;
    const char* want;
  };
  const Case cases[] = {
      {table(6, 3), 3, "BTN"}, {table(6, 3), 4, "SB"}, {table(6, 3), 5, "BB"},
      {table(6, 3), 0, "UTG"}, {table(6, 3), 1, "MP"}, {table(6, 3), 2, "CO"},
      {table(2, 0), 0, "BTN"}, {table(2, 0), 1, "BB"},
      {table(8, 7), 7, "BTN"}, {table(8, 7), 0, "SB"}, {table(8, 7), 6, "CO"},
      {table(9, 0), 8, "CO"},  {table(9, 0), 6, "MP3"}, {table(9, 0), 5, "MP2"},
      // Five players and no size: a five-seat table.
      {table(0, 0, 5), 1, "SB"}, {table(0, 0, 5), 4, "MP1"},
      // Too few players for a table: heads-up.
      {table(0, 0, 1), 1, "BB"}, {table(1, 0, 0), 0, "BTN"}, {table(1, 1, 0), 0, "BB"},
      // An explicit size wins over the list.
      {table(6, 0, 4), 5, "CO"},
      // A button outside the table: seat + n - button wraps in a byte (0 + 6 - 7 = 255, 255 % 6 = 3).
      {table(6, 7), 0, "UTG"}, {table(2, 5), 0, "BB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(seat_position_name(c.scene, c.seat), c.want)
        << "seats=" << int(c.scene.seats) << " players=" << c.scene.players.size()
        << " button=" << int(c.scene.button) << " seat=" << int(c.seat);
}

TEST(SeatPositionName, NeverFailsOnTablesTheListsDoNotCover) {
  // Ten and more seats: the first nine distances keep their names, the rest still get a text.
  EXPECT_EQ(seat_position_name(table(10, 0), 8), "CO");
  EXPECT_EQ(seat_position_name(table(10, 0), 7), "HJ");
  for (std::uint8_t n : {10, 11, 64, 255}) {
    for (int seat = 0; seat < 256; seat += 7)
      EXPECT_FALSE(seat_position_name(table(n, 3), static_cast<std::uint8_t>(seat)).empty()) << int(n);
  }
  // A list of 256 or more entries would be a table of size 0 in a byte: it must not divide by it.
  for (std::size_t players : {255u, 256u, 300u, 512u}) {
    for (int seat = 0; seat < 256; seat += 5)
      EXPECT_FALSE(seat_position_name(table(0, 9, players), static_cast<std::uint8_t>(seat)).empty()) << players;
  }
  // Buttons and seats anywhere in the byte range on the covered sizes.
  for (std::uint8_t n = 2; n <= 9; ++n)
    for (int b = 0; b < 256; b += 3)
      for (int seat = 0; seat < 256; seat += 11)
        EXPECT_FALSE(
            seat_position_name(table(n, static_cast<std::uint8_t>(b)), static_cast<std::uint8_t>(seat)).empty());
}

}  // namespace
}  // namespace quarro
