#pragma once
// The workbench's solve parameters, its node lock and the saved-scenario file, with their JSON
// forms. The same spec record is the page's editing state, the input of a solve and the `spec`
// member of a scenario file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.hpp"
#include "range.hpp"
#include "util/result.hpp"

namespace quarro::ui {

// The streets a solve plays; the ordinal is the engine's street scope.
enum class UiStreet : std::uint8_t { River = 0, TurnRiver = 1, FlopTurnRiver = 2 };

inline constexpr std::array<std::string_view, 3> kUiStreetTags = {"river", "turn_river", "flop_turn_river"};

std::string_view street_tag(UiStreet street);

// One player's first-street strategy, bucket by bucket: check, small bet, big bet.
struct UiNodelock {
  std::uint64_t player = 0;
  std::vector<std::array<double, 3>> rows;
  friend bool operator==(const UiNodelock&, const UiNodelock&) = default;
};

struct WorkbenchUiSpec {
  UiStreet street = UiStreet::River;
  double bet1 = 0.5;
  double bet2 = 1.0;
  std::uint64_t max_raises = 2;
  std::uint64_t buckets = 25;
  std::uint64_t deals = 5000;
  std::uint64_t iters = 200000;
  std::uint64_t seed = 42;
  bool algo_es = true;
  std::optional<UiNodelock> nodelock;
  double stack = 100.0;
  friend bool operator==(const WorkbenchUiSpec&, const WorkbenchUiSpec&) = default;
};

struct SavedScenario {
  WorkbenchUiSpec spec;
  std::vector<std::uint8_t> range_pct;  // 169 percentages in grid order when written by us
  std::uint64_t saved_at = 0;           // Unix seconds
  friend bool operator==(const SavedScenario&, const SavedScenario&) = default;
};

inline auto json_fields(json::Tag<UiNodelock>) {
  return json::fields(json::field("player", &UiNodelock::player), json::field("rows", &UiNodelock::rows));
}

inline auto json_fields(json::Tag<WorkbenchUiSpec>) {
  using S = WorkbenchUiSpec;
  return json::fields(json::field("street", &S::street), json::field("bet1", &S::bet1), json::field("bet2", &S::bet2),
                      json::field("max_raises", &S::max_raises), json::field("buckets", &S::buckets),
                      json::field("deals", &S::deals), json::field("iters", &S::iters), json::field("seed", &S::seed),
                      json::field("algo_es", &S::algo_es), json::defaulted("nodelock", &S::nodelock),
                      json::defaulted("stack", &S::stack));
}

inline auto json_fields(json::Tag<SavedScenario>) {
  return json::fields(json::field("spec", &SavedScenario::spec), json::field("range_pct", &SavedScenario::range_pct),
                      json::defaulted("saved_at", &SavedScenario::saved_at));
}

// The range in whole percent: halves away from zero, limited to 0..255, NaN as 0.
std::vector<std::uint8_t> range_to_pct(const solve::RangeWeights& range);

// The scenario as the file holds it: pretty JSON, members in declaration order, no final newline.
std::string write_saved_scenario(const SavedScenario& scenario);

// The strict reader of a scenario file (object or positional form; repeated members refused).
Result<SavedScenario> read_saved_scenario(std::string_view text);

}  // namespace quarro::ui

namespace quarro::json {

// A street is its tag, or an object holding only the tag with null (the form other writers use
// for a variant without data).
template <>
struct Codec<ui::UiStreet> {
  static bool read(const Value& v, ui::UiStreet& out, ReadContext& ctx);
  static void write(Writer& w, ui::UiStreet v) { w.string(ui::street_tag(v)); }
  static Value to_value(ui::UiStreet v) { return Value(std::string(ui::street_tag(v))); }
};

}  // namespace quarro::json
