/*
 * Reads chart configurations from JSON text, looks up action frequencies, and splits spot keys
 * into a family number and the positions they name.
 */
#include "charts/matrix.hpp"

#include <utility>

namespace quarro::charts {

Result<MatrixIndex> read_matrix_index(std::string_view text) { return json::read<MatrixIndex>(text); }

Result<MatrixConfig> read_matrix_config(std::string_view text) { return json::read<MatrixConfig>(text); }

float action_frequency(const HandActions& actions, std::string_view key) {
  auto it = actions.find(std::string(key));
  return it == actions.end() ? 0.0f : it->second;
}

std::vector<std::string> spot_pieces(std::string_view rest) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // i runs one past the end, so the last piece is closed by the same code as the others.
  // "BB-vs-UTG" gives BB and UTG.
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i < rest.size() && rest[i] != '-' && rest[i] != '+' && rest[i] != ':') continue;
    std::string_view piece = rest.substr(start, i - start);
    if (!piece.empty() && piece != "vs") out.emplace_back(piece);
    start = i + 1;
  }
  return out;
}

std::optional<SpotKey> parse_spot_key(std::string_view key) {
  // The first colon ends the family; later ones stay in the rest, where spot_pieces treats them as
  // separators.
  const std::size_t colon = key.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view family = key.substr(0, colon);
  for (std::size_t i = 0; i < kSpotFamilies.size(); ++i) {
    if (kSpotFamilies[i] != family) continue;
    SpotKey out;
    out.family = i;
    out.rest = std::string(key.substr(colon + 1));
    out.pieces = spot_pieces(out.rest);
    return out;
  }
  return std::nullopt;
}

int position_order(std::string_view name) {
  // LJ and MP1 share number 2, so sorting by this number alone leaves their order to the sort.
  static constexpr std::pair<std::string_view, int> kOrder[] = {
      {"UTG", 0}, {"MP", 1}, {"LJ", 2}, {"MP1", 2}, {"MP2", 3}, {"MP3", 4},
      {"HJ", 5},  {"CO", 6}, {"BTN", 7}, {"SB", 8}, {"BB", 9},  {"STR", 10}};
  for (const auto& [n, order] : kOrder)
    if (n == name) return order;
  return 99;
}

}  // namespace quarro::charts
