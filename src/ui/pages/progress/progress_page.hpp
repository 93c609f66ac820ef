#pragma once
// The progress page (route 10, 段位·进步): the current tier with its medal, the reasons of each
// rating change, the tier benchmark and the weekly report with its share text.
#include <string>

namespace quarro::ui {

class DesktopApp;

// The page body below the header, in the page column.
void progress_page_body(DesktopApp& app);

// The click on "复制分享文案": the share text of the weekly report goes to the clipboard through
// `to_clipboard`, and a toast says so. Nothing happens while the report is missing.
void copy_share_text(DesktopApp& app, void (*to_clipboard)(const std::string& text));

}  // namespace quarro::ui
