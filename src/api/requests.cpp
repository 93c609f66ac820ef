/*
 * Runs each API request on a thread of its own and reports the result as a log line and a reply on
 * the sender. The starters gather address, token, path and options into a closure on the calling
 * thread, and the closure later makes the exchange through the HTTP functions. They all lead to
 * spawn_api_reply_job, which turns exceptions into error replies and uses a shared flag to keep a
 * second reply from going out. The builders of paths and bodies start no thread.
 */
#include "api/requests.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>

#include "util/thread.hpp"

namespace quarro::api {

namespace {

// Both ways of ending a job come through here. The log line is built first, because the reply is
// moved away by the send. Its line end is added before the single fputs call, so lines from
// parallel jobs do not get mixed.
void finish(const ApiSender& tx, ApiReply reply) {
  std::string line = api_log_line(reply.kind, reply.outcome);
  line.push_back('\n');
  std::fputs(line.c_str(), stderr);
  // A receiver that is gone means the program is closing; the reply is simply dropped.
  (void)tx.send(std::move(reply));
}

std::optional<std::string> bearer_of(const ApiAuth& auth) { return auth.token; }

}  // namespace

std::string api_log_line(ApiKind kind, const ApiOutcome& outcome) {
  if (outcome.ok()) return fmt::format("[api] {} -> ok", format_api_kind(kind));
  std::string text = outcome.error();
  // Works on a copy, so the reply still carries the original text. An error "a\nb" is logged as "a
  // b", while bytes from 0x80 up, as in Chinese text, are left alone thanks to the unsigned cast.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return fmt::format("[api] {} -> ERR {}", format_api_kind(kind), text);
}

bool spawn_api_reply_job(ApiSender tx, ApiKind kind, std::function<ApiReply()> job) {
  // Whichever of the two paths below comes first sends the one reply.
  auto replied = std::make_shared<std::atomic<bool>>(false);
  // The closure of the job takes tx by move, so the failure handler needs a sender of its own,
  // copied before that happens.
  ApiSender backstop = tx;
  const std::string name = fmt::format("api-{}", format_api_kind(kind));
  return spawn_named(
      name,
      [tx = std::move(tx), kind, job = std::move(job), replied]() {
        // Calling the lambda on the spot gives the try block and both handlers one common result,
        // so a job that throws still produces a reply, with the exception's text as its error.
        ApiReply reply = [&]() -> ApiReply {
          try {
            return job();
          } catch (const std::exception& e) {
            return ApiReply{kind, make_error(fmt::format("内部错误:{}", e.what())), std::nullopt};
          } catch (...) {
            return ApiReply{kind, make_error("内部错误:未知异常"), std::nullopt};
          }
        }();
        // Overrides whatever kind the job filled in, so that the receiver can match the reply to
        // the request it has in flight.
        reply.kind = kind;
        // exchange sets the flag and returns its old value in one atomic step: the first path to
        // arrive reads false and sends, the other reads true and leaves.
        if (replied->exchange(true)) return;
        finish(tx, std::move(reply));
      },
      [backstop = std::move(backstop), kind, replied](const std::string& what) {
        if (replied->exchange(true)) return;
        finish(backstop, ApiReply{kind, make_error(fmt::format("内部错误:{}", what)), std::nullopt});
      });
}

// Wraps a job that yields just an outcome into one that yields a whole reply; the last member of
// the reply stays empty.
bool spawn_api_job(ApiSender tx, ApiKind kind, std::function<ApiOutcome()> job) {
  return spawn_api_reply_job(std::move(tx), kind, [kind, job = std::move(job)] {
    return ApiReply{kind, job(), std::nullopt};
  });
}

std::optional<std::string_view> api_get_path(ApiKind kind) {
  // The returned views point at string literals, so they stay valid without an owner. Kinds whose
  // starters bring their own path, such as Me or Guest, end in the default case, and a general
  // caller has to test for nullopt.
  switch (kind) {
    case ApiKind::Overview: return "/api/v1/stats/overview";
    case ApiKind::Heatmap: return "/api/v1/heatmap";
    case ApiKind::Rating: return "/api/v1/rating";
    case ApiKind::Diagnosis: return "/api/v1/diagnosis";
    case ApiKind::PreflopStats: return "/api/v1/preflop_stats";
    case ApiKind::LeakTrend: return "/api/v1/leak_trend?days=14";
    case ApiKind::Today: return "/api/v1/today";
    case ApiKind::RatingHistory: return "/api/v1/rating/history";
    case ApiKind::RatingBenchmark: return "/api/v1/rating/benchmark";
    case ApiKind::ProgressWeekly: return "/api/v1/progress/weekly";
    case ApiKind::LeakMap: return "/api/v1/leak_map";
    case ApiKind::Baseline: return "/api/v1/baseline";
    default: return std::nullopt;
  }
}

std::string desktop_poll_path(std::string_view code) {
  // A code of our own making is hexadecimal and passes unchanged; anything else cannot leave the path.
  return "/api/v1/desktop_login/" + percent_encode(code);
}
// Encoding turns "/" into "%2F" and "?" into "%3F", so a word stays a single path segment and
// cannot start a query.
std::string user_data_path(std::string_view word) { return "/api/v1/user_data/" + percent_encode(word); }
std::string user_data_pull_path(std::string_view word, std::uint32_t limit) {
  return fmt::format("{}?limit={}", user_data_path(word), limit);
}
// The id is encoded separately from the slash before it: word "w" and id "a/b" give
// "/api/v1/user_data/w/a%2Fb".
std::string user_data_delete_path(std::string_view word, std::string_view id) {
  return user_data_path(word) + "/" + percent_encode(id);
}

// Starts from an empty object, so with neither value the body is {} and not null. A value that is
// present but empty is still sent, as "".
json::Value profile_body(const std::optional<std::string>& nickname, const std::optional<std::string>& level) {
  json::Value body = json::Value::object();
  if (nickname) body["nickname"] = *nickname;
  if (level) body["level"] = *level;
  return body;
}

// auth is just a reference, so the closure takes copies that outlive the caller's object. The
// options are copied here as well, before the thread starts; a later set_http_defaults does not
// change a request already under way.
bool spawn_api_get(ApiSender tx, ApiKind kind, const ApiAuth& auth, std::string path) {
  return spawn_api_job(std::move(tx), kind,
                       [base = auth.base_url, token = bearer_of(auth), path = std::move(path), opt = http_defaults()] {
                         return http_get_json(base, path, token, opt);
                       });
}

bool spawn_guest_login(ApiSender tx, std::string base_url) {
  return spawn_api_job(std::move(tx), ApiKind::Guest, [base = std::move(base_url), opt = http_defaults()] {
    return http_send_json(base, "/api/v1/auth/guest", "POST", std::nullopt, json::Value::object(), opt);
  });
}

bool spawn_me_fetch(ApiSender tx, const ApiAuth& auth) {
  return spawn_api_get(std::move(tx), ApiKind::Me, auth, "/api/v1/me");
}

bool spawn_profile_put(ApiSender tx, const ApiAuth& auth, std::optional<std::string> nickname,
                       std::optional<std::string> level) {
  return spawn_api_job(std::move(tx), ApiKind::ProfilePut,
                       [base = auth.base_url, token = bearer_of(auth), nickname = std::move(nickname),
                        level = std::move(level), opt = http_defaults()] {
                         return http_send_json(base, "/api/v1/profile", "PUT", token, profile_body(nickname, level),
                                               opt);
                       });
}

namespace {
// Counterpart of spawn_api_get for endpoints that are asked without a login: the empty token means
// that no Authorization header is added.
bool spawn_open_get(ApiSender tx, ApiKind kind, std::string base_url, std::string path) {
  return spawn_api_job(std::move(tx), kind,
                       [base = std::move(base_url), path = std::move(path), opt = http_defaults()] {
                         return http_get_json(base, path, std::nullopt, opt);
                       });
}
}  // namespace

bool spawn_meta_fetch(ApiSender tx, std::string base_url) {
  return spawn_open_get(std::move(tx), ApiKind::Meta, std::move(base_url), "/api/v1/meta");
}
bool spawn_baseline_fetch(ApiSender tx, std::string base_url) {
  // The dereference relies on api_get_path having a case for Baseline. If that case were removed,
  // this would read an empty optional.
  return spawn_open_get(std::move(tx), ApiKind::Baseline, std::move(base_url), std::string(*api_get_path(ApiKind::Baseline)));
}
bool spawn_courses_fetch(ApiSender tx, std::string base_url) {
  return spawn_open_get(std::move(tx), ApiKind::Courses, std::move(base_url), "/api/v1/courses");
}
// The path is built and encoded on the calling thread, so the job receives a finished string and
// code need not be kept.
bool spawn_desktop_poll(ApiSender tx, std::string base_url, std::string code) {
  return spawn_open_get(std::move(tx), ApiKind::DesktopPoll, std::move(base_url), desktop_poll_path(code));
}

bool spawn_user_data_pull(ApiSender tx, ApiKind kind, const ApiAuth& auth, std::string word, std::uint32_t limit) {
  return spawn_api_get(std::move(tx), kind, auth, user_data_pull_path(word, limit));
}

bool spawn_user_data_upload(ApiSender tx, ApiKind kind, const ApiAuth& auth, std::string word, json::Value items) {
  return spawn_api_job(std::move(tx), kind,
                       [base = auth.base_url, token = bearer_of(auth), path = user_data_path(word),
                        items = std::move(items), opt = http_defaults()] {
                         json::Value body = json::Value::object();
                         // The lambda is not mutable, so its captured items are const and are
                         // copied into the body here.
                         body["items"] = items;
                         return http_send_json(base, path, "POST", token, body, opt);
                       });
}

bool spawn_user_data_delete(ApiSender tx, const ApiAuth& auth, std::string word, std::string id) {
  // word and id are used up while the capture is built; the thread holds just the finished path.
  return spawn_api_job(std::move(tx), ApiKind::SyncScenarioDel,
                       [base = auth.base_url, token = bearer_of(auth), path = user_data_delete_path(word, id),
                        opt = http_defaults()] {
                         return http_send_json(base, path, "DELETE", token, json::Value::object(), opt);
                       });
}

}  // namespace quarro::api
