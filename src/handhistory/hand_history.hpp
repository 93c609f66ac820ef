#pragma once
// Reading hands from PokerStars hand-history text, as the user pastes it into the review centre.
//
// Only hands the user played are read: the "Dealt to" line names the hero. The parser is a pure
// function of the text; apart from its result, parse_hand_history writes one "[handhistory]" line
// to standard error when some hands of a paste could not be read.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "handhistory/imported_hand.hpp"
#include "util/result.hpp"

namespace quarro {

// The outcome of an import in which at least one hand was read.
struct HandHistoryImport {
  std::vector<ImportedHand> hands;    // in text order, saved_at 0
  std::vector<std::string> failures;  // error texts of the hands that could not be read, in text order
};

// The hands of the text, or one error text when none could be read: the text for a paste without
// any hand header, else the error of the first hand. Writes nothing.
Result<HandHistoryImport> import_hand_history(std::string_view text);

// import_hand_history for the import panel: the hands only; when some hands failed beside good
// ones, the "[handhistory]" line goes to standard error.
Result<std::vector<ImportedHand>> parse_hand_history(std::string_view text);

// "[handhistory] {count} 手解析失败:{texts joined by "; "}".
std::string handhistory_failure_line(const std::vector<std::string>& failures);

// One hand: its lines, the header line first.
Result<ImportedHand> parse_one_hand(std::span<const std::string_view> lines);

// A run of card words separated by white space ("Ah kd 7C"): the card codes in text order.
Result<std::vector<std::uint8_t>> parse_history_cards(std::string_view text);

// The trimmed contents of each part of `text` enclosed by `open` and `close`. An `open` inside a
// group starts it afresh; a group still open at the end is dropped.
std::vector<std::string> delimited_groups(std::string_view text, char open, char close);

}  // namespace quarro
