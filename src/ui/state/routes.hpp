#pragma once
// Pages of the central panel, and the sidebar's entries computed from the application's state.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarro::ui {

enum class Route : std::uint8_t {
  Home = 0,
  Table = 1,
  Summary = 2,
  Review = 3,
  HandReview = 4,
  Drills = 5,
  Insights = 6,
  Me = 7,
  Charts = 8,
  Workbench = 9,
  Progress = 10,
};

// The title shown in a page header for routes with a fixed title (empty for the others).
std::string route_title(Route r);

struct NavItem {
  Route route = Route::Home;
  std::string icon;
  std::string title;
  std::optional<std::string> section;
  std::string subtitle;
  bool badge = false;
};

// What the sidebar needs to know of the application.
struct NavState {
  bool session_held = false;
  bool user_turn = false;      // the table holds a legal set
  bool hand_finished = false;  // the table holds a hand result
  std::uint64_t hand_no = 0;
  Route route = Route::Home;
  std::string me_subtitle;  // the account line of the 我的 entry
};

std::vector<NavItem> build_nav_items(const NavState& s);

// Whether the entry is highlighted while `current` is shown.
bool nav_item_active(const NavItem& item, Route current);

// The home greeting by the hour at UTC+8, from seconds since the Unix epoch.
std::string home_greeting(std::int64_t unix_seconds);

}  // namespace quarro::ui
