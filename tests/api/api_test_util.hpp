// Helpers for driving the request runner against the stand-in server.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "api/api_types.hpp"
#include "api/http.hpp"
#include "standin.hpp"

namespace api_test {

using namespace std::chrono_literals;

// The next reply, waiting at most `limit` (the receiver itself never blocks).
inline std::optional<quarro::api::ApiReply> wait_reply(quarro::api::ApiReceiver& rx,
                                                       std::chrono::milliseconds limit = 15s) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (auto r = rx.try_recv()) return r;
    std::this_thread::sleep_for(2ms);
  }
  return std::nullopt;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Options for direct calls: short enough that a broken test fails fast.
inline quarro::api::HttpOptions quick(std::chrono::milliseconds timeout = 5s) {
  quarro::api::HttpOptions o;
  o.timeout = timeout;
  return o;
}

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start()) << server.error();
    base = server.base_url();
  }
  standin::StandinServer server;
  std::string base;
};

}  // namespace api_test
