/*
 * Turns a stored session summary and its hands into the texts, colours and bar offsets that the
 * summary page draws. The functions keep no state between calls and leave their input unchanged,
 * so the page can call them again in every frame. Some results build on others: the findings are
 * made from the street groups and the attribution line, and they depend on the order in which the
 * groups come back. Missing input gives an empty list, no value or a placeholder text instead of
 * an error.
 */
#include "ui/pages/summary/summary_logic.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "ui/pages/review/hand_review_logic.hpp"
#include "ui/kit/theme.hpp"
#include "util/format.hpp"

namespace quarro::ui {

std::string bb100_text(double bb100) { return (bb100 > 0 ? "+" : "") + shortest_decimal(bb100); }

std::vector<SummaryTile> summary_tiles(const SessionSummary& s) {
  // Break-even counts as green, while the plus sign needs a value above zero, so a bb/100 of 0
  // appears as a green "0".
  return {
      {std::to_string(s.hands), "手数", colour::strong_text, std::nullopt},
      {bb100_text(s.bb100), "bb/100(参考)", s.bb100 >= 0 ? colour::green : colour::red,
       "bb/100 = 每一百手的大盲盈亏,只反映这节的结果(含运气);段位与评价只看决策质量,与输赢无关。"},
      {shortest_decimal(s.ev_total), "EV 损失合计", colour::strong_text,
       "EV 损失(bb)= 本节每个评价决策中,你的动作与基准最优动作之间的期望值差距之和,也就是这节实际漏掉的期望。"},
  };
}

bool shows_guest_card(const std::optional<api::TokenSave>& login) { return !api::is_hosted_auth_login(login); }

std::string baseline_gates_tooltip(const api::BaselineInfo& info) {
  return fmt::format(
      "{}\nA/B 判定门:损失 ≤{}bb 为 A,≤{}bb 为 B;未覆盖街的决策不计入段位。\n(口径由服务端基准元数据下发,非文案写死)",
      info.method, shortest_decimal(info.a_max), shortest_decimal(info.b_max));
}

std::vector<BarSegment> quality_segments(std::uint32_t g, std::uint32_t y, std::uint32_t r, float width) {
  std::vector<BarSegment> out;
  // Added up in double, so that large 32-bit counts cannot wrap around. Counts of 6, 3 and 1 in a
  // width of 200 give the segments 0 to 120, 120 to 180 and 180 to 200.
  const double total = static_cast<double>(g) + y + r;
  if (total <= 0) return out;
  float x = 0;
  for (auto [count, col] : {std::pair{g, colour::green}, std::pair{y, colour::amber}, std::pair{r, colour::red}}) {
    if (count == 0) continue;
    float w = static_cast<float>(count * static_cast<double>(width) / total);
    out.push_back({x, x + w, col});
    x += w;
  }
  return out;
}

std::string quality_bar_tooltip(std::uint32_t total) {
  return fmt::format(
      "占比条:本节 {} 个评价决策的构成——绿=稳健(符合基线)/ 黄=可优化 / 红=显著偏离;段位由红黄绿的分布驱动,不由输赢驱动。",
      total);
}

std::vector<StreetGroup> street_groups(const std::vector<HandRec>& hands) {
  std::vector<StreetGroup> groups;
  // Runs parallel to `groups` until the sort, after which it is no longer read. Two flop hands
  // with ev 3.0 and 1.0 and a turn hand with 1.5 give the flop an average of 2.0, ahead of the
  // turn with 1.5.
  std::vector<double> sums;
  for (const auto& h : hands) {
    if (!h.worst) continue;
    auto it = std::find_if(groups.begin(), groups.end(), [&](const StreetGroup& g) { return g.street == h.worst->street_name; });
    if (it == groups.end()) {
      groups.push_back({h.worst->street_name, 0, 0.0});
      sums.push_back(0.0);
      // The push may have moved the vector's storage, so the iterator is taken afresh.
      it = groups.end() - 1;
    }
    std::size_t i = static_cast<std::size_t>(it - groups.begin());
    sums[i] += h.ev;
    ++it->count;
  }
  // A group is created only for a hand that is then counted, so the divisor is at least 1.
  for (std::size_t i = 0; i < groups.size(); ++i) groups[i].avg = sums[i] / groups[i].count;
  std::stable_sort(groups.begin(), groups.end(), [](const StreetGroup& a, const StreetGroup& b) { return a.avg > b.avg; });
  return groups;
}

std::optional<std::string> attribution_line(const std::vector<DecisionRec>& top) {
  if (top.empty()) return std::nullopt;
  std::map<std::string, int> counts;  // std::string compares by bytes
  for (std::size_t i = 0; i < top.size() && i < 3; ++i) ++counts[deviation_tag_label(top[i].act_text)];
  std::string joined;
  for (const auto& [label, n] : counts) {
    if (!joined.empty()) joined += " · ";
    joined += fmt::format("{}×{}", label, n);
  }
  return "Top3 归因:" + joined;
}

std::vector<std::string> findings_lines(const std::vector<HandRec>& hands, const std::vector<DecisionRec>& top) {
  std::vector<std::string> lines;
  if (hands.empty()) return lines;
  const HandRec* worst = &hands.front();
  for (const auto& h : hands) {
    if (h.ev >= worst->ev) worst = &h;  // ties: the later hand
  }
  if (worst->ev > 0) {
    lines.push_back(fmt::format("① 最大的坑:第 {} 手 {}位(单手 -{:.1f}bb)——下面的复盘里有完整讲解", worst->hand_no,
                                worst->pos, worst->ev));
  } else {
    lines.push_back("① 今天的决策都在基线附近——保持这个节奏");
  }
  std::vector<StreetGroup> groups = street_groups(hands);
  // Hands without a worst decision form no group, so there may be none at all; then neither ② nor
  // ③ is added.
  if (groups.size() == 1) {
    lines.push_back(fmt::format("② 本局损失集中在 {}——复盘后用专项题库巩固", groups[0].street));
    lines.push_back("③ 明日处方:完成 1 局对局 + 10 题专项,诊断会给出下一个最值得练的弱点");
  } else if (groups.size() >= 2) {
    // The groups come sorted by falling average: the front is the dearest street, the back the
    // cheapest.
    lines.push_back(
        fmt::format("② 最费钱的街:{}(平均 -{:.1f}bb/决策)——明天优先练这条街", groups.front().street, groups.front().avg));
    lines.push_back(fmt::format("③ 做得好的:{} 的平均损失最小,把这里的节奏带到别的街", groups.back().street));
  }
  if (auto line = attribution_line(top)) lines.push_back(*line);
  return lines;
}

std::uint32_t decision_verdict_colour(std::optional<char32_t> verdict) {
  if (verdict == U'g') return colour::green;
  if (verdict == U'n') return colour::grey;
  if (verdict == U'r') return colour::red;
  // An empty verdict equals none of the letters above, so it ends here together with the unknown
  // ones.
  return colour::amber;
}

std::string top_heading(std::size_t count) { return fmt::format("关键错误 Top {}", count); }

std::string decision_row_title(const DecisionRec& d) {
  return fmt::format("#{} · {} · {}位 {}", d.hand_no, d.street_name, d.pos, d.act_text);
}

std::string decision_row_detail(const DecisionRec& d) {
  std::string out = d.hole_str + " ";
  if (!d.board_str.empty()) out += "· " + d.board_str;
  return out;
}

std::string decision_row_loss(const DecisionRec& d) {
  // Tests whether a loss is present, not its size: a loss of 0 still prints as a number.
  if (!d.ev) return "—";
  return "-" + shortest_decimal(*d.ev) + "bb";
}

std::optional<std::size_t> hand_index_of(const std::vector<HandRec>& hands, std::uint32_t hand_no) {
  for (std::size_t i = 0; i < hands.size(); ++i) {
    if (hands[i].hand_no == hand_no) return i;
  }
  return std::nullopt;
}

}  // namespace quarro::ui
