#pragma once
// Chart configurations: matrices of preflop action frequencies per spot, prepared outside the
// program for other table sizes, antes and straddles. One folder holds "index.json" (the list)
// and one "{id}.json" per configuration. The program only reads them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "util/result.hpp"

namespace quarro::charts {

struct MatrixIndexEntry {
  std::string id;      // file-name stem: the configuration lives in "{id}.json" beside the index
  std::string label;   // name in the calibre list
  std::string family;  // "S" marks a configuration with a straddle
  std::uint64_t spots = 0;
};
inline auto json_fields(json::Tag<MatrixIndexEntry>) {
  return json::fields(json::field("id", &MatrixIndexEntry::id), json::field("label", &MatrixIndexEntry::label),
                      json::defaulted("family", &MatrixIndexEntry::family),
                      json::defaulted("spots", &MatrixIndexEntry::spots));
}

struct MatrixIndex {
  std::vector<MatrixIndexEntry> configs;  // in the order the calibre list shows them
};
inline auto json_fields(json::Tag<MatrixIndex>) {
  return json::fields(json::defaulted("configs", &MatrixIndex::configs));
}

struct MatrixMeta {
  std::string label;
  std::string calibre;
  std::string size_note;
};
inline auto json_fields(json::Tag<MatrixMeta>) {
  return json::fields(json::defaulted("label", &MatrixMeta::label), json::defaulted("calibre", &MatrixMeta::calibre),
                      json::defaulted("size_note", &MatrixMeta::size_note));
}

// Action key ("in_range", "raise", "allin", "call", others ignored) -> frequency.
using HandActions = json::LastKeyMap<float>;

struct MatrixSpot {
  json::LastKeyMap<HandActions> hands;  // hand class name -> actions
  std::string precision;                // provenance key of the numbers
  std::optional<double> open_pct;       // already in percent
  std::optional<double> continue_pct;
  std::optional<std::string> note;
};
inline auto json_fields(json::Tag<MatrixSpot>) {
  return json::fields(json::field("hands", &MatrixSpot::hands), json::defaulted("precision", &MatrixSpot::precision),
                      json::defaulted("open_pct", &MatrixSpot::open_pct),
                      json::defaulted("continue_pct", &MatrixSpot::continue_pct),
                      json::defaulted("note", &MatrixSpot::note));
}

struct MatrixConfig {
  MatrixMeta meta;
  json::LastKeyMap<MatrixSpot> spots;  // spot key -> spot
};
inline auto json_fields(json::Tag<MatrixConfig>) {
  return json::fields(json::defaulted("meta", &MatrixConfig::meta), json::field("spots", &MatrixConfig::spots));
}

Result<MatrixIndex> read_matrix_index(std::string_view text);
Result<MatrixConfig> read_matrix_config(std::string_view text);

// Value of an action key in a hand's map; 0 when missing.
float action_frequency(const HandActions& actions, std::string_view key);

// ----- spot keys: "{family}:{rest}" -----

// The spot families, in tab order; the index is the family number.
inline constexpr std::array<std::string_view, 6> kSpotFamilies = {"rfi",      "vs_open",   "vs_3bet",
                                                                   "vs_4bet", "open_call", "open_3bet"};

struct SpotKey {
  std::size_t family = 0;           // index into kSpotFamilies
  std::string rest;                 // the key after "{family}:"
  std::vector<std::string> pieces;  // positions named by the rest
};

// The positions named by a rest: split at "-", "+" and ":", empty pieces and "vs" dropped.
std::vector<std::string> spot_pieces(std::string_view rest);

// A key of a known family, split; none for a key without ":" or of another family.
std::optional<SpotKey> parse_spot_key(std::string_view key);

// Sort number of a position name (exact, case-sensitive); 99 for a name not known.
int position_order(std::string_view name);

}  // namespace quarro::charts
