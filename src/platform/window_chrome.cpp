/*
 * Asks for dark window decoration by launching the external xprop tool on the window, and reports
 * only whether that launch succeeded.
 */
#include "platform/window_chrome.hpp"

#include <cstdio>
#include <string>

#include "platform/process.hpp"

namespace quarro::platform {

bool request_dark_title_bar(std::uint64_t xid) {
  if (xid == 0) {
    std::fprintf(stderr, "[titlebar] window not found\n");
    return false;
  }
  if (!program_available("xprop")) return false;  // nothing to ask with; the frame keeps its colours
  // In xprop's format notation "8u" declares the property an 8-bit UTF-8 string.
  bool started = spawn_detached({"xprop", "-id", std::to_string(xid), "-f", "_GTK_THEME_VARIANT", "8u", "-set",
                                 "_GTK_THEME_VARIANT", "dark"});
  if (!started) std::fprintf(stderr, "[titlebar] xprop -> failed to start\n");
  return started;
}

}  // namespace quarro::platform
