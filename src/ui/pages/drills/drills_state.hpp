#pragma once
// What the drills page keeps between frames beyond the running drill itself.
#include <optional>

namespace quarro::ui {

// An answer button pressed by a script rather than the pointer (the unattended run). The answer
// bar takes it as a click once it is shown and can be used, so the answer goes the way a user's
// does.
enum class DrillPress { CheckOrCall };

struct DrillsPageState {
  std::optional<DrillPress> scripted_press;
};

}  // namespace quarro::ui
