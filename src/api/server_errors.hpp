#pragma once
// The one mapping of the training server's error codes to the texts the user sees.
#include <optional>
#include <string>

namespace quarro::ui {

// The code's text (an unknown code is shown as it is), with the server's detail appended in
// parentheses when it adds something the text does not already say.
std::string server_error_text(const std::string& code, const std::optional<std::string>& detail);

}  // namespace quarro::ui
