// State, HTTP routes with their canned answers, and the WebSocket message dispatch of the stand-in.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "standin_core.hpp"

namespace standin::detail {

namespace {

// Used to compare header names, which are case-insensitive in HTTP. The cast matters because
// std::tolower is undefined for negative char values.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Sets status and body; mode, delay and content type keep the defaults of HttpOut.
HttpOut json_out(int status, const Json& body) {
  HttpOut o;
  o.status = status;
  o.body = body.dump();
  return o;
}

HttpOut error_out(int status, const std::string& code) { return json_out(status, {{"code", code}}); }

// Parses a request body; nullopt when it is not JSON.
std::optional<Json> parse_body(const std::string& body) {
  // The false turns exceptions off, so bad text comes back as a discarded value.
  Json j = Json::parse(body, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// Returns the first match as sent, without percent-decoding. A missing name and an empty value
// both give "". For "a=1&limit=20" and "limit", the first part ends at 3, the second starts at 4
// and yields "20".
std::string query_value(const std::string& query, const std::string& name) {
  std::size_t pos = 0;
  while (pos <= query.size()) {
    std::size_t amp = query.find('&', pos);
    std::string part = query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    std::size_t eq = part.find('=');
    if (part.substr(0, eq) == name) return eq == std::string::npos ? std::string() : part.substr(eq + 1);
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return {};
}

// Decodes once and leaves '+' alone: "a%2Fb" becomes "a/b". A '%' without two hex digits after it,
// as in "%4", fails the whole string.
std::optional<std::string> percent_decode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
      return std::nullopt;
    out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

// Lower-case digits only; an upper-case code is refused.
bool is_hex32(const std::string& s) {
  return s.size() == 32 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// ---- canned answers ---------------------------------------------------------------------------

Json overview_answer() {
  // The colours add up to the total: 96 + 34 + 18 = 148. The explicit Json::array calls are
  // needed, since a braced list of pairs that start with a string would become an object.
  return {{"total", 148}, {"green", 96}, {"yellow", 34}, {"red", 18}, {"avg_ev_loss_bb", 0.42},
          {"top_leaks", Json::array({Json::array({"flop_overfold", 9}), Json::array({"turn_thin_value", 6}),
                                      Json::array({"preflop_loose_call", 4})})}};
}

Json heatmap_answer() {
  Json cells = Json::array();
  // One street in each heat band; the river has too few samples and is greyed out.
  const std::tuple<const char*, int, double> rows[] = {
      {"preflop", 64, 0.31}, {"flop", 48, 0.72}, {"turn", 37, 1.35}, {"river", 13, 2.06}};
  // The limit of 30 samples greys out the river (13) and leaves the turn (37) in colour.
  for (auto& [st, n, ev] : rows)
    cells.push_back({{"street", st}, {"samples", n}, {"avg_ev_loss_bb", ev}, {"greyed_out", n < 30}});
  return {{"cells", cells}};
}

// Still calibrating (fewer than 500 effective decisions), while the rating history already names
// the tier: the insights page shows the one, the progress page the other.
Json rating_answer() {
  // The two counts belong together: 148 effective and 352 remaining make the 500.
  return {{"rating", 1512.4}, {"rd", 88.0}, {"effective", 148},
          {"status", {{"kind", "calibrating"}, {"remaining", 352}, {"dan", "白银 II"}}}};
}

Json meta_answer() {
  // The .invalid domain is reserved and does not resolve, so following the link cannot reach a
  // real site.
  return {{"client", {{"latest", "0.3.9"}, {"min", "0.1.0"}}},
          {"maintenance", false},
          {"announcement", {{"enabled", true}, {"text", "本地练习服务器:数据仅用于测试与离线练习"},
                            {"link", "https://example.invalid/standin"}}}};
}

Json baseline_answer() {
  // Nested braces follow the JSON library's rule: a list made up of pairs with a string first
  // becomes an object, other lists become arrays. Here streets is an array of four objects.
  return {{"streets",
           {{{"street", "preflop"}, {"label", "翻前"}, {"source", "翻前策略表"}, {"covered", true}},
            {{"street", "flop"}, {"label", "翻牌"}, {"source", "求解器"}, {"covered", true}},
            {{"street", "turn"}, {"label", "转牌"}, {"source", "求解器"}, {"covered", true}},
            {{"street", "river"}, {"label", "河牌"}, {"source", ""}, {"covered", false}}}},
          {"baseline_version", "2026.12"},
          {"strategy_kind", "gto"},
          {"method", "EV 损失"},
          {"verdict_gates_bb", {{"a_max", 0.3}, {"b_max", 1.0}}}};
}

// The helper gives the scenarios one shape, so a new field is added in one place.
Json courses_answer() {
  auto sc = [](const char* id, const char* label, const char* note, const char* street, double d) {
    return Json{{"id", id}, {"label", label}, {"note", note}, {"street", street}, {"difficulty", d}};
  };
  return {{"courses",
           {{{"id", "c-basics"}, {"title", "翻前基础"}, {"subtitle", "开局范围与防守"},
             {"scenarios", {sc("s-utg-open", "枪口位开局", "只用强牌开局", "preflop", 0.2),
                            sc("s-bb-defend", "大盲防守", "面对按钮位加注", "preflop", 0.4)}}},
            {{"id", "c-postflop"}, {"title", "翻后要点"}, {"subtitle", "持续下注与控池"},
             {"scenarios", {sc("s-cbet-dry", "干燥面持续下注", "小尺度高频率", "flop", 0.5),
                            sc("s-turn-barrel", "转牌二次开火", "选择好的听牌", "turn", 0.7),
                            sc("s-river-value", "河牌薄价值", "对手跟注范围", "river", 0.8)}}}}}};
}

Json diagnosis_answer() {
  return {{"top3",
           {{{"street", "flop"}, {"label", "翻牌过度弃牌"}, {"ev_loss_bb100", 12.4}, {"n", 31}},
            {{"street", "turn"}, {"label", "转牌价值下注过薄"}, {"ev_loss_bb100", 8.1}, {"n", 17}},
            {{"street", "preflop"}, {"label", "翻前跟注过宽"}, {"ev_loss_bb100", 5.6}, {"n", 42}}}}};
}

Json preflop_answer() {
  // In each cell n is the sum of raise, call and fold, as in KQo: 3 + 1 + 3 = 7. Keep that when
  // changing numbers.
  auto cell = [](int n, int raise, int call, int fold, double ev) {
    return Json{{"n", n}, {"raise", raise}, {"call", call}, {"fold", fold}, {"ev_loss", ev}};
  };
  Json charts;
  // Indexing a null value with a string turns it into an object, so charts needs no initial value.
  charts["UTG"] = {{"AA", cell(6, 6, 0, 0, 0.0)}, {"AKs", cell(5, 5, 0, 0, 0.0)},
                   {"KQo", cell(7, 3, 1, 3, 0.21)}, {"72o", cell(9, 0, 1, 8, 0.05)}};
  charts["BTN"] = {{"AA", cell(4, 4, 0, 0, 0.0)}, {"T9s", cell(8, 6, 1, 1, 0.12)},
                   {"K5o", cell(6, 2, 0, 4, 0.18)}};
  charts["SB"] = {{"QJs", cell(5, 3, 2, 0, 0.09)}, {"A2o", cell(4, 1, 1, 2, 0.14)}};
  charts["BB-vs-UTG"] = {{"AQo", cell(6, 2, 4, 0, 0.03)}, {"J8s", cell(5, 0, 3, 2, 0.2)}};
  return {{"charts", charts}};
}

// One point per day, oldest first. Day 0 gives 0.9, day 1 gives 0.9 - 0.03 + 0.08 = 0.95 and day 2
// gives 0.9 - 0.06 - 0.05 = 0.79; the noise repeats every seven days. The result is the same on
// each call.
Json leak_trend_answer(int days) {
  Json series = Json::array();
  // A falling loss with day-to-day noise, so the curve has a shape.
  static const double kNoise[] = {0.0, 0.08, -0.05, 0.06, -0.02, 0.04, -0.06};
  for (int i = 0; i < days; ++i) series.push_back({{"avg_ev_loss_bb", 0.9 - 0.03 * i + kNoise[i % 7]}});
  return {{"series", series}, {"bucket", {{"street", "flop"}, {"position", "BTN"}, {"attribution", "over_fold"}}}};
}

Json today_answer() {
  return {{"fallback", false},
          {"focus", {{"key", "flop_overfold"}, {"label", "翻牌过度弃牌"}, {"reason", "近 7 天该场景 EV 损失最高"},
                     {"headline", "今天练习翻牌防守"}, {"hint", "面对小注时多用跟注防守"}}},
          {"actions", {{{"kind", "match"}, {"count", 20}},
                       {{"kind", "drill"}, {"street", "flop"}, {"count", 10}},
                       {{"kind", "drill"}, {"street", "turn"}, {"count", 5}}}}};
}

// The events form a chain: each before equals the previous after, and the last after (1512.4) is
// the current rating, also given by rating_answer(). The last event leaves out delta and
// effective_decisions, so a reader meets an entry without them.
Json rating_history_answer() {
  return {{"current", {{"rating", 1512.4}, {"rd", 88.0}, {"tier", "白银 II"}}},
          {"events",
           {{{"ts", 1766016000}, {"period", "2026-W51"}, {"before", 1471.0}, {"after", 1490.0},
             {"delta", 19.0}, {"effective_decisions", 58}, {"summary", "翻前范围更稳"}},
            {{"ts", 1766620800}, {"period", "2026-W52"}, {"before", 1490.0}, {"after", 1512.4},
             {"delta", 22.4}, {"effective_decisions", 64}, {"summary", "翻牌防守改善"}},
            {{"ts", 1766707200}, {"period", "2026-W52 复核"}, {"before", 1512.4}, {"after", 1506.1},
             {"delta", -6.3}, {"effective_decisions", 21}, {"summary", "转牌跟注过多"}},
            {{"ts", 1766793600}, {"period", "2026-W53"}, {"before", 1506.1}, {"after", 1512.4},
             {"summary", "样本不足,暂不调整"}}}}};
}

Json benchmark_answer() {
  return Json::array({{{"tier", "青铜"}, {"approx", "刚入门"}, {"desc", "熟悉规则,常犯大错"}},
                      {{"tier", "白银"}, {"approx", "娱乐玩家"}, {"desc", "翻前稳定,翻后偏被动"}},
                      {{"tier", "黄金"}, {"approx", "常规玩家"}, {"desc", "少有大错,能做价值下注"}},
                      {{"tier", "钻石"}, {"approx", "职业水准"}, {"desc", "接近均衡,能针对调整"}}});
}

// The window is the seven days before today (UTC); the resolved leaks are hours and days old.
Json weekly_answer() {
  // Computed from the clock at each call, so the report stays recent whenever the tests run.
  const auto now = std::chrono::system_clock::now();
  const std::int64_t now_s = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  auto day_text = [](std::int64_t unix_s) {
    // Taking off the remainder of a day gives midnight UTC: 1766019600 leaves 3600 and becomes
    // 1766016000.
    std::time_t t = static_cast<std::time_t>(unix_s - unix_s % 86400);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return std::string(buf);
  };
  // Some of the before and after values are written as whole numbers (-12, -8) and go out as JSON
  // integers, the others as fractions.
  return {{"start", day_text(now_s - 7 * 86400)}, {"end", day_text(now_s)}, {"hands", 320}, {"bb100", 4.56},
          {"rating_delta", 12.3},
          {"leaks_improved", {{{"key", "flop_over_fold"}, {"before", -20.5}, {"after", -12}},
                              {{"key", "turn_over_call"}, {"before", -8}, {"after", -9.5}}}},
          {"leaks_resolved", {{{"key", "preflop_passive_line"}, {"resolved_at", now_s - 3 * 3600}},
                              {{"key", "river_missed_value"}, {"resolved_at", now_s - 2 * 86400}}}},
          {"next", {"多练习转牌面对加注", "复习河牌薄价值下注"}}};
}

// The flop vs_cbet and turn barrel rows repeat the figures of diagnosis_answer(): 12.4 over 31 and
// 8.1 over 17.
Json leak_map_answer() {
  Json cells = Json::array();
  // Every chip colour; the losses are in big blinds per 100 hands.
  const std::tuple<const char*, const char*, const char*, int, double> rows[] = {
      {"preflop", "open", "over_call", 42, 0.4},         {"preflop", "defend", "over_fold", 30, 0.9},
      {"flop", "cbet", "over_aggression", 25, 1.6},      {"flop", "vs_cbet", "over_fold", 31, 12.4},
      {"turn", "barrel", "passive_line", 17, 8.1},       {"river", "value", "missed_value", 11, 6.3}};
  for (auto& [st, sc, at, n, ev] : rows)
    cells.push_back({{"street", st}, {"scenario", sc}, {"attribution", at}, {"n", n}, {"ev_loss_bb100", ev}});
  return {{"cells", cells}};
}

// The kinds the user_data routes accept; another kind is answered with 404.
const char* const kKinds[] = {"session", "hand", "scenario"};

bool known_kind(const std::string& k) { return std::find(std::begin(kKinds), std::end(kKinds), k) != std::end(kKinds); }

}  // namespace

// A clock set before 1970 gives 0 instead of wrapping to a huge unsigned number.
std::uint64_t now_ms() {
  auto d = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Wraps a payload in the frame format of the game socket. match_id and seq are present in every
// frame, as null when they do not apply.
std::string envelope(const std::string& t, const Json& payload, const std::optional<std::string>& match_id,
                     std::optional<std::uint64_t> seq) {
  Json e = {{"t", t}, {"payload", payload}, {"ts", now_ms()}, {"v", 1}};
  e["match_id"] = match_id ? Json(*match_id) : Json(nullptr);
  e["seq"] = seq ? Json(*seq) : Json(nullptr);
  return e.dump();
}

// ---- Core ---------------------------------------------------------------------------------------

Core::Core() {
  // A key of the hosted service's publishable form: a fixed prefix and 31 further characters.
  apikey_ = "sb_publishable_standin0123456789abcdefXYZ_-";
  while (apikey_.size() < 46) apikey_ += 'k';
  // One refresh token is valid from the start, before a test adds any.
  refresh_tokens_.insert("standin-refresh-initial");
}

// Finds the account behind the request's token, or null. The first authorization header decides,
// and its scheme must be spelt exactly "Bearer ". Expired tokens stay in tokens_, so expired_ is
// asked as well. Takes no lock: the caller holds mu_, and the pointer refers into tokens_.
const Core::Account* Core::bearer(const HttpIn& in) const {
  for (auto& [name, value] : in.headers) {
    if (lower(name) != "authorization") continue;
    if (value.rfind("Bearer ", 0) != 0) return nullptr;
    auto it = tokens_.find(value.substr(7));
    if (it == tokens_.end() || expired_.count(it->first)) return nullptr;
    return &it->second;
  }
  return nullptr;
}

// The caller holds mu_. The rising counter keeps tokens apart, and the multiplied part only makes
// them look less regular while staying repeatable: the first guest token is
// "standin-guest-0001-9e3779b9". A new account has no nickname and the level "some".
std::string Core::new_token_locked(const std::string& kind, const std::string& user_id) {
  char buf[64];
  std::uint64_t n = ++counter_;
  std::snprintf(buf, sizeof buf, "standin-%s-%04llu-%08llx", kind.c_str(), static_cast<unsigned long long>(n),
                static_cast<unsigned long long>((n * 0x9E3779B97F4A7C15ull) >> 32));
  tokens_[buf] = Account{kind, user_id, std::nullopt, std::string("some")};
  return buf;
}

namespace {
// Splits at the first '?', so later ones stay in the query: "/a?b?c" gives "/a" and "b?c".
void split_target(const std::string& target, std::string& path, std::string& query) {
  path = target;
  query.clear();
  if (auto q = target.find('?'); q != std::string::npos) {
    path = target.substr(0, q);
    query = target.substr(q + 1);
  }
}
}  // namespace

// Logs a request without answering it and without using up an override.
void Core::record_http(const HttpIn& in) {
  std::lock_guard lk(mu_);
  HttpRecord rec;
  rec.method = in.method;
  rec.target = in.target;
  split_target(in.target, rec.path, rec.query);
  rec.headers = in.headers;
  rec.body = in.body;
  rec.time = std::chrono::system_clock::now();
  http_log_.push_back(std::move(rec));
  cv_.notify_all();
}

// Holds mu_ from the log entry to the finished answer, so the routes called from here must not
// lock it again. The request is logged before an answer is chosen, which makes hung and closed
// requests visible to wait_http(). A delay is handed back in the result, not slept here, where it
// would block every other user of the lock.
HttpOut Core::handle_http(const HttpIn& in) {
  std::string path, query;
  split_target(in.target, path, query);
  std::lock_guard lk(mu_);
  HttpRecord rec;
  rec.method = in.method;
  rec.target = in.target;
  rec.path = path;
  rec.query = query;
  rec.headers = in.headers;
  rec.body = in.body;
  rec.time = std::chrono::system_clock::now();
  http_log_.push_back(std::move(rec));
  cv_.notify_all();

  // An override for the exact method wins over one for "*".
  for (auto key : {std::pair{in.method, path}, std::pair{std::string("*"), path}}) {
    auto it = overrides_.find(key);
    if (it == overrides_.end()) continue;
    // Copied first, because the erase below invalidates the iterator.
    Override o = it->second;
    // With times = 2, the first request leaves 1, the second erases the entry and the third gets
    // the default. Values of 0 or less are not counted down, so such an override stays.
    if (it->second.times > 0 && --it->second.times == 0) overrides_.erase(it);
    HttpOut out;
    // The normal route runs, with its side effects, and the override adds just its delay.
    if (o.mode == Override::Mode::default_answer) {
      out = route(in, path, query);
    } else {
      out.mode = o.mode;
      out.status = o.status;
      out.body = o.body;
    }
    out.delay = o.delay;
    return out;
  }
  return route(in, path, query);
}

// Picks the handler by path. The 8 is the length of "/api/v1/", so api() sees paths such as "me"
// or "rating/history".
HttpOut Core::route(const HttpIn& in, const std::string& path, const std::string& query) {
  if (path == "/auth/v1/token") return hosted_token(in, query);
  if (path == "/" && in.method == "GET") return web_login(query);
  if (path.rfind("/api/v1/", 0) == 0) return api(in, path.substr(8), query);
  return error_out(404, "not_found");
}

// The web application's sign-in page, reduced to what an offline run needs: opening
// "/?desktop_login={code}" signs in at once, as a hosted-auth account with a refresh token, and
// approves the code with a login blob in the stored-keys form.
HttpOut Core::web_login(const std::string& query) {
  HttpOut out;
  out.content_type = "text/html; charset=utf-8";
  std::string code = query_value(query, "desktop_login");
  // Without a well-formed code the plain page is shown and no account or token is made.
  if (!is_hex32(code)) {
    out.body = "<!doctype html><meta charset=utf-8><title>standin</title><p>quarro 本地练习服务器</p>";
    return out;
  }
  std::string token = new_token_locked("supabase", "supa-user-0001");
  std::string refresh = "standin-refresh-" + std::to_string(++counter_);
  refresh_tokens_.insert(refresh);
  // Each value is itself JSON text in a string, so a reader parses the blob first and then the
  // value under each key.
  Json keys = {{"tavro-guest-token", Json{{"token", token}, {"kind", "supabase"}, {"user_id", "supa-user-0001"}}.dump()},
               {"tavro-supabase-session", Json{{"refresh_token", refresh}}.dump()}};
  // From here on, polling desktop_login with this code answers "ok" instead of "pending".
  desktop_codes_[code] = Json{{"keys", keys}}.dump();
  out.body = "<!doctype html><meta charset=utf-8><title>standin</title><p>已登录,请回到客户端。</p>";
  return out;
}

// Trades a refresh token for an access token and the next refresh token. The checks run in the
// order method, key, grant type, body, token, and a request that fails one of them uses nothing
// up.
HttpOut Core::hosted_token(const HttpIn& in, const std::string& query) {
  if (in.method != "POST") return error_out(405, "method_not_allowed");
  std::string key;
  bool has_auth = false;
  for (auto& [name, value] : in.headers) {
    if (lower(name) == "apikey") key = value;
    if (lower(name) == "authorization") has_auth = true;
  }
  // An Authorization header fails the request even when the key is right.
  if (key != apikey_ || has_auth)
    return json_out(401, {{"message", "Invalid API key"}, {"hint", "send the publishable key in apikey only"}});
  if (query_value(query, "grant_type") != "refresh_token")
    return json_out(400, {{"error", "unsupported_grant_type"}, {"error_description", "grant_type"}});
  auto body = parse_body(in.body);
  if (!body || !body->is_object() || !body->contains("refresh_token") || !(*body)["refresh_token"].is_string())
    return json_out(400, {{"error", "invalid_request"}, {"error_description", "refresh_token missing"}});
  std::string rt = (*body)["refresh_token"].get<std::string>();
  if (rt.empty() || !refresh_tokens_.count(rt))
    return json_out(400, {{"error", "invalid_grant"}, {"error_description", "Invalid Refresh Token"}});
  refresh_tokens_.erase(rt);  // rotated: each refresh token works once
  ++counter_;
  // Both new tokens carry the same number, which makes a pair easy to match in the logs.
  std::string access = "standin-access-" + std::to_string(counter_);
  std::string next = "standin-refresh-" + std::to_string(counter_);
  refresh_tokens_.insert(next);
  // Remembered so that the auth/supabase route can exchange it for a bearer token.
  access_tokens_[access] = "supa-user-0001";
  return json_out(200, {{"access_token", access}, {"refresh_token", next}, {"token_type", "bearer"},
                        {"expires_in", 3600}});
}

// Answers the API paths, with the prefix already removed. Public routes come first, then unknown
// paths (404), then the token (401), then the method (405): "me" gives 401 without a token, and a
// POST to it with a valid one gives 405. Runs under the lock taken in handle_http().
HttpOut Core::api(const HttpIn& in, const std::string& p, const std::string& query) {
  const std::string& m = in.method;
  auto need = [&](const char* method) { return m == method; };
  auto authed = [&]() { return bearer(in); };

  // Routes without a login.
  if (p == "auth/guest") {
    if (!need("POST")) return error_out(405, "method_not_allowed");
    auto body = parse_body(in.body);
    if (!body || !body->is_object()) return error_out(400, "bad_request");
    char uid[32];
    // Uses the number new_token_locked() is about to take, so user g000001 gets token 0001. It has
    // to be built before that call.
    std::snprintf(uid, sizeof uid, "pseudo-g%06llu", static_cast<unsigned long long>(counter_ + 1));
    std::string token = new_token_locked("guest", uid);
    return json_out(200, {{"token", token}, {"kind", "guest"}, {"user_id", uid}});
  }
  if (p == "auth/supabase") {
    if (!need("POST")) return error_out(405, "method_not_allowed");
    auto body = parse_body(in.body);
    if (!body || !body->is_object() || !body->contains("access_token") || !(*body)["access_token"].is_string())
      return error_out(400, "bad_request");
    auto it = access_tokens_.find((*body)["access_token"].get<std::string>());
    if (it == access_tokens_.end()) return error_out(401, "invalid_token");
    // Copied before the erase, which destroys the entry. An access token can be exchanged once.
    std::string uid = it->second;
    access_tokens_.erase(it);
    std::string token = new_token_locked("supabase", uid);
    return json_out(200, {{"token", token}, {"kind", "supabase"}, {"user_id", uid}});
  }
  if (p == "meta") return need("GET") ? json_out(200, meta_answer()) : error_out(405, "method_not_allowed");
  if (p == "baseline") return need("GET") ? json_out(200, baseline_answer()) : error_out(405, "method_not_allowed");
  if (p == "courses") return need("GET") ? json_out(200, courses_answer()) : error_out(405, "method_not_allowed");
  if (p.rfind("desktop_login/", 0) == 0) {
    if (!need("GET")) return error_out(405, "method_not_allowed");
    // 14 is the length of "desktop_login/".
    std::string code = p.substr(14);
    if (!is_hex32(code)) return error_out(400, "bad_code");
    auto it = desktop_codes_.find(code);
    if (it == desktop_codes_.end()) return json_out(200, {{"status", "pending"}});
    // The entry is kept, so a client that polls again gets the same blob.
    return json_out(200, {{"status", "ok"}, {"blob", it->second}});
  }

  // Everything else needs a bearer token; unknown paths are 404 before the token is looked at.
  static const char* const kGets[] = {"me", "stats/overview", "heatmap", "rating", "diagnosis", "preflop_stats",
                                      "leak_trend", "today", "rating/history", "rating/benchmark",
                                      "progress/weekly", "leak_map"};
  bool known = std::find(std::begin(kGets), std::end(kGets), p) != std::end(kGets) || p == "profile";
  std::string kind, del_key;
  // For "user_data/scenario/a%2Fb" the kind is "scenario" and del_key is "a%2Fb". The key stays
  // encoded until the delete, after the path has been split at its slashes.
  if (p.rfind("user_data/", 0) == 0) {
    std::string rest = p.substr(10);
    auto slash = rest.find('/');
    kind = rest.substr(0, slash);
    if (known_kind(kind)) {
      known = true;
      if (slash != std::string::npos) del_key = rest.substr(slash + 1);
    }
  }
  if (!known) return error_out(404, "not_found");
  const Account* acc = authed();
  if (!acc) return error_out(401, "invalid_token");

  if (p == "profile") {
    if (!need("PUT")) return error_out(405, "method_not_allowed");
    auto body = parse_body(in.body);
    if (!body || !body->is_object()) return error_out(400, "bad_request");
    // bearer() returns a const pointer, but tokens_ belongs to this non-const object, so writing
    // through the cast is allowed.
    Account& a = const_cast<Account&>(*acc);
    if (body->contains("nickname")) {
      if (!(*body)["nickname"].is_string()) return error_out(400, "bad_request");
      a.nickname = (*body)["nickname"].get<std::string>();
    }
    if (body->contains("level")) {
      const Json& l = (*body)["level"];
      // These three levels are the whole accepted set.
      if (!l.is_string() || (l != "new" && l != "some" && l != "reg")) return error_out(400, "bad_request");
      a.level = l.get<std::string>();
    }
    return json_out(200, {{"ok", true}});
  }
  if (!kind.empty()) {
    // Creates an empty store on the first use of a kind. The account plays no part in the lookup.
    auto& store = sync_[kind];
    // Only scenarios can be deleted one by one. Another method on a path with a key gives 405, and
    // a scenario DELETE without a key enters here too and ends as 400.
    if (!del_key.empty() || (kind == "scenario" && m == "DELETE")) {
      if (!need("DELETE") || kind != "scenario") return error_out(405, "method_not_allowed");
      auto key = percent_decode(del_key);
      if (!key || key->empty()) return error_out(400, "bad_request");
      // Deleting an absent key still succeeds, with deleted set to false, so a client may repeat
      // the request.
      bool had = store.erase(*key) > 0;
      return json_out(200, {{"ok", true}, {"deleted", had}});
    }
    if (m == "GET") {
      std::string lim = query_value(query, "limit");
      std::size_t limit = 200;
      if (!lim.empty()) {
        // At most six digits, which keeps std::stoul within range. A limit of 0 is accepted and
        // gives an empty list.
        if (!std::all_of(lim.begin(), lim.end(), ::isdigit) || lim.size() > 6) return error_out(400, "bad_request");
        limit = std::stoul(lim);
      }
      Json items = Json::array();
      for (auto& [k, it] : store) {
        if (items.size() >= limit) break;
        // Payloads are kept as text and parsed again here, so they go out as JSON. Text that does
        // not parse, which put_sync_item() can store, is sent as a string.
        Json payload = Json::parse(it.payload, nullptr, false);
        items.push_back({{"key", it.key}, {"payload", payload.is_discarded() ? Json(it.payload) : payload},
                         {"saved_at", it.saved_at}});
      }
      return json_out(200, {{"items", items}});
    }
    if (m == "POST") {
      auto body = parse_body(in.body);
      // The body must have items as its single member; an extra field is refused.
      if (!body || !body->is_object() || body->size() != 1 || !body->contains("items") || !(*body)["items"].is_array())
        return error_out(400, "bad_request");
      // Collected first and stored after the loop, so one bad item leaves the store unchanged.
      std::vector<SyncItem> got;
      for (auto& it : (*body)["items"]) {
        if (!it.is_object() || !it.contains("key") || !it["key"].is_string() || !it.contains("saved_at") ||
            !it["saved_at"].is_number_unsigned() || !it.contains("payload"))
          return error_out(400, "bad_request");
        got.push_back({it["key"].get<std::string>(), it["saved_at"].get<std::uint64_t>(), it["payload"].dump()});
      }
      // A later item with the same key replaces the earlier one, while stored still counts both.
      for (auto& g : got) store[g.key] = g;
      return json_out(200, {{"ok", true}, {"stored", got.size()}});
    }
    return error_out(405, "method_not_allowed");
  }
  // The paths left at this point answer GET only.
  if (!need("GET")) return error_out(405, "method_not_allowed");
  if (p == "me") {
    // Starts as an empty object, so a profile without fields is sent as {} and not as null.
    Json profile = Json::object();
    if (acc->nickname) profile["nickname"] = *acc->nickname;
    if (acc->level) profile["level"] = *acc->level;
    return json_out(200, {{"user_id", acc->user_id}, {"profile", profile}});
  }
  if (p == "stats/overview") return json_out(200, overview_answer());
  if (p == "heatmap") return json_out(200, heatmap_answer());
  if (p == "rating") return json_out(200, rating_answer());
  if (p == "diagnosis") return json_out(200, diagnosis_answer());
  if (p == "preflop_stats") return json_out(200, preflop_answer());
  if (p == "leak_trend") {
    std::string d = query_value(query, "days");
    int days = 14;
    // Unlike limit above, a bad value is no error: "1000" has four digits and falls back to 14.
    // "0" is raised to 1, and "365" is lowered to 90 below.
    if (!d.empty() && d.size() < 4 && std::all_of(d.begin(), d.end(), ::isdigit)) days = std::max(1, std::stoi(d));
    return json_out(200, leak_trend_answer(std::min(days, 90)));
  }
  if (p == "today") return json_out(200, today_answer());
  if (p == "rating/history") return json_out(200, rating_history_answer());
  if (p == "rating/benchmark") return json_out(200, benchmark_answer());
  if (p == "progress/weekly") return json_out(200, weekly_answer());
  return json_out(200, leak_map_answer());  // leak_map, the last known GET
}

// ---- WebSocket dispatch ---------------------------------------------------------------------------

bool Core::stall_connections() const {
  std::lock_guard lk(mu_);
  return stall_;
}

// Hands out the settings and resets the one-shot ones under a single lock, so two connections
// cannot both receive them. The refusal, stall and noise settings stay in force.
WsFaults Core::faults_for_new_connection() {
  std::lock_guard lk(mu_);
  WsFaults f = faults_;
  faults_.drop_after_frames = -1;
  faults_.close_after_frames = -1;
  faults_.freeze_after_frames = -1;
  faults_.drop_on_message.clear();
  return f;
}

// Ids start at 1.
int Core::next_connection_id() {
  std::lock_guard lk(mu_);
  return ++connections_;
}

// The greeting for a new connection. It has no match yet, so match_id and seq are null.
std::vector<std::string> Core::ws_open(WsConnState&) {
  std::lock_guard lk(mu_);
  return {envelope("welcome", {{"action_timeout_ms", timeout_ms_}}, std::nullopt, std::nullopt)};
}

// WsConn calls this after a write has succeeded, so frames that were queued but not sent are
// absent from the log.
void Core::ws_sent(const WsConnState& c, const std::string& text) {
  std::lock_guard lk(mu_);
  ws_out_log_.push_back({c.id, text, std::chrono::system_clock::now()});
  cv_.notify_all();
}

// Tells WsConn which turn to time. Gives nothing when the connection has no match or the match
// waits for nobody. The time comes from the match itself, so a later set_action_timeout_ms() does
// not change a running one.
std::optional<Core::Turn> Core::ws_waiting_turn(const WsConnState& c) const {
  std::lock_guard lk(mu_);
  auto it = matches_.find(c.match_id);
  if (it == matches_.end()) return std::nullopt;
  auto turn = it->second->waiting_turn();
  if (!turn) return std::nullopt;
  return Turn{*turn, std::chrono::milliseconds(it->second->timeout_ms())};
}

// The id is the one the timer was armed with, which lets the match tell this turn from the current
// one.
std::vector<std::string> Core::ws_timeout(WsConnState& c, std::uint64_t turn) {
  std::lock_guard lk(mu_);
  auto it = matches_.find(c.match_id);
  if (it == matches_.end()) return {};
  return it->second->on_timeout(turn);
}

// Handles one text frame and returns the frames to send back, in order. The frame is logged before
// any check, so malformed ones are recorded too. Bad input is answered with an error frame and the
// connection stays open.
std::vector<std::string> Core::ws_text(WsConnState& c, const std::string& text) {
  std::lock_guard lk(mu_);
  ws_in_log_.push_back({c.id, text, std::chrono::system_clock::now()});
  cv_.notify_all();
  auto err = [&](const std::string& code, const std::string& detail) {
    return std::vector<std::string>{envelope("error", {{"code", code}, {"detail", detail}},
                                             c.match_id.empty() ? std::nullopt : std::optional(c.match_id),
                                             std::nullopt)};
  };
  Json env = Json::parse(text, nullptr, false);
  if (env.is_discarded() || !env.is_object()) return err("bad_message", "not a JSON object");
  if (!env.contains("t") || !env["t"].is_string()) return err("bad_message", "no message type");
  std::string t = env["t"].get<std::string>();
  // A message without a payload is treated as having an empty one.
  Json payload = env.contains("payload") ? env["payload"] : Json::object();
  if (!payload.is_object()) return err("bad_message", "payload is not an object");
  // Looked up on every message that carries a token, so expiring a token takes effect in the
  // middle of a connection.
  if (payload.contains("token")) {
    const Json& tok = payload["token"];
    if (!tok.is_string() || expired_.count(tok.get<std::string>())) return err("unauthorized", "token refused");
  }
  // Looks the match up by id each time; a connection stores just the id, which is how a resume can
  // move a match to a new one.
  auto match = [&]() -> std::shared_ptr<Match> {
    auto it = matches_.find(c.match_id);
    return it == matches_.end() ? nullptr : it->second;
  };
  // An application message, separate from the ping frames of the WebSocket protocol.
  if (t == "ping") return {envelope("pong", Json::object(), std::nullopt, std::nullopt)};
  if (t == "start_match" || t == "start_drill") {
    char id[48];
    // Matches and drills share one count, so "m-0001" may be followed by "d-0002". Ids stay unique
    // because nothing is removed from matches_; removing entries would need another counter.
    std::snprintf(id, sizeof id, "%s-%04d", t == "start_match" ? "m" : "d", static_cast<int>(matches_.size() + 1));
    std::shared_ptr<Match> m;
    if (t == "start_match") {
      // Six seats unless the client asks otherwise. The limit of 9 is applied before the cast, so
      // a huge number cannot wrap: 40 gives 9, 1 is refused below, and a value that is no unsigned
      // number keeps 6.
      int seats = 6;
      if (payload.contains("table") && payload["table"].is_object() && payload["table"].contains("seats") &&
          payload["table"]["seats"].is_number_unsigned())
        seats = static_cast<int>(std::min<std::uint64_t>(payload["table"]["seats"].get<std::uint64_t>(), 9));
      if (seats < 2) return err("bad_message", "seats");
      m = std::make_shared<Match>(id, seats, next_stacks_, deck_seed_, timeout_ms_, next_cards_);
      // The prepared stacks and cards serve one match. A start refused for its seats has returned
      // before this and leaves them in place, and a drill does not use them.
      next_stacks_.clear();
      next_cards_.clear();
    } else {
      std::string street = payload.contains("street") && payload["street"].is_string()
                               ? payload["street"].get<std::string>() : "";
      if (street != "preflop" && street != "flop" && street != "turn" && street != "river")
        return err("scene_unavailable", "street");
      // Each question deals new cards ("next question" is a new drill on the same street).
      m = std::make_shared<Match>(id, street, deck_seed_ + 0x9E3779B97F4A7C15ull * ++drills_, timeout_ms_,
                                  drill_scenes_);
    }
    matches_[m->id()] = m;
    // The connection now follows the new match; its previous one stays in matches_ and can still
    // be resumed.
    c.match_id = m->id();
    return m->open();
  }
  if (t == "resume") {
    // An absent field becomes null and then fails the type check below. The const reference keeps
    // the temporary alive.
    const Json& mid = payload.contains("match_id") ? payload["match_id"] : Json();
    const Json& ls = payload.contains("last_seq") ? payload["last_seq"] : Json();
    if (!mid.is_string() || !ls.is_number_unsigned()) return err("bad_message", "resume needs match_id and last_seq");
    auto it = matches_.find(mid.get<std::string>());
    if (it == matches_.end()) return err("session_expired", "unknown match");
    // Binds this connection to the match, so the actions that follow reach it.
    c.match_id = it->first;
    return it->second->replay_after(ls.get<std::uint64_t>());
  }
  if (t == "action" || t == "start_hand" || t == "end_session") {
    auto m = match();
    if (!m) return err("bad_message", "no match on this connection");
    // The match gets the whole envelope here, not just the payload.
    if (t == "action") return m->on_action(env);
    if (t == "start_hand") return m->on_start_hand();
    return m->on_end_session();
  }
  return err("bad_message", "unknown message type");
}

// ---- test API ------------------------------------------------------------------------------------

void Core::set_override(const std::string& method, const std::string& path, Override o) {
  std::lock_guard lk(mu_);
  overrides_[{method, path}] = std::move(o);
}
void Core::clear_overrides() {
  std::lock_guard lk(mu_);
  overrides_.clear();
}
void Core::set_stall(bool on) {
  std::lock_guard lk(mu_);
  stall_ = on;
}
// Builds the user id from the coming counter value, as the guest route does, but with a "t" so the
// two are easy to tell apart.
std::string Core::issue_token(const std::string& kind) {
  std::lock_guard lk(mu_);
  char uid[32];
  std::snprintf(uid, sizeof uid, "pseudo-t%06llu", static_cast<unsigned long long>(counter_ + 1));
  return new_token_locked(kind, uid);
}
void Core::expire_token(const std::string& token) {
  std::lock_guard lk(mu_);
  expired_.insert(token);
}
// Covers the tokens that exist now; those issued later are valid.
void Core::expire_all_tokens() {
  std::lock_guard lk(mu_);
  for (auto& [t, a] : tokens_) expired_.insert(t);
}
// Stores the blob directly, without the sign-in page. The code is not checked here, but the API
// delivers blobs only for codes of 32 lower-case hex digits.
void Core::approve_desktop_login(const std::string& code, const std::string& blob) {
  std::lock_guard lk(mu_);
  desktop_codes_[code] = blob;
}
std::string Core::add_refresh_token() {
  std::lock_guard lk(mu_);
  std::string t = "standin-refresh-" + std::to_string(++counter_);
  refresh_tokens_.insert(t);
  return t;
}
// An unknown token is ignored without an error.
void Core::set_profile(const std::string& token, const std::string& nickname, const std::string& level) {
  std::lock_guard lk(mu_);
  auto it = tokens_.find(token);
  if (it == tokens_.end()) return;
  it->second.nickname = nickname;
  it->second.level = level;
}
void Core::put_sync_item(const std::string& kind, SyncItem item) {
  std::lock_guard lk(mu_);
  // std::move is only a cast, so item.key is still intact when it is used as the index; the move
  // itself happens in the assignment.
  sync_[kind][item.key] = std::move(item);
}
std::vector<SyncItem> Core::sync_items(const std::string& kind) const {
  std::lock_guard lk(mu_);
  std::vector<SyncItem> out;
  // Uses find because operator[] would insert an empty store and is not available in a const
  // method.
  if (auto it = sync_.find(kind); it != sync_.end())
    for (auto& [k, v] : it->second) out.push_back(v);
  return out;
}
// Replaces the settings as a whole. Open connections work on their own copy and are not affected.
void Core::set_ws_faults(const WsFaults& f) {
  std::lock_guard lk(mu_);
  faults_ = f;
}
// Read when a match or drill is created, so running ones keep their cards.
void Core::set_deck_seed(std::uint64_t s) {
  std::lock_guard lk(mu_);
  deck_seed_ = s;
}
void Core::set_next_match_stacks(std::vector<std::uint64_t> s) {
  std::lock_guard lk(mu_);
  next_stacks_ = std::move(s);
}
void Core::set_next_match_cards(std::vector<int> c) {
  std::lock_guard lk(mu_);
  next_cards_ = std::move(c);
}
void Core::set_action_timeout_ms(std::uint64_t ms) {
  std::lock_guard lk(mu_);
  timeout_ms_ = ms;
}
void Core::set_drill_scenes(bool on) {
  std::lock_guard lk(mu_);
  drill_scenes_ = on;
}
std::vector<std::uint64_t> Core::match_stacks(const std::string& id) const {
  std::lock_guard lk(mu_);
  auto it = matches_.find(id);
  return it == matches_.end() ? std::vector<std::uint64_t>{} : it->second->stacks();
}
int Core::ws_connections() const {
  std::lock_guard lk(mu_);
  return connections_;
}
// Returns a copy made under the lock, so the caller can walk through it while the server goes on
// logging.
std::vector<HttpRecord> Core::http_requests() const {
  std::lock_guard lk(mu_);
  return http_log_;
}
std::vector<WsRecord> Core::ws_frames() const {
  std::lock_guard lk(mu_);
  return ws_in_log_;
}
std::vector<WsRecord> Core::ws_sent_frames() const {
  std::lock_guard lk(mu_);
  return ws_out_log_;
}
// Empties the three logs. The counts the wait functions look at start again from zero, while the
// connection count goes on.
void Core::clear_records() {
  std::lock_guard lk(mu_);
  http_log_.clear();
  ws_in_log_.clear();
  ws_out_log_.clear();
}
// Waits until the log holds n requests in total since the last clear, not n new ones, so it
// returns at once if they are already there. False means the time ran out. The lock is released
// during the wait, which lets handle_http() add entries.
bool Core::wait_http(std::size_t n, std::chrono::milliseconds t) const {
  std::unique_lock lk(mu_);
  return cv_.wait_for(lk, t, [&] { return http_log_.size() >= n; });
}
// Counts the text frames received, in the same way.
bool Core::wait_ws(std::size_t n, std::chrono::milliseconds t) const {
  std::unique_lock lk(mu_);
  return cv_.wait_for(lk, t, [&] { return ws_in_log_.size() >= n; });
}

}  // namespace standin::detail
