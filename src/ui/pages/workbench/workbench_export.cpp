/*
 * Runs the CSV export in two steps that share the page's dialog and result snapshot. Opening
 * stores both, then polls once at once; later polls wait for the answer, clear the shared state
 * and write the file, with a toast for success or failure.
 */
#include "ui/pages/workbench/workbench_export.hpp"

#include <fmt/format.h>

#include "platform/files.hpp"
#include "ui/state/app.hpp"
#include "ui/kit/theme.hpp"
#include "workbench.hpp"

namespace quarro::ui {

void export_result_csv(DesktopApp& app, const platform::SaveDialogStarter& start) {
  WorkbenchPage& page = app.workbench;
  if (!page.last_result || page.export_dialog) return;
  page.export_result = *page.last_result;
  page.export_dialog = start({"导出解算结果 CSV", "workbench-result.csv", "CSV 文件", "csv"});
  // A starter that yields no dialog is replaced by one already answered with an error, so the poll
  // below reports it like other failures.
  if (!page.export_dialog) page.export_dialog = platform::answered_save_dialog(make_error("无法打开保存对话框"));
  poll_export_csv(app);
}

bool poll_export_csv(DesktopApp& app) {
  WorkbenchPage& page = app.workbench;
  if (!page.export_dialog) return false;
  std::optional<platform::SaveDialogResult> answer = page.export_dialog->poll();
  if (!answer) return false;
  // Both fields are cleared before the outcome is looked at, so every return below leaves the page
  // ready for another export.
  page.export_dialog.reset();
  const std::optional<solve::WorkbenchResult> result = std::move(page.export_result);
  page.export_result.reset();
  const platform::SaveDialogResult& chosen = *answer;
  if (!chosen) {
    push_toast(app, fmt::format("导出失败:{}", chosen.error()), colour::red);
    return true;
  }
  if (!*chosen || !result) return true;  // cancelled
  const std::filesystem::path& path = **chosen;
  Status written = platform::write_file_atomic(path, solve::result_csv(*result), 0644);
  if (!written) {
    push_toast(app, fmt::format("导出失败:{}", written.error()), colour::red);
    return true;
  }
  push_toast(app, fmt::format("已导出:{}", path.string()), colour::green);
  return true;
}

}  // namespace quarro::ui
