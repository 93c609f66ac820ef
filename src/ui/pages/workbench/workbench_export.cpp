#include "ui/pages/workbench/workbench_export.hpp"

#include <fmt/format.h>

#include "platform/files.hpp"
#include "ui/state/app.hpp"
#include "ui/kit/theme.hpp"
#include "workbench.hpp"

namespace quarro::ui {

void export_result_csv(DesktopApp& app, const platform::SaveDialogFn& dialog) {
  if (!app.workbench.last_result) return;
  const solve::WorkbenchResult result = *app.workbench.last_result;
  platform::SaveDialogResult chosen = dialog({"导出解算结果 CSV", "workbench-result.csv", "CSV 文件", "csv"});
  if (!chosen) {
    push_toast(app, fmt::format("导出失败:{}", chosen.error()), colour::red);
    return;
  }
  if (!*chosen) return;  // cancelled
  const std::filesystem::path& path = **chosen;
  Status written = platform::write_file_atomic(path, solve::result_csv(result), 0644);
  if (!written) {
    push_toast(app, fmt::format("导出失败:{}", written.error()), colour::red);
    return;
  }
  push_toast(app, fmt::format("已导出:{}", path.string()), colour::green);
}

}  // namespace quarro::ui
