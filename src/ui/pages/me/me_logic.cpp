/*
 * Turns the configuration and the account answer into the page's texts, and runs the edit cycle of
 * the server address field. Sync copies the configured address into the draft while no edit is
 * open, edit opens one, and confirm writes the draft back and closes it. The state lives in the
 * caller's MePageState and Config.
 */
#include "ui/pages/me/me_logic.hpp"

#include <cstdlib>
#include <fmt/format.h>

#include "api/signin.hpp"
#include "handhistory/text_scan.hpp"
#include "platform/system_name.hpp"
#include "ui/kit/widgets_logic.hpp"

namespace quarro::ui {

bool google_login(const api::Config& config) { return api::is_hosted_auth_login(config.token); }

ProfileLines profile_lines(const api::Config& config, const std::optional<api::MeInfo>& me) {
  ProfileLines lines;
  const bool google = google_login(config);
  lines.name = api::display_name(config, me);
  lines.status = google ? "已绑定 Google 账号 · 进度保存在账号中" : "游客模式 · 进度暂存本设备";
  if (me) {
    lines.account = google ? "账号:" + account_id_text(me->user_id) : "未登录 · 进度暂存本设备,绑定 Google 后自动保留";
  }
  return lines;
}

std::string account_id_text(const std::string& user_id) {
  if (hh::char_count(user_id) < 19) return user_id;
  std::size_t end = 0;
  for (int i = 0; i < 18; ++i) {
    char32_t cp = 0;
    // `end` adds up bytes while the loop counts characters, so the cut falls between two
    // characters even when some take several bytes.
    end += hh::decode_at(user_id, end, cp);
  }
  return user_id.substr(0, end) + "…";
}

std::string about_line() {
  return fmt::format("柘岚德扑AI · {} 原生桌面版 v{}", platform::system_name(), kClientVersion);
}

bool developer_mode() { return std::getenv("QUARRO_DEV") != nullptr; }

std::optional<std::string> environment_switch(const std::string& server, const std::string& clicked) {
  if (server == clicked) return std::nullopt;
  return clicked;
}

void address_field_sync(MePageState& state, const api::Config& config) {
  if (!state.address_editing) state.address_draft = config.custom_http;
}

void address_field_edit(MePageState& state, const std::string& text) {
  state.address_editing = true;
  state.address_draft = text;
}

void address_field_confirm(MePageState& state, api::Config& config) {
  // Without an open edit the configuration stays untouched, so entering and leaving the field
  // without typing changes nothing.
  if (state.address_editing) config.custom_http = state.address_draft;
  state.address_editing = false;
}

}  // namespace quarro::ui
