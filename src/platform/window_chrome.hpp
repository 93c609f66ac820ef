#pragma once
// The native window frame. On X11 desktops a window asks for the dark variant of its decoration
// through the _GTK_THEME_VARIANT property; desktops that ignore it keep their own colours.
#include <cstdint>

namespace quarro::platform {

// Asks the window manager for a dark title bar for the X11 window `xid`. Returns false (and writes
// one "[titlebar]" line) when no window id is known or the property tool could not be started.
bool request_dark_title_bar(std::uint64_t xid);

}  // namespace quarro::platform
