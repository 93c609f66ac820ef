/*
 * Computes the texts, colours and curve geometry of the insights page from server answers, with no
 * drawing and no stored state. The curve functions build on one another: curve_range sets the
 * scale for curve_points, and curve_improving decides both the line's colour and the footer's
 * verdict, so the two agree. The heat map's colour scale is reused for the leak chips. Missing
 * optional fields are replaced by defaults or a dash.
 */
#include "ui/pages/insights/insights_logic.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "game/labels.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets_logic.hpp"
#include "util/format.hpp"

namespace quarro::ui {

CurveRange curve_range(const std::vector<double>& values) {
  // Zero is part of the range, and the top is at least 0.01, so an empty or all-zero series still
  // has a height to divide by. The values 0.2 and 0.5 give 0 to 0.5.
  double lo = 0.0, hi = 0.01;
  for (double v : values) {
    // NaN is left out so that it cannot influence the limits.
    if (std::isnan(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  return {lo, hi};
}

// Maps the values to evenly spaced points, with the range's low end on `bottom`. For 0, 0.5 and 1
// with left 0, bottom 50, width 100 and height 40, the points are (0, 50), (50, 30) and (100, 10).
std::vector<CurvePoint> curve_points(const std::vector<double>& values, float left, float bottom, float width,
                                     float height) {
  std::vector<CurvePoint> points;
  // One value makes no line, and `last` would be 0 in the division below.
  if (values.size() < 2) return points;
  const CurveRange r = curve_range(values);
  const double span = std::max(r.high - r.low, 1e-9);
  const double last = static_cast<double>(values.size() - 1);
  points.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    double x = left + width * static_cast<double>(i) / last;
    // Screen y grows downwards, so a larger loss is subtracted further from the bottom.
    double y = bottom - (values[i] - r.low) / span * height;
    points.push_back({static_cast<float>(x), static_cast<float>(y)});
  }
  return points;
}

// Compares only the two ends, and a lower loss is better: 0.3, 0.6, 0.2 counts as improving, while
// equal ends do not.
bool curve_improving(const std::vector<double>& values) {
  return values.size() >= 2 && values.back() < values.front();
}

std::uint32_t curve_colour(const std::vector<double>& values) {
  return curve_improving(values) ? colour::green : colour::red;
}

// A single value appears as both start and latest, with the "not improved" wording.
std::string curve_footer(const std::vector<double>& values) {
  if (values.empty()) return {};
  return fmt::format("起点 {} → 最新 {}bb/决策 · {}", rounded_fixed(values.front(), 2), rounded_fixed(values.back(), 2),
                     curve_improving(values) ? "在改善,保持处方" : "未改善,考虑换练法");
}

std::string curve_caption(const api::LeakTrendBucket& bucket) {
  // A position of "-" stands for none and is dropped together with its suffix and space.
  std::string position = bucket.position == "-" ? "" : fmt::format("{}位 ", bucket.position);
  return fmt::format("「{} {}{}」平均 EV 损失/决策 · 按日", street_key_label(bucket.street), position,
                     leak_tag_text(bucket.attribution));
}

std::vector<OverviewItem> overview_items(const api::StatsOverview& o) {
  // A count of zero is greyed, so its signal colour appears only when there is something to
  // report.
  auto count_colour = [](std::uint64_t n, std::uint32_t c) { return n > 0 ? c : colour::secondary_text; };
  return {
      {std::to_string(o.total), "总决策", colour::strong_text},
      {std::to_string(o.green), "稳健", count_colour(o.green, colour::green)},
      {std::to_string(o.yellow), "可优化", count_colour(o.yellow, colour::amber)},
      {std::to_string(o.red), "显著偏离", count_colour(o.red, colour::red)},
      {shortest_decimal(o.avg_ev_loss_bb), "平均EV损失", colour::strong_text},
  };
}

// The limits are exclusive: 0.49 is still in the first band, 0.5 is in the second, and 1.8 is in
// the last.
std::uint32_t heat_colour(double loss) {
  if (loss < 0.5) return 0x2E6B4F;
  if (loss < 1.0) return 0x8A7A2F;
  if (loss < 1.8) return 0xB06A2A;
  return 0xA83A3A;
}

std::string heat_street_name(const std::string& street) {
  if (street == "flop") return "翻牌";
  if (street == "turn") return "转牌";
  if (street == "preflop") return "翻前";
  // Any key not matched above is shown as the river.
  return "河牌";
}

std::string heat_tooltip(const std::string& street_name, double loss) {
  return fmt::format("热图格:{}平均 EV 损失 {}bb/决策——颜色越红损失越大;EV 损失 = 你的动作与基准最优动作的期望值差距。",
                     street_name, rounded_fixed(loss, 2));
}

std::string heat_samples_text(std::uint64_t samples, bool greyed_out) {
  return greyed_out ? fmt::format("样本不足({})", samples) : fmt::format("{} 个决策", samples);
}

RatingCardView rating_card_view(const api::RatingSummary& s) {
  RatingCardView v;
  const std::uint64_t effective = s.effective.value_or(0);
  // 1500 and the deviation of 350 below are the usual Glicko values for a player without a rating.
  v.rating = "Glicko " + rounded_fixed(s.rating.value_or(1500.0), 0);
  v.detail = fmt::format("有效决策 {} 个 · 不确定度 ±{}", effective, rounded_fixed(s.rd.value_or(350.0), 0));
  // The bar fills at 500 effective decisions: 125 give 0.25, and anything beyond 500 stays at 1.
  v.progress = static_cast<float>(std::min(static_cast<double>(effective) / 500.0, 1.0));
  // A missing status counts as calibrating; a value other than the two tested below is shown as
  // dormant.
  const std::string kind = s.status_kind.value_or("calibrating");
  if (kind == "calibrating") {
    v.status = fmt::format("评级校准中 · 还需 {} 个有效决策", s.remaining.value_or(0));
  } else if (kind == "active") {
    v.status = "段位:" + s.dan.value_or("—");
  } else {
    v.status = "休眠中:持续练习保持评级";
  }
  return v;
}

std::string resolved_age(std::optional<std::uint64_t> resolved_at, std::int64_t now_unix_seconds) {
  if (!resolved_at) return "本周";
  std::uint64_t now = now_unix_seconds > 0 ? static_cast<std::uint64_t>(now_unix_seconds) : 0;
  // A time that lies ahead of the local clock gives 0, shown as "just now"; a plain unsigned
  // subtraction would wrap to a huge age.
  std::uint64_t d = now > *resolved_at ? now - *resolved_at : 0;
  if (d <= 59) return "刚刚";
  // Integer division rounds down, so 119 seconds still read as 1 minute.
  if (d <= 3599) return fmt::format("{} 分钟前", d / 60);
  if (d <= 86399) return fmt::format("{} 小时前", d / 3600);
  return fmt::format("{} 天前", d / 86400);
}

std::string leak_cell_street(const std::optional<std::string>& street) {
  return street ? street_key_label(*street) : "—";
}

std::string leak_cell_attribution(const std::optional<std::string>& attribution) {
  return attribution ? leak_tag_text(*attribution) : "—";
}

// Colour and text use the absolute loss, while the tooltip prints the signed value between bars.
// For -1.2 the chip reads 1.2 and takes the third heat band. A missing loss is treated as 0.
LeakChip leak_chip(const api::LeakCell& cell) {
  const double v = cell.ev_loss_bb100.value_or(0.0);
  const double magnitude = std::fabs(v);
  LeakChip chip;
  chip.colour = heat_colour(magnitude);
  chip.text = rounded_fixed(magnitude, 1);
  chip.tooltip = fmt::format("|{}| bb/百手 · 样本 {} 个决策——颜色=损失绝对值;点「去练这个弱项」从训练中心处方进入",
                             shortest_decimal(v), cell.n.value_or(0));
  return chip;
}

}  // namespace quarro::ui
