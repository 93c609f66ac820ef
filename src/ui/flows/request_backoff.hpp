#pragma once
// When a page may ask again for an answer that is still missing. A kind whose request failed (or
// whose answer could not be read) waits 1 s before it is asked again, then 2 s, 4 s, ... up to
// 60 s between attempts, so that a failing server gets a few requests a minute instead of one per
// frame. A success of the kind, entering another page and a new login start the schedule afresh.
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "api/api_types.hpp"
#include "ui/kit/toasts.hpp"

namespace quarro::ui {

class RequestBackoff {
 public:
  static constexpr std::chrono::milliseconds kFirstWait{1000};
  static constexpr std::chrono::milliseconds kLongestWait{60000};

  // Whether a request of `kind` may start now.
  bool due(api::ApiKind kind, Instant now) const;
  // The outcome of a request of `kind`: `ok` means its answer was taken into the cache.
  void record(api::ApiKind kind, bool ok, Instant now);
  // The wait before the next attempt (none when the kind is not waiting).
  std::optional<std::chrono::milliseconds> wait_of(api::ApiKind kind) const;

  // Starts afresh for every kind when the page or the login differs from the last call's.
  void on_page(int route);
  void on_login(const std::optional<std::string>& token);
  void reset() { waits_.clear(); }

 private:
  struct Wait {
    Instant not_before{};
    std::chrono::milliseconds wait{0};
  };
  std::map<api::ApiKind, Wait> waits_;
  std::optional<int> route_;
  std::optional<std::size_t> login_;  // a hash: the token itself is not kept twice
};

}  // namespace quarro::ui
