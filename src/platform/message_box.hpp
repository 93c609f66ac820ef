#pragma once
#include <string>

namespace quarro::platform {

// An information box with one OK button, shown by a desktop dialog program (zenity) and waited
// for. Without one the text goes to standard error. Never runs anything through a shell.
void show_info_message(const std::string& title, const std::string& text);

}  // namespace quarro::platform
