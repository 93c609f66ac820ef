#pragma once
// The authorised data requests of the pages, each at most once in flight, and the account actions
// that go with them.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "api/api_types.hpp"
#include "api/config.hpp"
#include "game/archive.hpp"
#include "json/json.hpp"

namespace quarro::ui {

class DesktopApp;

// Enters `kind` in the set of kinds in flight and runs `start` with the login's credentials, unless
// no login is saved or the kind is already in flight. A request whose thread could not start
// leaves the set again, so the kind is not blocked for the rest of the run.
void start_tracked(DesktopApp& app, api::ApiKind kind, const std::function<bool(const api::ApiAuth&)>& start);

// Starts the course catalogue's GET (no login) only while the catalogue is missing, with the
// back-off of every other ask-again request.
void request_courses_while_missing(DesktopApp& app, bool missing);

// Starts a GET of `kind` at `path` unless no login is saved or the kind is already in flight.
void request_kind(DesktopApp& app, api::ApiKind kind, const std::string& path);
// The same for a kind with a fixed path (see api::api_get_path); other kinds start nothing.
void request_kind(DesktopApp& app, api::ApiKind kind);
// Starts a GET of `kind` only while its cache is empty (the pages' "ask while missing"). After a
// failed attempt the kind waits out its back-off (see request_backoff.hpp) before it is asked again.
void request_kind_while_missing(DesktopApp& app, bool missing, api::ApiKind kind, const std::string& path);
// The same for a kind with a fixed path (see api::api_get_path); other kinds start nothing.
void request_kind_while_missing(DesktopApp& app, bool missing, api::ApiKind kind);
// The same for a request that needs no login (courses, baseline): `start` spawns it with the API
// base address and says whether its thread started.
void request_kind_while_missing(DesktopApp& app, bool missing, api::ApiKind kind,
                                const std::function<bool(const std::string& base)>& start);
// Records the outcome of a reply for the back-off: `ok` when its answer was taken into the cache.
void note_request_outcome(DesktopApp& app, api::ApiKind kind, bool ok);

void request_me(DesktopApp& app);
void request_overview(DesktopApp& app);
void request_heatmap(DesktopApp& app);
void request_rating(DesktopApp& app);
void request_preflop_stats_and_trend(DesktopApp& app);
void request_progress_data(DesktopApp& app);

// Switches the server environment: caches of the old server go, a guest login (or the account
// request) and the client-version request go to the new one.
void switch_server_env(DesktopApp& app, const std::string& server);

// Hands a list of sync items to the cloud for a hosted-auth account; dropped otherwise.
void upload_user_data(DesktopApp& app, RecordKind record_kind, json::Value items);

// A hosted-auth login that carries its refresh token, so that an expired login can be renewed.
bool hosted_login_renewable(const api::TokenSave& login);

// The first entry of "top_leaks" in the cached overview: its text and count.
struct TopLeak {
  std::string text;
  std::optional<std::uint64_t> count;
};
std::optional<TopLeak> today_top_leak(const DesktopApp& app);

// Badge text and colour (0xRRGGBB) before the server has rated the user.
std::pair<std::string, std::uint32_t> initial_rating_label(const api::Config& config);


}  // namespace quarro::ui
