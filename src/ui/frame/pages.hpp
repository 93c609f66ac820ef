#pragma once
// The page table: for each route, what is asked for when the page is entered, what is asked again
// or picked up before each frame, and how it is drawn.
#include <optional>
#include <string>

#include "ui/state/navigation.hpp"
#include "ui/state/routes.hpp"

namespace quarro::ui {

class DesktopApp;

struct PageRow {
  Route route;
  // The requests when the page is entered from the sidebar.
  void (*enter)(DesktopApp&);
  // Before each frame of the page: what is missing is asked for again, what changed is picked up.
  void (*refresh)(DesktopApp&);
  // Draws the page; a route returned is where the frame goes once drawing is over.
  std::optional<Route> (*draw)(DesktopApp&);
};

// The row of a route.
const PageRow& page_row(Route r);

// Draws the page of the current route, then applies the redirect it asked for.
void page_dispatcher(DesktopApp& app);

// The rating badge of the home and insights headers: the initial label up to its first "·".
std::string header_badge(const DesktopApp& app);

}  // namespace quarro::ui
