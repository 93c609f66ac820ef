#include "util/format.hpp"

#include "util/utf8.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quarro {

namespace {

// A line of outside text carries at most this many bytes.
constexpr std::size_t kLogTextMax = 200;

// Characters that could break a line, move the cursor or reorder what a terminal shows.
bool unsafe_in_log(char32_t c) {
  return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0xFEFF;
}

}  // namespace

std::string shortest_decimal(double value) {
  if (!std::isfinite(value) || value == 0) return "0";  // -0 too
  std::array<char, 400> buf{};
  auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf.data(), ptr);
}

std::string rounded_fixed(double value, int decimals) {
  if (!std::isfinite(value)) return fixed(value, decimals);
  const double scale = std::pow(10.0, decimals);
  double r = std::round(value * scale) / scale;
  if (!std::isfinite(r)) r = value;  // too large to scale: already whole at this precision
  return fixed(r + 0.0, decimals);  // + 0.0 turns -0 into 0
}

std::string log_safe(std::string_view text) {
  std::string out;
  out.reserve(text.size() < kLogTextMax ? text.size() : kLogTextMax + 3);
  std::size_t i = 0;
  while (i < text.size()) {
    // A byte that starts no well-formed sequence is one "?" of its own.
    std::size_t len = utf8::sequence_length(text, i);
    std::string piece = "?";
    if (len == 0) {
      len = 1;
    } else {
      std::size_t at = i;
      if (!unsafe_in_log(utf8::decode_next(text, at))) piece.assign(text.substr(i, len));
    }
    if (out.size() + piece.size() > kLogTextMax) {
      out += "…";
      break;
    }
    out += piece;
    i += len;
  }
  return out;
}

}  // namespace quarro
