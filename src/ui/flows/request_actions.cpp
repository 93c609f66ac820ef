/*
 * Decides whether a request may start and hands it to a spawn function together with app.api_tx,
 * the channel for its answer. Two shared states hold requests back: pending_kinds keeps a kind
 * from being asked twice at once, and request_backoff spaces out attempts after a failure.
 * start_tracked checks the login and the first of these; the "while missing" forms add the cache
 * and the back-off, which makes them fit for calling on every frame. switch_server_env empties the
 * caches and the pending set, then starts over at the new address.
 */
#include "ui/flows/request_actions.hpp"

#include "api/requests.hpp"
#include "ui/state/app.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {

void start_tracked(DesktopApp& app, api::ApiKind kind, const std::function<bool(const api::ApiAuth&)>& start) {
  // The login is checked before the kind is entered: a kind entered with no request behind it
  // would stay in the set and block later ones.
  auto auth = api::take_api_auth(app.config);
  if (!auth) return;
  if (!app.pending_kinds.insert(kind).second) return;
  if (!start(*auth)) app.pending_kinds.erase(kind);
}


void request_kind(DesktopApp& app, api::ApiKind kind, const std::string& path) {
  // Capturing by reference holds because start_tracked calls the function before it returns.
  start_tracked(app, kind, [&](const api::ApiAuth& auth) { return api::spawn_api_get(app.api_tx, kind, auth, path); });
}

namespace {

// Whether a missing answer of `kind` may be asked for now: not while one is in flight or while a
// failed attempt's back-off runs. A new login starts every back-off afresh.
bool may_ask_again(DesktopApp& app, api::ApiKind kind) {
  // Must come before the due check: a changed token, a logout included, clears the old waits, so
  // the new login is not held back by the failures of the last one.
  app.request_backoff.on_login(app.config.token ? std::optional<std::string>(app.config.token->token) : std::nullopt);
  return !app.pending_kinds.count(kind) && app.request_backoff.due(kind, app.now());
}

}  // namespace

void request_kind_while_missing(DesktopApp& app, bool missing, api::ApiKind kind, const std::string& path) {
  // `missing` is tested first, so a filled cache leaves the back-off untouched.
  if (missing && may_ask_again(app, kind)) request_kind(app, kind, path);
}

void request_kind_while_missing(DesktopApp& app, bool missing, api::ApiKind kind) {
  if (auto path = api::api_get_path(kind)) request_kind_while_missing(app, missing, kind, std::string(*path));
}

void request_kind(DesktopApp& app, api::ApiKind kind) {
  if (auto path = api::api_get_path(kind)) request_kind(app, kind, std::string(*path));
}

void request_kind_while_missing(DesktopApp& app, bool missing, api::ApiKind kind,
                                const std::function<bool(const std::string& base)>& start) {
  if (!missing || !may_ask_again(app, kind)) return;
  // start_tracked is bypassed because it demands a login. may_ask_again has just ruled out a
  // request in flight, so this insert always adds the kind, and the erase below undoes only our
  // own entry.
  app.pending_kinds.insert(kind);
  if (!start(api::resolve_api_base(app.config))) app.pending_kinds.erase(kind);
}

void request_courses_while_missing(DesktopApp& app, bool missing) {
  request_kind_while_missing(app, missing, api::ApiKind::Courses,
                             [&](const std::string& base) { return api::spawn_courses_fetch(app.api_tx, base); });
}

void note_request_outcome(DesktopApp& app, api::ApiKind kind, bool ok) {
  // Sends nothing itself: a failure only moves the moment from which may_ask_again lets the kind
  // through.
  app.request_backoff.record(kind, ok, app.now());
}

void request_me(DesktopApp& app) {
  start_tracked(app, api::ApiKind::Me, [&](const api::ApiAuth& auth) { return api::spawn_me_fetch(app.api_tx, auth); });
}

// These three ask even when an answer is cached, and they do not consult the back-off.
void request_overview(DesktopApp& app) { request_kind(app, api::ApiKind::Overview); }
void request_heatmap(DesktopApp& app) { request_kind(app, api::ApiKind::Heatmap); }
void request_rating(DesktopApp& app) { request_kind(app, api::ApiKind::Rating); }

void request_preflop_stats_and_trend(DesktopApp& app) {
  request_kind(app, api::ApiKind::PreflopStats);
  request_kind(app, api::ApiKind::LeakTrend);
}

void request_progress_data(DesktopApp& app) {
  // Each answer is judged alone: with the history cached and the other two missing, two requests
  // start.
  request_kind_while_missing(app, !app.rating_history, api::ApiKind::RatingHistory);
  request_kind_while_missing(app, !app.benchmark, api::ApiKind::RatingBenchmark);
  request_kind_while_missing(app, !app.weekly, api::ApiKind::ProgressWeekly);
}

void switch_server_env(DesktopApp& app, const std::string& server) {
  app.config.server = server;
  // Resolved after the server is stored, so that the address is the new one.
  std::string new_base = api::resolve_api_base(app.config);
  app.me.reset();
  app.overview.reset();
  app.rating.reset();
  app.street_stats.reset();
  app.rating_history.reset();
  app.benchmark.reset();
  app.weekly.reset();
  app.leak_map.reset();
  app.today.reset();
  app.notice_banner.reset();
  app.notice_link.reset();
  // A kind still in flight to the old server would otherwise hold back its first request to the
  // new one.
  app.pending_kinds.clear();
  // A login belongs to the server that issued it: it never travels to another one, so the new
  // server always starts with a guest login.
  app.config.token.reset();
  app.cloud_pull_started = false;
  // Saved after the token is dropped, so the file never pairs the new server with the old login.
  api::save_config(app.config);
  api::spawn_guest_login(app.api_tx, new_base);
  api::spawn_meta_fetch(app.api_tx, new_base);
  push_toast(app, "已切换环境:" + new_base, colour::green);
}

void upload_user_data(DesktopApp& app, RecordKind record_kind, json::Value items) {
  const api::ApiKind upload_kind = upload_api_kind(record_kind);
  if (!api::is_hosted_auth_login(app.config.token) || app.cloud_sync_unavailable) return;
  // Nothing is queued for later: if an upload of the same kind is in flight, the function is not
  // run and the list is let go. It runs at most once, which is why the items can be moved out.
  start_tracked(app, upload_kind, [&](const api::ApiAuth& auth) {
    return api::spawn_user_data_upload(app.api_tx, upload_kind, auth, record_kind_word(record_kind), std::move(items));
  });
}

bool hosted_login_renewable(const api::TokenSave& login) {
  return api::is_hosted_auth_login(login) && login.supa_refresh.has_value();
}

std::optional<TopLeak> today_top_leak(const DesktopApp& app) {
  if (!app.overview || !app.overview->top_leak) return std::nullopt;
  // A copy, so the result stays usable after the overview is reset.
  return TopLeak{app.overview->top_leak->text, app.overview->top_leak->count};
}

std::pair<std::string, std::uint32_t> initial_rating_label(const api::Config& config) {
  const std::string level = config.level.value_or("");
  if (level == "new") return {"青铜 III · 初始评级", 0xCD8B4F};
  if (level == "some") return {"白银 III · 初始评级", 0xB0BDC9};
  if (level == "reg") return {"黄金 III · 初始评级", 0xF5B74E};
  // An unset level ends here as well as an unknown word.
  return {"未评级 · 对局后由服务端校准", 0x8B97A6};
}

}  // namespace quarro::ui
