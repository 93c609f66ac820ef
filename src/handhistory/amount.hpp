#pragma once
// Amounts in hand-history text and their shortest decimal text.
#include <optional>
#include <string>
#include <string_view>

#include "util/format.hpp"

namespace quarro::hh {

// The largest amount the importer believes. Real stakes and stacks stay far below it; anything
// larger (or an overflowing exponent) is treated as unreadable, which keeps every sum of a hand
// finite and so every stored record readable again.
inline constexpr double kMaxAmount = 1e13;

// A plain decimal number: an optional "+", digits with an optional fraction (".5" and "5." too)
// and an optional exponent. "inf", "nan", hexadecimal, a minus sign, surrounding space and
// anything above kMaxAmount give none.
std::optional<double> read_decimal(std::string_view text);

// The currency signs "$" and "¥" removed from both ends of `word`.
std::string_view strip_currency(std::string_view word);

// An amount word: currency signs stripped, then read_decimal; an empty or unreadable word gives 0.
double read_amount(std::string_view word);

// Exact amounts, for the sums of a hand: decimal amounts added and subtracted as doubles drift by
// binary noise, which can move a result that is exactly half a tenth to the wrong side when it is
// rounded. The unit, 10^-12, is finer than any amount a hand history writes, so amounts read into
// it add up exactly.
using AmountUnits = __int128;
inline constexpr int kAmountUnitDigits = 12;

// read_decimal in exact units (digits beyond the unit rounded half away from zero); none where
// read_decimal gives none.
std::optional<AmountUnits> read_decimal_units(std::string_view text);

// read_amount in exact units; an empty or unreadable word gives 0.
AmountUnits read_amount_units(std::string_view word);

// `units` rounded to a whole number of tenths, half away from zero, as the nearest double.
double units_to_tenths(AmountUnits units);

// Amounts in action texts use the program's one shortest-decimal form.
using quarro::shortest_decimal;

}  // namespace quarro::hh
