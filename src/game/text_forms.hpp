#pragma once
// The quoted forms of the game model's diagnostic lines: strings in double quotes with the
// backslash escapes, and lists of (label, amount) pairs as [("SB", 10), ("BB", 20)].
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarro {

bool is_valid_utf8(std::string_view text);

// "加注至 140" with its quotes; \" \\ \n \r \t \0 escaped, other control characters as \u{1f}.
std::string debug_quoted(std::string_view text);

std::string debug_pair_list(const std::vector<std::pair<std::string_view, std::uint64_t>>& pairs);

}  // namespace quarro
