#pragma once
// Moving between pages. `navigate` is the one writer of the route.
#include "ui/state/routes.hpp"

namespace quarro::ui {

class DesktopApp;

// A sidebar click runs the page's entry requests; a link inside a page, a redirect or a game event
// shows the page as it is, and the page asks for what it misses while it is drawn.
enum class PageEntry : bool { Requests, Quiet };

void navigate(DesktopApp& app, Route target, PageEntry entry = PageEntry::Requests);

}  // namespace quarro::ui
