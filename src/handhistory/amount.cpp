#include "handhistory/amount.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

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

}  // namespace quarro::hh
