#pragma once
// The desktop's save-file dialog. On Linux it is zenity, started as a child process with an argument
// vector; the window keeps drawing while it is open and asks the dialog each frame whether the user
// has chosen. The chosen path comes back on zenity's standard output.
#include <filesystem>
#include <functional>
#include <memory>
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

// An open dialog. `poll` never blocks: it is empty while the user is still choosing and gives the
// answer once (later calls give it again). Dropping an open dialog closes it.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  virtual std::optional<SaveDialogResult> poll() = 0;
};

// Opens the dialog as the callers take it, so that tests can answer in its place.
using SaveDialogStarter = std::function<std::unique_ptr<SaveDialog>(const SaveDialogRequest&)>;

// A dialog whose answer is already known (no program could be started, or a test's answer).
std::unique_ptr<SaveDialog> answered_save_dialog(SaveDialogResult answer);

// The zenity command line for a request.
std::vector<std::string> save_dialog_argv(const SaveDialogRequest& request);

// Starts zenity with the request and returns at once.
std::unique_ptr<SaveDialog> start_save_dialog(const SaveDialogRequest& request);

// The same, for any command whose standard output is the chosen path and whose exit status 1 means
// cancelled (zenity's convention); a test runs a small script in its place.
std::unique_ptr<SaveDialog> start_save_dialog_command(const std::vector<std::string>& argv);

}  // namespace quarro::platform
