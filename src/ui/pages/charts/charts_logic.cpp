/*
 * Turns range chart data and the page state into cell sizes, verdicts, outlines and texts, leaving
 * the drawing to the caller. The teaching view works from opening and defence frequencies, the
 * configuration view from the action table of a MatrixSpot. In both, level 0 reduces a hand to one
 * clear action by fixed thresholds, higher levels keep the frequency, and level 2 also prints it.
 * Frequencies run from 0 to 1 and become percentages only in the texts. ChartPageState carries the
 * selection, which init_level_from_profile and focus_chart_on_hand change.
 */
#include "ui/pages/charts/charts_logic.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "charts/hand_class.hpp"
#include "ui/kit/card_text.hpp"

namespace quarro::ui {

namespace {

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// replaced again. The pattern must not be empty: it would match at every position and the loop
// would not end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A JSON integer from 0 up; nothing for decimals, negatives and other kinds.
}  // namespace

// Thirteen cells plus 24 pixels fill the width: 544 gives cells of 40. A width of 284 would give
// 20, which is raised to 22, so the grid then needs 310 and is wider than the space offered.
float chart_cell_size(float width) { return std::clamp((width - 24.0f) / 13.0f, 22.0f, 40.0f); }

// The inverse of chart_cell_size as long as its clamp did not act; the 24 must be the same in
// both.
float chart_grid_width(float cell) { return 13.0f * cell + 24.0f; }

// At least 396 pixels must remain beside the grid: with cells of 40 the grid takes 544, so the
// width has to reach 940.
bool chart_side_by_side(float width, float cell) { return width - chart_grid_width(cell) >= 396.0f; }

int chart_cell_alpha(float f) {
  // Written as a negation so that NaN also gives a transparent cell.
  if (!(f > 0.0f)) return 0;
  // The 0.15 offset keeps rare hands visible: a frequency of 0.01 gives alpha 40, and 1.0 gives
  // 255.
  const float o = std::min(f, 1.0f) * 0.85f + 0.15f;
  return std::clamp(static_cast<int>(std::lround(255.0f * std::min(o, 1.0f))), 0, 255);
}

// Each part is rounded on its own, so the sum can pass the height by a pixel: 0.5 and 0.5 of 41
// give 21 and 21.
std::pair<int, int> mixed_bar_heights(float raise, float call, float h) {
  return {static_cast<int>(std::lround(std::min(raise, 1.0f) * h)),
          static_cast<int>(std::lround(std::min(call, 1.0f) * h))};
}

long percent_rounded(float f) { return std::lround(f * 100.0f); }

// The conclusions choose their wording by this whole number, so 0.846 counts as 84 there, while
// percent_rounded gives 85.
long percent_truncated(float f) { return static_cast<long>(std::trunc(f * 100.0f)); }

std::string percent_text(float f) { return fmt::format("{:.0f}", f * 100.0f); }

// ----- teaching view -----

std::vector<std::string> sorted_defense_keys(const charts::Asset& asset) {
  std::vector<std::string> keys;
  for (const auto& [k, chart] : asset.defense) keys.push_back(k);
  // Makes the order independent of how the asset iterates, since teaching_spot_key picks a matchup
  // by its index in such a list.
  std::sort(keys.begin(), keys.end());
  return keys;
}

// An opening position past the end falls back to the last one, but a matchup past the end gives an
// empty key, which also covers an asset without defence charts.
std::string teaching_spot_key(const ChartPageState& s, const std::vector<std::string>& keys) {
  if (s.teaching_tab == 0) {
    return std::string(kRfiPositionNames[std::min<std::uint64_t>(s.rfi_position, kRfiPositionNames.size() - 1)]);
  }
  return s.defense_matchup < keys.size() ? keys[s.defense_matchup] : std::string();
}

std::string matchup_label(std::string_view key) { return replace_all(std::string(key), "-vs-", " vs "); }

// The first value is the action (0 raise, 1 3bet, 2 call, 3 fold), the second its strength. At
// level 0 a frequency of 0.55 is a fold and 0.6 a full open; at higher levels 0.05 is already an
// open at 0.05.
CellVerdict rfi_cell_verdict(float f, ChartLevel level) {
  if (level == 0) return f >= 0.6f ? CellVerdict{0, 1.0f} : CellVerdict{3, 0.0f};
  return f > 0.0f ? CellVerdict{0, f} : CellVerdict{3, 0.0f};
}

// At level 0 a mix of 0.75 3bet and 0.25 call reaches neither threshold and shows as a fold;
// higher levels show it as a 3bet at 0.75. Equal frequencies go to the 3bet.
CellVerdict defense_cell_verdict(float t, float c, ChartLevel level) {
  if (level == 0) {
    if (t >= 0.8f) return {1, 1.0f};
    if (c >= 0.7f) return {2, 1.0f};
    return {3, 0.0f};
  }
  if (t > 0.0f && t >= c) return {1, t};
  if (c > 0.0f) return {2, c};
  return {3, 0.0f};
}

std::string teaching_cell_text(const std::string& h, float freq, ChartLevel level) {
  if (level == 2) return fmt::format("{}\n{}", h, percent_rounded(freq));
  return h;
}

std::string rfi_hover_text(const std::string& h, float f) {
  if (f > 0.0f) return fmt::format("{}\n开池 {}%", h, percent_text(f));
  return fmt::format("{}\n不进开池范围(弃牌)", h);
}

std::string defense_hover_text(const std::string& h, float t, float c) {
  if (t > 0.0f && c > 0.0f) return fmt::format("{}\n3bet {}% · 跟注 {}%", h, percent_text(t), percent_text(c));
  if (t > 0.0f) return fmt::format("{}\n3bet {}%", h, percent_text(t));
  if (c > 0.0f) return fmt::format("{}\n跟注 {}%", h, percent_text(c));
  return fmt::format("{}\n不在防守范围(弃牌)", h);
}

// The bounds apply to the truncated percentage: 85 and up is a standard open, 1 to 84 a mix, and
// anything under one percent a fold.
std::string rfi_conclusion(const std::string& h, const std::string& position, float f) {
  const long b = percent_truncated(f);
  if (b >= 85) return fmt::format("{} 在 {} 是标准开池(口径 {}% 加注)。", h, position, b);
  if (b >= 1) return fmt::format("{} 在 {} 是边界混合牌:约 {}% 开池、其余弃牌——两手准备都合理。", h, position, b);
  return fmt::format("{} 在 {} 不进开池范围,标准动作是弃牌。", h, position);
}

std::string defense_conclusion(float t, float c) {
  const long a = percent_truncated(t), q = percent_truncated(c);
  if (a < 1 && q < 1) return "这手牌不在防守范围里,面对这个开池直接弃牌。";
  if (a < 1) return fmt::format("标准跟注(口径 {}%)。", q);
  if (q < 1) return fmt::format("标准 3bet(口径 {}%)。", a);
  return fmt::format("混合防守:约 {}% 3bet、{}% 跟注——两种打法都在平衡策略里。", a, q);
}

std::string rfi_summary(float f) { return fmt::format("开池 {}%", percent_text(f)); }

std::string defense_summary(float t, float c) {
  return fmt::format("3bet {}% · 跟注 {}%", percent_text(t), percent_text(c));
}

// Fewer than three hands say too little, so they give nothing, as do null stats, an unknown hand
// and a record without a count. own_play_deviates keeps the same minimum; change both together.
std::optional<OwnRecord> own_record(const api::PreflopStats* stats, const std::string& spot_key, const std::string& h) {
  const api::PreflopRecord* rec = stats ? stats->find(spot_key, h) : nullptr;
  if (!rec || !rec->n || *rec->n < 3) return std::nullopt;
  return OwnRecord{*rec->n, rec->raise, rec->call, rec->fold, rec->ev_loss};
}

bool own_play_deviates(const api::PreflopStats* stats, const std::string& spot_key, const std::string& h, bool defence,
                       float chart_value) {
  const api::PreflopRecord* rec = stats ? stats->find(spot_key, h) : nullptr;
  if (!rec || !rec->n || *rec->n <= 2) return false;
  const std::optional<std::uint64_t> n = rec->n;
  double acted = rec->raise_amount;
  // In defence both ways of continuing count, so chart_value has to be the chart's 3bet and call
  // frequencies together.
  if (defence) acted += rec->call_amount;
  const double rate = acted / static_cast<double>(*n);
  // Two raises in 10 hands against a chart value of 0.5 differ by 0.3 and are marked; a difference
  // of exactly 0.25 is not.
  return std::fabs(rate - static_cast<double>(chart_value)) > 0.25;
}

std::pair<std::string, bool> own_record_line(const OwnRecord& r) {
  // A negative loss is a gain: one sign, never "--".
  const std::string ev = r.ev_loss < 0.0 ? fmt::format("+{:.1f}", -r.ev_loss) : fmt::format("-{:.1f}", r.ev_loss);
  // The flag is returned with the text so that the caller need not repeat the threshold: a loss of
  // 0.5 sets it, a gain does not.
  const bool leaking = r.ev_loss >= 0.5;
  return {fmt::format("你的实际:{} 手 · 加注 {} · 跟注 {} · 弃牌 {} · 累计 {}bb{}", r.n, r.raise, r.call, r.fold, ev,
                      leaking ? "(这格在漏钱)" : ""),
          leaking};
}

CellOutline teaching_outline(const ChartPageState& s, int row, int col, const std::string& h, bool deviates) {
  // A cell gets one outline, the first that applies: focus, then selection, then own play.
  // focus_row and focus_col count only while focus_label is set, since clearing the focus leaves
  // their old values.
  if (s.focus_label && s.focus_row == static_cast<std::uint64_t>(row) && s.focus_col == static_cast<std::uint64_t>(col))
    return CellOutline::focus;
  if (s.selected_hand && *s.selected_hand == h) return CellOutline::selection;
  if (deviates) return CellOutline::own_play;
  return CellOutline::none;
}

std::string teaching_rate_text(const charts::Asset& asset, std::string_view position) {
  auto it = asset.rfi.find(std::string(position));
  // A position without a chart reads as 0.0%.
  const float rate = it == asset.rfi.end() ? 0.0f : charts::opening_rate(it->second);
  return fmt::format("{} 开池率 {:.1f}%", position, rate);
}

// ----- configuration view -----

MatrixCell matrix_cell(const charts::MatrixSpot& spot, const std::string& h, ChartLevel level) {
  // The early returns below keep the default action and frequency, so a caller sees a cell without
  // a chosen action.
  MatrixCell cell;
  cell.text = h;
  auto it = spot.hands.find(h);
  if (it == spot.hands.end()) return cell;
  const charts::HandActions& a = it->second;
  // "in_range" is stored among the actions but read as a yes or no: above 0.5 the hand gets to
  // this spot.
  cell.reachable = charts::action_frequency(a, "in_range") > 0.5f;
  cell.allin = charts::action_frequency(a, "allin");
  // All-ins count as raises: 0.5 raise and 0.2 all-in give 0.7. cell.allin is thus a part of
  // cell.raise and must not be added again.
  cell.raise = std::min(charts::action_frequency(a, "raise") + cell.allin, 1.0f);
  cell.call = std::min(charts::action_frequency(a, "call"), 1.0f);
  // The frequencies are already filled in at this point, so users of the cell have to test
  // reachable before they read them.
  if (!cell.reachable) return cell;
  const float e = cell.raise, g = cell.call;
  if (level == 0) {
    if (e >= 0.6f) {
      cell.action = 0, cell.freq = 1.0f;
    } else if (g >= 0.7f) {
      cell.action = 2, cell.freq = 1.0f;
    }
    return cell;
  }
  // Equal frequencies go to the raise, as in the teaching view.
  if (e > 0.0f && e >= g) {
    cell.action = 0, cell.freq = e;
  } else if (g > 0.0f) {
    cell.action = 2, cell.freq = g;
  } else {
    return cell;
  }
  // A hand that only folds has returned above, so it keeps its bare name without a percentage.
  if (level == 2) cell.text = fmt::format("{}\n{}", h, percent_rounded(cell.freq));
  return cell;
}

std::string matrix_hover_text(const MatrixCell& c, const std::string& h) {
  if (!c.reachable) return fmt::format("{}\n不在到达范围(本口径下已弃)", h);
  // Tested before the plain raise texts, because raise already contains the all-in share. A share
  // of one percent or less is not mentioned.
  if (c.allin > 0.01f)
    return fmt::format("{}\n加注 {}%(含全下 {}%) · 跟注 {}%", h, percent_text(c.raise), percent_text(c.allin),
                       percent_text(c.call));
  if (c.raise > 0.0f && c.call > 0.0f)
    return fmt::format("{}\n加注 {}% · 跟注 {}%", h, percent_text(c.raise), percent_text(c.call));
  if (c.raise > 0.0f) return fmt::format("{}\n加注 {}%", h, percent_text(c.raise));
  if (c.call > 0.0f) return fmt::format("{}\n跟注 {}%", h, percent_text(c.call));
  return fmt::format("{}\n弃牌", h);
}

std::string matrix_verdict_text(const charts::MatrixSpot& spot, const std::string& h) {
  auto it = spot.hands.find(h);
  if (it == spot.hands.end() || it->second.empty() || !(charts::action_frequency(it->second, "in_range") > 0.5f))
    return "不在到达范围(弃牌)";
  const float r = charts::action_frequency(it->second, "raise") + charts::action_frequency(it->second, "allin");
  const float c = charts::action_frequency(it->second, "call");
  // The fold is what remains, held at 0 in case the stored frequencies add up to more than 1: 0.5
  // raise, 0.1 all-in and 0.3 call read as 60, 30 and 10.
  return fmt::format("加注 {}% · 跟注 {}% · 弃牌 {}%", percent_text(r), percent_text(c),
                     percent_text(std::max(1.0f - r - c, 0.0f)));
}

// A label needs both a known family and its exact number of pieces; anything else is shown as the
// raw text, so unexpected keys stay readable.
std::string spot_label(std::string_view family, std::string_view rest) {
  const std::vector<std::string> p = charts::spot_pieces(rest);
  if (family == "rfi" && p.size() == 1) return fmt::format("{} 开池", p[0]);
  if (family == "vs_open" && p.size() == 2) return fmt::format("{} 防 {} 开池", p[0], p[1]);
  if (family == "vs_3bet" && p.size() == 2) return fmt::format("{} 被 {} 3bet", p[0], p[1]);
  if (family == "vs_4bet" && p.size() == 2) return fmt::format("{}(3bet) 被 {} 4bet", p[0], p[1]);
  if (family == "open_call" && p.size() == 3) return fmt::format("{}开+{}跟 · {} 行动", p[0], p[1], p[2]);
  if (family == "open_3bet" && p.size() == 3) return fmt::format("{}开+{} 3bet · {} 行动", p[0], p[1], p[2]);
  return std::string(rest);
}

std::string precision_label(std::string_view precision) {
  if (precision == "base") return "提取原值(面板校验≤1.3pp)";
  if (precision == "approx") return "提取近似";
  if (precision == "derived") return "GTO结构推导";
  if (precision == "transplanted") return "结构移植·置信低";
  if (precision == "derived_anchored") return "锚定教学口径";
  // Any other value, an empty one included, gets this general label.
  return "推导口径";
}

// These fields already hold percentages, so they are not multiplied by 100 like the frequencies.
// The opening rate wins if both are set.
std::string spot_rate_text(const charts::MatrixSpot& spot) {
  if (spot.open_pct) return fmt::format("开池率 {:.1f}%", *spot.open_pct);
  if (spot.continue_pct) return fmt::format("继续率 {:.1f}%", *spot.continue_pct);
  return "";
}

// Keys have the form family, colon, rest. Those of the chosen family are listed with the rest as
// identifier and a readable label, in table position order.
std::vector<SpotEntry> family_spots(const charts::MatrixConfig& config, std::size_t family) {
  struct Item {
    std::vector<std::pair<int, std::string>> sort_key;
    std::string key;
    std::string rest;
  };
  const std::string_view fam = charts::kSpotFamilies[std::min<std::size_t>(family, charts::kSpotFamilies.size() - 1)];
  std::vector<Item> items;
  for (const auto& [key, spot] : config.spots) {
    // The length test comes first so that key[fam.size()] exists. The colon test rejects a longer
    // family name that merely begins with this one.
    if (key.size() <= fam.size() || key.compare(0, fam.size(), fam) != 0 || key[fam.size()] != ':') continue;
    Item it;
    it.key = key;
    it.rest = key.substr(fam.size() + 1);
    // One pair per piece; the name decides between pieces whose position order is equal.
    for (const std::string& piece : charts::spot_pieces(it.rest))
      it.sort_key.emplace_back(charts::position_order(piece), piece);
    items.push_back(std::move(it));
  }
  // The pairs are compared piece by piece, so spots are grouped by their first position, then by
  // the next. The full key settles what is left.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.sort_key != b.sort_key) return a.sort_key < b.sort_key;
    return a.key < b.key;
  });
  std::vector<SpotEntry> out;
  for (const Item& it : items) out.push_back({it.rest, spot_label(fam, it.rest)});
  return out;
}

// ----- page -----

std::string calibre_name(const ChartPageState& s) {
  if (s.calibre == 0) return "教学口径 v1";
  // 0 stands for the teaching charts, so configurations count from 1: calibre 3 is configs[2]. A
  // missing index or a number past its end gives the dash.
  if (s.matrix_index && s.calibre <= s.matrix_index->configs.size()) return s.matrix_index->configs[s.calibre - 1].label;
  return "—";
}

std::string calibre_entry_text(const charts::MatrixIndexEntry& e) {
  return (e.family == "S" ? "[带straddle] " : "") + e.label;
}

// Acts once, so a level the user picks later is not overwritten. A missing or different profile
// level keeps the current one but still sets the flag, so a profile that arrives afterwards has no
// effect.
void init_level_from_profile(ChartPageState& s, const std::optional<std::string>& profile_level) {
  if (s.level_initialised) return;
  if (profile_level == "new") s.level = 0;
  if (profile_level == "reg") s.level = 1;
  s.level_initialised = true;
}

void focus_chart_on_hand(ChartPageState& s, std::optional<std::uint8_t> first, std::optional<std::uint8_t> second) {
  // Only the focus goes; the selected hand, the tab and the calibre stay as they are.
  if (!first || !second) {
    s.focus_label.reset();
    return;
  }
  // A card is rank times 4 plus suit, from 0 to 51, and row 0 is the highest rank: cards 51 and 47
  // give 0 and 1.
  const int i1 = 12 - *first / 4, i2 = 12 - *second / 4;
  const bool suited = *first % 4 == *second % 4;
  // Suited hands lie above the diagonal, others below, pairs on it. Cards 51 and 47 share a suit
  // and land in row 0, column 1; 51 and 46 do not and land in row 1, column 0. The order of the
  // two cards does not matter.
  const int row = suited ? std::min(i1, i2) : std::max(i1, i2);
  const int col = suited ? std::max(i1, i2) : std::min(i1, i2);
  const std::string cls = charts::hand_class_name(row, col);
  // Returns to the opening tab of the teaching charts, the view whose outlines use the focus.
  s.calibre = 0;
  s.teaching_tab = 0;
  s.selected_hand = cls;
  s.focus_label = fmt::format("{}{} · {}", format_card(*first), format_card(*second), cls);
  s.focus_row = static_cast<std::uint64_t>(row);
  s.focus_col = static_cast<std::uint64_t>(col);
}

// The count is part of the type: an added entry does not compile until it is raised, but a removed
// one would leave an empty entry at the end.
const std::array<GlossaryEntry, 23> kChartGlossary = {{
    {"3bet", "第二次加注(翻前):有人加注后你再反加。代表强牌或施压。"},
    {"开池", "全桌第一个主动加注入池(RFI)。没有人加注过,你先动手。"},
    {"加注", "把注额抬高的进攻动作。翻前用「加注」通常指开池或 3bet。"},
    {"跟注", "匹配对方的下注额但不加。花最少的钱看下一张牌。"},
    {"弃牌", "放弃本手,已投入的筹码不再追回。省钱也是一种赢。"},
    {"阻断牌", "你手里拿着的牌让对手拿到某些强牌的概率下降。"},
    {"统治", "对方牌几乎总是压你一头(如 AK vs AQ):赢时赢小,输时输大。"},
    {"位置权益", "每条街都后行动的信息优势。位置越靠后,同样两张牌越值得打。"},
    {"暗三", "口袋对子与公共牌凑成三条——隐蔽且极强,俗称 set。"},
    {"同花连张", "花色相同且点数相邻的牌(如 76s),能成同花/顺子。"},
    {"踢脚", "顶对时手里的大单张,决定同点数对局的胜负。"},
    {"顶对", "一张底牌与公共牌最高张成对。"},
    {"诈唬", "用弱牌下注/加注,逼更强的牌弃掉。3bet 诈唬常配阻断牌。"},
    {"极化", "下注范围只放很强和很弱的牌,中等牌不上不下。"},
    {"底池", "本手到目前为止全部筹码的总和,决定赔率。"},
    {"EV", "期望值:长期平均每手赢/亏的 bb 数。EV 损失=相对最优打法的代价。"},
    {"bb", "大盲注(Big Blind)单位。筹码与损益都折成 bb,跨桌可比。"},
    {"入池率", "VPIP:翻前主动投钱入池的手数占比,衡量松紧的第一指标。"},
    {"GTO", "博弈论最优策略:不可被剥削的平衡打法。范围表是它的可背诵近似。"},
    {"坚果", "当前牌面上不可能被超越的最强牌。"},
    {"小盲", "按钮位左手第一个,翻前强制下半注,翻后永远先行动——位置最差。"},
    {"大盲", "小盲旁,翻前强制下一整注,面对开池有折扣所以防守最宽。"},
    {"按钮位", "庄家位(BTN),每条街最后行动,全桌最好的位置。"},
}};

}  // namespace quarro::ui
