#pragma once
// The client-update part of the server's client-version answer.
#include <optional>
#include <string>

namespace quarro::ui {

struct ClientMeta {
  std::string latest;              // newest version, trimmed, never empty
  std::string url;                 // download address of its installer
  std::optional<std::string> min;  // minimum version the server still serves
};

}  // namespace quarro::ui
