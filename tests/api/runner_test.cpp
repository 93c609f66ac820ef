// The request runner: error texts, the exchange itself against the stand-in server, and the thread
// discipline of a job (name, one log line, one reply, exceptions as replies).
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "api/http.hpp"
#include "api/requests.hpp"
#include "api_test_util.hpp"

using namespace quarro;
using namespace quarro::api;
using namespace api_test;

namespace {

TEST(ErrorText, StatusAndTransportForms) {
  struct Row {
    HttpFailure failure;
    std::string expected;
  };
  // An empty code still counts as a code, which leaves the leading space in " (http 409)". A
  // number, null, an array or text after the object falls back to the bare status. Line break,
  // U+2028 and U+202E each turn into "?", and a code of 300 characters is cut to 200 plus an
  // ellipsis.
  const Row rows[] = {
      {{false, "", 401, R"({"code": "invalid_token", "message": "expired", "n": [1]})"}, "invalid_token (http 401)"},
      {{false, "", 404, "<html><body>Not Found</body></html>"}, "http 404"},
      {{false, "", 404, ""}, "http 404"},
      {{false, "", 404, "[]"}, "http 404"},
      {{false, "", 404, R"(["code", "x"])"}, "http 404"},
      {{false, "", 404, R"({"code": 5})"}, "http 404"},
      {{false, "", 404, R"({"code": null})"}, "http 404"},
      {{false, "", 400, R"({"error": "invalid_grant"})"}, "http 400"},
      {{false, "", 500, R"({"code": "boom"} trailing)"}, "http 500"},
      {{false, "", 503, "\xff\xfe{}"}, "http 503"},
      {{false, "", 409, R"({"code": ""})"}, " (http 409)"},
      {{false, "", 429, R"({"code": "slow_down"})"}, "slow_down (http 429)"},
      // The server's code reaches toasts and log lines: one line, bounded.
      {{false, "", 400, R"({"code": "bad\nline\u2028two\u202e"})"}, "bad?line?two? (http 400)"},
      {{false, "", 400, "{\"code\": \"" + std::string(300, 'x') + "\"}"},
       std::string(200, 'x') + "… (http 400)"},
      {{true, "Timeout was reached", 0, ""}, "网络错误:Timeout was reached"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.failure.body);
    EXPECT_EQ(http_error_text(r.failure), r.expected);
  }
}

TEST(PercentEncode, UnreservedBytesStayEverythingElseEscaped) {
  EXPECT_EQ(percent_encode("开局 3bet"), "%E5%BC%80%E5%B1%80%203bet");
  EXPECT_EQ(percent_encode("Az09-._~"), "Az09-._~");
  EXPECT_EQ(percent_encode("a/b?c#d%e&f+g"), "a%2Fb%3Fc%23d%25e%26f%2Bg");
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end.
  EXPECT_EQ(percent_encode(std::string("\0\n\x7f", 3)), "%00%0A%7F");
  // Dots are unreserved and stay, so a name such as "../x" becomes "..%2Fx": its slash is escaped,
  // its dots are not.
  EXPECT_EQ(percent_encode(".."), "..");
  EXPECT_EQ(percent_encode(""), "");
}

TEST(LogLine, OkOrErrOnOneLine) {
  // The line comes without a line break; captured job output ends in one, so it is added when the
  // line is written. A line break inside an error becomes a space here, whereas http_error_text
  // puts "?" for one in a code.
  EXPECT_EQ(api_log_line(ApiKind::Me, json::Value::object()), "[api] Me -> ok");
  EXPECT_EQ(api_log_line(ApiKind::SyncScenarioDel, make_error("http 404")), "[api] SyncScenarioDel -> ERR http 404");
  // A server-sent code cannot start a second, forged line.
  EXPECT_EQ(api_log_line(ApiKind::Guest, make_error("a\nb (http 400)")), "[api] Guest -> ERR a b (http 400)");
}

TEST(ApiKindNames, MatchTheTable) {
  struct Row {
    int value;
    const char* name;
  };
  // The numbers are pinned along with the names, so renumbering the kinds fails here. 3 lies in a
  // gap between ProfilePut and Overview and, like 255, must give "Unknown".
  const Row rows[] = {{0, "Guest"},           {1, "Me"},                {2, "ProfilePut"},       {4, "Overview"},
                      {5, "Heatmap"},         {6, "Rating"},            {9, "Meta"},             {10, "Baseline"},
                      {11, "DesktopPoll"},    {12, "Reissue"},          {13, "Courses"},         {14, "Diagnosis"},
                      {15, "PreflopStats"},   {16, "LeakTrend"},        {17, "Today"},           {18, "RatingHistory"},
                      {19, "RatingBenchmark"}, {20, "ProgressWeekly"},  {21, "LeakMap"},         {22, "SyncSessionsPull"},
                      {24, "SyncHandsPull"},  {25, "SyncScenariosPull"}, {26, "SyncSessionUp"},  {27, "SyncHandUp"},
                      {28, "SyncScenarioUp"}, {29, "SyncScenarioDel"},  {3, "Unknown"},         {255, "Unknown"}};
  static_assert(sizeof(ApiKind) == 1);
  for (const auto& r : rows) EXPECT_EQ(format_api_kind(static_cast<ApiKind>(r.value)), r.name) << r.value;
}

TEST(TakeApiAuth, OnlyWithASavedLogin) {
  Config cfg;
  EXPECT_FALSE(take_api_auth(cfg).has_value());
  // A login counts by being present, not by its token: even an empty token yields an ApiAuth.
  cfg.token = TokenSave{"", "guest", "", std::nullopt};
  cfg.server = "custom";
  // The blanks on both sides and the trailing slash must be gone from base_url, since request
  // paths start with their own slash.
  cfg.custom_http = " http://example.test:9/ ";
  auto auth = take_api_auth(cfg);
  ASSERT_TRUE(auth);
  EXPECT_EQ(auth->token, "");
  EXPECT_EQ(auth->base_url, "http://example.test:9");
}

// ----- the job around a request -----

std::string current_thread_name() {
  // Linux thread names take at most 16 bytes with the terminating zero, so the buffer has room to
  // spare.
  char buf[32] = {0};
  pthread_getname_np(pthread_self(), buf, sizeof buf);
  return buf;
}

TEST(Job, ThreadIsNamedAfterTheKindCutTo15Bytes) {
  struct Row {
    ApiKind kind;
    const char* name;
  };
  // "api-DesktopPoll" is exactly 15 bytes and stays whole; "api-SyncScenariosPull" has 21 and
  // loses its last six. The cut has to happen before naming the thread, as pthread_setname_np
  // rejects longer names instead of shortening them.
  const Row rows[] = {{ApiKind::Me, "api-Me"},
                      {ApiKind::DesktopPoll, "api-DesktopPoll"},
                      {ApiKind::SyncScenariosPull, "api-SyncScenari"}};
  for (const auto& r : rows) {
    auto [tx, rx] = make_channel<ApiReply>();
    // The lambda runs on the job's thread, so the name it returns is that thread's and not the
    // test's.
    ASSERT_TRUE(spawn_api_job(tx, r.kind, [] { return ApiOutcome(json::Value(current_thread_name())); }));
    auto reply = wait_reply(rx);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, r.kind);
    ASSERT_TRUE(reply->outcome.ok());
    EXPECT_EQ(*reply->outcome, r.name);
  }
}

TEST(Job, ExceptionBecomesTheJobsErrorReply) {
  auto [tx, rx] = make_channel<ApiReply>();
  testing::internal::CaptureStderr();
  // An exception that left a thread's function would end the process, so the job has to catch it.
  // The return type is spelled out because a lambda that only throws would be deduced as void.
  ASSERT_TRUE(spawn_api_job(tx, ApiKind::Today, []() -> ApiOutcome { throw std::runtime_error("boom"); }));
  auto reply = wait_reply(rx);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->kind, ApiKind::Today);
  ASSERT_FALSE(reply->outcome.ok());
  EXPECT_TRUE(contains(reply->outcome.error(), "boom")) << reply->outcome.error();
  EXPECT_TRUE(contains(err, "[api] Today -> ERR ")) << err;
  // Exactly one reply.
  std::this_thread::sleep_for(50ms);
  // The pause gives a second reply time to arrive before the channel is checked.
  EXPECT_FALSE(rx.try_recv());
}

TEST(Job, ReplyToAClosedReceiverIsDroppedQuietly) {
  auto [tx, rx] = make_channel<ApiReply>();
  // Closed before the job starts, so its reply is certain to meet a closed receiver.
  rx.close();
  // Written on the job's thread and read here, hence atomic.
  std::atomic<bool> ran{false};
  ASSERT_TRUE(spawn_api_job(tx, ApiKind::Meta, [&ran] {
    ran = true;
    return ApiOutcome(json::Value(1));
  }));
  // No reply can be awaited on a closed channel, so the flag is polled, for about a second at most
  // (500 times 2 ms).
  for (int i = 0; i < 500 && !ran; ++i) std::this_thread::sleep_for(2ms);
  EXPECT_TRUE(ran);
}

// ----- the exchange -----

using Exchange = StandinTest;

TEST_F(Exchange, StatusFailuresAndAnswerBodies) {
  // For failures, an expected text that ends in a colon is only the start of the error; other
  // texts must match in full.
  struct Row {
    int status;
    std::string body;
    bool ok;
    std::string expected;  // the error text (or its start), or the answer's compact JSON
  };
  // An empty body is a parse failure even with 204, as empty text is not JSON. 302 is neither
  // followed nor refused, and its body is read like that of a 200. A repeated key keeps its last
  // value, any JSON value may stand at the top, and 500 nested arrays are too deep.
  const Row rows[] = {
      {401, R"({"code": "invalid_token", "message": "x"})", false, "invalid_token (http 401)"},
      {404, "<!doctype html><p>nope</p>", false, "http 404"},
      {404, "", false, "http 404"},
      {404, "[]", false, "http 404"},
      {404, R"({"code": 404})", false, "http 404"},
      {500, R"({"code": "internal"})", false, "internal (http 500)"},
      {200, "", false, "解析失败:"},
      {204, "", false, "解析失败:"},
      {200, "<html>oops</html>", false, "解析失败:"},
      {200, "{\"a\": \"\xff\"}", false, "解析失败:"},
      {200, std::string(500, '[') + std::string(500, ']'), false, "解析失败:"},
      {200, R"({"a": 1, "a": 2})", true, R"({"a":2})"},
      {200, "null", true, "null"},
      {200, "[]", true, "[]"},
      {200, "42", true, "42"},
      {200, R"({"ok": true})", true, R"({"ok":true})"},
      {302, "{}", true, "{}"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.status) + " " + r.body.substr(0, 40));
    server.set_answer("GET", "/api/v1/meta", r.status, r.body);
    auto out = http_get_json(base, "/api/v1/meta", std::nullopt, quick());
    ASSERT_EQ(out.ok(), r.ok) << (out.ok() ? json::dump(*out) : out.error());
    if (r.ok) {
      EXPECT_EQ(json::dump(*out), r.expected);
    } else if (r.expected.back() == ':') {
      EXPECT_EQ(out.error().rfind(r.expected, 0), 0u) << out.error();
      EXPECT_GT(out.error().size(), r.expected.size()) << "the reader's description follows";
    } else {
      EXPECT_EQ(out.error(), r.expected);
    }
  }
}

TEST_F(Exchange, CredentialHeader) {
  // A missing token and an empty one differ: nullopt sends no Authorization header, an empty
  // string sends the scheme alone.
  auto none = http_get_json(base, "/api/v1/meta", std::nullopt, quick());
  ASSERT_TRUE(none.ok()) << none.error();
  auto empty = http_get_json(base, "/api/v1/meta", std::string(), quick());
  ASSERT_TRUE(empty.ok()) << empty.error();
  auto some = http_get_json(base, "/api/v1/meta", std::string("abc.def"), quick());
  ASSERT_TRUE(some.ok()) << some.error();
  auto reqs = server.http_requests();
  ASSERT_EQ(reqs.size(), 3u);
  EXPECT_FALSE(reqs[0].has_header("Authorization"));
  ASSERT_TRUE(reqs[1].has_header("Authorization"));
  // An empty token still sends the scheme (the server may strip the trailing space).
  EXPECT_EQ(reqs[1].header("Authorization").substr(0, 6), "Bearer");
  // Seven bytes are "Bearer" and one space.
  EXPECT_LE(reqs[1].header("Authorization").size(), 7u);
  EXPECT_EQ(reqs[2].header("Authorization"), "Bearer abc.def");

  // A token that would break out of its header line is never sent.
  auto bad = http_get_json(base, "/api/v1/meta", std::string("abc\r\nX-Evil: 1"), quick());
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("网络错误:", 0), 0u);
  // Still three records, so the refusal came before anything was sent.
  EXPECT_EQ(server.http_requests().size(), 3u);
}

TEST_F(Exchange, MethodTextSelectsTheMethod) {
  struct Row {
    const char* method;
    const char* sent;
  };
  // The match is exact and case-sensitive. Any other text, "GET" and the empty one included, falls
  // back to POST, and the body is sent in each case.
  const Row rows[] = {{"PUT", "PUT"}, {"DELETE", "DELETE"}, {"POST", "POST"}, {"put", "POST"},
                      {"delete", "POST"}, {"GET", "POST"}, {"", "POST"}};
  json::Value body = json::Value::object();
  body["x"] = 1;
  for (const auto& r : rows) {
    server.clear_records();
    auto out = http_send_json(base, "/api/v1/echo", r.method, std::nullopt, body, quick());
    ASSERT_FALSE(out.ok());  // unknown path: 404, but the request is what counts
    auto reqs = server.http_requests();
    ASSERT_EQ(reqs.size(), 1u) << r.method;
    EXPECT_EQ(reqs[0].method, r.sent) << r.method;
    EXPECT_EQ(reqs[0].body, R"({"x":1})") << r.method;
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json") << r.method;
  }
}

TEST_F(Exchange, HangingServerEndsWithNetworkErrorAfterTheTimeout) {
  server.set_hang("GET", "/api/v1/meta");
  auto start = std::chrono::steady_clock::now();
  auto out = http_get_json(base, "/api/v1/meta", std::nullopt, quick(300ms));
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().rfind("网络错误:", 0), 0u) << out.error();
  // Far above the 300 ms timeout, so a slow machine does not fail the test, yet low enough to show
  // that the timeout ended the wait.
  EXPECT_LT(took, 5s);
}

TEST_F(Exchange, StalledConnectionAlsoTimesOut) {
  // Set for connections as a whole rather than for one route; the same 300 ms limit has to end
  // this case too.
  server.set_stall_connections(true);
  auto out = http_send_json(base, "/api/v1/auth/guest", "POST", std::nullopt, json::Value::object(), quick(300ms));
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().rfind("网络错误:", 0), 0u) << out.error();
}

TEST_F(Exchange, ClosedConnectionAndRefusedPortNeverNameTheAddress) {
  server.set_close("GET", "/api/v1/meta");
  auto closed = http_get_json(base, "/api/v1/meta", std::nullopt, quick());
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().rfind("网络错误:", 0), 0u) << closed.error();

  // Read while the server is still up, for the comparison after it has stopped.
  const std::string port = std::to_string(server.port());
  server.stop();
  const std::string code = "0123456789abcdef0123456789abcdef";
  // The code is part of the path, so an error text that quoted the address would give it away.
  auto refused = http_get_json(base, "/api/v1/desktop_login/" + code, std::nullopt, quick());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("网络错误:", 0), 0u) << refused.error();
  for (const std::string& secret : {std::string("127.0.0.1"), port, code})
    EXPECT_FALSE(contains(refused.error(), secret)) << refused.error();
}

TEST_F(Exchange, OversizedAnswerIsRefused) {
  // With its two quotes the answer has 2002 bytes, above the limit of 1024; the later one has 1002
  // and passes.
  std::string big = "\"" + std::string(2000, 'x') + "\"";
  server.set_answer("GET", "/api/v1/meta", 200, big);
  HttpOptions small = quick();
  small.max_answer_bytes = 1024;
  auto out = http_get_json(base, "/api/v1/meta", std::nullopt, small);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().rfind("网络错误:", 0), 0u) << out.error();
  // The same limit holds for an error answer.
  server.set_answer("GET", "/api/v1/meta", 500, big);
  EXPECT_FALSE(http_get_json(base, "/api/v1/meta", std::nullopt, small).ok());
  // Just under the limit passes.
  server.set_answer("GET", "/api/v1/meta", 200, "\"" + std::string(1000, 'x') + "\"");
  auto under = http_get_json(base, "/api/v1/meta", std::nullopt, small);
  EXPECT_TRUE(under.ok()) << under.error();
}

TEST_F(Exchange, DefaultCapRefusesAThirtyThreeMebibyteAnswer) {
  // 33 << 20 is 34,603,008 characters, above the 33,554,432 bytes of 32 MiB. quick() leaves
  // max_answer_bytes at its default, and the 20 seconds leave time for the transfer.
  std::string big = "\"" + std::string((33u << 20), 'x') + "\"";
  server.set_answer("GET", "/api/v1/meta", 200, big);
  auto out = http_get_json(base, "/api/v1/meta", std::nullopt, quick(20s));
  ASSERT_FALSE(out.ok());
  EXPECT_TRUE(contains(out.error(), "32 MiB")) << out.error();
}

TEST_F(Exchange, DotSegmentsReachTheServerUnfolded) {
  (void)http_get_json(base, "/api/v1/user_data/scenario/../../me", std::nullopt, quick());
  auto reqs = server.http_requests();
  ASSERT_EQ(reqs.size(), 1u);
  // A client that folds dot segments would have asked for /api/v1/me, a different route. The
  // result of the call is ignored, because only the recorded target counts.
  EXPECT_EQ(reqs[0].target, "/api/v1/user_data/scenario/../../me");
}

TEST(ExchangeTls, VerifiesTheServerCertificate) {
  standin::StandinServer tls;
  ASSERT_TRUE(tls.start(0, true)) << tls.error();
  ASSERT_EQ(tls.base_url().rfind("https://", 0), 0u);
  // The system store does not know the stand-in's throw-away authority.
  auto refused = http_get_json(tls.base_url(), "/api/v1/meta", std::nullopt, quick());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("网络错误:", 0), 0u) << refused.error();
  // The same request with only ca_file added succeeds, which ties the earlier refusal to the
  // unknown authority.
  HttpOptions trusted = quick();
  trusted.ca_file = tls.ca_file();
  auto ok = http_get_json(tls.base_url(), "/api/v1/meta", std::nullopt, trusted);
  EXPECT_TRUE(ok.ok()) << ok.error();
}

TEST(ExchangeScheme, OnlyHttpAndHttps) {
  // Base and path join to the name of a local file, so a client that accepted this scheme could
  // return its contents; the call must end as a network error.
  auto out = http_get_json("file:///etc", "/passwd", std::nullopt, quick());
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().rfind("网络错误:", 0), 0u) << out.error();
}

}  // namespace
