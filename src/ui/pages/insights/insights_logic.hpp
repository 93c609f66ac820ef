#pragma once
// The insights page's computations: the improvement curve's geometry, colour and verdict, the heat
// bands, the overview figures, the rating card's lines, the ages of eliminated leaks and the leak
// map's labels. Plain functions, no window needed. Colours are 0xRRGGBB.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/answers.hpp"

namespace quarro::ui {

// ---- improvement curve ------------------------------------------------------------------------

struct CurveRange {
  double low = 0.0;
  double high = 0.01;
  bool operator==(const CurveRange&) const = default;
};
// min(0, smallest) .. max(0.01, largest); NaN values do not count.
CurveRange curve_range(const std::vector<double>& values);

struct CurvePoint {
  float x = 0, y = 0;
  bool operator==(const CurvePoint&) const = default;
};
// One point per value in an area whose left edge is `left`, bottom edge `bottom`: larger losses sit
// higher. Needs two values or more (fewer give no points).
std::vector<CurvePoint> curve_points(const std::vector<double>& values, float left, float bottom, float width,
                                     float height);

// The last value below the first: the weakness is shrinking.
bool curve_improving(const std::vector<double>& values);
std::uint32_t curve_colour(const std::vector<double>& values);
// "起点 {:.2f} → 最新 {:.2f}bb/决策 · {verdict}".
std::string curve_footer(const std::vector<double>& values);
// "「{street} {position}位 {tag}」平均 EV 损失/决策 · 按日", without the position part for "-".
std::string curve_caption(const api::LeakTrendBucket& bucket);

// ---- decision overview ------------------------------------------------------------------------

struct OverviewItem {
  std::string value;
  std::string label;
  std::uint32_t colour = 0;
  bool operator==(const OverviewItem&) const = default;
};
std::vector<OverviewItem> overview_items(const api::StatsOverview& overview);

// ---- street heat ------------------------------------------------------------------------------

// The heat colour of an average loss: each bound (0.5, 1.0, 1.8) belongs to the band above it.
std::uint32_t heat_colour(double loss);
// 翻牌, 转牌, 翻前, and 河牌 for every other key (river and showdown included).
std::string heat_street_name(const std::string& street);
std::string heat_tooltip(const std::string& street_name, double loss);
// "样本不足({})" for a greyed-out row, else "{} 个决策".
std::string heat_samples_text(std::uint64_t samples, bool greyed_out);

// ---- rating card ------------------------------------------------------------------------------

struct RatingCardView {
  std::string rating;          // "Glicko {}"
  std::string detail;          // "有效决策 {} 个 · 不确定度 ±{}"
  float progress = 0.0f;       // calibration progress 0..1
  std::string status;
  bool operator==(const RatingCardView&) const = default;
};
RatingCardView rating_card_view(const api::RatingSummary& summary);

// ---- eliminated leaks and leak map --------------------------------------------------------------

// "本周" without a time; otherwise how long ago, a time in the future counting as now.
std::string resolved_age(std::optional<std::uint64_t> resolved_at, std::int64_t now_unix_seconds);
// The leak map's street column: "—" when absent, 未知街 for an unknown key.
std::string leak_cell_street(const std::optional<std::string>& street);
// The attribution column: "—" when absent, 决策偏离 for an unknown tag.
std::string leak_cell_attribution(const std::optional<std::string>& attribution);
// The loss chip: its colour and text (by the absolute loss) and its tooltip.
struct LeakChip {
  std::uint32_t colour = 0;
  std::string text;
  std::string tooltip;
  bool operator==(const LeakChip&) const = default;
};
LeakChip leak_chip(const api::LeakCell& cell);

}  // namespace quarro::ui
