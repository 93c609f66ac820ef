/*
 * Turns the chart text compiled into the program into one shared Asset, parsed on first use and
 * kept in a function-local static, and works out frequencies and opening rates from its charts.
 */
#include "charts/asset.hpp"

#include <cstdio>
#include <cstdlib>

#include "charts/hand_class.hpp"

namespace quarro::charts {

namespace {
#include "charts/teaching_chart_json.inc"
}  // namespace

Result<Asset> read_asset(std::string_view text) { return json::read<Asset>(text); }

std::string_view embedded_chart_text() {
  return std::string_view(reinterpret_cast<const char*>(kTeachingChartJson), sizeof(kTeachingChartJson));
}

Asset asset_or_stop(std::string_view text) {
  auto asset = read_asset(text);
  if (!asset.ok()) {
    std::fprintf(stderr, "%s: %s\n", kAssetParseFailure, asset.error().c_str());
    std::fflush(stderr);
    std::abort();
  }
  return std::move(asset).value();
}

const Asset& embedded_chart_asset() {
  static const Asset asset = asset_or_stop(embedded_chart_text());
  return asset;
}

float chart_frequency(const ClassFrequencies& chart, std::string_view hand_class) {
  auto it = chart.find(std::string(hand_class));
  return it == chart.end() ? 0.0f : it->second;
}

float opening_rate(const ClassFrequencies& chart) {
  float sum = 0.0f;
  // A chart with only AA at 1 and AKs at 0.5 sums to 6 + 2 = 8, and 8 / 1326 is about 0.6 percent.
  for (const auto& [name, f] : chart) sum += static_cast<float>(hand_class_combos(name)) * f;
  return sum / static_cast<float>(kTotalCombos) * 100.0f;
}

}  // namespace quarro::charts
