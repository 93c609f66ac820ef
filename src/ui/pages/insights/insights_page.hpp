#pragma once
// The data-insights page (route 6): the improvement curve, the decision overview, the street heat,
// the rating, the eliminated leaks and the leak map, all from the server's cached answers.

namespace quarro::ui {

class DesktopApp;

// Asks again for every answer the page shows that is still missing (once the account is known).
void insights_ask_again(DesktopApp& app);
// The page body below the header, in the page column.
void insights_page_body(DesktopApp& app);

}  // namespace quarro::ui
