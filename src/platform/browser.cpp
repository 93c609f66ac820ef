#include "platform/browser.hpp"

#include <cstdlib>

#include "platform/process.hpp"

namespace quarro::platform {

namespace {
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}
}  // namespace

bool is_openable_url(std::string_view url) {
  std::size_t rest = 0;
  if (starts_with_nocase(url, "https://")) {
    rest = 8;
  } else if (starts_with_nocase(url, "http://")) {
    rest = 7;
  } else {
    return false;
  }
  if (url.size() == rest) return false;
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

bool open_url(const std::string& url) {
  if (!is_openable_url(url)) return false;
  const char* opener = std::getenv("QUARRO_URL_OPENER");
  std::string program = (opener && *opener) ? opener : "xdg-open";
  return spawn_detached({program, url});
}

}  // namespace quarro::platform
