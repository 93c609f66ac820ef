#pragma once
// The workbench page's state: one member of the application object, kept across routes.
#include <cstdint>
#include <deque>
#include <set>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cards.hpp"
#include "platform/save_dialog.hpp"
#include "range.hpp"
#include "ui/pages/workbench/workbench_records.hpp"
#include "util/channel.hpp"
#include "ui/kit/toasts.hpp"
#include "workbench.hpp"

namespace quarro::ui {

enum class PickerTarget { Hand, Board };

struct ScenarioEntry {
  std::string name;
  std::filesystem::path path;
};

// The one message of a solve thread: the result, or an error text worded for the user.
using SolveOutcome = std::variant<solve::WorkbenchResult, std::string>;
// The one message of an equity check's thread: the equity, or an error text.
using EquityOutcome = std::variant<double, std::string>;

struct WorkbenchPage {
  WorkbenchUiSpec spec;
  solve::RangeWeights range{};
  std::string range_label = "premium";
  std::optional<std::size_t> fine_tune_cell;

  // Card entry and the equity check. The check runs on its own thread; `equity_receiver` is
  // present while it works.
  std::string hand_text;
  std::string board_text;
  std::optional<double> equity;
  std::optional<Receiver<EquityOutcome>> equity_receiver;
  PickerTarget picker_target = PickerTarget::Hand;
  std::optional<std::vector<solve::Card>> picker_cards;

  float iter_exponent = 0.0f;  // log10 of the next solve's iterations; 0.0 = take it from `spec.iters`

  // The running solve: all present exactly while it runs.
  std::optional<Receiver<SolveOutcome>> solve_receiver;
  std::optional<Instant> solve_started;
  solve::SolveProgress solve_progress;
  std::uint64_t solve_total = 0;
  std::optional<WorkbenchUiSpec> solve_spec;  // what the running solve was started with

  std::optional<solve::WorkbenchResult> last_result;
  std::optional<WorkbenchUiSpec> last_result_spec;  // the parameters the last result belongs to
  std::optional<std::string> message;

  // The CSV export: the open save dialog and the result it will write. Tests put a fake dialog in
  // place of the desktop's.
  platform::SaveDialogStarter save_dialog = platform::start_save_dialog;
  std::unique_ptr<platform::SaveDialog> export_dialog;
  std::optional<solve::WorkbenchResult> export_result;

  bool lock_enabled = false;
  std::uint64_t lock_player = 0;
  std::vector<std::array<double, 3>> lock_rows;

  std::vector<ScenarioEntry> scenarios;
  bool scenarios_loaded = false;
  std::string scenario_name;
  std::optional<std::pair<std::string, std::string>> pending_upload;
  std::optional<std::string> pending_delete;
  // Cloud deletes wait here while another is in flight; the names deleted in this run are kept so
  // that a pull cannot bring them back.
  std::deque<std::string> delete_queue;
  std::set<std::string> deleted_names;

  WorkbenchPage() {
    if (auto preset = solve::range_preset("premium")) range = *preset;
  }

  bool solving() const { return solve_receiver.has_value(); }
};

}  // namespace quarro::ui
