/*
 * Converts a scenario to JSON text and back, and a range of fractional weights to whole percents.
 * Reading and writing a street both go through kUiStreetTags, by index, so the position of a tag
 * there must equal the enum's ordinal.
 */
#include "ui/pages/workbench/workbench_records.hpp"

#include <cmath>

namespace quarro::ui {

std::string_view street_tag(UiStreet street) {
  auto i = static_cast<std::size_t>(street);
  // An ordinal past the table, say 7 cast to UiStreet, gives "river" instead of an out-of-bounds
  // read.
  return i < kUiStreetTags.size() ? kUiStreetTags[i] : kUiStreetTags[0];
}

std::vector<std::uint8_t> range_to_pct(const solve::RangeWeights& range) {
  std::vector<std::uint8_t> out;
  out.reserve(range.size());
  for (double w : range) {
    double pct = std::round(w * 100.0);  // std::round takes halves away from zero
    if (!(pct > 0.0)) pct = 0.0;         // NaN and negatives
    // The cap comes before the cast, because converting a double that does not fit the integer
    // type is undefined: 0.5 gives 50, while 3.0 gives 300 and is stored as 255.
    out.push_back(static_cast<std::uint8_t>(std::min(pct, 255.0)));
  }
  return out;
}

std::string write_saved_scenario(const SavedScenario& scenario) { return json::write(scenario, json::Style::pretty); }

Result<SavedScenario> read_saved_scenario(std::string_view text) { return json::read<SavedScenario>(text); }

}  // namespace quarro::ui

namespace quarro::json {

namespace {
std::vector<std::string_view> street_tag_list() { return {ui::kUiStreetTags.begin(), ui::kUiStreetTags.end()}; }

std::optional<ui::UiStreet> street_of(const std::string& tag) {
  for (std::size_t i = 0; i < ui::kUiStreetTags.size(); ++i)
    if (tag == ui::kUiStreetTags[i]) return static_cast<ui::UiStreet>(i);
  return std::nullopt;
}
}  // namespace

bool Codec<ui::UiStreet>::read(const Value& v, ui::UiStreet& out, ReadContext& ctx) {
  const std::string expected = "variant identifier, one of " + detail::tag_list_text(street_tag_list());
  const std::string* tag = nullptr;
  if (v.is_string()) {
    tag = &v.get_ref<const std::string&>();
  } else if (v.is_object() && v.size() == 1 && v.begin().value().is_null()) {
    // With {"river": null} the key is the tag, so it reads the same as the plain string "river".
    tag = &v.begin().key();
  } else {
    return ctx.invalid_type(v, expected);
  }
  if (auto s = street_of(*tag)) {
    out = *s;
    return true;
  }
  return ctx.invalid_value("unknown variant identifier", "one of " + detail::tag_list_text(street_tag_list()));
}

}  // namespace quarro::json
