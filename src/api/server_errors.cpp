/*
 * Turns a server error code into the one-line text shown to the user, from a fixed table, and adds
 * the server's detail where it says more.
 */
#include "api/server_errors.hpp"

#include <string_view>
#include <utility>

#include "util/format.hpp"

namespace quarro::ui {

std::string server_error_text(const std::string& code, const std::optional<std::string>& detail) {
  static const std::pair<std::string_view, std::string_view> kTexts[] = {
      {"internal", "服务端内部错误"},
      {"scene_unavailable", "排题未命中,请重试"},
      {"rate_limited", "请求过于频繁"},
      {"seq_gap", "动作序号跳跃"},
      {"bad_message", "报文格式错误"},
      {"banned", "账号已被停用"},
      {"maintenance", "系统维护中,请稍后再来"},
      {"session_expired", "服务端会话已过期"},
      {"unauthorized", "连接未授权"},
      {"version_mismatch", "协议版本不匹配(服务端 v1)"},
  };
  // Codes and details are the server's text and end up in a toast: one line, bounded.
  std::string text = log_safe(code);
  for (const auto& [c, t] : kTexts) {
    // Compares the code as received; the log_safe form is the text for codes that the table lacks.
    if (c == code) {
      text = std::string(t);
      break;
    }
  }
  if (detail && !detail->empty()) {
    std::string shown = log_safe(*detail);
    // A detail that contains the text, or is contained in it, is dropped: "rate_limited" with
    // detail "请求过于频繁" shows that phrase once.
    if (text.find(shown) == std::string::npos && shown.find(text) == std::string::npos) return text + "(" + shown + ")";
  }
  return text;
}

}  // namespace quarro::ui
