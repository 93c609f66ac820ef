#pragma once
// Number texts of the solver library (it has no formatting library of its own).
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quarro::solve {

// Joins fragments into one text. (Writing "literal" + std::to_string(n) makes g++ 12 warn falsely.)
inline std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (std::string_view p : parts) size += p.size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : parts) out.append(p);
  return out;
}

inline std::string dec(std::uint64_t n) { return std::to_string(n); }

// The shortest text that reads back as the same double ("0.5", "1e-05", "100").
inline std::string format_shortest(double x) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

// Like format_shortest, but without an exponent for everyday magnitudes ("2000000", "0.001").
inline std::string format_plain(double x) {
  if (!(x > -1e15 && x < 1e15)) return format_shortest(x);
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

// Fixed notation with `digits` decimals, the nearest value and exact ties to even ("-1.5000").
inline std::string format_fixed(double x, int digits) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, digits);
  return std::string(buf, r.ptr);
}

}  // namespace quarro::solve
