#pragma once
// The modal dialogs: usage guides, the statement, ending a game, the browser sign-in, the login
// import, the profile editor and the logout.
#include <optional>
#include <string>
#include <vector>

#include "ui/state/dialog_id.hpp"

namespace quarro::ui {

class DesktopApp;

struct UsageGuideSection {
  const char* heading;
  std::vector<const char*> lines;
};
struct UsageGuide {
  int route;
  const char* title;
  const char* subtitle;  // may be empty
  std::vector<UsageGuideSection> sections;
};

// The dialog window is at most this much shorter than the window's work area.
inline constexpr float kDialogScreenMargin = 40.0f;

// Height of a usage guide's scroll area: its content's height, but at most the height left below
// it minus 52 (the button row), and never less than 160.
float guide_scroll_height(float available, float content);

// The guide of a route (0, 3, 5, 6, 7, 8, 9, 10), or none.
const UsageGuide* usage_guide(int route);

// Draws the open dialog's content and applies its buttons.
void dialog_host(DesktopApp& app);

// Starts the browser sign-in with a new one-time code and opens the wait dialog.
void start_browser_login(DesktopApp& app);

// The profile nickname as saved: surrounding white space removed, at most 24 characters; none
// when nothing is left.
std::optional<std::string> profile_nickname_to_save(const std::string& input);

// Logs out: the login, profile and caches go, the local records too, and a guest login follows.
void logout(DesktopApp& app);

}  // namespace quarro::ui
