#pragma once
// The program's version and the comparison of version texts.
#include <cstdint>
#include <string_view>

#include "util/build_settings.hpp"

namespace quarro::ui {

// The program's own version, the one the build sets (compared with the server's versions).
inline constexpr const char* kClientVersion = build::client_version;

struct VersionTriple {
  std::uint64_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const VersionTriple&) const = default;
};
VersionTriple parse_version(std::string_view text);
// True when `a` is strictly newer than `b`.
bool version_newer(std::string_view a, std::string_view b);

}  // namespace quarro::ui
