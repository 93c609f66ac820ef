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

std::string rounded_fixed(double value, int decimals) {
  if (!std::isfinite(value)) return fixed(value, decimals);
  const double scale = std::pow(10.0, decimals);
  double r = std::round(value * scale) / scale;
  if (!std::isfinite(r)) r = value;  // too large to scale: already whole at this precision
  return fixed(r + 0.0, decimals);  // + 0.0 turns -0 into 0
}

}  // namespace quarro
