#include "api/config.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <exception>
#include <tuple>

#include <fmt/format.h>

#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/secret.hpp"
#include "util/build_settings.hpp"

namespace quarro::api {

namespace {

// config.json is a few hundred bytes; anything this large is not ours and is treated as unreadable
// rather than read into memory.
constexpr std::size_t kMaxConfigBytes = 16u << 20;

constexpr const char* kLocalBase = "http://localhost:8080";

auto token_fields() {
  return std::tuple(json::field("token", &TokenSave::token),  //
                    json::defaulted("kind", &TokenSave::kind),
                    json::defaulted("user_id", &TokenSave::user_id),
                    json::defaulted("supa_refresh", &TokenSave::supa_refresh));
}

auto config_fields() {
  return std::tuple(json::defaulted("token", &Config::token),
                    json::defaulted("law_confirmed", &Config::law_confirmed),
                    json::defaulted("nickname", &Config::nickname),
                    json::defaulted("level", &Config::level),
                    json::defaulted("server", &Config::server),
                    json::defaulted("custom_http", &Config::custom_http),
                    json::defaulted("feedback_toasts", &Config::feedback_toasts),
                    json::defaulted("table_seats", &Config::table_seats),
                    json::defaulted("ai_level", &Config::ai_level),
                    json::defaulted("auto_continue", &Config::auto_continue),
                    json::defaulted("last_rating_seen", &Config::last_rating_seen));
}

template <class T, class Fields>
bool read_object(const json::Value& v, T& out, json::ReadContext& ctx, const Fields& list,
                 const char* name) {
  if (!v.is_object()) return ctx.invalid_type(v, json::detail::struct_expected(name));
  T tmp{};
  if (!json::detail::read_fields_object(v, tmp, ctx, list, name)) return false;
  out = std::move(tmp);
  return true;
}

template <class T, class Fields>
void write_object(json::Writer& w, const T& v, const Fields& list) {
  w.begin_object();
  json::detail::write_fields(w, v, list);
  w.end_object();
}

template <class T, class Fields>
json::Value object_value(const T& v, const Fields& list) {
  json::Value o = json::Value::object();
  json::detail::fields_to_value(o, v, list);
  return o;
}

std::string_view without_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

}  // namespace

std::filesystem::path config_file_path() { return platform::config_dir() / "config.json"; }

Result<Config> parse_config(std::string_view text) { return json::read<Config>(text); }

std::string format_config(const Config& config) { return json::write(config, json::Style::pretty); }

Config unprotect_secrets(Config stored) {
  if (!stored.token) return stored;
  TokenSave& t = *stored.token;
  if (platform::is_protected_secret(t.token)) {
    auto plain = platform::unprotect_secret(t.token);
    if (!plain) {
      // Without its token the login is worthless; the rest of the file still holds.
      stored.token.reset();
      return stored;
    }
    t.token = std::move(*plain);
  }
  if (t.supa_refresh && platform::is_protected_secret(*t.supa_refresh)) {
    auto plain = platform::unprotect_secret(*t.supa_refresh);
    if (plain)
      t.supa_refresh = std::move(*plain);
    else
      t.supa_refresh.reset();
  }
  return stored;
}

Config protect_secrets(const Config& config) {
  Config out = config;
  if (!out.token) return out;
  TokenSave& t = *out.token;
  // Every value in memory is plain (loading opens exactly one layer), so every value is sealed
  // here, even one that happens to begin with the marker.
  auto token = platform::protect_secret(t.token);
  if (!token) {
    // Never in the clear: the login is then kept only in memory.
    out.token.reset();
    return out;
  }
  t.token = std::move(*token);
  if (t.supa_refresh) {
    auto refresh = platform::protect_secret(*t.supa_refresh);
    if (refresh)
      t.supa_refresh = std::move(*refresh);
    else
      t.supa_refresh.reset();
  }
  return out;
}

namespace {

// Set when an unreadable config.json could not be moved aside: writing the defaults over it would
// lose the saved login and settings, so nothing is saved in this run.
std::mutex g_blocked_mu;
std::optional<std::filesystem::path> g_blocked_path;
std::atomic<bool> g_save_failed{false};

bool saving_blocked(const std::filesystem::path& path) {
  std::lock_guard lock(g_blocked_mu);
  return g_blocked_path == path;
}

// Moves the unreadable file aside and says so in one line; `why` is the reason in the line.
void set_aside_unreadable(const std::filesystem::path& path, const std::string& why) {
  std::int64_t secs = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  std::filesystem::path aside = unreadable_config_path(path, secs);
  for (int n = 1; n < 100 && std::filesystem::exists(aside); ++n) {
    aside = unreadable_config_path(path, secs);
    aside += "." + std::to_string(n);
  }
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  if (ec) {
    std::lock_guard lock(g_blocked_mu);
    g_blocked_path = path;
    fmt::print(stderr, "[config] {},使用默认配置;原文件无法另存,本次运行不会写入 config.json\n", why);
  } else {
    fmt::print(stderr, "[config] {},使用默认配置;原文件已另存为 {}\n", why, aside.filename().string());
  }
  std::fflush(stderr);
}

}  // namespace

std::filesystem::path unreadable_config_path(const std::filesystem::path& config_path, std::int64_t unix_seconds) {
  std::filesystem::path out = config_path;
  out += ".unreadable-" + std::to_string(unix_seconds);
  return out;
}

Config load_config() {
  try {
    const std::filesystem::path path = config_file_path();
    std::error_code ec;
    // Something that is not a file of ours (a folder) is left alone: it holds no settings to keep.
    if (!std::filesystem::is_regular_file(path, ec)) return Config{};
    auto text = platform::read_file_whole(path, kMaxConfigBytes);
    if (!text) {
      set_aside_unreadable(path, "config.json 无法读取(" + text.error() + ")");
      return Config{};
    }
    if (!json::is_valid_utf8(*text)) {
      set_aside_unreadable(path, "config.json 不是 UTF-8 文本");
      return Config{};
    }
    auto parsed = parse_config(*text);
    if (!parsed) {
      // The reader's text names the place and the rule, never the input (which may hold a token).
      set_aside_unreadable(path, fmt::format("解析失败({})", parsed.error()));
      return Config{};
    }
    return unprotect_secrets(std::move(*parsed));
  } catch (const std::exception&) {
    return Config{};
  }
}

bool save_config(const Config& config) {
  bool ok = false;
  try {
    const std::filesystem::path path = config_file_path();
    if (!saving_blocked(path)) {
      if (path.has_parent_path()) (void)platform::create_private_dirs(path.parent_path());
      const std::string text = format_config(protect_secrets(config));
      ok = static_cast<bool>(platform::write_file_atomic(path, text, 0600));
    }
  } catch (const std::exception&) {
    ok = false;
  }
  // The record in memory stays as it is either way; the window tells the user.
  if (!ok) g_save_failed = true;
  return ok;
}

bool take_config_save_failure() { return g_save_failed.exchange(false); }

std::string resolve_api_base(const Config& config) {
  if (config.server == "custom") {
    std::string_view custom = platform::trim_white_space(config.custom_http);
    if (!custom.empty()) return std::string(without_trailing_slashes(custom));
  }
  if (config.server == "local") return kLocalBase;
  return std::string(without_trailing_slashes(build::prod_api_base));
}

std::string resolve_web_base(const Config& config) {
  if (config.server == "local") return kLocalBase;
  return std::string(without_trailing_slashes(build::prod_web_base));
}

std::string build_ws_url(const Config& config) {
  std::string base = resolve_api_base(config);
  if (base.starts_with("https://")) {
    base.replace(0, 8, "wss://");
  } else if (base.starts_with("http://")) {
    base.replace(0, 7, "ws://");
  }
  return base + "/ws";
}

}  // namespace quarro::api

namespace quarro::json {

bool Codec<api::TokenSave>::read(const Value& v, api::TokenSave& out, ReadContext& ctx) {
  return api::read_object(v, out, ctx, api::token_fields(), "TokenSave");
}
void Codec<api::TokenSave>::write(Writer& w, const api::TokenSave& v) {
  api::write_object(w, v, api::token_fields());
}
Value Codec<api::TokenSave>::to_value(const api::TokenSave& v) {
  return api::object_value(v, api::token_fields());
}

bool Codec<api::Config>::read(const Value& v, api::Config& out, ReadContext& ctx) {
  return api::read_object(v, out, ctx, api::config_fields(), "Config");
}
void Codec<api::Config>::write(Writer& w, const api::Config& v) {
  api::write_object(w, v, api::config_fields());
}
Value Codec<api::Config>::to_value(const api::Config& v) {
  return api::object_value(v, api::config_fields());
}

}  // namespace quarro::json
