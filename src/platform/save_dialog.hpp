#pragma once
// The desktop's save-file dialog. On Linux it is zenity, started with an argument vector and
// waited for; the chosen path comes back on its standard output.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace quarro::platform {

struct SaveDialogRequest {
  std::string title;
  std::string suggested_name;  // "workbench-result.csv"
  std::string filter_name;     // "CSV 文件"
  std::string extension;       // "csv", without the dot
};

// The chosen path; none when the user cancelled; an error text when no dialog could be shown.
using SaveDialogResult = Result<std::optional<std::filesystem::path>>;
// The dialog as the callers take it, so that tests can answer in its place.
using SaveDialogFn = std::function<SaveDialogResult(const SaveDialogRequest&)>;

// The zenity command line for a request.
std::vector<std::string> save_dialog_argv(const SaveDialogRequest& request);

// Shows the dialog and waits until the user has chosen (modal).
SaveDialogResult save_file_dialog(const SaveDialogRequest& request);

}  // namespace quarro::platform
