#pragma once
// The review centre's own state: when to look at the stored sessions again.
namespace quarro::ui {

struct ReviewState {
  // The sessions folder is read when the page is entered and after sessions were pulled, not in
  // every frame.
  bool scan_due = true;
  // The ImGui frame in which the page was last drawn; a gap means the page was entered anew.
  int drawn_frame = -2;
};

}  // namespace quarro::ui
