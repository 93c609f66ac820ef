#pragma once
// The client's picture of the practice table being played, and how the server's game events change
// it. The server decides the game; the table mirrors its events with its own chip arithmetic and
// reports where its pot and the server's disagree, never correcting either.
//
// The user always sits in seat 0. GUI thread only.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/records.hpp"
#include "proto/game_event.hpp"
#include "proto/legal.hpp"

namespace quarro {

// The practice table's blinds and starting stack, in chips.
inline constexpr std::uint64_t kSmallBlind = 10;
inline constexpr std::uint64_t kBigBlind = 20;
inline constexpr std::uint64_t kStartingStack = 2000;
inline constexpr std::uint32_t kHandsPerGame = 20;

// The largest chip figure the table accepts; practice stacks are thousands, so anything near this
// is a broken message, and staying far below 2^64 keeps every sum exact.
inline constexpr std::uint64_t kChipLimit = std::uint64_t{1} << 48;

struct SeatState {
  std::string name;
  std::string act;  // wording of the seat's last action in this hand
  std::uint64_t act_street = 0;  // the street (0 preflop .. 3 river) on which `act` was taken
  std::string pos;  // position label; empty until the first hand starts
  std::uint64_t stack = kStartingStack;
  std::uint64_t bet = 0;       // on the street in progress
  std::uint64_t invested = 0;  // during the whole hand, this street included
  std::array<std::optional<CardCode>, 2> hole;
  bool is_hero = false;
  bool folded = false;
  bool all_in = false;
  bool shown = false;
  bool winner = false;

  bool operator==(const SeatState&) const = default;
};

struct ResultRow {
  std::string name;
  std::string cards;
  std::uint64_t won = 0;
  bool winner = false;

  bool operator==(const ResultRow&) const = default;
};

// The outcome of the hand that has just ended, shown until the next hand is asked for.
struct HandResult {
  std::optional<DecisionRec> worst;
  std::vector<CardCode> board;
  std::vector<ResultRow> rows;
  double result_bb = 0.0;
  std::uint32_t hand_no = 0;
  bool session_over = false;
  bool busted = false;
  bool showdown = false;

  bool operator==(const HandResult&) const = default;
};

struct TableState {
  std::optional<LegalSet> legal;
  std::optional<HandResult> hand_result;
  std::vector<SeatState> seats;
  std::vector<CardCode> board;
  std::vector<StreetLog> streets;
  std::vector<DecisionRec> decisions;
  std::vector<HandRec> hands;
  std::string match_id;
  std::string status;
  std::string level_badge;
  std::string level_label;
  std::uint64_t button = 0;
  std::uint64_t size = 0;
  std::uint64_t pot = 0;  // collected from closed streets; the open street's bets are not in it
  std::uint64_t street = 0;
  std::uint64_t max_bet = 0;
  std::uint32_t hand_no = 0;
  std::uint32_t hands_target = kHandsPerGame;
  std::optional<std::uint32_t> acting_seat;
  bool ended = false;

  bool operator==(const TableState&) const = default;
};

// The table's own pot next to the server's, after an applied action.
struct PotCheck {
  std::uint64_t local = 0;
  std::uint64_t server = 0;
};

// A new game of `seat_count` seats (2..9) on a table that has just been replaced by the default.
void reset_table(TableState& table, std::uint64_t seat_count);
std::vector<SeatState> build_seats(std::uint64_t seat_count);
// Position labels for a new hand, after `button` has been set. Two, six and eight seats have
// label lists of their own; every other size takes the first labels of the nine-seat list, so each
// seat gets a label of its own and the blinds are always SB and BB.
void assign_positions(TableState& table);

// The seat's revealed hole cards as card texts joined by one space.
std::string seat_cards_text(const SeatState& seat);

// Applies one game event. Returns the pot check for an action, nothing for the other kinds.
// An event that does not fit the table (a seat or button outside it, a card code above 51, an
// amount that would take chips past kChipLimit) is skipped whole, with one "[table]" line on
// standard error; the table is then exactly as before.
std::optional<PotCheck> apply_game_event(TableState& table, const GameEvent& event);

// The "[联调]" line (without its line feed) that the shell writes when the two pots of a check
// differ, with the table's figures after the action; none when they agree.
std::optional<std::string> pot_check_text(const TableState& table, const PotCheck& check);

}  // namespace quarro
