#pragma once
// The wall clock, passed in where records are stamped so that tests can fix "now".
#include <chrono>
#include <cstdint>
#include <functional>

namespace quarro {

using WallClock = std::function<std::chrono::system_clock::time_point()>;

// Whole seconds since 1970-01-01 UTC; 0 for any earlier instant.
inline std::uint64_t unix_seconds(std::chrono::system_clock::time_point t) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
  return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

// The clock's reading in Unix seconds; an empty clock reads the system's.
inline std::uint64_t unix_seconds_now(const WallClock& clock) {
  return unix_seconds(clock ? clock() : std::chrono::system_clock::now());
}

// A clock that always reads `seconds` after 1970 (negative: before).
inline WallClock fixed_clock(std::int64_t seconds) {
  return [seconds] { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); };
}

}  // namespace quarro
