/*
 * Wraps plain seat, card and chip values into GameEvent objects, so that a test can feed a hand to
 * the table step by step without filling in the event structs itself.
 */
#pragma once
// Short builders for the game events of the tests: a hand reads as a list of these.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "proto/game_event.hpp"

namespace quarro::testing {

using Blinds = std::vector<SeatAmount>;

inline GameEvent hand_started(std::uint32_t hand_no, std::uint8_t button, Blinds blinds) {
  return GameEvent{HandStarted{hand_no, button, std::move(blinds)}};
}

inline GameEvent dealt(std::vector<SeatHole> holes) { return GameEvent{CardsDealt{0, std::move(holes)}}; }

// One card per event, so a flop takes three calls.
inline GameEvent board(const std::string& street, CardCode card) { return GameEvent{StreetDealt{0, street, card}}; }

// pot_after is the server's claim and is passed on unchecked, which lets a test state a pot that
// disagrees with the table's.
inline GameEvent act(std::uint8_t seat, const std::string& street, Action a, std::uint64_t pot_after,
                     std::optional<SeatAmount> uncalled = std::nullopt, bool is_allin = false) {
  ActionTaken e;
  e.seat = seat;
  e.street = street;
  e.action = a;
  e.is_allin = is_allin;
  e.uncalled_returned = uncalled;
  e.pot_after = pot_after;
  return GameEvent{e};
}

// Awards come first here although the event stores the showdown ahead of them.
inline GameEvent ended(std::vector<SeatAmount> awards,
                       std::optional<std::vector<ShownHand>> showdown = std::nullopt) {
  return GameEvent{HandEnded{0, std::move(showdown), std::move(awards)}};
}

// Card code from rank 2..14 and suit 0..3 (♠ ♥ ♦ ♣).
constexpr CardCode card(int rank, int suit) { return static_cast<CardCode>((rank - 2) * 4 + suit); }

}  // namespace quarro::testing
