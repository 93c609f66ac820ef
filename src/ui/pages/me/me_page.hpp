#pragma once
// The 我的 page (route 7): who the user is, the Google sign-in and the login import, the
// preferences, the about card and, in developer mode, the server environment.

namespace quarro::ui {

class DesktopApp;

// The page body below the header, in the page column.
void me_page_body(DesktopApp& app);

}  // namespace quarro::ui
