#pragma once
// The result's CSV export through the desktop's save dialog. The dialog stays open while the window
// goes on drawing; the page takes its answer when it comes.
#include "platform/save_dialog.hpp"

namespace quarro::ui {

class DesktopApp;

// Opens the save dialog for the last result (kept as it is now, whatever is solved meanwhile).
// Nothing happens without a result or while a dialog is already open.
void export_result_csv(DesktopApp& app, const platform::SaveDialogStarter& start);

// Takes the open dialog's answer once it has come and writes the CSV there in the engine's form; a
// cancelled dialog does nothing, a failure shows "导出失败:{}". True when the dialog has closed.
bool poll_export_csv(DesktopApp& app);

}  // namespace quarro::ui
