/*
 * Applies the answers of finished API requests to the application state. drain_api_results empties
 * the reply channel, on_api_reply rescues a rotated refresh token, and on_api_result clears the
 * pending mark and picks the handler by kind. A new login is stored first and then asks for the
 * profile; a profile that arrives in turn requests the overview and starts the cloud pull. Data
 * answers fill caches and end in note_request_outcome, while login, profile and sync answers
 * return before it.
 */
#include "ui/flows/api_results.hpp"

#include <cmath>
#include <cstdio>
#include <fmt/format.h>

#include "api/answers.hpp"
#include "api/requests.hpp"
#include "api/signin.hpp"
#include "game/archive.hpp"
#include "platform/files.hpp"
#include "ui/state/app.hpp"
#include "ui/flows/request_actions.hpp"
#include "ui/kit/theme.hpp"
#include "util/build_settings.hpp"

namespace quarro::ui {

using api::ApiKind;
using namespace std::chrono_literals;

// Trailing slashes are stripped so that the joined path has exactly one, whether the setting ends
// in none or several.
std::string default_download_url() {
  std::string base = quarro::build::prod_web_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/downloads/quarro-desktop.exe";
}

namespace {

// Names, titles and notes from the server may hold characters the atlas was not baked with.
void want_glyphs_of(const json::Value& v) {
  if (v.is_string()) {
    want_glyphs(v.get_ref<const std::string&>());
  } else if (v.is_structured()) {
    // Iterating an object yields its values, so member names are not registered.
    for (const auto& e : v) want_glyphs_of(e);
  }
}

using json::member;

using json::string_member;

std::string trimmed(const std::string& s) { return std::string(platform::trim_white_space(s)); }

bool contains(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// Replaces the whole login and writes the configuration at once. Any field the caller leaves unset
// is lost, the refresh token included.
void store_login(DesktopApp& app, api::TokenSave login) {
  app.config.token = std::move(login);
  api::save_config(app.config);
}

// An answer without a token leaves the present login untouched; a missing kind or user id falls
// back to "guest" or an empty string.
void on_guest(DesktopApp& app, const api::ApiOutcome& outcome) {
  if (!outcome) {
    push_toast(app, "服务端连接失败:" + outcome.error(), colour::red);
    return;
  }
  auto token = string_member(*outcome, "token");
  if (!token) return;
  api::TokenSave login;
  login.token = *token;
  login.kind = string_member(*outcome, "kind").value_or("guest");
  login.user_id = string_member(*outcome, "user_id").value_or("");
  store_login(app, std::move(login));
  request_me(app);
}

// Failures and any status but "ok" are passed over silently, so the dialog stays open while the
// user is still signing in. An unreadable login also leaves the code and dialog in place, which
// keeps the manual paste within reach.
void on_desktop_poll(DesktopApp& app, const api::ApiOutcome& outcome) {
  if (!outcome) return;
  auto status = string_member(*outcome, "status");
  if (!status || *status != "ok") return;
  auto login = api::parse_login_import(string_member(*outcome, "blob").value_or(""));
  if (!login) {
    push_toast(app, "回传数据无法识别:可展开「手动粘贴导入」兜底", colour::amber);
    return;
  }
  // Determined before the login is moved away on the next line.
  bool hosted = api::is_hosted_auth_login(*login);
  store_login(app, std::move(*login));
  app.login_code.reset();
  app.dialog.reset();
  request_me(app);
  push_toast(app, hosted ? "登录成功:已绑定 Google 账号 √" : "登录成功:游客身份", colour::green);
}

void on_reissue(DesktopApp& app, const api::ApiOutcome& outcome) {
  if (!outcome) {
    push_toast(app, "登录态失效且自动续期失败(" + outcome.error() + "),请在「我的」页重新登录", colour::red);
    return;
  }
  auto token = string_member(*outcome, "token");
  if (!token) return;
  std::optional<std::string> refresh = string_member(*outcome, "supa_refresh");
  // An answer without a new refresh token keeps the stored one; otherwise storing the login would
  // drop it and the next renewal would have nothing to send.
  if (!refresh && app.config.token) refresh = app.config.token->supa_refresh;
  api::TokenSave login;
  login.token = *token;
  login.kind = api::kHostedAuthKind;
  login.user_id = string_member(*outcome, "user_id").value_or("");
  login.supa_refresh = refresh;
  store_login(app, std::move(login));
  // Lifts the one-minute limit, so a later expiry can be renewed at once.
  app.reissue_at.reset();
  request_me(app);
  push_toast(app, "登录态已自动续期 √", colour::green);
}

// Runs for hosted logins, and not after a sync request was answered with 404. The flag is set
// before the requests start, so further profile answers do not pull again while it stands.
void start_cloud_pull(DesktopApp& app) {
  if (!api::is_hosted_auth_login(app.config.token) || app.cloud_sync_unavailable ||
      app.cloud_pull_started) {
    return;
  }
  app.cloud_pull_started = true;
  const std::pair<ApiKind, const char*> pulls[] = {
      {ApiKind::SyncSessionsPull, "session"}, {ApiKind::SyncHandsPull, "hand"}, {ApiKind::SyncScenariosPull, "scenario"}};
  for (const auto& [kind, word] : pulls) {
    // Kind and word are copied by init-capture, because structured bindings cannot be captured
    // directly before C++20.
    start_tracked(app, kind, [&, kind = kind, word = word](const api::ApiAuth& auth) {
      return api::spawn_user_data_pull(app.api_tx, kind, auth, word, 200);
    });
  }
}

// No earlier attempt counts as old enough, so the first one goes ahead; exactly 60 seconds does
// not yet.
bool older_than_a_minute(const std::optional<Instant>& at, Instant now) { return !at || now - *at > 60s; }

void on_me(DesktopApp& app, const api::ApiOutcome& outcome) {
  if (outcome) {
    api::MeInfo me = api::parse_me(*outcome);
    // Empty or missing values from the server do not overwrite the nickname and level already
    // held.
    if (me.nickname && !me.nickname->empty()) app.config.nickname = me.nickname;
    if (me.level && !me.level->empty()) app.config.level = me.level;
    app.me = std::move(me);
    request_overview(app);
    start_cloud_pull(app);
    return;
  }
  const std::string& error = outcome.error();
  Instant now = app.now();
  // A guest login has nothing to renew, so it is dropped and a new one requested. The time limit
  // prevents a loop: if the new login's profile request is refused too within the minute, no
  // further guest login starts here.
  if (app.config.token && app.config.token->kind == "guest" && contains(error, "invalid_token") &&
      older_than_a_minute(app.guest_relogin_at, now)) {
    app.guest_relogin_at = now;
    app.config.token.reset();
    api::save_config(app.config);
    api::spawn_guest_login(app.api_tx, api::resolve_api_base(app.config));
    push_toast(app, "登录状态已过期,已自动以游客身份重连", colour::blue);
  }
  // After the guest branch has reset the token this test fails, so one error cannot start both
  // recoveries. A hosted login stays in place during renewal because on_reissue may need its
  // refresh token.
  if (app.config.token && hosted_login_renewable(*app.config.token) && contains(error, "invalid_token") &&
      older_than_a_minute(app.reissue_at, now)) {
    app.reissue_at = now;
    if (auto auth = api::take_api_auth(app.config)) {
      api::spawn_reissue(app.api_tx, auth->base_url, app.config.token->supa_refresh.value_or(""));
    }
  }
  // Reported only while no profile has been loaded, and not in the first two seconds after the
  // start.
  if (!app.me && now - app.started_at > 2s) push_toast(app, "服务端连接失败:" + error, colour::red);
}

// Compares the rating with the last one seen and announces changes of at least one point. The
// first rating is stored without a message. Smaller changes are stored silently, so 1500.0 to
// 1500.6 to 1501.2 announces nothing: both steps are 0.6.
void on_rating(DesktopApp& app, const json::Value& answer) {
  app.rating = api::read_rating_summary(answer);
  std::optional<double> rated = app.rating->rating;
  if (!rated) return;
  double rating = *rated;
  if (app.config.last_rating_seen) {
    double last = *app.config.last_rating_seen;
    double d = rating - last;
    if (std::fabs(d) >= 1.0) {
      double shown = std::round(rating);  // halves away from zero
      std::string text = d > 0 ? fmt::format("段位分上升 {:+.0f} → {:.0f} 🎉", d, shown)
                               : fmt::format("段位分下降 {:+.0f} → {:.0f}(复盘今天的决策)", d, shown);
      app.notice = std::make_pair(text, app.now());
      push_toast(app, text, d > 0 ? colour::green : colour::amber);
    }
    // An unchanged rating needs no write to disk.
    if (rating == last) return;
  }
  app.config.last_rating_seen = rating;
  api::save_config(app.config);
}

void on_meta(DesktopApp& app, const json::Value& answer) {
  // Cleared first, so an answer without a usable latest version also removes what an earlier one
  // said.
  app.client_meta.reset();
  if (const json::Value* client = member(answer, "client"); client && client->is_object()) {
    auto latest = string_member(*client, "latest");
    if (latest && !trimmed(*latest).empty()) {
      ClientMeta meta;
      meta.latest = trimmed(*latest);
      auto url = string_member(*client, "url");
      meta.url = url && !trimmed(*url).empty() ? trimmed(*url) : default_download_url();
      auto min = string_member(*client, "min");
      if (min && !trimmed(*min).empty()) meta.min = trimmed(*min);
      app.client_meta = std::move(meta);
    }
  }
  std::vector<std::string> parts;
  std::optional<std::string> link;
  if (const json::Value* m = member(answer, "maintenance"); m && m->is_boolean() && m->get<bool>()) {
    parts.push_back("系统维护中,新对局暂不可开");
  }
  if (const json::Value* a = member(answer, "announcement"); a && a->is_object()) {
    const json::Value* enabled = member(*a, "enabled");
    auto text = string_member(*a, "text");
    if (enabled && enabled->is_boolean() && enabled->get<bool>() && text) {
      parts.push_back(*text);
      auto l = string_member(*a, "link");
      // The prefix test is case-sensitive. A link with another scheme is dropped, but its text is
      // still shown.
      if (l && ((l->rfind("http://", 0) == 0 && l->size() >= 7) || (l->rfind("https://", 0) == 0 && l->size() >= 8))) {
        link = *l;
      }
    }
  }
  // With neither maintenance nor an announcement, the previous banner and its link disappear.
  if (parts.empty()) {
    app.notice_banner.reset();
    app.notice_link.reset();
    return;
  }
  // Maintenance comes first and the announcement follows after the dot; the announcement's link
  // then belongs to the whole banner.
  std::string banner = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) banner += " · " + parts[i];
  app.notice_banner = banner;
  app.notice_link = link;
}

void on_courses(DesktopApp& app, const json::Value& answer) {
  const json::Value* c = member(answer, "courses");
  json::Value courses_value = c ? *c : json::Value(nullptr);
  auto list = api::read_course_list(courses_value);
  // A list that cannot be read leaves the earlier courses and the selection as they were.
  if (!list) {
    std::fprintf(stderr, "[api] 课程目录解析失败:%s\n", list.error().c_str());
    return;
  }
  // A selection whose course is gone from the new list is cleared. This has to happen before the
  // list is moved into the state.
  if (app.selected_course) {
    bool found = false;
    for (const auto& course : *list) found = found || course.id == *app.selected_course;
    if (!found) app.selected_course.reset();
  }
  app.courses = std::move(*list);
}

template <class T>
std::optional<T> ok_or_none(Result<T> r) {
  if (!r) return std::nullopt;
  return std::move(*r);
}

// Expects one of the three pull kinds; whatever is not sessions or hands is treated as scenarios.
void merge_pulled(DesktopApp& app, ApiKind kind, const json::Value& answer) {
  RecordKind record = kind == ApiKind::SyncSessionsPull ? RecordKind::session
                      : kind == ApiKind::SyncHandsPull  ? RecordKind::hand
                                                        : RecordKind::scenario;
  // A scenario deleted on the workbench in this run stays deleted, even when a pull that was on its
  // way (or a cloud delete that failed) still lists it.
  json::Value kept = answer;
  if (record == RecordKind::scenario && !app.workbench.deleted_names.empty() && kept.is_object()) {
    auto items = kept.find("items");
    if (items != kept.end() && items->is_array()) {
      json::Value left = json::Value::array();
      for (const json::Value& item : *items) {
        auto key = json::string_member(item, "key");
        // Items without a readable key cannot be matched to a deletion and are kept.
        if (!key || !app.workbench.deleted_names.count(*key)) left.push_back(item);
      }
      *items = std::move(left);
    }
  }
  PullMergeOutcome merged = merge_pulled_records(record, kept, app.wall_clock);
  // The lists are only marked here, not reloaded, and an unchanged merge sets no mark.
  if (merged.list_changed) {
    if (record == RecordKind::hand) app.real_hands_stale = true;
    if (record == RecordKind::scenario) app.scenarios_stale = true;
    if (record == RecordKind::session) app.review.scan_due = true;
  }
  // The merge may hand back records to send up, so a pull can lead to an upload of the same record
  // type.
  if (merged.upload_items) upload_user_data(app, record, std::move(*merged.upload_items));
}

// Whether the cache that a data answer of `kind` fills holds an answer now.
bool answer_cached(const DesktopApp& app, ApiKind kind) {
  // Kinds not listed count as answered. Courses can hold an older list when the new one was
  // unreadable, and that counts as answered too.
  switch (kind) {
    case ApiKind::Baseline: return app.baseline.has_value();
    case ApiKind::Courses: return app.courses.has_value();
    case ApiKind::Today: return app.today.has_value();
    case ApiKind::RatingHistory: return app.rating_history.has_value();
    case ApiKind::ProgressWeekly: return app.weekly.has_value();
    case ApiKind::LeakMap: return app.leak_map.has_value();
    case ApiKind::RatingBenchmark: return app.benchmark.has_value();
    default: return true;
  }
}

// A 404 is taken to mean that the server offers no sync: it blocks later pulls and shows no
// message. Other failures are reported for uploads, while failed pulls and cloud deletes stay
// silent.
void on_sync_error(DesktopApp& app, const std::string& error, bool upload) {
  if (contains(error, "http 404")) {
    app.cloud_sync_unavailable = true;
  } else if (upload) {
    push_toast(app, "云同步上传失败,下次启动自动补传", colour::amber);
  }
}

}  // namespace

void on_api_result(DesktopApp& app, ApiKind kind, api::ApiOutcome outcome) {
  // Done for success and failure alike, and before the handlers run, since these may start further
  // requests.
  app.pending_kinds.erase(kind);
  if (outcome) want_glyphs_of(*outcome);
  switch (kind) {
    case ApiKind::Guest: on_guest(app, outcome); return;
    case ApiKind::DesktopPoll: on_desktop_poll(app, outcome); return;
    case ApiKind::Reissue: on_reissue(app, outcome); return;
    case ApiKind::Me: on_me(app, outcome); return;
    case ApiKind::ProfilePut:
      if (!outcome) {
        push_toast(app, "资料保存失败:" + outcome.error(), colour::red);
      } else {
        push_toast(app, "资料已保存 √", colour::green);
        // Fetches the profile again so that the state shows what the server holds after the save.
        request_me(app);
      }
      return;
    case ApiKind::SyncSessionUp:
    case ApiKind::SyncHandUp:
    case ApiKind::SyncScenarioUp:
      if (!outcome) on_sync_error(app, outcome.error(), true);
      return;
    case ApiKind::SyncScenarioDel:
    case ApiKind::SyncSessionsPull:
    case ApiKind::SyncHandsPull:
    case ApiKind::SyncScenariosPull:
      // A successful cloud delete needs no further work; a successful pull is merged into the
      // local records.
      if (!outcome) {
        on_sync_error(app, outcome.error(), false);
      } else if (kind != ApiKind::SyncScenarioDel) {
        merge_pulled(app, kind, *outcome);
      }
      return;
    default: break;
  }
  if (!outcome) {  // data fetches fail silently; the page asks again after its back-off
    note_request_outcome(app, kind, false);
    return;
  }
  const json::Value& answer = *outcome;
  switch (kind) {
    case ApiKind::Rating: on_rating(app, answer); break;
    case ApiKind::Meta: on_meta(app, answer); break;
    case ApiKind::Baseline: app.baseline = api::parse_baseline(answer); break;
    case ApiKind::Courses: on_courses(app, answer); break;
    case ApiKind::Overview: app.overview = api::read_overview_answer(answer); break;
    case ApiKind::Diagnosis: app.diagnosis = api::read_diagnosis(answer); break;
    case ApiKind::PreflopStats: app.preflop_stats = api::read_preflop_stats(answer); break;
    case ApiKind::LeakTrend: app.leak_trend = api::read_leak_trend(answer); break;
    case ApiKind::Heatmap: {
      const json::Value* cells = member(answer, "cells");
      // Missing or malformed cells give an empty list, not an absent one.
      app.street_stats = cells && cells->is_array() ? api::collect_street_stat_rows(*cells)
                                                    : std::vector<api::StreetStatRow>{};
      break;
    }
    case ApiKind::Today: app.today = ok_or_none(api::read_today(answer)); break;
    case ApiKind::RatingHistory: app.rating_history = ok_or_none(api::read_rating_history(answer)); break;
    case ApiKind::ProgressWeekly: app.weekly = ok_or_none(api::read_weekly(answer)); break;
    case ApiKind::LeakMap: app.leak_map = ok_or_none(api::read_leak_map(answer)); break;
    case ApiKind::RatingBenchmark:
      // Anything but an array clears the benchmark, which then counts as a failed attempt below.
      app.benchmark = answer.is_array() ? ok_or_none(api::read_benchmark_rows(answer)) : std::nullopt;
      break;
    default: break;
  }
  // An answer that could not be read leaves its cache missing: that counts as a failed attempt.
  note_request_outcome(app, kind, answer_cached(app, kind));
}

void on_api_reply(DesktopApp& app, api::ApiReply reply) {
  // The hosted service rotates refresh tokens: once it has answered, the token we sent is spent,
  // even if the training server then refused the login. Keep the new one so a later renewal works.
  if (reply.kind == ApiKind::Reissue && !reply.outcome && reply.supa_refresh && api::is_hosted_auth_login(app.config.token)) {
    // Limited to refused renewals, since on_reissue stores the new token itself on success. The
    // check on the current login leaves a guest login that has replaced the hosted one unchanged.
    app.config.token->supa_refresh = reply.supa_refresh;
    api::save_config(app.config);
  }
  on_api_result(app, reply.kind, std::move(reply.outcome));
}

// Returns whether any reply was applied. The batch is taken before the handlers run, so answers to
// requests they start wait for a later call.
bool drain_api_results(DesktopApp& app) {
  std::vector<api::ApiReply> replies = app.api_rx.drain();
  for (auto& r : replies) on_api_reply(app, std::move(r));
  return !replies.empty();
}

}  // namespace quarro::ui
