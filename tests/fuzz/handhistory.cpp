// Pasted hand-history text of any shape: the import returns hands or an error, and every hand it
// returns survives both of its JSON forms unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "handhistory/hand_history.hpp"
#include "handhistory/imported_hand.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto result = quarro::import_hand_history(text);
  if (!result.ok()) {
    if (result.error().empty()) std::abort();
    return 0;
  }
  if (result->hands.empty()) std::abort();
  for (const quarro::ImportedHand& hand : result->hands) {
    auto from_file = quarro::read_imported_hand(quarro::imported_hand_file_text(hand));
    if (!from_file.ok() || !(*from_file == hand)) std::abort();
    auto from_value = quarro::imported_hand_from_value(quarro::imported_hand_to_value(hand));
    if (!from_value.ok() || !(*from_value == hand)) std::abort();
  }
  return 0;
}
