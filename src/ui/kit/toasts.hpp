#pragma once
// Toasts: short messages stacked in the bottom-right corner for 2.6 s; and the rating notice at
// the top centre for 5 s.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarro::ui {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;

struct Toast {
  std::string text;
  std::uint32_t colour = 0;  // 0xRRGGBB of the spot
  Instant created{};
};

inline constexpr std::size_t kMaxToasts = 5;

// Appends a toast created at `now`; the oldest goes when five were there before.
void push_toast(std::vector<Toast>& toasts, std::string text, std::uint32_t colour, Instant now);
// Keeps only the toasts younger than 2.6 s (a clock reading before `created` counts as age 0).
void expire_toasts(std::vector<Toast>& toasts, Instant now);
// Expires, then draws what is left, newest at the top.
void draw_toasts(std::vector<Toast>& toasts, Instant now);

// The rating notice: shown while at most 5 s old, cleared in the first frame after that.
void draw_notice(std::optional<std::pair<std::string, Instant>>& notice, Instant now);
bool notice_expired(const std::pair<std::string, Instant>& notice, Instant now);

}  // namespace quarro::ui
