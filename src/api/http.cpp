/*
 * Performs one blocking JSON exchange over libcurl and turns a failure into a single error text.
 * http_get_json and http_send_json fill an HttpRequest and hand it to http_request_json, which
 * checks the header text, sets up a fresh easy handle, collects the answer in a capped buffer and
 * parses it. Failures reported by curl and answers of status 400 or above get their wording from
 * http_error_text. Apart from curl's one-time global set-up, the default options are the only
 * state that outlives a call; they sit behind a mutex and are handed out as copies.
 */
#include "api/http.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "util/build_settings.hpp"
#include "util/format.hpp"

namespace quarro::api {

namespace {

// Guards g_defaults: it holds a string, so reading it while another thread assigns it would be a
// data race.
std::mutex g_defaults_mu;
HttpOptions g_defaults;

void ensure_curl_global() {
  // curl_global_init is not thread-safe itself; every request thread passes through here first.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Collects the answer of one transfer. data never grows past cap, which is what lets write_body
// subtract the two sizes without wrapping below zero.
struct Sink {
  std::string data;
  std::size_t cap = 0;
  bool overflow = false;
};

// curl calls this once for each piece of the answer as it arrives. A return value other than len
// ends the transfer with a general write error, so overflow records that the size limit was the
// reason.
std::size_t write_body(char* ptr, std::size_t size, std::size_t nmemb, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t len = size * nmemb;
  // Compares against the room left rather than adding sizes. With cap 10 and 8 bytes held, a piece
  // of 2 is taken and a piece of 3 is refused whole.
  if (len > sink->cap - sink->data.size()) {
    sink->overflow = true;
    return 0;  // makes curl abort the transfer
  }
  sink->data.append(ptr, len);
  return len;
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// A header value that would let a credential break out of its line is never sent.
bool header_safe(std::string_view v) {
  // The bytes must be read as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be
  // negative and fail the test against 0x20.
  for (unsigned char c : v)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

std::string network_error(std::string_view description) { return fmt::format("网络错误:{}", description); }

std::string size_text(std::size_t bytes) {
  // Exact multiples of 1 MiB are shown in MiB, other sizes in bytes: 33554432 gives "32 MiB", 1500
  // gives "1500 字节".
  if (bytes % (std::size_t{1} << 20) == 0) return fmt::format("{} MiB", bytes >> 20);
  return fmt::format("{} 字节", bytes);
}

}  // namespace

HttpOptions http_defaults() {
  std::lock_guard lock(g_defaults_mu);
  return g_defaults;
}

void set_http_defaults(HttpOptions options) {
  std::lock_guard lock(g_defaults_mu);
  g_defaults = std::move(options);
}

std::string http_error_text(const HttpFailure& failure) {
  if (failure.transport) return network_error(failure.description);
  json::ReadOptions ro;
  // No HttpOptions reach this function, so the error body has its own fixed nesting limit. A body
  // that does not parse is no second error; it falls through to the plain status text.
  ro.max_depth = 64;
  ro.last_duplicate_wins = true;
  auto parsed = json::parse(failure.body, ro);
  if (parsed.ok() && parsed->is_object()) {
    auto it = parsed->find("code");
    if (it != parsed->end() && it->is_string())
      // The code is the server's text: it goes into log lines and toasts, so one line, bounded.
      return fmt::format("{} (http {})", log_safe(it->get_ref<const std::string&>()), failure.status);
  }
  return fmt::format("http {}", failure.status);
}

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned again, so that c >> 4 stays within 0 to 15 as an index. A space becomes "%20", and a
  // character of several UTF-8 bytes is written as one "%XX" for each byte.
  for (unsigned char c : text) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

ApiOutcome http_request_json(const HttpRequest& request, const HttpOptions& options) {
  ensure_curl_global();
  if (request.bearer && !header_safe(*request.bearer))
    return make_error(network_error("登录凭据含有控制字符,请求未发送"));
  for (const auto& [name, value] : request.headers)
    if (!header_safe(name) || !header_safe(value)) return make_error(network_error("请求头含有控制字符,请求未发送"));

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return make_error(network_error("无法创建 HTTP 客户端"));
  CURL* h = curl.get();

  curl_slist* raw = nullptr;
  // curl_slist_append copies the text, so a temporary line may be passed. On failure it returns
  // null and leaves the old list alone; raw then keeps its value, and the entries added so far can
  // still be freed.
  auto add = [&raw](const std::string& line) {
    curl_slist* next = curl_slist_append(raw, line.c_str());
    if (next) raw = next;
    return next != nullptr;
  };
  bool headers_ok = true;
  headers_ok &= add("Accept: application/json");
  // A large body must not wait for a "100 Continue" that some servers never send.
  headers_ok &= add("Expect:");
  if (request.bearer) headers_ok &= add("Authorization: Bearer " + *request.bearer);
  if (request.json_body) headers_ok &= add("Content-Type: application/json");
  for (const auto& [name, value] : request.headers) headers_ok &= add(name + ": " + value);
  // Takes ownership before headers_ok is tested, so a partly built list is freed too. curl keeps
  // just the pointer, so the list has to live until the transfer is over.
  std::unique_ptr<curl_slist, SlistDeleter> headers(raw);
  if (!headers_ok) return make_error(network_error("内存不足"));

  Sink sink;
  sink.cap = options.max_answer_bytes;
  const std::string user_agent = fmt::format("quarro-desktop/{}", quarro::build::client_version);
  // A total timeout of zero means "no limit" to curl, so zero and negative values are raised to 1
  // ms.
  const long timeout_ms = static_cast<long>(options.timeout.count() > 0 ? options.timeout.count() : 1);

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  // Keeps curl from using signals for its timeouts, which would disturb a program that runs
  // requests on several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect would carry the Authorization header to wherever the server points.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &write_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  // Lets curl refuse an answer whose announced length is over the limit before reading it;
  // write_body covers answers that announce no length.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_answer_bytes));

  if (request.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    // Both branches yield a temporary string, and binding it to the reference keeps it alive to
    // the end of this block.
    const std::string& body = request.json_body ? *request.json_body : std::string();
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // Must come before CURLOPT_COPYPOSTFIELDS, which copies at once and uses this size to know how
    // much. curl then owns its copy, so body may go out of scope before the transfer.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.c_str());
    // Replaces just the method word; the body is still sent the way a POST sends it.
    if (request.method == "PUT" || request.method == "DELETE")
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  const CURLcode rc = curl_easy_perform(h);
  // Tested before the general check of rc, because an overflow also arrives as a write error and
  // its generic text would hide the real cause.
  if (sink.overflow || rc == CURLE_FILESIZE_EXCEEDED)
    return make_error(network_error(fmt::format("应答超过 {} 上限", size_text(options.max_answer_bytes))));
  if (rc != CURLE_OK) {
    // curl's detailed message may name the host; the generic text for the code never does.
    return make_error(http_error_text(HttpFailure{true, curl_easy_strerror(rc), 0, {}}));
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Redirects are not followed, so a 3xx answer passes this test and its body is parsed like that
  // of a 200.
  if (status >= 400) return make_error(http_error_text(HttpFailure{false, {}, status, std::move(sink.data)}));

  json::ReadOptions ro;
  ro.max_depth = options.max_depth;
  ro.last_duplicate_wins = true;
  auto parsed = json::parse(sink.data, ro);
  if (!parsed.ok()) return make_error(fmt::format("解析失败:{}", parsed.error()));
  return std::move(parsed).value();
}

ApiOutcome http_get_json(std::string_view base_url, std::string_view path, const std::optional<std::string>& token,
                         const HttpOptions& options) {
  HttpRequest r;
  r.method = "GET";
  r.url = std::string(base_url) + std::string(path);
  r.bearer = token;
  return http_request_json(r, options);
}

ApiOutcome http_send_json(std::string_view base_url, std::string_view path, std::string_view method,
                          const std::optional<std::string>& token, const json::Value& body,
                          const HttpOptions& options) {
  HttpRequest r;
  r.method = (method == "PUT" || method == "DELETE") ? std::string(method) : std::string("POST");
  r.url = std::string(base_url) + std::string(path);
  r.bearer = token;
  r.json_body = json::dump(body);
  return http_request_json(r, options);
}

}  // namespace quarro::api
