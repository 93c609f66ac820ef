// Fuzzes the strict reader and the writer: whatever the reader accepts must write and read back
// to the same value, and nothing may crash or hang. The configuration reader rides along, since it
// reads files the user (or another program) may have damaged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/config.hpp"
#include "json/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace quarro;
  for (bool last_wins : {false, true}) {
    json::ReadOptions options;
    options.max_depth = 32;
    options.last_duplicate_wins = last_wins;
    auto value = json::parse(text, options);
    if (!value) continue;
    for (auto style : {json::Style::compact, json::Style::pretty}) {
      std::string written = json::dump(*value, style);
      auto again = json::parse(written, options);
      if (!again || json::dump(*again, json::Style::compact) != json::dump(*value, json::Style::compact)) std::abort();
    }
  }
  auto config = api::parse_config(text);
  if (config) {
    auto reread = api::parse_config(api::format_config(*config));
    if (!reread || !(*reread == *config)) std::abort();
  }
  return 0;
}
