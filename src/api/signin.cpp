/*
 * Handles getting and renewing a login: it makes random login codes, reads a saved login out of
 * JSON text, and trades a refresh token for a new login. A renewal takes two exchanges in a row,
 * first with the hosted authentication service and then with the API server, and the refresh token
 * to keep is carried from the first into the result of the second. spawn_reissue does this on a
 * thread, with settings read beforehand. The name shown for the user is also chosen here.
 */
#include "api/signin.hpp"
#include "platform/browser.hpp"

#include <openssl/rand.h>
#include <sys/random.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "api/requests.hpp"
#include "util/build_settings.hpp"
#include "util/utf8.hpp"

namespace quarro::api {

namespace {

// Names the characters itself because isspace depends on the locale and must not be given a
// negative char. The result is a view into the caller's text and must not outlive it.
std::string_view trim_ascii(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<json::Value> parse_loose(std::string_view text) {
  json::ReadOptions ro;
  ro.max_depth = 64;
  ro.last_duplicate_wins = true;  // the web application's own JSON; repeated keys are its business
  auto v = json::parse(text, ro);
  if (!v.ok()) return std::nullopt;
  return std::move(v).value();
}

using json::member;

// A member of another type counts as missing, so {"kind": 5} gives the fallback instead of a
// failed conversion.
std::string string_or(const json::Value& obj, const char* key, const char* fallback) {
  const json::Value* m = member(obj, key);
  return (m && m->is_string()) ? m->get<std::string>() : std::string(fallback);
}


// The key is sent as a header value just as it stands. An empty key fails, and so does one with a
// space, a colon or a line end.
bool key_shape_ok(std::string_view key) {
  if (key.empty()) return false;
  for (unsigned char c : key) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// A variable that is set but empty counts as unset and does not blank out the fallback. A null
// fallback becomes "", since a std::string must not be built from a null pointer.
std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  if (v && *v) return v;
  return fallback ? fallback : "";
}

}  // namespace

// Appends to out and keeps what it already holds; the byte 0xAF adds "af".
void hex_encode(std::string_view bytes, std::string& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  }
}

bool system_random_bytes(unsigned char* buf, std::size_t len) {
  std::size_t got = 0;
  while (got < len) {
    // The kernel may deliver fewer bytes than asked for, so each round continues at buf + got. A
    // call interrupted by a signal is repeated; another error ends the loop and leaves got short.
    ssize_t n = getrandom(buf + got, len - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  // When got fell short, the fallback fills the whole buffer again from its start. RAND_bytes
  // takes an int, so the length is checked before the cast.
  if (got == len) return true;
  // The kernel call is missing or refused (old kernel, seccomp): OpenSSL's generator is as good.
  return len <= static_cast<std::size_t>(INT_MAX) && RAND_bytes(buf, static_cast<int>(len)) == 1;
}

Result<std::string> new_desktop_login_code(const RandomSource& source) {
  // 16 random bytes become 32 hex digits. A source that is empty or reports failure gives an
  // error, never a code made from the zeros set here.
  unsigned char bytes[16] = {0};
  if (!source || !source(bytes, sizeof bytes)) return make_error("无法生成安全的登录码:系统随机数不可用");
  std::string code;
  hex_encode(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes), code);
  return code;
}

// The entry is itself a JSON text stored as a string, hence the second parse. An empty refresh
// token is reported as none, so the caller need not test for it.
std::optional<std::string> stored_refresh_token(const json::Value& keys) {
  const json::Value* entry = member(keys, "tavro-supabase-session");
  if (!entry || !entry->is_string()) return std::nullopt;
  auto session = parse_loose(entry->get_ref<const std::string&>());
  if (!session) return std::nullopt;
  const json::Value* rt = member(*session, "refresh_token");
  if (!rt || !rt->is_string() || rt->get_ref<const std::string&>().empty()) return std::nullopt;
  return rt->get<std::string>();
}

std::optional<TokenSave> parse_login_import(std::string_view text) {
  auto value = parse_loose(trim_ascii(text));
  if (!value) return std::nullopt;

  const json::Value* keys = member(*value, "keys");
  // A "keys" member that is not an object does not select this form; reading then goes on with the
  // plain one below.
  if (keys && keys->is_object()) {
    // Stored-keys form: decided by the "keys" object alone; the plain form is not tried after it.
    const json::Value* entry = member(*keys, "tavro-guest-token");
    if (!entry || !entry->is_string()) return std::nullopt;
    auto login = parse_loose(entry->get_ref<const std::string&>());
    if (!login) return std::nullopt;
    const json::Value* token = member(*login, "token");
    if (!token || !token->is_string() || token->get_ref<const std::string&>().empty()) return std::nullopt;
    TokenSave save;
    save.token = token->get<std::string>();
    save.kind = string_or(*login, "kind", "guest");
    save.user_id = string_or(*login, "user_id", "");
    // The refresh token is optional here: without a usable one the import still succeeds and the
    // field stays empty.
    save.supa_refresh = stored_refresh_token(*keys);
    return save;
  }

  // Plain form: {"token": "t"} gives token "t", kind "guest" and an empty user_id. This form fills
  // in no refresh token.
  const json::Value* token = member(*value, "token");
  if (!token || !token->is_string()) return std::nullopt;
  TokenSave save;
  save.token = token->get<std::string>();
  save.kind = string_or(*value, "kind", "guest");
  save.user_id = string_or(*value, "user_id", "");
  return save;
}

HostedAuthSettings hosted_auth_settings() {
  HostedAuthSettings s;
  // The environment goes before the built-in values, so the service can be switched without a new
  // build.
  s.project_url = env_or("QUARRO_SUPABASE_URL", quarro::build::supabase_url);
  s.publishable_key = env_or("QUARRO_SUPABASE_KEY", quarro::build::supabase_key);
  while (!s.project_url.empty() && s.project_url.back() == '/') s.project_url.pop_back();
  return s;
}

ApiOutcome run_reissue(const std::string& api_base, const std::string& refresh_token,
                       const HostedAuthSettings& settings, const HttpOptions& options,
                       std::optional<std::string>* keep_refresh) {
  std::string project = settings.project_url;
  while (!project.empty() && project.back() == '/') project.pop_back();
  if (project.empty() || settings.publishable_key.empty())
    return make_error("登录续期不可用:未配置托管认证服务的地址或密钥");
  // The refresh token travels in this request: never in the clear over the network.
  if (project.rfind("https://", 0) != 0 && !platform::is_loopback_http(project))
    return make_error("登录续期不可用:托管认证服务地址必须是 https");
  if (!key_shape_ok(settings.publishable_key)) return make_error("登录续期不可用:托管认证服务密钥格式不对");

  HttpRequest exchange;
  exchange.method = "POST";
  exchange.url = project + "/auth/v1/token?grant_type=refresh_token";
  exchange.headers.emplace_back("apikey", settings.publishable_key);
  json::Value body = json::Value::object();
  body["refresh_token"] = refresh_token;
  exchange.json_body = json::dump(body);
  ApiOutcome session = http_request_json(exchange, options);
  if (!session.ok()) return session;

  const json::Value* access = member(*session, "access_token");
  if (!access || !access->is_string()) return make_error("supabase 会话已失效,请重新登录");
  // The service may replace the refresh token during the exchange. A non-empty new one is kept,
  // otherwise the one just used stays.
  std::string keep = refresh_token;
  if (const json::Value* next = member(*session, "refresh_token");
      next && next->is_string() && !next->get_ref<const std::string&>().empty())
    keep = next->get<std::string>();
  // Set before the second exchange, so the caller gets the current refresh token even if the login
  // at the API server then fails. If the first exchange fails, the caller's value is left
  // untouched.
  if (keep_refresh) *keep_refresh = keep;

  json::Value login_body = json::Value::object();
  login_body["access_token"] = *access;
  ApiOutcome login = http_send_json(api_base, "/api/v1/auth/supabase", "POST", std::nullopt, login_body, options);
  if (!login.ok()) return login;
  json::Value answer = std::move(login).value();
  // A null answer is taken as an empty object so that the refresh token can be added to it. An
  // array, a number or a string cannot take a named member and is turned down.
  if (answer.is_null()) answer = json::Value::object();
  if (!answer.is_object()) return make_error("解析失败:登录应答不是 JSON 对象");
  answer["supa_refresh"] = keep;
  return answer;
}

// Uses the whole-reply form because the refresh token has to reach the receiver beside the
// outcome, even when that outcome is an error. The settings and options are read while the capture
// is built, on the calling thread.
bool spawn_reissue(ApiSender tx, std::string api_base, std::string refresh_token) {
  return spawn_api_reply_job(std::move(tx), ApiKind::Reissue,
                             [base = std::move(api_base), refresh = std::move(refresh_token),
                              settings = hosted_auth_settings(), opt = http_defaults()] {
                               ApiReply reply;
                               reply.kind = ApiKind::Reissue;
                               reply.outcome = run_reissue(base, refresh, settings, opt, &reply.supa_refresh);
                               return reply;
                             });
}

// The locally configured nickname wins, then the server's, then a name made from the user id; an
// empty nickname counts as absent.
std::string display_name(const Config& config, const std::optional<MeInfo>& me) {
  if (config.nickname && !config.nickname->empty()) return *config.nickname;
  if (!me) return "玩家";
  if (me->nickname && !me->nickname->empty()) return *me->nickname;
  // Repeated prefixes are all removed: "pseudo-pseudo-ab12cd" leaves "ab12cd" and shows as
  // "玩家_12cd". An id with three characters or fewer left gives the bare "玩家".
  std::string_view id = me->user_id;
  constexpr std::string_view prefix = "pseudo-";
  while (id.substr(0, prefix.size()) == prefix) id.remove_prefix(prefix.size());
  // Counted by characters, not bytes: a user id may be Chinese.
  if (utf8::char_count(id) > 3) return "玩家_" + std::string(utf8::last_chars(id, 4));
  return "玩家";
}

}  // namespace quarro::api
