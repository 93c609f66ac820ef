/*
 * Cuts a WebSocket address into the pieces needed for name lookup, the certificate check and the
 * upgrade request. The work goes from the outside in: scheme, authority, host and port, then path
 * and query. The first broken rule returns an error, so a caller never gets a half-filled result.
 */
#include "session/ws_url.hpp"

#include <arpa/inet.h>

#include <cctype>

namespace quarro {

namespace {

Error url_error(const char* what) { return make_error(std::string("URL error: ") + what); }

bool is_ipv4(const std::string& host) {
  in_addr a{};
  return inet_pton(AF_INET, host.c_str(), &a) == 1;
}

bool is_ipv6(const std::string& host) {
  in6_addr a{};
  return inet_pton(AF_INET6, host.c_str(), &a) == 1;
}

}  // namespace

Result<WsUrl> parse_ws_url(std::string_view text) {
  // Anything at or below a space would end up verbatim in the request line or the Host header.
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7f) return url_error("invalid URL character");

  WsUrl url;
  std::size_t sep = text.find("://");
  if (sep == std::string_view::npos) return url_error("relative URL without a base");
  std::string scheme;
  // Schemes compare without regard to case, so "WSS" works. The cast matters because tolower is
  // undefined for negative char values.
  for (char c : text.substr(0, sep)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "ws") {
    url.tls = false;
  } else if (scheme == "wss") {
    url.tls = true;
  } else {
    return url_error("URL scheme not supported");
  }

  std::string_view rest = text.substr(sep + 3);
  std::size_t auth_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, auth_end);
  std::string_view tail = auth_end == std::string_view::npos ? std::string_view{} : rest.substr(auth_end);

  // Credentials in the address are never sent anywhere.
  if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host;
  std::string_view port_text;
  bool bracketed = false;
  if (!authority.empty() && authority.front() == '[') {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return url_error("invalid IPv6 address");
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return url_error("invalid IPv6 address");
      port_text = after.substr(1);
    }
    bracketed = true;
  } else {
    // Without brackets the first colon ends the host. A bare "::1" therefore leaves an empty host
    // and is refused below.
    std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
  }
  if (host.empty()) return url_error("No host name in the URL");
  url.host = std::string(host);
  if (bracketed && !is_ipv6(url.host)) return url_error("invalid IPv6 address");
  for (char c : url.host)
    if (!bracketed && !(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'))
      return url_error("invalid domain character");

  bool explicit_port = false;
  if (!port_text.empty()) {
    // Five digits at most keep the sum at 99999 or less, so it cannot overflow before the range
    // check.
    if (port_text.size() > 5) return url_error("invalid port number");
    unsigned long value = 0;
    for (char c : port_text) {
      if (c < '0' || c > '9') return url_error("invalid port number");
      value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (value == 0 || value > 65535) return url_error("invalid port number");
    // Printed back from the number, which drops leading zeros: "0080" becomes "80".
    url.port = std::to_string(value);
    explicit_port = true;
  } else {
    url.port = url.tls ? "443" : "80";
  }

  std::size_t hash = tail.find('#');
  std::string_view target = tail.substr(0, hash);
  if (target.empty() || target.front() != '/') {
    url.target = "/" + std::string(target);
  } else {
    url.target = std::string(target);
  }

  url.host_is_ip = bracketed || is_ipv4(url.host);
  url.host_header = bracketed ? "[" + url.host + "]" : url.host;
  // A port that was written out stays in the header even when it equals the default, as in
  // "host:80".
  if (explicit_port) url.host_header += ":" + url.port;
  return url;
}

}  // namespace quarro
