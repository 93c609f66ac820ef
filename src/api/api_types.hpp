#pragma once
// What every HTTP request of the program shares: its kind, its reply on the API result channel and
// the pair (base address, bearer token) that an authorised request needs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "api/config.hpp"
#include "json/json.hpp"
#include "util/channel.hpp"
#include "util/result.hpp"

namespace quarro::api {

// One byte; the values are fixed because the application keys its set of requests in flight by
// them and logs them. Gaps are kinds that no longer exist.
enum class ApiKind : std::uint8_t {
  Guest = 0,
  Me = 1,
  ProfilePut = 2,
  Overview = 4,
  Heatmap = 5,
  Rating = 6,
  Meta = 9,
  Baseline = 10,
  DesktopPoll = 11,
  Reissue = 12,
  Courses = 13,
  Diagnosis = 14,
  PreflopStats = 15,
  LeakTrend = 16,
  Today = 17,
  RatingHistory = 18,
  RatingBenchmark = 19,
  ProgressWeekly = 20,
  LeakMap = 21,
  SyncSessionsPull = 22,
  SyncHandsPull = 24,
  SyncScenariosPull = 25,
  SyncSessionUp = 26,
  SyncHandUp = 27,
  SyncScenarioUp = 28,
  SyncScenarioDel = 29,
};

// The kind's name as thread names and log lines show it ("Me", "SyncScenarioDel"); "Unknown" for a
// byte that names no kind.
std::string_view format_api_kind(ApiKind kind);

// The answer parsed as a generic JSON value, or one of the error texts
// "网络错误:{}", "{code} (http {status})", "http {status}", "解析失败:{}" (and the renewal's own).
// The result handler searches these texts for server codes, so their shape is fixed.
using ApiOutcome = Result<json::Value>;

struct ApiReply {
  ApiKind kind = ApiKind::Guest;
  ApiOutcome outcome = make_error("");
  // Reissue only: the refresh token to keep from now on, set as soon as the hosted service has
  // answered with a session. The service rotates its tokens, so the one that was sent is spent even
  // when the training server then refuses the login; keeping this one lets the next renewal work.
  std::optional<std::string> supa_refresh;
};

using ApiSender = Sender<ApiReply>;
using ApiReceiver = Receiver<ApiReply>;

struct ApiAuth {
  std::string base_url;  // resolve_api_base of the config the token belongs to; no trailing slash
  std::string token;     // copy of the saved bearer credential (may be empty)

  bool operator==(const ApiAuth&) const = default;
};

// The pair for an authorised request, or nothing when no login is saved (the caller then starts
// nothing). The token is copied unchanged, an empty one included.
std::optional<ApiAuth> take_api_auth(const Config& config);

}  // namespace quarro::api
