/*
 * Prepares imported real-money hands for display and runs the two jobs that load and import them.
 * The row functions format one hand, the selection functions work on RealHandsState by hand id,
 * and the equity functions decide whether a river figure can be given and compute it. Each job
 * returns a RealHandsJobResult whose kind tells the receiver which of its fields to read.
 */
#include "ui/pages/review/real_hands_logic.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "equity.hpp"
#include "game/hand_files.hpp"
#include "game/labels.hpp"
#include "handhistory/hand_history.hpp"
#include "range.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {

std::size_t imported_table_size(const ImportedHand& hand) {
  // Counts distinct names, so a player listed on two seats counts once.
  std::set<std::string> names;
  for (const auto& seat : hand.seats) names.insert(seat.name);
  return names.size();
}

std::string imported_row_title(const ImportedHand& hand) {
  // The small blind is not read from the hand but shown as half the big blind: a bb of 0.5 gives
  // $0.25/$0.50.
  return fmt::format("#{} · ${:.2f}/${:.2f} · {}人桌", hand.hand_id, hand.bb * 0.5, hand.bb, imported_table_size(hand));
}

std::string imported_row_detail(const ImportedHand& hand) {
  return fmt::format("{} {}{} · {}", hand.hero, card_text(hand.hole[0]), card_text(hand.hole[1]),
                     hand.showdown.empty() ? "未摊牌" : "已摊牌");
}

ImportedResult imported_row_result(const ImportedHand& hand) {
  // Rounds to one decimal before the sign and colour are chosen: -3.2 at a bb of 2 gives "-1.6bb"
  // in red, while -0.04 bb rounds to zero and shows as "+0.0bb" in green. A big blind of 0 or less
  // gives 0 instead of a division.
  double bb = hand.bb > 0 ? std::round(hand.hero_net / hand.bb * 10.0) / 10.0 : 0.0;
  if (bb == 0 || !std::isfinite(bb)) bb = 0.0;  // one sign: a rounded-away loss shows as +0.0
  return {fmt::format("{:+.1f}bb", bb), bb >= 0 ? colour::green : colour::red};
}

std::string imported_history_line(std::size_t count) { return fmt::format("历史 {} 手(本地保存,最近 50 手)", count); }

// Each new hand goes to the front, so a and b merged into [c] give [b, a, c]. A known id keeps the
// entry already in the list. As the list grows during the loop, a repeat within `parsed` is
// dropped too.
void merge_imported(std::vector<ImportedHand>& list, const std::vector<ImportedHand>& parsed) {
  for (const auto& hand : parsed) {
    bool known = std::any_of(list.begin(), list.end(), [&](const ImportedHand& h) { return h.hand_id == hand.hand_id; });
    if (!known) list.insert(list.begin(), hand);
  }
}

void toggle_imported_selection(RealHandsState& state, const std::string& hand_id) {
  if (state.selected_import == hand_id) {
    state.selected_import.reset();
  } else {
    state.selected_import = hand_id;
  }
  // Reset on every click, so a newly opened hand starts at its first street.
  state.import_street = 0;
}

// The selection is kept as an id because merge_imported inserts at the front and shifts the
// indices. An id that is no longer in the list gives nothing.
std::optional<std::size_t> selected_imported_index(const RealHandsState& state) {
  if (!state.selected_import) return std::nullopt;
  for (std::size_t i = 0; i < state.imported_hands.size(); ++i) {
    if (state.imported_hands[i].hand_id == *state.selected_import) return i;
  }
  return std::nullopt;
}

std::size_t imported_shown_street(const ImportedHand& hand, std::uint64_t import_street) {
  if (hand.streets.empty()) return 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(hand.streets.size() - 1, import_street));
}

// True only on the last street with a full board, and only if board and hole cards are seven
// different cards numbered below 52. With one card twice, six remain and the answer is false.
bool river_equity_applies(const ImportedHand& hand, std::size_t shown) {
  if (hand.streets.empty() || shown != hand.streets.size() - 1) return false;
  if (hand.board.size() <= 4) return false;
  std::vector<std::uint8_t> cards(hand.board.begin(), hand.board.end());
  cards.push_back(hand.hole[0]);
  cards.push_back(hand.hole[1]);
  // std::unique removes only equal neighbours, so the cards must be sorted first.
  std::sort(cards.begin(), cards.end());
  cards.erase(std::unique(cards.begin(), cards.end()), cards.end());
  return cards.size() == 7 && std::all_of(cards.begin(), cards.end(), [](std::uint8_t c) { return c < 52; });
}

std::optional<double> river_equity(const ImportedHand& hand) {
  // Passing the last street makes the street test succeed, so only the cards decide. It also keeps
  // invalid cards away from the equity calculation.
  if (hand.streets.empty() || !river_equity_applies(hand, hand.streets.size() - 1)) return std::nullopt;
  auto range = solve::range_preset("premium");
  if (!range) return std::nullopt;
  return solve::equity_vs_range(hand.hole[0], hand.hole[1], hand.board, *range);
}

EquityLine equity_line(double equity) {
  // The colour goes by the unrounded value: 0.5496 reads 55.0% but is still amber.
  std::uint32_t col = equity >= 0.55 ? colour::green : equity >= 0.45 ? colour::amber : colour::red;
  return {fmt::format("river 决策点:你的 equity vs premium 范围 = {:.1f}%", equity * 100.0), col};
}

RealHandsJobResult load_real_hands_job() {
  RealHandsJobResult r;
  r.kind = RealHandsJobResult::Kind::loaded;
  // Without a hands directory the job still counts as loaded, with an empty list.
  if (auto dir = hands_dir()) r.hands = load_imported_hands(*dir);
  return r;
}

// A text that cannot be parsed returns at once with the parser's error, and nothing is stored.
RealHandsJobResult import_real_hands_job(const std::string& text, const std::optional<api::TokenSave>& login,
                                         const WallClock& clock) {
  RealHandsJobResult r;
  auto parsed = parse_hand_history(text);
  if (!parsed) {
    r.kind = RealHandsJobResult::Kind::import_failed;
    r.error = parsed.error();
    return r;
  }
  r.kind = RealHandsJobResult::Kind::imported;
  // From here on `parsed` is moved from, so the storing below has to work on r.hands.
  r.hands = std::move(*parsed);
  r.upload_items = store_imported_hands(r.hands, login, clock);
  return r;
}

}  // namespace quarro::ui
