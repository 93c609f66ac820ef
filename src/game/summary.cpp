/*
 * Turns the decisions and hands recorded by a table into the figures of the summary page.
 * build_session_summary makes one pass over the decisions for grades and EV loss, and one over the
 * hands for the preflop percentages by position. The leak notes come last because they read the
 * finished street and range rows, not the raw records. The table is only read, so calling it again
 * on the same table gives the same summary.
 */
#include "game/summary.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "game/labels.hpp"

namespace quarro {

namespace {

// The order of this table is also the order of the range rows.
constexpr std::array<VpipBand, 10> kBands = {{{"UTG", 14, 20},
                                              {"MP", 18, 24},
                                              {"MP1", 16, 22},
                                              {"MP2", 18, 24},
                                              {"MP3", 20, 26},
                                              {"HJ", 22, 28},
                                              {"CO", 24, 30},
                                              {"BTN", 38, 46},
                                              {"SB", 30, 40},
                                              {"BB", 45, 60}}};

// Matched as substrings of the logged action text, so \"加注至 60\" counts through \"加注\". The
// wording produced in table.cpp has to keep containing these words, or the preflop percentages
// drop silently.
constexpr std::array<std::string_view, 7> kRaiseWords = {"加注", "下注", "全下", "加註", "Raise", "Bet", "All-in"};
constexpr std::array<std::string_view, 2> kCallWords = {"跟注", "Call"};

double round_tenth(double v) { return std::round(v * 10.0) / 10.0; }

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

// `n` must not be 0; the caller skips positions without hands. 2 of 3 gives 66.67, stored as 67.
std::uint32_t percent(std::uint32_t count, std::uint32_t n) {
  return static_cast<std::uint32_t>(std::round(static_cast<double>(count) / n * 100.0));
}

}  // namespace

std::optional<VpipBand> vpip_band(std::string_view pos) {
  for (const auto& b : kBands) {
    if (b.pos == pos) return b;
  }
  return std::nullopt;
}

SessionSummary build_session_summary(const TableState& table) {
  SessionSummary s;
  // Takes the larger of the last hand number and the count of finished hands, so a hand still in
  // progress is included in the divisor below.
  s.hands = std::max<std::uint32_t>(table.hand_no, static_cast<std::uint32_t>(std::min<std::size_t>(
                                                       table.hands.size(), UINT32_MAX)));

  if (s.hands != 0) {
    double sum = 0.0;
    for (const auto& h : table.hands) sum += h.result_bb.value_or(0.0);
    // Big blinds won per 100 hands, to one decimal: 7 bb over 30 hands is 23.33, stored as 23.3.
    s.bb100 = std::round(sum / s.hands * 100.0 * 10.0) / 10.0;
  }

  double ev_total = 0.0;
  std::array<double, 4> street_sum{};
  std::array<bool, 4> street_seen{};
  for (const auto& d : table.decisions) {
    if (d.verdict == U'g') ++s.cnt_g;
    else if (d.verdict == U'y') ++s.cnt_y;
    else if (d.verdict == U'r') ++s.cnt_r;
    if (d.ev) {
      ev_total += *d.ev;
      s.has_ev = true;
    }
    // The table never stores a street above the river; a record from elsewhere counts as one.
    const std::size_t st = d.street < 3 ? d.street : 3;
    // A decision without an EV still marks its street as seen, so that street gets a row, possibly
    // with 0.
    street_seen[st] = true;
    street_sum[st] += d.ev.value_or(0.0);
  }
  s.ev_total = round_tenth(ev_total);

  std::vector<DecisionRec> sorted = table.decisions;
  // Largest loss first, with ungraded decisions as 0. The stable sort keeps equal losses in table
  // order, and working on a copy leaves the table's own order alone.
  std::stable_sort(sorted.begin(), sorted.end(), [](const DecisionRec& a, const DecisionRec& b) {
    return a.ev.value_or(0.0) > b.ev.value_or(0.0);
  });
  if (sorted.size() > 3) sorted.resize(3);
  s.top = std::move(sorted);

  for (std::size_t st = 0; st < 4; ++st) {
    // Each street is rounded by itself, so the rows need not add up to ev_total: two streets of
    // 0.14 show 0.1 each, while the total 0.28 shows 0.3.
    if (street_seen[st]) s.street_ev.push_back({std::string(street_display_name(st)), round_tenth(street_sum[st])});
  }

  struct Tally {
    std::uint32_t n = 0, vpip = 0, pfr = 0;
  };
  std::array<Tally, kBands.size()> tally{};
  for (const auto& h : table.hands) {
    std::size_t bi = kBands.size();
    for (std::size_t i = 0; i < kBands.size(); ++i) {
      if (kBands[i].pos == h.pos) bi = i;
    }
    // A hand whose position is not in kBands enters no range row.
    if (bi == kBands.size()) continue;
    bool played = false;
    bool raised = false;
    if (!h.streets.empty()) {
      // The first log is the preflop street. Posted blinds are logged there too, but their text
      // matches neither word list, so posting alone does not count as playing. The two flags make
      // a hand count once however often the user acted.
      for (const auto& a : h.streets.front().acts) {
        if (!a.by_user) continue;
        if (contains_any(a.text, kRaiseWords)) {
          raised = true;
          played = true;
        } else if (contains_any(a.text, kCallWords)) {
          played = true;
        }
      }
    }
    Tally& t = tally[bi];
    ++t.n;
    if (played) ++t.vpip;
    if (raised) ++t.pfr;
  }
  for (std::size_t i = 0; i < kBands.size(); ++i) {
    const Tally& t = tally[i];
    if (t.n == 0) continue;
    s.range.push_back({std::string(kBands[i].pos), t.n, percent(t.vpip, t.n), percent(t.pfr, t.n)});
  }

  // Leak notes: the street where most EV went, then a too tight button and a too loose big blind.
  if (!s.street_ev.empty()) {
    const StreetEv* worst = &s.street_ev.front();
    for (const auto& e : s.street_ev) {
      // With \">=\" the later of two equal streets is named.
      if (e.ev >= worst->ev) worst = &e;
    }
    // Below 0.5 bb no note is made; 1.2 gives a yellow note and 3.0 a red one.
    if (std::abs(worst->ev) >= 0.5) {
      s.leaks.push_back({worst->ev >= 3.0 ? U'r' : U'y', fmt::format("「{}」是本局 EV 损失最集中的街道", worst->street),
                         fmt::format("该街合计损失 {}bb,优先下钻复盘该街手牌,检查下注尺度与跟注边界", worst->ev)});
    }
  }
  // Dereferenced unchecked: kBands must keep its \"BTN\" and \"BB\" entries.
  const VpipBand btn = *vpip_band("BTN");
  const VpipBand bb = *vpip_band("BB");
  for (const auto& r : s.range) {
    if (r.pos != "BTN") continue;
    // One point of tolerance, and at least two hands: with a lower bound of 38, a rate of 37
    // passes and 36 is noted. Adding on the left avoids an unsigned subtraction.
    if (r.n > 1 && r.vpip + 1 < btn.low) {
      s.leaks.push_back({U'y', "按钮位(BTN)入池偏紧",
                         fmt::format("BTN 入池率 {}%(参考 {}–{}%)——后位是利润主要来源,范围可适当放宽", r.vpip,
                                     btn.low, btn.high)});
    }
    break;
  }
  for (const auto& r : s.range) {
    if (r.pos != "BB") continue;
    // The same tolerance at the upper end: with a bound of 60, 61 passes and 62 is noted.
    if (r.n > 1 && r.vpip > bb.high + 1) {
      s.leaks.push_back({U'y', "大盲防守偏松",
                         fmt::format("BB 防御率 {}%(参考 ≤{}%)——出局位置范围过宽会让翻后难以处理", r.vpip, bb.high)});
    }
    break;
  }
  s.exam = false;
  return s;
}

}  // namespace quarro
