// Every request of the catalogue as the stand-in server receives it, and the sign-in and renewal
// flows end to end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "api/requests.hpp"
#include "api/signin.hpp"
#include "api_test_util.hpp"
#include "util/build_settings.hpp"

using namespace quarro;
using namespace quarro::api;
using namespace api_test;

namespace {

class Catalogue : public StandinTest {
 protected:
  // The base set-up has to run first: it starts the server that issues the token and fills base,
  // from which auth is built.
  void SetUp() override {
    StandinTest::SetUp();
    token = server.issue_token("supabase");
    auth = ApiAuth{base, token};
  }

  // Starts one request, waits for its reply and returns the one request the server saw.
  standin::HttpRecord run(const std::function<bool(ApiSender)>& start, ApiKind kind, ApiReply* out = nullptr) {
    // Earlier steps of the same test leave records behind; without this the count of one below
    // would include them.
    server.clear_records();
    // A channel of its own for each call, so a late reply to an earlier request cannot be taken
    // for this one.
    auto [tx, rx] = make_channel<ApiReply>();
    EXPECT_TRUE(start(tx));
    auto reply = wait_reply(rx);
    EXPECT_TRUE(reply.has_value());
    // The checks here are EXPECTs because gtest's fatal assertions need a function returning void;
    // the explicit guard takes their place.
    if (reply) {
      EXPECT_EQ(reply->kind, kind);
      if (out) *out = *reply;
    }
    // Read only after the wait, since the job runs on another thread and the request may not have
    // arrived before.
    auto reqs = server.http_requests();
    EXPECT_EQ(reqs.size(), 1u);
    // With nothing recorded an empty record goes back, so the caller's comparisons fail instead of
    // reading from an empty vector.
    return reqs.empty() ? standin::HttpRecord{} : reqs.back();
  }

  // Known to the server from set-up on. Expiring it there leaves this string and auth unchanged,
  // so requests still send it.
  std::string token;
  ApiAuth auth;
};

// One row of the table test: how to start a request, and the method, target, credential and body
// the server must then have recorded.
struct Request {
  const char* what;
  ApiKind kind;
  // Receives auth as an argument, so rows that use only base_url and rows that need the token can
  // be started by the same loop.
  std::function<bool(ApiSender, const ApiAuth&)> start;
  const char* method;
  // An owning string, because some targets are assembled at run time, such as the poll path with
  // its code.
  std::string target;
  bool bearer;
  const char* body;  // compact JSON, or "" for none
};

// The keys are written as key, saved_at, payload, while the expected bodies list key, payload,
// saved_at, the order json::dump gives them.
json::Value one_item() {
  return *json::parse(R"([{"key": "s-1", "saved_at": 1766000000, "payload": {"hands": 3}}])");
}

// Sends the rows one after another to the same server with the same token, so what the uploads
// store is still there for the counts at the end.
TEST_F(Catalogue, EachRequestAsReceived) {
  // The name is escaped byte by byte in UTF-8: 开 becomes %E5%BC%80 and the space %20, while the
  // plain characters of 3bet stay.
  const std::string del_target = "/api/v1/user_data/scenario/%E5%BC%80%E5%B1%80%203bet";
  // A code that was not approved on the server. Its poll still counts as a successful outcome,
  // because a pending sign-in is an answer and not an error.
  const std::string code = "00112233445566778899aabbccddeeff";
  std::vector<Request> rows = {
      {"guest", ApiKind::Guest, [](ApiSender tx, const ApiAuth& a) { return spawn_guest_login(tx, a.base_url); },
       "POST", "/api/v1/auth/guest", false, "{}"},
      {"me", ApiKind::Me, [](ApiSender tx, const ApiAuth& a) { return spawn_me_fetch(tx, a); }, "GET", "/api/v1/me",
       true, ""},
      {"profile both", ApiKind::ProfilePut,
       [](ApiSender tx, const ApiAuth& a) { return spawn_profile_put(tx, a, "小明", "reg"); }, "PUT",
       "/api/v1/profile", true, R"({"level":"reg","nickname":"小明"})"},
      {"profile nickname only", ApiKind::ProfilePut,
       [](ApiSender tx, const ApiAuth& a) { return spawn_profile_put(tx, a, "小明", std::nullopt); }, "PUT",
       "/api/v1/profile", true, R"({"nickname":"小明"})"},
      {"profile neither", ApiKind::ProfilePut,
       [](ApiSender tx, const ApiAuth& a) { return spawn_profile_put(tx, a, std::nullopt, std::nullopt); }, "PUT",
       "/api/v1/profile", true, "{}"},
      {"meta", ApiKind::Meta, [](ApiSender tx, const ApiAuth& a) { return spawn_meta_fetch(tx, a.base_url); }, "GET",
       "/api/v1/meta", false, ""},
      {"baseline", ApiKind::Baseline,
       [](ApiSender tx, const ApiAuth& a) { return spawn_baseline_fetch(tx, a.base_url); }, "GET", "/api/v1/baseline",
       false, ""},
      {"courses", ApiKind::Courses, [](ApiSender tx, const ApiAuth& a) { return spawn_courses_fetch(tx, a.base_url); },
       "GET", "/api/v1/courses", false, ""},
      {"poll", ApiKind::DesktopPoll,
       [code](ApiSender tx, const ApiAuth& a) { return spawn_desktop_poll(tx, a.base_url, code); }, "GET",
       "/api/v1/desktop_login/" + code, false, ""},
      {"pull sessions", ApiKind::SyncSessionsPull,
       [](ApiSender tx, const ApiAuth& a) { return spawn_user_data_pull(tx, ApiKind::SyncSessionsPull, a, "session", 200); },
       "GET", "/api/v1/user_data/session?limit=200", true, ""},
      {"pull hands", ApiKind::SyncHandsPull,
       [](ApiSender tx, const ApiAuth& a) { return spawn_user_data_pull(tx, ApiKind::SyncHandsPull, a, "hand", 200); },
       "GET", "/api/v1/user_data/hand?limit=200", true, ""},
      {"pull scenarios", ApiKind::SyncScenariosPull,
       [](ApiSender tx, const ApiAuth& a) {
         // The kind and the path word are separate arguments that nothing here ties together, so
         // the row checks both: the kind on the reply, the word in the target.
         return spawn_user_data_pull(tx, ApiKind::SyncScenariosPull, a, "scenario", 200);
       },
       "GET", "/api/v1/user_data/scenario?limit=200", true, ""},
      {"upload session", ApiKind::SyncSessionUp,
       [](ApiSender tx, const ApiAuth& a) {
         // The caller passes the bare array; the expected body shows that the upload wraps it in
         // an object under "items".
         return spawn_user_data_upload(tx, ApiKind::SyncSessionUp, a, "session", one_item());
       },
       "POST", "/api/v1/user_data/session", true, R"({"items":[{"key":"s-1","payload":{"hands":3},"saved_at":1766000000}]})"},
      {"upload hands", ApiKind::SyncHandUp,
       [](ApiSender tx, const ApiAuth& a) {
         // An empty array is still sent, as an empty "items" list, rather than skipped.
         return spawn_user_data_upload(tx, ApiKind::SyncHandUp, a, "hand", json::Value::array());
       },
       "POST", "/api/v1/user_data/hand", true, R"({"items":[]})"},
      {"upload scenario", ApiKind::SyncScenarioUp,
       [](ApiSender tx, const ApiAuth& a) {
         return spawn_user_data_upload(tx, ApiKind::SyncScenarioUp, a, "scenario", one_item());
       },
       "POST", "/api/v1/user_data/scenario", true, R"({"items":[{"key":"s-1","payload":{"hands":3},"saved_at":1766000000}]})"},
      {"delete scenario", ApiKind::SyncScenarioDel,
       [](ApiSender tx, const ApiAuth& a) { return spawn_user_data_delete(tx, a, "scenario", "开局 3bet"); }, "DELETE",
       del_target, true, "{}"},
      {"delete dotted name", ApiKind::SyncScenarioDel,
       [](ApiSender tx, const ApiAuth& a) { return spawn_user_data_delete(tx, a, "scenario", "../x"); }, "DELETE",
       "/api/v1/user_data/scenario/..%2Fx", true, "{}"},
  };
  for (ApiKind k : {ApiKind::Overview, ApiKind::Heatmap, ApiKind::Rating, ApiKind::Diagnosis, ApiKind::PreflopStats,
                    ApiKind::LeakTrend, ApiKind::Today, ApiKind::RatingHistory, ApiKind::RatingBenchmark,
                    ApiKind::ProgressWeekly, ApiKind::LeakMap}) {
    // The path is dereferenced just below, so a kind without one has to end the test here, with
    // its name in the message.
    auto path = api_get_path(k);
    ASSERT_TRUE(path) << format_api_kind(k);
    // The lambda owns its copy of the path because it runs in the later loop, when this
    // iteration's path no longer exists.
    rows.push_back({"data fetch", k,
                    [k, p = std::string(*path)](ApiSender tx, const ApiAuth& a) { return spawn_api_get(tx, k, a, p); },
                    "GET", std::string(*path), true, ""});
  }
  for (const auto& r : rows) {
    // The data fetch rows share one label, so the kind is added to tell them apart in a failure.
    SCOPED_TRACE(std::string(r.what) + " " + std::string(format_api_kind(r.kind)));
    // Declared inside the loop, so a row without a reply cannot pass on the outcome of the row
    // before.
    ApiReply reply;
    auto req = run([&](ApiSender tx) { return r.start(std::move(tx), auth); }, r.kind, &reply);
    EXPECT_EQ(req.method, r.method);
    EXPECT_EQ(req.target, r.target);
    if (r.bearer)
      EXPECT_EQ(req.header("Authorization"), "Bearer " + token);
    else
      EXPECT_FALSE(req.has_header("Authorization"));
    // The first character decides: an empty text starts with its terminating zero, which means
    // that no body is expected.
    if (*r.body) {
      auto sent = json::parse(req.body);
      ASSERT_TRUE(sent.ok()) << req.body;
      // Comparing the parsed and dumped form makes the check independent of the spacing and key
      // order that were sent.
      EXPECT_EQ(json::dump(*sent), r.body);
      EXPECT_EQ(req.header("Content-Type"), "application/json");
    } else {
      EXPECT_EQ(req.body, "");
    }
    // The stand-in knows every one of these requests; only the dotted delete lacks a scenario.
    EXPECT_TRUE(reply.outcome.ok()) << reply.outcome.error();
  }
  // The session upload stored one item. The scenario upload stored s-1, and the two deletes name
  // other keys, so it is still there.
  EXPECT_EQ(server.sync_items("session").size(), 1u);
  EXPECT_EQ(server.sync_items("scenario").size(), 1u);
}

// A default Config holds no login, so the result is empty and there is no ApiAuth to hand to the
// requests that need one.
TEST_F(Catalogue, NoAuthorisedRequestWithoutASavedLogin) {
  EXPECT_FALSE(take_api_auth(Config{}).has_value());
}

TEST_F(Catalogue, ExpiredTokenGivesInvalidTokenText) {
  // Only the server's view changes. The request goes out as usual, and the refusal arrives as an
  // answer with a status, which the error text shows after the code.
  server.expire_token(token);
  ApiReply reply;
  run([&](ApiSender tx) { return spawn_me_fetch(tx, auth); }, ApiKind::Me, &reply);
  ASSERT_FALSE(reply.outcome.ok());
  EXPECT_EQ(reply.outcome.error(), "invalid_token (http 401)");
  run([&](ApiSender tx) { return spawn_user_data_pull(tx, ApiKind::SyncHandsPull, auth, "hand", 200); },
      ApiKind::SyncHandsPull, &reply);
  EXPECT_EQ(reply.outcome.error(), "invalid_token (http 401)");
}

TEST_F(Catalogue, MissingRouteGivesHttp404ForTheSyncHandler) {
  server.set_error("POST", "/api/v1/user_data/hand", 404, "not_found");
  ApiReply reply;
  run([&](ApiSender tx) { return spawn_user_data_upload(tx, ApiKind::SyncHandUp, auth, "hand", one_item()); },
      ApiKind::SyncHandUp, &reply);
  ASSERT_FALSE(reply.outcome.ok());
  // Looks for the status anywhere in the text, so the check holds with or without a code in front
  // of it.
  EXPECT_TRUE(contains(reply.outcome.error(), "http 404")) << reply.outcome.error();
}

TEST_F(Catalogue, ProfileSaveReachesTheAccount) {
  ApiReply reply;
  run([&](ApiSender tx) { return spawn_profile_put(tx, auth, "阿强", "some"); }, ApiKind::ProfilePut, &reply);
  ASSERT_TRUE(reply.outcome.ok()) << reply.outcome.error();
  // run() has already waited for the save's reply, so this fetch cannot overtake it, and the
  // values below have passed through the server.
  run([&](ApiSender tx) { return spawn_me_fetch(tx, auth); }, ApiKind::Me, &reply);
  ASSERT_TRUE(reply.outcome.ok()) << reply.outcome.error();
  MeInfo me = parse_me(*reply.outcome);
  EXPECT_EQ(me.nickname, "阿强");
  EXPECT_EQ(me.level, "some");
  // The Config holds no login, so the name shown has to come from the fetched account.
  EXPECT_EQ(display_name(Config{}, me), "阿强");
}

TEST_F(Catalogue, GuestLoginAnswerImportsAsALogin) {
  ApiReply reply;
  run([&](ApiSender tx) { return spawn_guest_login(tx, base); }, ApiKind::Guest, &reply);
  ASSERT_TRUE(reply.outcome.ok()) << reply.outcome.error();
  // The answer is turned back into text because parse_login_import reads text; the browser sign-in
  // feeds its blob to the same function.
  auto login = parse_login_import(json::dump(*reply.outcome));
  ASSERT_TRUE(login);
  EXPECT_EQ(login->kind, "guest");
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(login->user_id.rfind("pseudo-", 0), 0u);
  // The new token is accepted.
  run([&](ApiSender tx) { return spawn_me_fetch(tx, ApiAuth{base, login->token}); }, ApiKind::Me, &reply);
  EXPECT_TRUE(reply.outcome.ok()) << reply.outcome.error();
}

TEST_F(Catalogue, TimeoutOfAStartedRequestComesFromTheDefaults) {
  HttpOptions saved = http_defaults();
  // Starts from a copy of the current defaults, so the timeout is the only setting that differs.
  HttpOptions shortened = saved;
  shortened.timeout = 300ms;
  set_http_defaults(shortened);
  // The route gives no answer, so the request can end only through its timeout.
  server.set_hang("GET", "/api/v1/today");
  auto [tx, rx] = make_channel<ApiReply>();
  ASSERT_TRUE(spawn_api_get(tx, ApiKind::Today, auth, "/api/v1/today"));
  set_http_defaults(saved);  // the job took its copy when it started
  // The limit equals the default timeout checked below, so a job that had picked up the restored
  // 10 seconds instead of 300 ms would hardly answer in time.
  auto reply = wait_reply(rx, 10s);
  ASSERT_TRUE(reply);
  ASSERT_FALSE(reply->outcome.ok());
  EXPECT_EQ(reply->outcome.error().rfind("网络错误:", 0), 0u) << reply->outcome.error();
  EXPECT_EQ(http_defaults().timeout, std::chrono::milliseconds(10'000));
}

// ----- browser sign-in -----

TEST_F(Catalogue, PollPendingThenApprovedAndTheLogNeverShowsTheCode) {
  auto code = new_desktop_login_code();
  ASSERT_TRUE(code.ok());
  // The capture stays open across both polls, so the checks on the log cover the pending and the
  // approved answer.
  testing::internal::CaptureStderr();
  ApiReply reply;
  run([&](ApiSender tx) { return spawn_desktop_poll(tx, base, *code); }, ApiKind::DesktopPoll, &reply);
  ASSERT_TRUE(reply.outcome.ok()) << reply.outcome.error();
  EXPECT_EQ((*reply.outcome)["status"], "pending");

  // The web application signs in and hands the login over.
  std::string approved_token = server.issue_token("supabase");
  std::string refresh = server.add_refresh_token();
  json::Value keys = json::Value::object();
  json::Value login = json::Value::object();
  login["token"] = approved_token;
  login["kind"] = "supabase";
  login["user_id"] = "supa-user-0001";
  // The login is stored as JSON text inside the JSON object, and the whole blob is dumped to text
  // once more. parse_login_import has to undo both levels.
  keys["tavro-guest-token"] = json::dump(login);
  json::Value session = json::Value::object();
  session["refresh_token"] = refresh;
  keys["tavro-supabase-session"] = json::dump(session);
  json::Value blob = json::Value::object();
  blob["keys"] = keys;
  server.approve_desktop_login(*code, json::dump(blob));

  run([&](ApiSender tx) { return spawn_desktop_poll(tx, base, *code); }, ApiKind::DesktopPoll, &reply);
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reply.outcome.ok()) << reply.outcome.error();
  EXPECT_EQ((*reply.outcome)["status"], "ok");
  ASSERT_TRUE((*reply.outcome)["blob"].is_string());
  auto save = parse_login_import((*reply.outcome)["blob"].get<std::string>());
  ASSERT_TRUE(save);
  // Token, kind and user id come from the first entry under "keys", the refresh token from the
  // session entry.
  EXPECT_EQ(*save, (TokenSave{approved_token, "supabase", "supa-user-0001", refresh}));

  EXPECT_TRUE(contains(log, "[api] DesktopPoll -> ok\n")) << log;
  // The code is part of the request path and the token part of the answer, so either could slip
  // into a log line that quoted them.
  EXPECT_FALSE(contains(log, *code)) << log;
  EXPECT_FALSE(contains(log, approved_token)) << log;
}

TEST_F(Catalogue, FailedPollOnAStoppedServerHidesTheCode) {
  auto code = new_desktop_login_code();
  ASSERT_TRUE(code.ok());
  // Stopped before the request starts. base is a separate string and still holds the address, so
  // the job runs into a dead port.
  server.stop();
  auto [tx, rx] = make_channel<ApiReply>();
  testing::internal::CaptureStderr();
  // A true result only says that the job was started; the failed connection arrives later as the
  // reply.
  ASSERT_TRUE(spawn_desktop_poll(tx, base, *code));
  auto reply = wait_reply(rx);
  // Taking the log as soon as the reply is here relies on the job writing its line before it sends
  // the reply.
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reply);
  ASSERT_FALSE(reply->outcome.ok());
  EXPECT_TRUE(contains(log, "[api] DesktopPoll -> ERR 网络错误:")) << log;
  EXPECT_FALSE(contains(log, *code)) << log;
  EXPECT_FALSE(contains(reply->outcome.error(), *code));
}

// ----- hosted-auth renewal -----

class Renewal : public StandinTest {
 protected:
  // The trailing slash matters: the tests expect the target to begin with a single slash, so the
  // renewal has to drop this one when joining.
  HostedAuthSettings settings() const { return {base + "/", server.auth_apikey()}; }
};

TEST_F(Renewal, RotatesTheRefreshTokenAndSignsInAtTheServer) {
  std::string rt = server.add_refresh_token();
  auto out = run_reissue(base, rt, settings(), quick());
  ASSERT_TRUE(out.ok()) << out.error();
  ASSERT_TRUE((*out)["token"].is_string());
  EXPECT_EQ((*out)["kind"], "supabase");
  EXPECT_EQ((*out)["user_id"], "supa-user-0001");
  ASSERT_TRUE((*out)["supa_refresh"].is_string());
  std::string rotated = (*out)["supa_refresh"].get<std::string>();
  EXPECT_NE(rotated, rt);

  auto reqs = server.http_requests();
  // Fatal, because the lines below index both records.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].target, "/auth/v1/token?grant_type=refresh_token");
  // The hosted service gets the publishable key as a header and the refresh token in the body. The
  // second request carries neither header, only the access token in its body.
  EXPECT_EQ(reqs[0].header("apikey"), server.auth_apikey());
  EXPECT_FALSE(reqs[0].has_header("Authorization"));
  EXPECT_EQ(json::dump(*json::parse(reqs[0].body)), R"({"refresh_token":")" + rt + R"("})");
  EXPECT_EQ(reqs[1].method, "POST");
  EXPECT_EQ(reqs[1].target, "/api/v1/auth/supabase");
  EXPECT_FALSE(reqs[1].has_header("Authorization"));
  EXPECT_FALSE(reqs[1].has_header("apikey"));
  auto second_body = json::parse(reqs[1].body);
  ASSERT_TRUE(second_body.ok());
  EXPECT_TRUE((*second_body)["access_token"].is_string());

  // The old refresh token is spent; the rotated one works.
  auto reused = run_reissue(base, rt, settings(), quick());
  ASSERT_FALSE(reused.ok());
  EXPECT_EQ(reused.error(), "http 400");
  // Runs after the spent token was refused, which shows that the refused attempt did not use up
  // the rotated one.
  auto again = run_reissue(base, rotated, settings(), quick());
  EXPECT_TRUE(again.ok()) << again.error();

  // The new login is accepted by the server.
  auto me = http_get_json(base, "/api/v1/me", (*out)["token"].get<std::string>(), quick());
  EXPECT_TRUE(me.ok()) << me.error();
}

TEST_F(Renewal, AnswersOfTheHostedService) {
  // One prepared pair of answers and its result. A requests value of 1 means the hosted answer
  // ended the renewal; 2 means the training server was asked as well.
  struct Row {
    const char* what;
    int status;
    const char* hosted_answer;
    const char* server_answer;  // nullptr: the stand-in's own route
    bool ok;
    // With nullptr the text is not compared, only success or failure.
    const char* expected;  // error text, or the outcome's compact JSON
    std::size_t requests;
    const char* keep;  // the refresh token the job reports to keep, nullptr for none
  };
  // An access token that is missing or not a string ends the renewal after one request, but an
  // empty string goes on to the second. Without a usable new refresh token the sent one, "old", is
  // kept, and it also replaces a "stale" supa_refresh in the server's answer. A null answer counts
  // as an empty object, giving just supa_refresh, while an array is an error. From the moment the
  // hosted step succeeds there is a token to keep, even if the second step fails.
  const Row rows[] = {
      {"no access token", 200, R"({"refresh_token": "n"})", nullptr, false, "supabase 会话已失效,请重新登录", 1,
       nullptr},
      {"access token not a string", 200, R"({"access_token": 5})", nullptr, false, "supabase 会话已失效,请重新登录",
       1, nullptr},
      {"answer not an object", 200, "[]", nullptr, false, "supabase 会话已失效,请重新登录", 1, nullptr},
      {"refused", 400, R"({"error": "invalid_grant"})", nullptr, false, "http 400", 1, nullptr},
      {"not JSON", 200, "<html>", nullptr, false, nullptr, 1, nullptr},
      {"no rotation keeps the old refresh token", 200, R"({"access_token": "a"})",
       R"({"token": "T", "user_id": "u", "supa_refresh": "stale"})", true,
       R"({"supa_refresh":"old","token":"T","user_id":"u"})", 2, "old"},
      {"empty rotation keeps the old refresh token", 200, R"({"access_token": "", "refresh_token": ""})",
       R"({"token": "T"})", true, R"({"supa_refresh":"old","token":"T"})", 2, "old"},
      {"null server answer", 200, R"({"access_token": "a", "refresh_token": "new"})", "null", true,
       R"({"supa_refresh":"new"})", 2, "new"},
      {"server answer not an object", 200, R"({"access_token": "a", "refresh_token": "new"})", "[1]", false, nullptr,
       2, "new"},
      {"server refuses after rotation", 200, R"({"access_token": "unknown", "refresh_token": "new"})", nullptr, false,
       "invalid_token (http 401)", 2, "new"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    server.clear_overrides();
    server.clear_records();
    // The path is registered without its query, although the request adds grant_type.
    server.set_answer("POST", "/auth/v1/token", r.status, r.hosted_answer);
    if (r.server_answer) server.set_answer("POST", "/api/v1/auth/supabase", 200, r.server_answer);
    std::optional<std::string> keep;
    auto out = run_reissue(base, "old", settings(), quick(), &keep);
    // Checked before the fatal comparison below, so a wrong kept token is reported even when the
    // outcome is wrong too.
    EXPECT_EQ(keep, r.keep ? std::optional<std::string>(r.keep) : std::nullopt);
    ASSERT_EQ(out.ok(), r.ok) << (out.ok() ? json::dump(*out) : out.error());
    if (r.expected) {
      EXPECT_EQ(out.ok() ? json::dump(*out) : out.error(), r.expected);
    }
    EXPECT_EQ(server.http_requests().size(), r.requests);
  }
}

TEST_F(Renewal, RotatedTokenSurvivesARefusalOfTheTrainingServer) {
  std::string rt = server.add_refresh_token();
  // Only the second step fails. By then the hosted step has spent rt and issued its successor, and
  // a failed outcome carries just an error text, so keep is the way the new token gets out.
  server.set_error("POST", "/api/v1/auth/supabase", 503, "maintenance");
  std::optional<std::string> keep;
  auto failed = run_reissue(base, rt, settings(), quick(), &keep);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "maintenance (http 503)");
  ASSERT_TRUE(keep);
  EXPECT_NE(*keep, rt);
  // With the 503 still in place the renewal with the kept token could not succeed.
  server.clear_overrides();
  // The sent token is spent; the kept one renews.
  EXPECT_FALSE(run_reissue(base, rt, settings(), quick()).ok());
  EXPECT_TRUE(run_reissue(base, *keep, settings(), quick()).ok());
}

TEST_F(Renewal, UnusableSettingsSendNothing) {
  // Covers a missing address or key, plain http to a remote host, another scheme, and keys with a
  // space or a line break, which do not fit a header value.
  const HostedAuthSettings rows[] = {
      {"", ""},
      {base, ""},
      {"", server.auth_apikey()},
      {"http://auth.example.com", server.auth_apikey()},
      {"ftp://127.0.0.1", server.auth_apikey()},
      {base, "key with space"},
      {base, "key\r\nX-Evil: 1"},
  };
  for (const auto& s : rows) {
    SCOPED_TRACE(s.project_url + " | " + s.publishable_key);
    // A fresh refresh token for each row, so a spent one cannot be the reason for the failure.
    auto out = run_reissue(base, server.add_refresh_token(), s, quick());
    ASSERT_FALSE(out.ok());
    EXPECT_FALSE(out.error().empty());
  }
  // The records are not cleared between rows, so this covers the whole table.
  EXPECT_TRUE(server.http_requests().empty());
}

TEST_F(Renewal, StartedRenewalTakesSettingsFromTheEnvironment) {
  std::string rt = server.add_refresh_token();
  ::setenv("QUARRO_SUPABASE_URL", base.c_str(), 1);
  ::setenv("QUARRO_SUPABASE_KEY", server.auth_apikey().c_str(), 1);
  auto [tx, rx] = make_channel<ApiReply>();
  testing::internal::CaptureStderr();
  // The variables are removed as soon as this returns, so the settings have to be read during the
  // call and not later on the job's thread.
  bool started = spawn_reissue(tx, base, rt);
  ::unsetenv("QUARRO_SUPABASE_URL");
  ::unsetenv("QUARRO_SUPABASE_KEY");
  ASSERT_TRUE(started);
  auto reply = wait_reply(rx);
  std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, ApiKind::Reissue);
  ASSERT_TRUE(reply->outcome.ok()) << reply->outcome.error();
  std::string rotated = (*reply->outcome)["supa_refresh"].get<std::string>();
  // The rotated token travels twice, in the outcome and in a field of the reply, and both must
  // agree.
  EXPECT_EQ(reply->supa_refresh, rotated);
  // An exact match: one line for the whole renewal, although it makes two requests.
  EXPECT_EQ(log, "[api] Reissue -> ok\n");
  EXPECT_FALSE(contains(log, rt));
  EXPECT_FALSE(contains(log, rotated));
}

TEST_F(Renewal, WithoutSettingsTheRenewalEndsAtOnce) {
  // Both values are C strings tested by their first character. If both are set, a renewal would
  // have settings even without the environment, and the case below could not arise.
  if (*quarro::build::supabase_url && *quarro::build::supabase_key)
    GTEST_SKIP() << "this build carries hosted-auth settings";
  ::unsetenv("QUARRO_SUPABASE_URL");
  ::unsetenv("QUARRO_SUPABASE_KEY");
  auto [tx, rx] = make_channel<ApiReply>();
  // The job starts even without settings; the refusal comes as its reply, and no request goes out.
  ASSERT_TRUE(spawn_reissue(tx, base, server.add_refresh_token()));
  auto reply = wait_reply(rx);
  ASSERT_TRUE(reply);
  ASSERT_FALSE(reply->outcome.ok());
  EXPECT_FALSE(reply->outcome.error().empty());
  EXPECT_TRUE(server.http_requests().empty());
}

}  // namespace
