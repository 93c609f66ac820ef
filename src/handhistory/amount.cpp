#include "handhistory/amount.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <algorithm>

#include "handhistory/text_scan.hpp"

namespace quarro::hh {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<double> read_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // Check the grammar ourselves: from_chars would also take "inf", "nan" and "-".
  std::size_t i = 0;
  std::size_t int_digits = 0;
  std::size_t frac_digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++int_digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // Out of range (overflow, or underflow below the smallest double) is unreadable as well.
  if (ec != std::errc() || ptr != last) return std::nullopt;
  if (!std::isfinite(value) || value > kMaxAmount) return std::nullopt;
  return value;
}

std::string_view strip_currency(std::string_view word) { return trim_chars(word, {"$", "\xC2\xA5"}); }

double read_amount(std::string_view word) { return read_decimal(strip_currency(word)).value_or(0.0); }

namespace {

// |value| / 10^k rounded half away from zero (value >= 0).
AmountUnits divide_rounded(AmountUnits value, int k) {
  if (k > 38) return 0;  // beyond the range of the type, and below half a unit
  AmountUnits div = 1;
  for (int i = 0; i < k; ++i) div *= 10;
  const AmountUnits q = value / div;
  return (value % div) * 2 >= div ? q + 1 : q;
}

}  // namespace

std::optional<AmountUnits> read_decimal_units(std::string_view text) {
  // The grammar and the bound are read_decimal's; the bound keeps every value far inside the type.
  if (!read_decimal(text)) return std::nullopt;
  if (text.starts_with('+')) text.remove_prefix(1);
  // The significant digits, as an integer times a power of ten.
  std::string digits;
  int power = 0;
  std::size_t i = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) digits += text[i];
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && is_digit(text[i]); ++i) {
      digits += text[i];
      --power;
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long exp = 0;
    for (; i < text.size(); ++i) exp = std::min(exp * 10 + (text[i] - '0'), 100000L);
    power += static_cast<int>(negative ? -exp : exp);
  }
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) return AmountUnits{0};
  digits.erase(0, lead);
  // The value is at most kMaxAmount, so the 36th significant digit lies far below the unit: digits
  // past it are cut off, which never moves the value across a rounding boundary of the unit.
  constexpr std::size_t kKeep = 36;
  AmountUnits sig = 0;
  const std::size_t keep = std::min(digits.size(), kKeep);
  for (std::size_t d = 0; d < keep; ++d) sig = sig * 10 + (digits[d] - '0');
  power += static_cast<int>(digits.size() - keep);
  const int shift = power + kAmountUnitDigits;
  if (shift >= 0) {
    // value <= kMaxAmount, so sig * 10^shift <= 10^25.
    for (int s = 0; s < shift; ++s) sig *= 10;
    return sig;
  }
  return divide_rounded(sig, -shift);
}

AmountUnits read_amount_units(std::string_view word) {
  return read_decimal_units(strip_currency(word)).value_or(AmountUnits{0});
}

double units_to_tenths(AmountUnits units) {
  const bool negative = units < 0;
  const AmountUnits tenths = divide_rounded(negative ? -units : units, kAmountUnitDigits - 1);
  const double v = static_cast<double>(tenths) / 10;
  return negative ? -v : v;
}

}  // namespace quarro::hh
