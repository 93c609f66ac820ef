/*
 * Turns the records of one hand into the texts, colours and numbers that the review page shows.
 * Actions and streets arrive as Chinese display texts, so several functions classify them by
 * searching for a word, and a change to those labels changes the result here. hand_review_text
 * puts the written review together, using hand_review_result for the outcome and advice_line for
 * the closing tip on the worst decision.
 */
#include "ui/pages/review/hand_review_logic.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "game/labels.hpp"
#include "ui/kit/theme.hpp"
#include "util/format.hpp"

namespace quarro::ui {

namespace {
bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }
}  // namespace

std::string hand_header_result(const std::optional<double>& result_bb) {
  // Only the plus has to be added; a negative number brings its own minus.
  if (!result_bb) return "—";
  return (*result_bb >= 0 ? "+" : "") + shortest_decimal(*result_bb) + "bb";
}

std::string hand_review_result(const std::optional<double>& result_bb) {
  if (!result_bb) return "—";
  return (*result_bb > 0 ? "+" : "") + shortest_decimal(*result_bb) + "bb";
}

GradeLabel grade_label(char32_t verdict) {
  switch (verdict) {
    case U'g': return {"A · 符合基线", colour::green};
    case U'y': return {"B · 可优化", colour::amber};
    case U'n': return {"— · 基准未覆盖", colour::grey};
    default: return {"C · 显著偏离", colour::red};
  }
}

GradeLabel confidence_line(float c) {
  // Negative values are raised to 0, but there is no upper limit. The percentage is rounded while
  // the threshold tests the raw value: 0.296 reads 30% and still gets the amber line.
  long p = std::max(0L, std::lround(static_cast<double>(c) * 100.0));
  if (c >= 0.3f) return {fmt::format("基准置信 {}%", p), colour::secondary_text};
  return {fmt::format("基准未覆盖(置信 {}%)· 不计入段位", p), colour::amber};
}

std::size_t shown_street(std::size_t street_count, std::uint64_t review_street) {
  // Has to come first: with no streets, street_count - 1 would wrap around to a huge number. For 3
  // streets a chosen tab of 7 gives 2.
  if (street_count == 0) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(street_count - 1, review_street));
}

std::uint8_t workbench_scope_for_street(std::string_view street_name) {
  if (has(street_name, "翻前") || has(street_name, "翻牌")) return 2;
  if (has(street_name, "转牌")) return 1;
  return 0;
}

// The first match wins, so a text with both 跟注 and 全下 gets the calling label.
std::string deviation_tag_label(std::string_view act_text) {
  if (has(act_text, "跟注")) return "跟注过多";
  if (has(act_text, "弃牌")) return "弃牌时机";
  if (has(act_text, "下注") || has(act_text, "加注")) return "进攻尺度";
  if (has(act_text, "全下")) return "进攻尺度";
  return "决策偏离";
}

namespace {

enum class ActKind { raise, call, check, other };

// Folds, and an all-in named without a bet, raise or call, end up in `other`.
ActKind act_kind(std::string_view act) {
  if (has(act, "加注") || has(act, "下注")) return ActKind::raise;
  if (has(act, "跟注")) return ActKind::call;
  if (has(act, "过牌")) return ActKind::check;
  return ActKind::other;
}

// Picks one tip by street and kind of action. The results are string literals, so the pointer
// stays valid for good.
const char* advice_line(const DecisionRec& d) {
  ActKind kind = act_kind(d.act_text);
  // Before the flop, checks and everything else share the default tip; later streets have one for
  // each.
  if (has(d.street_name, "前")) {
    switch (kind) {
      case ActKind::raise:
        return "通用打法:位置合格+牌力过线就主动加注入池,尺度 2.2–2.5bb;被 3bet 后回到「谁能统治谁」重新判断,不机械跟。";
      case ActKind::call:
        return "通用打法:防守跟注只留有潜力牌(对子/同花连张/高张同花);被统治的杂色高张是最贵的跟注,默认弃。";
      default:
        return "通用打法:低于位置门槛的牌直接弃——翻前纪律是单位训练时间回报最高的环节;想反击用有阻断牌的牌 3bet,别用弱牌平跟。";
    }
  }
  switch (kind) {
    case ActKind::raise:
      // With nothing to call the action opens the betting; otherwise it answers a bet and gets the
      // tip on raising.
      if (d.to_call == 0) {
        return "通用打法:主动权在手时,强牌下注收价值、听牌下注半诈唬、空气大多过牌;尺度保持半池到 ⅔ 池一致。";
      }
      return "通用打法:面对下注,加注只属于强牌与高 equity 听牌(半诈唬);中等牌力跟注控池,弱牌弃。";
    case ActKind::call:
      return "通用打法:跟注前先算底池赔率:需要的赢率 ≈ 跟注额/(底池+跟注额);赔率够+牌力中游就跟,面对二次大注没有改进就放手。";
    case ActKind::check:
      return "通用打法:没有下注面对时,弱牌过牌是最便宜的防守;但强牌默认别免费放行——除非计划过牌-加注。";
    case ActKind::other:
      return "通用打法:面对大注弃掉中等牌不可耻——「省下的 bb」和「赢下的 bb」同样计入你的曲线;只在赔率明显够时防守。";
  }
  return "";
}

}  // namespace

// Returns four lines for a hand without a worst decision and five otherwise, the last being the
// tip. The page draws them in this order.
std::vector<std::string> hand_review_text(const HandRec& hand) {
  std::vector<std::string> lines;
  lines.push_back(fmt::format("本手回顾:{}位 · 底牌 {} · 终池 {}bb · 结果 {}", hand.pos, join_card_texts(hand.hole),
                              shortest_decimal(hand.pot_bb), hand_review_result(hand.result_bb)));
  if (!hand.worst) {
    lines.push_back("关键决策:本手没有值得改进的决策点。");
    lines.push_back("评价解读:A = 全程与基线策略一致,保持当前打法。");
    lines.push_back("下一步:在「数据洞察」跟踪该街 EV 变化,或在「专项训练」重练同场景。");
    return lines;
  }
  const DecisionRec& d = *hand.worst;
  std::string loss;
  if (!d.ev) {
    loss = "基准未给出 EV 差距";
  } else if (*d.ev > 0) {
    loss = fmt::format("较基线最优动作多损失 {}bb", shortest_decimal(*d.ev));
  } else {
    loss = "与基线最优动作的 EV 差距为 0";
  }
  lines.push_back(fmt::format("关键决策:{} · {}({})", d.street_name, d.act_text, loss));
  // The decision's own verdict counts first; the verdict of the whole hand stands in when it has
  // none.
  switch (d.verdict.value_or(hand.verdict)) {
    case U'g': lines.push_back("评价解读:A = 与基线策略一致,保持当前打法。"); break;
    case U'y':
      lines.push_back("评价解读:B = 方向可行,但存在期望值更高的动作;留意同类场景的下注尺度与跟注边界。");
      break;
    default: lines.push_back("评价解读:C = 显著偏离基线,这类场景是当前主要失分点,优先复盘。"); break;
  }
  lines.push_back("下一步:在「数据洞察」跟踪该街 EV 变化,或在「专项训练」重练同场景。");
  lines.push_back(advice_line(d));
  return lines;
}

}  // namespace quarro::ui
