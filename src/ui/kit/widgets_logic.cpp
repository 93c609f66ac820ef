/*
 * Computes the layout, labels and status colours the shared widgets draw; it makes no ImGui calls,
 * so it can run without a window.
 */
#include "ui/kit/widgets_logic.hpp"

#include <algorithm>
#include <vector>

#include "game/labels.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {

// At 1400 the width is capped at 1120 and the margin is 140; at 1000 they are 948 and 26. Below
// 292 the column stays 240 wide.
ColumnLayout column_layout(float available_width) {
  ColumnLayout c;
  c.width = std::clamp(available_width - 52.0f, 240.0f, 1120.0f);
  c.margin = std::max((available_width - c.width) / 2.0f, 26.0f);
  return c;
}

std::string street_key_label(std::string_view key) {
  if (key == "preflop") return "翻前";
  if (key == "flop") return "翻牌";
  if (key == "turn") return "转牌";
  if (key == "river") return "河牌";
  return "未知街";
}

std::string leak_tag_text(std::string_view tag) { return leak_tag_label(tag); }

std::string plan_item_text(const std::optional<std::string>& kind, const std::optional<std::uint64_t>& count) {
  if (kind && *kind == "match") {
    // Whole sessions of 20 hands, at least one: a count of 45 gives 2, while 7, 0 or no count
    // gives 1.
    std::uint64_t n = 1;
    if (count) n = std::max<std::uint64_t>(*count / 20, 1);
    return "对局 " + std::to_string(n) + " 局(20 手针对性发牌)";
  }
  return "专项 " + std::to_string(count ? *count : 10) + " 题";
}

StatusLine connection_status(bool session_held, std::optional<std::uint8_t> conn_state, bool me_present) {
  // Without a held session conn_state is ignored and me_present alone decides.
  if (!session_held) {
    return me_present ? StatusLine{"服务端已连接", colour::green} : StatusLine{"未连接服务端", colour::red};
  }
  if (!conn_state) return {"建立连接…", colour::amber};
  switch (*conn_state) {
    case 0: return {"连接服务端…", colour::amber};
    case 1:
    case 3: return {"对局连接正常", colour::green};
    case 2: return {"断线重连中…", colour::amber};
    case 4: return {"连接已关闭", colour::dim_text};
    default: return {"建立连接…", colour::amber};
  }
}

}  // namespace quarro::ui
