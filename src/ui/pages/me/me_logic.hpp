#pragma once
// The 我的 page's texts and choices: the account lines, the about line, the developer card's
// environment labels and its address field. Plain functions, no window needed.
#include <optional>
#include <string>

#include "api/answers.hpp"
#include "api/config.hpp"
#include "ui/pages/me/me_state.hpp"

namespace quarro::ui {

// A sign-in with Google through the hosted authentication service; any other login is a guest.
bool google_login(const api::Config& config);

struct ProfileLines {
  std::string name;
  std::string status;
  std::optional<std::string> account;  // only once the account answer is known
  bool operator==(const ProfileLines&) const = default;
};
ProfileLines profile_lines(const api::Config& config, const std::optional<api::MeInfo>& me);

// An id of 19 characters or more is cut to its first 18 followed by "…".
std::string account_id_text(const std::string& user_id);

// "柘岚德扑AI · {system} 原生桌面版 v{version}".
std::string about_line();

// The developer card is shown whenever QUARRO_DEV is set, even to an empty value.
bool developer_mode();

// The environment a click on one of the developer card's labels ("prod" or "local") switches to:
// none when that environment is the one in use.
std::optional<std::string> environment_switch(const std::string& server, const std::string& clicked);

// The address field: the draft follows the configuration while the field is not being edited, and
// a confirmed draft becomes `custom_http` (in memory; saved with the next save of the settings).
void address_field_sync(MePageState& state, const api::Config& config);
void address_field_edit(MePageState& state, const std::string& text);
void address_field_confirm(MePageState& state, api::Config& config);

}  // namespace quarro::ui
