#pragma once
// The program's one persistent settings record (config.json) and the server addresses that
// follow from it. The application object loads it once, keeps the single copy on the GUI thread
// and saves the whole record after every change; request threads only ever get copies of the
// token and the base address.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "util/result.hpp"

namespace quarro::api {

// The saved login.
struct TokenSave {
  std::string token;                        // Bearer credential (required in the file)
  std::string kind;                         // "guest" or "supabase"
  std::string user_id;
  std::optional<std::string> supa_refresh;  // hosted-auth refresh token

  bool operator==(const TokenSave&) const = default;
};

// The login kind of the hosted sign-in (a Google account), the one kind whose records the cloud keeps.
inline constexpr const char* kHostedAuthKind = "supabase";
inline bool is_hosted_auth_login(const TokenSave& login) { return login.kind == kHostedAuthKind; }
inline bool is_hosted_auth_login(const std::optional<TokenSave>& login) {
  return login && is_hosted_auth_login(*login);
}

// Members in this order are also the keys of the file, in this order.
struct Config {
  std::optional<TokenSave> token;  // absent: signed out
  bool law_confirmed = false;
  std::optional<std::string> nickname;
  std::optional<std::string> level;  // "new", "some" or "reg"
  std::string server = "prod";       // "prod", "local" or "custom"; anything else acts as "prod"
  std::string custom_http;
  bool feedback_toasts = true;
  std::uint8_t table_seats = 6;
  std::string ai_level = "skilled";
  bool auto_continue = false;
  std::optional<double> last_rating_seen;

  bool operator==(const Config&) const = default;
};

// The path of config.json in the configuration directory (platform::config_dir), computed afresh
// on every call; touches no file. Its parent folder holds the local archive.
std::filesystem::path config_file_path();

// Reads config.json. A missing file gives the defaults silently. A file that is there but cannot
// be used (unreadable, over the size limit, not UTF-8, malformed) gives the defaults too, and is
// first renamed aside to "config.json.unreadable-{unix seconds}" so that no later save overwrites
// the login and settings in it; one line on standard error says why and where it went. When it
// cannot be moved, nothing is saved in this run. Protected secrets are opened; one that cannot be
// opened (key of another user or machine) drops the login (token) or only the refresh token.
Config load_config();

// Writes the whole record (secrets protected; a secret that cannot be protected is written as
// null and stays only in memory). Creates the folder first. On failure the program goes on with
// the record in memory; the result is false and take_config_save_failure() reports it once.
bool save_config(const Config& config);

// True once after one or more saves failed (the window shows it as a toast).
bool take_config_save_failure();

// Where an unreadable config.json is kept: beside it, "config.json.unreadable-{unix seconds}".
std::filesystem::path unreadable_config_path(const std::filesystem::path& config_path, std::int64_t unix_seconds);

// The strict reading of the file's text, secrets as stored. The error text is the reader's
// description with line and column, never a piece of the input.
Result<Config> parse_config(std::string_view text);

// The file's text for `config`, secrets as given: two-space indentation, members in declaration
// order, absent optionals as null, UTF-8 unescaped, no final newline.
std::string format_config(const Config& config);

// `stored` with its protected secrets opened (see load_config).
Config unprotect_secrets(Config stored);
// `config` with its secrets in protected form, ready to be written (see save_config).
Config protect_secrets(const Config& config);

// Base address of the HTTP API, without a trailing slash.
std::string resolve_api_base(const Config& config);
// Base address of the web application.
std::string resolve_web_base(const Config& config);
// Address of the game server's WebSocket endpoint.
std::string build_ws_url(const Config& config);

}  // namespace quarro::api

namespace quarro::json {

// Both records are read only from objects (never from a positional array), so they have codecs
// of their own rather than a field list.
template <>
struct Codec<api::TokenSave> {
  static bool read(const Value& v, api::TokenSave& out, ReadContext& ctx);
  static void write(Writer& w, const api::TokenSave& v);
  static Value to_value(const api::TokenSave& v);
};

template <>
struct Codec<api::Config> {
  static bool read(const Value& v, api::Config& out, ReadContext& ctx);
  static void write(Writer& w, const api::Config& v);
  static Value to_value(const api::Config& v);
};

}  // namespace quarro::json
