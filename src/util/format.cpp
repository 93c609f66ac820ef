#include "util/format.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace quarro {

std::string shortest_decimal(double value) {
  if (!std::isfinite(value) || value == 0) return "0";  // -0 too
  std::array<char, 400> buf{};
  auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
  if (ec != std::errc()) return "0";
  return std::string(buf.data(), ptr);
}

}  // namespace quarro
