#pragma once
// The real-hands section of the review centre: the imported hands, the paste box, the selection
// and the river equity, and the background job that reads or imports hands.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "handhistory/imported_hand.hpp"
#include "json/json.hpp"
#include "util/channel.hpp"

namespace quarro::ui {

// What a background job of the section hands back to the GUI thread.
struct RealHandsJobResult {
  enum class Kind { loaded, imported, import_failed } kind = Kind::loaded;
  std::vector<ImportedHand> hands;         // the folder's hands, or the parsed and stored ones
  std::optional<json::Value> upload_items; // for a login that synchronises
  std::string error;                       // the parse error of a failed import
};

struct RealHandsState {
  std::vector<ImportedHand> imported_hands;  // newest first
  bool imported_loaded = false;
  std::string import_text;
  std::optional<std::string> import_error;
  // The open hand and the cached equity are keyed by hand id, so an import that shifts the list
  // never shows one hand's figures on another.
  std::optional<std::string> selected_import;
  std::uint64_t import_street = 0;
  std::optional<std::pair<std::string, double>> import_equity_cache;
  // The job in flight (reading the folder or importing a paste), if any.
  std::optional<Receiver<RealHandsJobResult>> job;
};

}  // namespace quarro::ui
