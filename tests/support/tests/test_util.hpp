// Helpers of the stand-in's tests: plain libcurl requests and hand-written envelopes.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ws_client.hpp"

namespace standin_test {

using Json = nlohmann::json;

struct HttpResult {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  Json json() const { return Json::parse(body, nullptr, false); }
};

inline std::size_t curl_sink(char* p, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(p, size * n);
  return size * n;
}

// One request. An empty body sends none (GET) or an empty one; ca_file trusts that CA only.
inline HttpResult http(const std::string& method, const std::string& url, const std::string& body = "",
                       const std::vector<std::string>& headers = {}, const std::string& ca_file = "",
                       long timeout_ms = 3000) {
  HttpResult r;
  CURL* c = curl_easy_init();
  curl_slist* hl = nullptr;
  for (auto& h : headers) hl = curl_slist_append(hl, h.c_str());
  if (!body.empty()) hl = curl_slist_append(hl, "Content-Type: application/json");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout_ms);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A server that ignores "Expect: 100-continue" makes a larger upload run into the time limit.
  curl_easy_setopt(c, CURLOPT_EXPECT_100_TIMEOUT_MS, 10000L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, curl_sink);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, hl);
  if (!ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca_file.c_str());
  if (method == "GET") {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  r.code = curl_easy_perform(c);
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
  curl_slist_free_all(hl);
  curl_easy_cleanup(c);
  return r;
}

inline std::uint64_t now_ms() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

// An envelope as the product's client writes it.
inline std::string client_env(const std::string& t, const Json& payload, const Json& match_id = nullptr,
                              const Json& seq = nullptr) {
  Json e = {{"match_id", match_id}, {"payload", payload}, {"seq", seq}, {"t", t}, {"ts", now_ms()}, {"v", 1}};
  return e.dump();
}

// The next text frame as JSON, skipping nothing; a null value when the next frame is not text.
inline Json next_json(WsClient& ws, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
  WsFrame f = ws.next(timeout);
  if (f.kind != WsFrame::Kind::text) return Json();
  return Json::parse(f.data, nullptr, false);
}

// Reads text frames until one of type t arrives; every frame read is appended to seen.
inline Json read_until(WsClient& ws, const std::string& t, std::vector<Json>* seen = nullptr) {
  for (int i = 0; i < 500; ++i) {
    Json j = next_json(ws);
    if (!j.is_object()) return Json();
    if (seen) seen->push_back(j);
    if (j.value("t", "") == t) return j;
  }
  return Json();
}

}  // namespace standin_test
