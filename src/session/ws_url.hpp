#pragma once
// The parts of a ws:// or wss:// address that a connection attempt needs.
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace quarro {

struct WsUrl {
  bool tls = false;          // wss
  std::string host;          // as resolved: an IPv6 literal without its brackets
  std::string port;          // decimal; 80 or 443 when the address names none
  std::string target;        // path and query, at least "/"; the fragment is dropped
  bool host_is_ip = false;   // an address literal: no SNI, and the certificate must name the IP
  std::string host_header;   // the Host header of the upgrade request
  bool operator==(const WsUrl&) const = default;
};

// The error text has the form "URL error: {}", as a failed attempt reports it.
Result<WsUrl> parse_ws_url(std::string_view text);

}  // namespace quarro
