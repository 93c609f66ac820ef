#pragma once
// What the real-hands section shows and does, without a window: row texts and colours, the list
// merge of an import, the selection toggle, the river equity gate and its colours, and the two
// jobs (reading the folder, importing a paste) that run off the GUI thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/config.hpp"
#include "handhistory/imported_hand.hpp"
#include "ui/pages/review/real_hands_state.hpp"
#include "util/clock.hpp"

namespace quarro::ui {

// The players of the hand: its seat lines (the importer also keeps the summary's seat entries,
// which name the same players again).
std::size_t imported_table_size(const ImportedHand& hand);

// "#{} · ${:.2f}/${:.2f} · {}人桌".
std::string imported_row_title(const ImportedHand& hand);
// "{hero} {card}{card} · 已摊牌|未摊牌".
std::string imported_row_detail(const ImportedHand& hand);
// The hero's result in big blinds to 0.1 ("+0.0bb", "-3.5bb"), green from zero up, red below.
struct ImportedResult {
  std::string text;
  std::uint32_t colour = 0;
  bool operator==(const ImportedResult&) const = default;
};
ImportedResult imported_row_result(const ImportedHand& hand);
std::string imported_history_line(std::size_t count);

// The parsed hands merged into the list one after the other: a hand whose id is listed already is
// dropped, any other goes to the front (so the last new hand of the text ends up first).
void merge_imported(std::vector<ImportedHand>& list, const std::vector<ImportedHand>& parsed);

// A click on a row: closes the view when the row is open, else opens it; the street tab resets.
void toggle_imported_selection(RealHandsState& state, const std::string& hand_id);
// The open hand's position in the list, or none (no selection, or its hand is gone).
std::optional<std::size_t> selected_imported_index(const RealHandsState& state);

// The tab shown: min(last street, the chosen tab), 0 for a hand without streets.
std::size_t imported_shown_street(const ImportedHand& hand, std::uint64_t import_street);

// Whether the river equity line applies on tab `shown`: the last tab, a board of five, and seven
// distinct cards with the hole cards.
bool river_equity_applies(const ImportedHand& hand, std::size_t shown);
// The equity against the premium range; none when the line does not apply or the range is missing.
std::optional<double> river_equity(const ImportedHand& hand);
// "river 决策点:你的 equity vs premium 范围 = {:.1f}%" and its colour by band.
struct EquityLine {
  std::string text;
  std::uint32_t colour = 0;
  bool operator==(const EquityLine&) const = default;
};
EquityLine equity_line(double equity);

// The jobs. Both run on a worker thread with copies of what they need.
RealHandsJobResult load_real_hands_job();
RealHandsJobResult import_real_hands_job(const std::string& text, const std::optional<api::TokenSave>& login,
                                         const WallClock& clock);

}  // namespace quarro::ui
