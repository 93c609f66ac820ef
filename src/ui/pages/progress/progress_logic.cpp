/*
 * Turns ratings, rating events and the weekly report into the texts the progress views show.
 * Missing values become a dash, a zero or an omitted part, depending on the text. Server times
 * pass through a strict parser and come out in the local time zone, or unchanged if they do not
 * parse; the weekly window line builds on that, and the share text builds on the window line. The
 * functions keep no state between calls.
 */
#include "ui/pages/progress/progress_logic.hpp"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <fmt/format.h>

#include "game/labels.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/kit/theme.hpp"
#include "util/format.hpp"

namespace quarro::ui {

// The sign is decided after rounding, from the digits that will be shown: -0.04 with one decimal
// has no digit from 1 to 9 left and becomes "±0", while 0.26 becomes "+0.3". A negative text
// already carries its minus.
std::string fmt_signed_number(double value, int decimals) {
  std::string text = rounded_fixed(value, decimals);
  const bool all_zero = std::none_of(text.begin(), text.end(), [](char c) { return c >= '1' && c <= '9'; });
  if (all_zero) return "±0";
  return text.front() == '-' ? text : "+" + text;
}

// The figures come as a set from one source: if the history has a current entry, the summary is
// ignored, even for a value that the entry lacks.
TierFigures current_tier(const std::optional<api::RatingHistoryJson>& history,
                         const std::optional<api::RatingSummary>& summary) {
  if (history && history->current) {
    const api::RatingCurrent& c = *history->current;
    return {c.rating, c.rd, c.tier};
  }
  if (summary) return {summary->rating, summary->rd, summary->dan};
  return {};
}

std::string medal_rating_text(const std::optional<double>& rating) {
  return rating ? rounded_fixed(*rating, 0) : "—";
}

std::string medal_caption(const TierFigures& figures, const api::Config& config) {
  return figures.rating ? initial_rating_label(config).first : "未评级 · 对局后由服务端校准";
}

std::string rd_line(double rd) {
  // The unrounded value decides: 80.0 still counts as calibrating, while 79.6 counts as converged
  // although it is printed as ±80.
  return fmt::format("不确定度 ±{} · {}", rounded_fixed(rd, 0),
                     rd >= 80.0 ? "校准中(±大 = 多打有效决策会更准)" : "已收敛(±小 = 样本足够,分数可信)");
}

RatingEventView rating_event_view(const api::RatingEvent& event) {
  RatingEventView v;
  // A missing delta counts as 0 and gets the grey dash. The marker follows the unrounded delta, so
  // 0.3 shows ▲ beside "±0".
  const double d = event.delta.value_or(0.0);
  if (d > 0) {
    v.marker = "▲";
    v.colour = colour::green;
  } else if (d < 0) {
    v.marker = "▼";
    v.colour = colour::red;
  } else {
    v.marker = "—";
    v.colour = colour::secondary_text;
  }
  v.period = event.period.value_or("—");
  // A delta of 12.4 that leads to 1512.4 reads "+12(→ 1512)".
  v.change = fmt::format("{}(→ {})", fmt_signed_number(d, 0), rounded_fixed(event.after.value_or(0.0), 0));
  v.summary = event.summary.value_or("");
  // Stays unset without a count, which lets the view tell a missing count from a count of 0.
  if (event.effective_decisions) v.effective = fmt::format("有效决策 {} 个", *event.effective_decisions);
  return v;
}

std::string benchmark_current_line(double last_rating_seen) {
  return fmt::format("当前 {} 分", rounded_fixed(last_rating_seen, 0));
}

namespace {

// Reads `n` decimal digits at `pos`; false when any is missing.
bool digits(const std::string& s, std::size_t pos, std::size_t n, int& out) {
  // The length is checked before any character is read, so callers may pass a position beyond the
  // end. `out` is meaningful only when the result is true.
  if (pos + n > s.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // `month` must be 1 to 12, as it indexes the table. 2000 and 2024 are leap years, 1900 is not.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// The instant of an RFC 3339 date-time in seconds since 1970 (UTC); none for any other text.
std::optional<std::time_t> parse_rfc3339(const std::string& s) {
  int year, month, day, hour, minute, second;
  // The order matters: the length test comes before the first direct index, and the || chain stops
  // at the first mismatch, so a short text is not read past its end.
  if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-' ||
      !digits(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't' && s[10] != ' ') || !digits(s, 11, 2, hour) ||
      s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second)) {
    return std::nullopt;
  }
  // The month is tested first because days_in_month relies on it.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 || minute > 59 ||
      second > 60) {
    return std::nullopt;
  }
  std::size_t pos = 19;
  if (pos < s.size() && s[pos] == '.') {
    std::size_t frac = ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
    // A point needs at least one digit after it. The fraction is checked and then dropped:
    // 12:00:00.75 counts as 12:00:00.
    if (pos == frac) return std::nullopt;
  }
  long offset = 0;
  if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    int oh, om;
    if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(s, pos + 4, 2, om) ||
        oh > 23 || om > 59) {
      return std::nullopt;
    }
    // The offset says how far local time is ahead of UTC, so it is subtracted at the end: with
    // "+08:00" it is 28800, and 08:00:00+08:00 becomes 00:00:00 UTC.
    offset = (s[pos] == '+' ? 1 : -1) * (oh * 3600L + om * 60L);
    pos += 6;
  } else {
    return std::nullopt;
  }
  // Anything left after the zone makes the whole text invalid.
  if (pos != s.size()) return std::nullopt;
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;  // a leap second 60 counts as the next minute's first
  // timegm reads the fields as UTC; mktime would apply the machine's own time zone on top of the
  // offset.
  return timegm(&t) - offset;
}

std::string number_text(const std::optional<double>& v) { return shortest_decimal(v.value_or(0.0)); }

}  // namespace

// The result looks like "03-05 14:07", without a year. If parsing or conversion fails, the input
// comes back as it is, so the user still sees the server's text.
std::string format_local_time(const std::string& text) {
  std::optional<std::time_t> instant = parse_rfc3339(text);
  if (!instant) return text;
  std::tm local{};
  if (!localtime_r(&*instant, &local)) return text;
  char out[32];
  // A result of 0 leaves the buffer's contents undefined, so it must not be returned.
  if (std::strftime(out, sizeof out, "%m-%d %H:%M", &local) == 0) return text;
  return out;
}

std::string weekly_window_line(const api::WeeklyJson& w) {
  if (!w.start || !w.end) return "本周";
  return fmt::format("{} ~ {}", format_local_time(*w.start), format_local_time(*w.end));
}

// Shows the server's strings unconverted, as a counterpart to the local times of
// weekly_window_line.
std::string weekly_window_tooltip(const api::WeeklyJson& w) {
  if (!w.start || !w.end) return "本周(近 7 天)";
  return fmt::format("统计窗口(UTC 原始口径):{} ~ {}", *w.start, *w.end);
}

std::vector<WeeklyFigure> weekly_figures(const api::WeeklyJson& w) {
  return {
      {w.hands ? std::to_string(*w.hands) : "—", "手数"},
      {w.bb100 ? fmt_signed_number(*w.bb100, 1) : "—", "bb/100(参考)"},
      {w.rating_delta ? fmt_signed_number(*w.rating_delta, 0) : "—", "段位变化"},
  };
}

ImprovedLine improved_line(const api::LeakImproved& leak) {
  const double before = leak.before.value_or(0.0), after = leak.after.value_or(0.0);
  ImprovedLine line;
  // Strictly smaller, so equal values, including two missing ones that both count as 0, read as
  // "keep watching". 2.5 to 1.2 gets the tick.
  line.improved = before < after;
  line.text = fmt::format("· {}:{}bb → {}bb {}", leak_key_label(leak.key.value_or("")), number_text(leak.before),
                          number_text(leak.after), line.improved ? "√" : "(继续观察)");
  return line;
}

std::string resolved_labels(const api::WeeklyJson& w, const std::string& separator) {
  std::string out;
  for (std::size_t i = 0; i < w.leaks_resolved.size(); ++i) {
    if (i) out += separator;
    out += leak_key_label(w.leaks_resolved[i].key.value_or(""));
  }
  return out;
}

bool weekly_shows_empty_note(const api::WeeklyJson& w) {
  return !w.hands && w.leaks_improved.empty() && w.next.empty();
}

std::string weekly_share_text(const api::WeeklyJson& w) {
  std::string out = "【柘岚德扑AI · 我的本周进步报告】\n";
  if (w.start && w.end) out += weekly_window_line(w) + "\n";
  // The three figures share one line, so the later ones bring their own separator: "· 练习 120 手 ·
  // 结果 +3.5bb/百手(仅参考) · 段位 +12 分". A missing figure leaves out its own part.
  if (w.hands) out += fmt::format("· 练习 {} 手", *w.hands);
  if (w.bb100) out += fmt::format(" · 结果 {}bb/百手(仅参考)", fmt_signed_number(*w.bb100, 1));
  if (w.rating_delta) out += fmt::format(" · 段位 {} 分", fmt_signed_number(*w.rating_delta, 0));
  out += "\n";
  if (!w.leaks_improved.empty()) {
    out += "· 改善中的弱点:";
    for (const api::LeakImproved& leak : w.leaks_improved) {
      out += fmt::format("{}({}→{}bb) ", leak_key_label(leak.key.value_or("")), number_text(leak.before),
                         number_text(leak.after));
    }
    out += "\n";
  }
  if (!w.leaks_resolved.empty()) out += "· 已消灭:" + resolved_labels(w, "、") + "\n";
  if (!w.next.empty()) {
    out += "· 下周计划:";
    // The separator goes in front of each entry from the second on, so none trails at the end of
    // the line.
    for (std::size_t i = 0; i < w.next.size(); ++i) out += (i ? ";" : "") + w.next[i];
    out += "\n";
  }
  out += "(评分只看决策质量,与输赢无关 · 柘岚德扑AI)";
  return out;
}

}  // namespace quarro::ui
