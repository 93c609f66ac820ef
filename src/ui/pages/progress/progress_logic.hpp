#pragma once
// The progress page's computations: signed figures, the current tier and its source, the rating
// reasons, the weekly report's lines, local times and the share text. Plain functions, no window
// needed. Colours are 0xRRGGBB.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/answers.hpp"
#include "api/config.hpp"

namespace quarro::ui {

// `value` with exactly `decimals` decimals (rounded half away from zero) and one explicit sign:
// 12.4 -> "+12", -3.26 -> "-3.3"; a figure whose digits are all 0 is "±0".
std::string fmt_signed_number(double value, int decimals);

// ---- current tier -----------------------------------------------------------------------------

struct TierFigures {
  std::optional<double> rating;
  std::optional<double> rd;
  std::optional<std::string> tier;
  bool operator==(const TierFigures&) const = default;
};
// From the rating history's `current` when it has one, else from the rating summary, else nothing.
TierFigures current_tier(const std::optional<api::RatingHistoryJson>& history,
                         const std::optional<api::RatingSummary>& summary);
// The rating on the medal: a whole number, or "—".
std::string medal_rating_text(const std::optional<double>& rating);
// The caption under the medal.
std::string medal_caption(const TierFigures& figures, const api::Config& config);
// "不确定度 ±{} · {}"; the second part by the unrounded rd.
std::string rd_line(double rd);

// ---- rating reasons ---------------------------------------------------------------------------

struct RatingEventView {
  std::string marker;      // ▲, ▼ or —
  std::uint32_t colour = 0;
  std::string period;
  std::string change;      // "{signed delta}(→ {after})"
  std::string summary;
  std::optional<std::string> effective;  // "有效决策 {} 个"
  bool operator==(const RatingEventView&) const = default;
};
RatingEventView rating_event_view(const api::RatingEvent& event);

// "当前 {} 分" under the benchmark grid.
std::string benchmark_current_line(double last_rating_seen);

// ---- weekly report ----------------------------------------------------------------------------

// An RFC 3339 date-time with "Z" or an offset ('T', 't' or a blank between date and time) as
// "%m-%d %H:%M" in the machine's local time zone; any other text unchanged.
std::string format_local_time(const std::string& text);

// "{start} ~ {end}" in local time, or "本周".
std::string weekly_window_line(const api::WeeklyJson& weekly);
std::string weekly_window_tooltip(const api::WeeklyJson& weekly);

struct WeeklyFigure {
  std::string value;
  std::string caption;
  bool operator==(const WeeklyFigure&) const = default;
};
std::vector<WeeklyFigure> weekly_figures(const api::WeeklyJson& weekly);

// "· {label}:{before}bb → {after}bb {mark}" and whether it is green (improved: before < after).
struct ImprovedLine {
  std::string text;
  bool improved = false;
  bool operator==(const ImprovedLine&) const = default;
};
ImprovedLine improved_line(const api::LeakImproved& leak);
// The labels of the resolved leaks joined by `separator`.
std::string resolved_labels(const api::WeeklyJson& weekly, const std::string& separator);
// The note that there is nothing to report yet.
bool weekly_shows_empty_note(const api::WeeklyJson& weekly);

// The plain text that "复制分享文案" puts on the clipboard.
std::string weekly_share_text(const api::WeeklyJson& weekly);

}  // namespace quarro::ui
