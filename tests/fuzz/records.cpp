// Fuzzes the readers of what comes from files and from other people's clipboards: stored practice
// sessions (also pulled from the cloud) and pasted login data. A session that reads must write
// and read back to the same record; nothing may crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "api/signin.hpp"
#include "game/record_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  using namespace quarro;
  if (auto session = parse_saved_session(text)) {
    auto again = parse_saved_session(write_saved_session(*session));
    if (!again || !(*again == *session)) std::abort();
  }
  (void)api::parse_login_import(text);
  return 0;
}
