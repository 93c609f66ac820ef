#pragma once
// Opening a web address in the user's browser.
#include <string>
#include <string_view>

namespace quarro::platform {

// Only http:// and https:// addresses (case-insensitive scheme) without spaces or control
// characters are opened; anything else could make the opener run a local file or program.
bool is_openable_url(std::string_view url);

// The host of an http(s) address, lower-cased, without user information or port (an IPv6 host
// keeps its brackets); empty when there is none.
std::string url_host(std::string_view url);

// True for a plain-http address on this machine (127.0.0.1, localhost, [::1]): the only place
// where an unencrypted address is acceptable (local servers and tests).
bool is_loopback_http(std::string_view url);

// Hands the address to the desktop's opener (xdg-open) as one argument. The program used can be
// replaced with QUARRO_URL_OPENER (tests point it at a recorder). False when refused or not started.
bool open_url(const std::string& url);

}  // namespace quarro::platform
