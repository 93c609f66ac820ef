#pragma once
// The central page chosen by the route, and navigation from the sidebar.
#include "ui/routes.hpp"

namespace quarro::ui {

class DesktopApp;

// Asks for the data the page needs, then shows it (a sidebar click).
void navigate(DesktopApp& app, Route target);

// Draws the page of the current route, with its header, redirects and data requests.
void page_dispatcher(DesktopApp& app);

// The rating badge of the home and insights headers: the initial label up to its first "·".
std::string header_badge(const DesktopApp& app);

}  // namespace quarro::ui
