/*
 * Checks web addresses, extracts their host and hands them to an external opener program. Opening
 * always passes the scheme and character check first, and the address travels as a separate
 * argument. The loopback test builds on the host extraction.
 */
#include "platform/browser.hpp"

#include <cstdlib>

#include "platform/process.hpp"

namespace quarro::platform {

namespace {
// Only `s` is folded to lower case, so `prefix` must already be lower case.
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

std::string url_host(std::string_view url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  if (rest.empty()) return {};
  // A bracketed IPv6 host contains colons itself, so it ends after ']'. Without a ']', npos + 1
  // wraps to 0 and the host is empty.
  std::string_view host = rest.substr(0, rest.front() == '[' ? rest.find(']') + 1 : rest.find(':'));
  std::string out(host);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool is_loopback_http(std::string_view url) {
  if (!starts_with_nocase(url, "http://")) return false;
  std::string host = url_host(url);
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

bool open_url(const std::string& url) {
  if (!is_openable_url(url)) return false;
  const char* opener = std::getenv("QUARRO_URL_OPENER");
  std::string program = (opener && *opener) ? opener : "xdg-open";
  return spawn_detached({program, url});
}

}  // namespace quarro::platform
