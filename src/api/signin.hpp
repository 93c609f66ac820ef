#pragma once
// How a login comes about and is renewed: the one-time code of the browser sign-in, the login data
// that the web application hands over (pasted or polled), the hosted-auth renewal and the name shown
// for the user.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "api/answers.hpp"
#include "api/api_types.hpp"
#include "api/config.hpp"
#include "api/http.hpp"
#include "json/json.hpp"
#include "util/result.hpp"

namespace quarro::api {

// Appends two lowercase hexadecimal digits per byte of `bytes`, in order.
void hex_encode(std::string_view bytes, std::string& out);

// Fills `buf` with `len` bytes from a secure random source; false when it cannot.
using RandomSource = std::function<bool(unsigned char* buf, std::size_t len)>;
// The operating system's source (getrandom, then OpenSSL's generator).
bool system_random_bytes(unsigned char* buf, std::size_t len);

// 32 lowercase hexadecimal digits from 16 secure random bytes. There is no weaker fallback: the code
// is all that proves the polled login belongs to this client, so without secure bytes the sign-in
// fails with an error text.
Result<std::string> new_desktop_login_code(const RandomSource& source = system_random_bytes);

// The login carried by a blob from the web application, in its stored-keys form
// ({"keys": {"tavro-guest-token": "...", "tavro-supabase-session": "..."}}) or its plain form
// ({"token": ..., "kind": ..., "user_id": ...}); nothing when the text is no such blob.
std::optional<TokenSave> parse_login_import(std::string_view text);

// The hosted-auth refresh token in the "keys" object of a stored-keys blob, when non-empty.
std::optional<std::string> stored_refresh_token(const json::Value& keys);

// Project address and publishable key of the hosted authentication service.
struct HostedAuthSettings {
  std::string project_url;  // https base URL, without a trailing slash
  std::string publishable_key;
};
// QUARRO_SUPABASE_URL / QUARRO_SUPABASE_KEY when set and not empty, else the build's settings.
HostedAuthSettings hosted_auth_settings();

// The renewal job itself (blocking): the hosted service's refresh exchange, then the training
// server's /api/v1/auth/supabase. The answer is the server's login object with "supa_refresh" set
// to the refresh token to keep (the rotated one, or the one sent when the service gave none).
// `keep_refresh`, when given, receives that token as soon as the service has answered with a
// session, also when the second exchange then fails.
ApiOutcome run_reissue(const std::string& api_base, const std::string& refresh_token,
                       const HostedAuthSettings& settings, const HttpOptions& options,
                       std::optional<std::string>* keep_refresh = nullptr);

// Starts the renewal (kind Reissue) on its own thread with the current hosted-auth settings. The
// reply's supa_refresh carries the token to keep (see ApiReply).
bool spawn_reissue(ApiSender tx, std::string api_base, std::string refresh_token);

// The name to show for the user (account answer when one is known).
std::string display_name(const Config& config, const std::optional<MeInfo>& me);

}  // namespace quarro::api
