#pragma once
// What the 我的 page keeps between frames.
#include <string>

namespace quarro::ui {

struct MePageState {
  // The developer card's server address as typed. It reaches the configuration only when the field
  // is confirmed (Enter or leaving it), so no half-typed address is ever sent a request.
  std::string address_draft;
  bool address_editing = false;
};

}  // namespace quarro::ui
