/*
 * Compares dotted version texts as three numbers, so 1.10.0 is newer than 1.9.0, where a plain
 * text comparison would say the opposite.
 */
#include "update/client_version.hpp"

#include <limits>

namespace quarro::ui {

namespace {
// Any character but a digit after one optional '+' makes the whole piece 0, so "3-beta" counts as
// 0, not 3.
std::uint64_t version_piece(std::string_view p) {
  if (!p.empty() && p.front() == '+') p.remove_prefix(1);
  if (p.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : p) {
    if (c < '0' || c > '9') return 0;
    auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return 0;  // overflow counts as 0
    v = v * 10 + d;
  }
  return v;
}
}  // namespace

VersionTriple parse_version(std::string_view text) {
  std::uint64_t parts[3] = {0, 0, 0};
  std::size_t start = 0;
  // Missing pieces stay 0, so "1.2" equals "1.2.0"; a fourth piece is ignored.
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = text.find('.', start);
    std::string_view piece = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
    parts[i] = version_piece(piece);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return {parts[0], parts[1], parts[2]};
}

bool version_newer(std::string_view a, std::string_view b) { return parse_version(a) > parse_version(b); }

}  // namespace quarro::ui
