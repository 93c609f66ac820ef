#pragma once
// Standard Base64 (RFC 4648 alphabet with '+' and '/', '=' padding).
#include <optional>
#include <string>
#include <string_view>

namespace quarro::platform {

std::string base64_encode(std::string_view bytes);

// Strict: only the standard alphabet, length a multiple of four, padding only at the end, and the
// unused bits of the last character zero (so that each byte string has exactly one text form).
// No white space is accepted. None for anything else.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace quarro::platform
