// The stand-in's HTTP side, driven with plain libcurl.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "standin.hpp"
#include "test_util.hpp"

using namespace standin_test;
using namespace std::chrono_literals;

namespace {

// Constructed during static initialisation, so libcurl's global setup is done before main starts a
// test and before another thread can touch the library.
struct CurlInit {
  CurlInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
} curl_init;

// gtest builds a fresh fixture for each test, so the overrides, records, stored items and tokens
// that one test leaves on its server never reach the next.
class Http : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so tests can rely on a running server and
  // a valid guest token. The login is itself a request to the server, which matters to tests that
  // count or index recorded requests.
  void SetUp() override {
    ASSERT_TRUE(server.start()) << server.error();
    HttpResult r = http("POST", url("/api/v1/auth/guest"), "{}");
    ASSERT_EQ(r.status, 200) << r.body;
    token = r.json()["token"].get<std::string>();
  }
  std::string url(const std::string& path) const { return server.base_url() + path; }
  // Sends the fixture's token even to routes that need no login; a test that wants other
  // credentials calls http() directly.
  HttpResult get(const std::string& path) { return http("GET", url(path), "", {"Authorization: Bearer " + token}); }
  HttpResult send(const std::string& method, const std::string& path, const std::string& body) {
    return http(method, url(path), body, {"Authorization: Bearer " + token});
  }

  standin::StandinServer server;
  std::string token;
};

bool is_u(const Json& j) { return j.is_number_unsigned(); }
// Accepts integers and floats alike, so an average that happens to be written as 0 still passes.
bool is_num(const Json& j) { return j.is_number(); }
bool is_str(const Json& j) { return j.is_string(); }

// One row of the table below. The path may carry a query string, and bearer says whether the route
// must refuse a request without a valid token.
struct Endpoint {
  const char* path;
  bool bearer;
  std::function<bool(const Json&)> shape;  // the members the client reads, with their types
};

// gtest finds this overload by argument-dependent lookup and prints the path as the parameter of a
// failing case; without it the struct would be dumped as raw bytes.
void PrintTo(const Endpoint& e, std::ostream* os) { *os << e.path; }

// Both parameterised tests run once for each row, so a new route is covered by adding a row. A
// shape returns false on a mismatch; a get<> on a value of the wrong type throws instead, which
// gtest also reports as a failure.
const Endpoint kEndpoints[] = {
    {"/api/v1/me", true, [](const Json& j) { return is_str(j["user_id"]) && j["profile"].is_object(); }},
    {"/api/v1/stats/overview", true,
     [](const Json& j) {
       // The three colours must partition the total: with green 6, yellow 3 and red 1, total has
       // to be 10.
       return is_u(j["total"]) && j["green"].get<std::uint64_t>() + j["yellow"].get<std::uint64_t>() +
                                          j["red"].get<std::uint64_t>() == j["total"].get<std::uint64_t>() &&
              is_num(j["avg_ev_loss_bb"]) && !j["top_leaks"].empty() && is_str(j["top_leaks"][0][0]) &&
              is_u(j["top_leaks"][0][1]);
     }},
    {"/api/v1/heatmap", true,
     [](const Json& j) {
       if (j["cells"].size() != 4) return false;
       for (auto& c : j["cells"])
         if (!is_str(c["street"]) || !is_u(c["samples"]) || !is_num(c["avg_ev_loss_bb"]) || !c["greyed_out"].is_boolean())
           return false;
       return true;
     }},
    {"/api/v1/rating", true,
     [](const Json& j) {
       return is_num(j["rating"]) && is_num(j["rd"]) && is_u(j["effective"]) && is_str(j["status"]["kind"]) &&
              is_u(j["status"]["remaining"]) && is_str(j["status"]["dan"]);
     }},
    {"/api/v1/meta", false,
     [](const Json& j) {
       // rfind with position 0 can match only at the start of the string, so this is a prefix
       // test. Comparing maintenance with false also demands a real boolean, as null or 0 would
       // not be equal.
       return is_str(j["client"]["latest"]) && j["maintenance"] == false && j["announcement"]["enabled"].is_boolean() &&
              is_str(j["announcement"]["text"]) && j["announcement"]["link"].get<std::string>().rfind("https://", 0) == 0;
     }},
    {"/api/v1/baseline", false,
     [](const Json& j) {
       // The comparison is strict, so two equal gates fail as well as reversed ones.
       return j["streets"].size() == 4 && j["streets"][0]["covered"].is_boolean() && is_str(j["method"]) &&
              is_str(j["baseline_version"]) && is_str(j["strategy_kind"]) &&
              j["verdict_gates_bb"]["a_max"].get<double>() < j["verdict_gates_bb"]["b_max"].get<double>();
     }},
    {"/api/v1/courses", false,
     [](const Json& j) {
       for (auto& c : j["courses"]) {
         if (!is_str(c["id"]) || !is_str(c["title"]) || !is_str(c["subtitle"]) || c["scenarios"].empty()) return false;
         for (auto& s : c["scenarios"]) {
           // The conversion to std::string throws if street is not a string, so it needs no is_str
           // check of its own.
           std::string st = s["street"];
           if (!is_str(s["id"]) || !is_str(s["label"]) || !is_str(s["note"]) || !is_num(s["difficulty"]) ||
               (st != "preflop" && st != "flop" && st != "turn" && st != "river"))
             return false;
         }
       }
       // An empty list would pass the loop without a single check, hence this last condition.
       return !j["courses"].empty();
     }},
    {"/api/v1/diagnosis", true,
     [](const Json& j) {
       return j["top3"].size() == 3 && is_str(j["top3"][0]["label"]) && is_num(j["top3"][0]["ev_loss_bb100"]) &&
              is_u(j["top3"][0]["n"]);
     }},
    {"/api/v1/preflop_stats", true,
     [](const Json& j) {
       // Walks spot, then hand, then counters. The three actions must add up to n: raise 5, call 3
       // and fold 2 need n to be 10.
       for (auto& [spot, chart] : j["charts"].items())
         for (auto& [hand, c] : chart.items())
           if (c["raise"].get<std::uint64_t>() + c["call"].get<std::uint64_t>() + c["fold"].get<std::uint64_t>() !=
                   c["n"].get<std::uint64_t>() || !is_num(c["ev_loss"]))
             return false;
       // Naming two spots keeps an empty charts object from passing, and covers both an opening
       // key and a "-vs-" key.
       return j["charts"].contains("UTG") && j["charts"].contains("BB-vs-UTG");
     }},
    {"/api/v1/leak_trend?days=14", true,
     [](const Json& j) {
       // The length must equal the days value in this row's query, so the two 14s change together.
       return j["series"].size() == 14 && is_num(j["series"][0]["avg_ev_loss_bb"]) && is_str(j["bucket"]["street"]) &&
              is_str(j["bucket"]["position"]) && is_str(j["bucket"]["attribution"]);
     }},
    {"/api/v1/today", true,
     [](const Json& j) {
       return j["fallback"] == false && is_str(j["focus"]["headline"]) && j["actions"][0]["kind"] == "match" &&
              is_u(j["actions"][0]["count"]);
     }},
    {"/api/v1/rating/history", true,
     [](const Json& j) {
       auto& e = j["events"][0];
       // This is exact floating-point equality, so the default answer needs values whose
       // difference is exact. 1510.5 - 1500.25 == 10.25 holds, while 0.3 - 0.1 == 0.2 does not.
       return is_str(j["current"]["tier"]) && is_u(e["ts"]) && is_u(e["effective_decisions"]) &&
              e["after"].get<double>() - e["before"].get<double>() == e["delta"].get<double>();
     }},
    {"/api/v1/rating/benchmark", true,
     [](const Json& j) { return j.is_array() && !j.empty() && is_str(j[0]["tier"]) && is_str(j[0]["desc"]); }},
    {"/api/v1/progress/weekly", true,
     [](const Json& j) {
       return is_str(j["start"]) && is_u(j["hands"]) && is_num(j["bb100"]) && !j["leaks_improved"].empty() &&
              is_u(j["leaks_resolved"][0]["resolved_at"]) && is_str(j["next"][0]);
     }},
    {"/api/v1/leak_map", true,
     [](const Json& j) {
       for (auto& c : j["cells"])
         if (!is_str(c["street"]) || !is_str(c["scenario"]) || !is_u(c["n"]) || !is_num(c["ev_loss_bb100"])) return false;
       return j["cells"].size() >= 4;
     }},
    {"/api/v1/user_data/session?limit=200", true, [](const Json& j) { return j["items"].is_array(); }},
    {"/api/v1/user_data/hand?limit=200", true, [](const Json& j) { return j["items"].is_array(); }},
    {"/api/v1/user_data/scenario?limit=200", true, [](const Json& j) { return j["items"].is_array(); }},
};

// Http already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class Endpoints : public Http, public ::testing::WithParamInterface<Endpoint> {};

TEST_P(Endpoints, DefaultAnswerHasTheMembersTheClientReads) {
  const Endpoint& e = GetParam();
  HttpResult r = get(e.path);
  ASSERT_EQ(r.code, CURLE_OK);
  ASSERT_EQ(r.status, 200) << r.body;
  Json j = r.json();
  // A discarded value means that the body did not parse. Stopping here keeps the shape function
  // from indexing into something that is no object.
  ASSERT_FALSE(j.is_discarded()) << r.body;
  EXPECT_TRUE(e.shape(j)) << r.body;
}

TEST_P(Endpoints, BearerRoutesRefuseAMissingUnknownOrExpiredToken) {
  const Endpoint& e = GetParam();
  // No header at all, a token the server never issued, and the real token without its "Bearer "
  // scheme. The token is still live at this point, so the third case can fail only because of the
  // header's form.
  std::vector<std::vector<std::string>> bad = {{}, {"Authorization: Bearer nope"}, {"Authorization: " + token}};
  if (!e.bearer) {
    // Routes without a login answer whatever credential comes along.
    for (auto& h : bad) EXPECT_EQ(http("GET", url(e.path), "", h).status, 200);
    return;
  }
  for (auto& h : bad) {
    HttpResult r = http("GET", url(e.path), "", h);
    EXPECT_EQ(r.status, 401);
    // Compares the whole body, so an extra member beside code would fail too.
    EXPECT_EQ(r.json(), Json({{"code", "invalid_token"}}));
  }
  // Has to come after the loop: from here on the fixture's token is dead, and get() shows that a
  // well-formed header with a once valid token is refused.
  server.expire_token(token);
  HttpResult r = get(e.path);
  EXPECT_EQ(r.status, 401);
  EXPECT_EQ(r.json()["code"], "invalid_token");
}

INSTANTIATE_TEST_SUITE_P(All, Endpoints, ::testing::ValuesIn(kEndpoints));

TEST_F(Http, GuestLoginIssuesDistinctTokensThatReachTheAccount) {
  HttpResult a = http("POST", url("/api/v1/auth/guest"), "{}");
  HttpResult b = http("POST", url("/api/v1/auth/guest"), "{}");
  ASSERT_EQ(a.status, 200);
  EXPECT_EQ(a.json()["kind"], "guest");
  EXPECT_NE(a.json()["token"], b.json()["token"]);
  EXPECT_NE(a.json()["user_id"], b.json()["user_id"]);
  // Uses the first token after the second login, which shows that a new guest does not invalidate
  // an earlier one.
  HttpResult me = http("GET", url("/api/v1/me"), "", {"Authorization: Bearer " + a.json()["token"].get<std::string>()});
  EXPECT_EQ(me.json()["user_id"], a.json()["user_id"]);
  // A known path with the wrong method gives 405 rather than 404, and a body that is valid JSON
  // but no object gives 400.
  EXPECT_EQ(http("GET", url("/api/v1/auth/guest")).status, 405);
  EXPECT_EQ(http("POST", url("/api/v1/auth/guest"), "[1]").status, 400);
}

TEST_F(Http, ProfileUpdateShowsInTheAccountAndRefusesBadValues) {
  EXPECT_FALSE(get("/api/v1/me").json()["profile"].contains("nickname"));
  EXPECT_EQ(send("PUT", "/api/v1/profile", R"({"nickname":"阿明","level":"reg"})").status, 200);
  Json me = get("/api/v1/me").json();
  EXPECT_EQ(me["profile"]["nickname"], "阿明");
  EXPECT_EQ(me["profile"]["level"], "reg");
  EXPECT_EQ(send("PUT", "/api/v1/profile", R"({"level":"pro"})").status, 400);
  EXPECT_EQ(send("PUT", "/api/v1/profile", R"({"nickname":null})").status, 400);
  EXPECT_EQ(send("POST", "/api/v1/profile", "{}").status, 405);
  // Still "reg" from the accepted update, so the refused requests in between changed nothing.
  EXPECT_EQ(get("/api/v1/me").json()["profile"]["level"], "reg");
}

TEST_F(Http, UnknownPathsAre404WithACode) {
  // get() sends a valid token, so the 404 cannot be confused with an authentication failure.
  for (const char* p : {"/api/v1/nothing", "/api/v2/me", "/favicon.ico", "/api/v1/user_data/other"}) {
    HttpResult r = get(p);
    EXPECT_EQ(r.status, 404) << p;
    EXPECT_EQ(r.json()["code"], "not_found") << p;
  }
}

TEST_F(Http, OverridesReplaceStatusAndBodyForTheirRouteOnly) {
  // The body is given as raw text and comes back byte for byte, whereas set_error takes a code and
  // yields a {"code": ...} object.
  server.set_answer("GET", "/api/v1/today", 200, "{\"actions\":null}");
  server.set_error("GET", "/api/v1/rating", 503, "maintenance");
  EXPECT_EQ(get("/api/v1/today").body, "{\"actions\":null}");
  HttpResult r = get("/api/v1/rating");
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.json(), Json({{"code", "maintenance"}}));
  EXPECT_EQ(get("/api/v1/heatmap").status, 200);
  // An override is matched on the path without the query.
  server.set_error("GET", "/api/v1/user_data/hand", 404, "not_found");
  EXPECT_EQ(get("/api/v1/user_data/hand?limit=200").status, 404);
  // Limited overrides fall back to the default answer.
  standin::Override once;
  once.status = 500;
  once.body = "not json";
  once.times = 1;
  // The "*" matches any method, here GET. With times at 1, the first request gets "not json" and
  // the second gets the default 200 again.
  server.set_override("*", "/api/v1/meta", once);
  EXPECT_EQ(get("/api/v1/meta").body, "not json");
  EXPECT_EQ(get("/api/v1/meta").status, 200);
  server.clear_overrides();
  // The 503 set at the top had no limit, so this 200 is due to clear_overrides.
  EXPECT_EQ(get("/api/v1/rating").status, 200);
}

TEST_F(Http, DelayedHangingAndClosingAnswers) {
  server.set_delay("GET", "/api/v1/meta", 300ms);
  // Taken before the request is sent. Only a lower bound is checked, so a slow machine cannot make
  // the test fail.
  auto t0 = std::chrono::steady_clock::now();
  HttpResult r = get("/api/v1/meta");
  EXPECT_EQ(r.status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 300ms);

  server.set_hang("GET", "/api/v1/heatmap");
  r = http("GET", url("/api/v1/heatmap"), "", {"Authorization: Bearer " + token}, "", 400);
  EXPECT_EQ(r.code, CURLE_OPERATION_TIMEDOUT);
  // A hanging request does not block the others.
  EXPECT_EQ(get("/api/v1/rating").status, 200);

  server.set_close("POST", "/api/v1/auth/guest");
  r = http("POST", url("/api/v1/auth/guest"), "{}");
  // libcurl reports this code when the connection closes before a single response byte arrives,
  // which sets it apart from the timeout above.
  EXPECT_EQ(r.code, CURLE_GOT_NOTHING);
  // The five are the login in SetUp, the delayed meta, the hanging heatmap, rating and the closed
  // login. Requests that never got a proper answer are therefore counted as well.
  EXPECT_TRUE(server.wait_http_requests(5, 1s));
}

TEST_F(Http, StalledConnectionsAreAcceptedButNeverRead) {
  server.set_stall_connections(true);
  std::size_t before = server.http_requests().size();
  HttpResult r = http("GET", url("/api/v1/meta"), "", {}, "", 400);
  EXPECT_EQ(r.code, CURLE_OPERATION_TIMEDOUT);
  // The client connected and timed out, yet the count has not moved: a request that is never read
  // is never recorded.
  EXPECT_EQ(server.http_requests().size(), before);
  server.set_stall_connections(false);
  EXPECT_EQ(get("/api/v1/meta").status, 200);
}

TEST_F(Http, RecordsHoldTheRequestAsReceived) {
  // Drops the login made by SetUp, so that index 0 is the PUT below.
  server.clear_records();
  send("PUT", "/api/v1/profile", R"({"nickname":"x"})");
  get("/api/v1/user_data/scenario/./../a%20b?limit=200&x=%2F");
  auto recs = server.http_requests();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].method, "PUT");
  EXPECT_EQ(recs[0].target, "/api/v1/profile");
  EXPECT_EQ(recs[0].body, R"({"nickname":"x"})");
  // The lookup ignores case: the header was sent as "Authorization" and is asked for in lower
  // case.
  EXPECT_EQ(recs[0].header("authorization"), "Bearer " + token);
  EXPECT_EQ(recs[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(recs[0].has_header("apikey"));
  EXPECT_EQ(recs[1].method, "GET");
  // The target is kept raw, with dot segments and percent escapes untouched. libcurl collapses
  // "/./" and "/../" by default, so this also depends on the http helper sending the path as it
  // is.
  EXPECT_EQ(recs[1].target, "/api/v1/user_data/scenario/./../a%20b?limit=200&x=%2F");
  // Path and query are the target split at the question mark, which belongs to neither, and both
  // stay undecoded.
  EXPECT_EQ(recs[1].path, "/api/v1/user_data/scenario/./../a%20b");
  EXPECT_EQ(recs[1].query, "limit=200&x=%2F");
  EXPECT_TRUE(recs[1].body.empty());
  EXPECT_LE(recs[0].time, recs[1].time);
  server.clear_records();
  EXPECT_TRUE(server.http_requests().empty());
}

TEST_F(Http, DesktopLoginPollWaitsUntilTheCodeIsApproved) {
  const std::string code = "0123456789abcdef0123456789abcdef";
  HttpResult r = http("GET", url("/api/v1/desktop_login/" + code));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.json()["status"], "pending");
  const std::string blob = R"({"token":"t-1","kind":"supabase","user_id":"u-1"})";
  server.approve_desktop_login(code, blob);
  r = http("GET", url("/api/v1/desktop_login/" + code));
  // The blob returns as a JSON string holding the approved text, not as a nested object, so the
  // client has to parse it a second time.
  EXPECT_EQ(r.json(), Json({{"status", "ok"}, {"blob", blob}}));
  // Other codes stay pending; malformed codes are refused.
  EXPECT_EQ(http("GET", url("/api/v1/desktop_login/ffffffffffffffffffffffffffffffff")).json()["status"], "pending");
  // A code is exactly 32 lower-case hex digits. These three break that by upper case, by length 4
  // and by length 33.
  for (const char* bad : {"0123456789ABCDEF0123456789ABCDEF", "0123", "0123456789abcdef0123456789abcdef0"})
    EXPECT_EQ(http("GET", url(std::string("/api/v1/desktop_login/") + bad)).status, 400) << bad;
}

TEST_F(Http, WebSignInPageApprovesTheCodeWithAHostedAuthBlob) {
  const std::string code = "fedcba9876543210fedcba9876543210";
  // Fetching the page is what approves the code; no call to approve_desktop_login is made in this
  // test.
  HttpResult page = http("GET", url("/?desktop_login=" + code));
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<p>"), std::string::npos);
  Json poll = http("GET", url("/api/v1/desktop_login/" + code)).json();
  ASSERT_EQ(poll["status"], "ok");
  // JSON is nested as text on three levels: the poll answer holds the blob as a string, and each
  // entry under keys is a string that must be parsed again.
  Json blob = Json::parse(poll["blob"].get<std::string>());
  Json login = Json::parse(blob["keys"]["tavro-guest-token"].get<std::string>());
  Json session = Json::parse(blob["keys"]["tavro-supabase-session"].get<std::string>());
  EXPECT_EQ(login["kind"], "supabase");
  EXPECT_EQ(http("GET", url("/api/v1/me"), "", {"Authorization: Bearer " + login["token"].get<std::string>()}).status,
            200);
  // The session's refresh token must be one that the hosted-auth route knows, so a client signed
  // in through the page can renew later.
  HttpResult renew = http("POST", url("/auth/v1/token?grant_type=refresh_token"),
                          Json{{"refresh_token", session["refresh_token"]}}.dump(), {"apikey: " + server.auth_apikey()});
  EXPECT_EQ(renew.status, 200) << renew.body;
}

TEST_F(Http, HostedAuthRotatesRefreshTokensAndFeedsTheSecondStep) {
  const std::string ep = url("/auth/v1/token?grant_type=refresh_token");
  const std::string key = "apikey: " + server.auth_apikey();
  EXPECT_EQ(server.auth_apikey().size(), 46u);
  std::string rt = server.add_refresh_token();
  std::string body = Json{{"refresh_token", rt}}.dump();

  EXPECT_EQ(http("POST", ep, body).status, 401);                                   // no apikey
  EXPECT_EQ(http("POST", ep, body, {"apikey: wrong"}).status, 401);
  // The apikey is right here; the additional Authorization header alone causes the refusal.
  EXPECT_EQ(http("POST", ep, body, {key, "Authorization: Bearer " + token}).status, 401);
  EXPECT_EQ(http("POST", ep, R"({"refresh_token":""})", {key}).status, 400);
  EXPECT_EQ(http("POST", ep, R"({"refresh_token":"unknown"})", {key}).status, 400);
  EXPECT_EQ(http("POST", url("/auth/v1/token?grant_type=password"), body, {key}).status, 400);

  // The same token is still good after all the refusals above, so a failed attempt must not use it
  // up.
  HttpResult r = http("POST", ep, body, {key});
  ASSERT_EQ(r.status, 200) << r.body;
  Json j = r.json();
  ASSERT_TRUE(j["access_token"].is_string());
  ASSERT_TRUE(j["refresh_token"].is_string());
  EXPECT_NE(j["refresh_token"], rt);
  EXPECT_EQ(http("POST", ep, body, {key}).status, 400) << "a used refresh token must not work twice";
  // The replacement from the first renewal works in its turn, so a client must store the new token
  // after each renewal.
  EXPECT_EQ(http("POST", ep, Json{{"refresh_token", j["refresh_token"]}}.dump(), {key}).status, 200);

  // The access token comes from the first renewal and is still accepted after the second one.
  const std::string step2 = Json{{"access_token", j["access_token"]}}.dump();
  EXPECT_EQ(http("POST", url("/api/v1/auth/supabase"), R"({"access_token":"forged"})").status, 401);
  r = http("POST", url("/api/v1/auth/supabase"), step2);
  ASSERT_EQ(r.status, 200) << r.body;
  std::string bearer = r.json()["token"];
  HttpResult me = http("GET", url("/api/v1/me"), "", {"Authorization: Bearer " + bearer});
  EXPECT_EQ(me.status, 200);
  EXPECT_EQ(me.json()["user_id"], r.json()["user_id"]);
  EXPECT_EQ(http("POST", url("/api/v1/auth/supabase"), step2).status, 401) << "access tokens are single use here";
}

TEST_F(Http, SyncUploadsPullsAndDeletes) {
  Json items = Json::array({{{"key", "1766700000"}, {"payload", {{"hands", 3}}}, {"saved_at", 1766700000}},
                            {{"key", "my scenario 中"}, {"payload", {{"deals", 8}}}, {"saved_at", 5}}});
  // The inner braces make a one-element array. Json{{"items", items[0]}} would put the bare object
  // there, which is among the refused forms below.
  EXPECT_EQ(send("POST", "/api/v1/user_data/session", Json{{"items", {items[0]}}}.dump()).status, 200);
  EXPECT_EQ(send("POST", "/api/v1/user_data/scenario", Json{{"items", {items[1]}}}.dump()).status, 200);
  // The misspelt form and malformed items are refused, and store nothing.
  for (std::string bad : {Json{{"item", {items[0]}}}.dump(), Json{{"item", items[0]}}.dump(),
                          Json{{"items", items[0]}}.dump(), Json{{"items", {{{"key", 3}, {"saved_at", 1}, {"payload", 1}}}}}.dump(),
                          Json{{"items", {{{"key", "k"}, {"saved_at", -1}, {"payload", 1}}}}}.dump(),
                          Json{{"items", {items[0]}}, {"item", {items[0]}}}.dump(), std::string("not json")}) {
    HttpResult r = send("POST", "/api/v1/user_data/hand", bad);
    // Besides the wrong names and containers, the list has a numeric key, a negative saved_at, and
    // a body with both item and items, which is refused although its items part is valid.
    EXPECT_EQ(r.status, 400) << bad;
    EXPECT_EQ(r.json()["code"], "bad_request");
  }
  EXPECT_TRUE(server.sync_items("hand").empty());

  Json pulled = get("/api/v1/user_data/session?limit=200").json();
  ASSERT_EQ(pulled["items"].size(), 1u);
  EXPECT_EQ(pulled["items"][0], items[0]);  // the payload comes back as a JSON value
  // Seeds an item on the server side, with the payload given as JSON text. The session then holds
  // two items, so limit=1 must cut the answer to one.
  server.put_sync_item("session", {"1766800000", 1766800000, R"({"hands":5})"});
  EXPECT_EQ(get("/api/v1/user_data/session?limit=1").json()["items"].size(), 1u);
  EXPECT_EQ(get("/api/v1/user_data/session?limit=200").json()["items"].size(), 2u);

  // An upload that waits for "100 Continue" (libcurl's way with larger bodies) is stored whole.
  Json big = Json::array();
  for (int i = 0; i < 200; ++i)
    big.push_back({{"key", "h" + std::to_string(i)}, {"payload", {{"text", std::string(100, 'x')}}}, {"saved_at", i}});
  HttpResult up = http("POST", url("/api/v1/user_data/hand"), Json{{"items", big}}.dump(),
                       {"Authorization: Bearer " + token, "Expect: 100-continue"});
  EXPECT_EQ(up.code, CURLE_OK);
  EXPECT_EQ(up.status, 200);
  // Nothing was stored under hand before and the keys h0 to h199 are distinct, so the count is
  // exactly 200.
  EXPECT_EQ(server.sync_items("hand").size(), 200u);
  EXPECT_EQ(server.http_requests().back().header("expect"), "100-continue");
  EXPECT_EQ(server.http_requests().back().body, (Json{{"items", big}}.dump()));

  // The key in the path is percent-decoded before the lookup: %20 is a space and %E4%B8%AD the
  // UTF-8 bytes of 中, which gives the key uploaded above.
  EXPECT_EQ(send("DELETE", "/api/v1/user_data/scenario/my%20scenario%20%E4%B8%AD", "{}").status, 200);
  EXPECT_TRUE(server.sync_items("scenario").empty());
  // "%zz" is no valid escape, so the request is refused as malformed instead of being looked up
  // literally.
  EXPECT_EQ(send("DELETE", "/api/v1/user_data/scenario/bad%zz", "{}").status, 400);
  // The key exists in session, so the 405 shows that this kind does not accept DELETE, unlike
  // scenario.
  EXPECT_EQ(send("DELETE", "/api/v1/user_data/session/1766700000", "{}").status, 405);
}

}  // namespace
