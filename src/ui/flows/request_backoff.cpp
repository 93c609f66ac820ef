/*
 * Keeps a wait for each failing kind: record writes it and due reads it. A kind without an entry
 * may be asked at once, so emptying the map is all that a fresh start takes.
 */
#include "ui/flows/request_backoff.hpp"

#include <algorithm>
#include <functional>

namespace quarro::ui {

bool RequestBackoff::due(api::ApiKind kind, Instant now) const {
  auto it = waits_.find(kind);
  return it == waits_.end() || now >= it->second.not_before;
}

void RequestBackoff::record(api::ApiKind kind, bool ok, Instant now) {
  if (ok) {
    waits_.erase(kind);
    return;
  }
  auto [it, fresh] = waits_.try_emplace(kind);
  Wait& w = it->second;
  // `fresh` marks the first failure, which waits 1 s. Later ones double: 32 s would become 64 s
  // and is cut to 60 s.
  w.wait = fresh ? kFirstWait : std::min(w.wait * 2, kLongestWait);
  w.not_before = now + w.wait;
}

std::optional<std::chrono::milliseconds> RequestBackoff::wait_of(api::ApiKind kind) const {
  auto it = waits_.find(kind);
  if (it == waits_.end()) return std::nullopt;
  return it->second.wait;
}

void RequestBackoff::on_page(int route) {
  if (route_ != route) reset();
  route_ = route;
}

void RequestBackoff::on_login(const std::optional<std::string>& token) {
  std::optional<std::size_t> login;
  if (token) login = std::hash<std::string>{}(*token);
  if (login_ != login) reset();
  login_ = login;
}

}  // namespace quarro::ui
