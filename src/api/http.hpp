#pragma once
// One blocking HTTP exchange with a JSON answer, on libcurl. Each call builds its own easy handle;
// nothing is shared between requests, so any thread may call these at any time.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/api_types.hpp"
#include "json/json.hpp"

namespace quarro::api {

struct HttpOptions {
  // Total limit for connecting, sending and reading the whole answer.
  std::chrono::milliseconds timeout{10'000};
  // Extra certificate authority file (PEM) to trust instead of the system store; empty: system store.
  std::string ca_file;
  // A longer answer is refused rather than held in memory.
  std::size_t max_answer_bytes = std::size_t{32} << 20;
  // Nesting limit of answers.
  std::size_t max_depth = 64;
};

// The options every request starter copies into its job. Tests shorten the timeout or trust the
// stand-in server's certificate authority through these; thread-safe.
HttpOptions http_defaults();
void set_http_defaults(HttpOptions options);

// A failed exchange: either the transport broke (description of the failure, never the address),
// or the server answered with a status of 400 or above.
struct HttpFailure {
  bool transport = false;
  std::string description;  // transport only
  long status = 0;          // status only
  std::string body;         // status only: the error answer's bytes
};

// "网络错误:{}" for a transport failure; "{code} (http {status})" when the error answer is a JSON
// object whose "code" is a string; otherwise "http {status}".
std::string http_error_text(const HttpFailure& failure);

// Each byte of `text` that is not an ASCII letter, digit or one of "-._~" as "%XX" (uppercase hex).
std::string percent_encode(std::string_view text);

// The general exchange behind the two request functions below.
struct HttpRequest {
  std::string method = "GET";  // "GET", "POST", "PUT" or "DELETE"
  std::string url;
  std::optional<std::string> bearer;                          // "Authorization: Bearer ..." when set
  std::vector<std::pair<std::string, std::string>> headers;   // further headers
  std::optional<std::string> json_body;                       // sent as application/json when set
};
ApiOutcome http_request_json(const HttpRequest& request, const HttpOptions& options);

// GET base_url + path (no separator added), with the bearer header when a token is given.
ApiOutcome http_get_json(std::string_view base_url, std::string_view path,
                         const std::optional<std::string>& token,
                         const HttpOptions& options = http_defaults());

// `method` exactly "PUT" or "DELETE" selects that method; any other text sends POST. The body goes
// as compact JSON.
ApiOutcome http_send_json(std::string_view base_url, std::string_view path, std::string_view method,
                          const std::optional<std::string>& token, const json::Value& body,
                          const HttpOptions& options = http_defaults());

}  // namespace quarro::api
