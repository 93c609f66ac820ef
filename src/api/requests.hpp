#pragma once
// The request starters: each moves its arguments into a new thread "api-{kind}", performs one
// exchange there, writes one log line and sends exactly one ApiReply. They return at once.
//
// Every starter returns false when the thread could not be started; no reply will come, so a
// caller that marked the kind as in flight takes it out again.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "api/api_types.hpp"
#include "api/http.hpp"
#include "json/json.hpp"

namespace quarro::api {

// The job's log line without its line end: "[api] {kind} -> ok" or "[api] {kind} -> ERR {text}".
// Control characters of a server-sent code are blanked so one reply is always one line.
std::string api_log_line(ApiKind kind, const ApiOutcome& outcome);

// Runs `job` on a thread named "api-" + the kind's name (cut to 15 bytes). The job's outcome, or
// the text of an exception it throws, is logged and sent on `tx`.
bool spawn_api_job(ApiSender tx, ApiKind kind, std::function<ApiOutcome()> job);
// The same for a job that fills the whole reply (its kind is set to `kind`).
bool spawn_api_reply_job(ApiSender tx, ApiKind kind, std::function<ApiReply()> job);

// The fixed path of the authorised GET kinds (Overview, Heatmap, Rating, Diagnosis, PreflopStats,
// LeakTrend, Today, RatingHistory, RatingBenchmark, ProgressWeekly, LeakMap); nothing for others.
std::optional<std::string_view> api_get_path(ApiKind kind);

// Authorised GET of a fixed path.
bool spawn_api_get(ApiSender tx, ApiKind kind, const ApiAuth& auth, std::string path);
// POST /api/v1/auth/guest with {} and no credential.
bool spawn_guest_login(ApiSender tx, std::string base_url);
bool spawn_me_fetch(ApiSender tx, const ApiAuth& auth);
// PUT /api/v1/profile; an absent value is left out of the body, never sent as null.
bool spawn_profile_put(ApiSender tx, const ApiAuth& auth, std::optional<std::string> nickname,
                       std::optional<std::string> level);
bool spawn_meta_fetch(ApiSender tx, std::string base_url);
bool spawn_baseline_fetch(ApiSender tx, std::string base_url);
bool spawn_courses_fetch(ApiSender tx, std::string base_url);
// GET /api/v1/desktop_login/{code} without a credential.
bool spawn_desktop_poll(ApiSender tx, std::string base_url, std::string code);
// GET /api/v1/user_data/{word}?limit={limit}; kind SyncSessionsPull, SyncHandsPull or SyncScenariosPull.
bool spawn_user_data_pull(ApiSender tx, ApiKind kind, const ApiAuth& auth, std::string word, std::uint32_t limit);
// POST /api/v1/user_data/{word} with {"items": items}; kind SyncSessionUp, SyncHandUp or SyncScenarioUp.
bool spawn_user_data_upload(ApiSender tx, ApiKind kind, const ApiAuth& auth, std::string word, json::Value items);
// DELETE /api/v1/user_data/{word}/{percent-encoded id} with {}; kind SyncScenarioDel.
bool spawn_user_data_delete(ApiSender tx, const ApiAuth& auth, std::string word, std::string id);

// The paths and bodies the starters build, also usable without starting a thread.
std::string desktop_poll_path(std::string_view code);
std::string user_data_pull_path(std::string_view word, std::uint32_t limit);
std::string user_data_path(std::string_view word);
std::string user_data_delete_path(std::string_view word, std::string_view id);
json::Value profile_body(const std::optional<std::string>& nickname, const std::optional<std::string>& level);

}  // namespace quarro::api
