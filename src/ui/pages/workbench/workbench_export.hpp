#pragma once
// The result's CSV export through the desktop's save dialog.
#include "platform/save_dialog.hpp"

namespace quarro::ui {

class DesktopApp;

// Asks for a path and writes the last result there in the engine's CSV form; a cancelled dialog
// does nothing, a failure shows "导出失败:{}".
void export_result_csv(DesktopApp& app, const platform::SaveDialogFn& dialog);

}  // namespace quarro::ui
