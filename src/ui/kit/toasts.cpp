/*
 * Draws timed messages in borderless overlay windows that ignore the mouse and keyboard. The
 * caller owns the toast list and the notice and passes in the clock reading; drawing first removes
 * what has expired, then lays out the rest through framed and icon_text. Both overlays open with
 * begin_overlay and must reach end_overlay in the same frame.
 */
#include "ui/kit/toasts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace quarro::ui {

namespace {

// A borderless window above everything else that takes no input, anchored at `pos` by `pivot`.
bool begin_overlay(const char* id, ImVec2 pos, ImVec2 pivot) {
  // Set again each frame because the window resizes to its content: with a pivot of (1, 1) the
  // bottom-right corner stays put and the stack grows upwards.
  ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                           ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoBackground;
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  bool open = ImGui::Begin(id, nullptr, flags);
  if (open) ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  return open;
}

// ImGui wants End after every Begin, whatever it returned, and the two style variables pushed in
// begin_overlay stay pushed until here.
void end_overlay() {
  ImGui::End();
  ImGui::PopStyleVar(2);
}

}  // namespace

void push_toast(std::vector<Toast>& toasts, std::string text, std::uint32_t colour, Instant now) {
  std::size_t before = toasts.size();
  toasts.push_back(Toast{std::move(text), colour, now});
  // With five toasts before, the list reaches six and the front one goes; a list of four just
  // grows to five.
  if (before >= kMaxToasts) toasts.erase(toasts.begin());
}

void expire_toasts(std::vector<Toast>& toasts, Instant now) {
  auto young = [now](const Toast& t) {
    auto age = now > t.created ? now - t.created : Clock::duration::zero();
    return age < std::chrono::milliseconds(2600);
  };
  toasts.erase(std::remove_if(toasts.begin(), toasts.end(), [&](const Toast& t) { return !young(t); }), toasts.end());
}

void draw_toasts(std::vector<Toast>& toasts, Instant now) {
  expire_toasts(toasts, now);
  if (toasts.empty()) return;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  if (begin_overlay("##toasts", ImVec2(vp->WorkPos.x + vp->WorkSize.x - 18, vp->WorkPos.y + vp->WorkSize.y - 18),
                    ImVec2(1, 1))) {
    for (auto it = toasts.rbegin(); it != toasts.rend(); ++it) {
      FrameStyle st{rgb(colour::dark_button), rgb(colour::border), 1.0f, 10.0f, 14, 14, 9, 9};
      framed(st, 0.0f, [&] {
        FontScope f(14.0f);
        dot_cell(rgb(it->colour));
        ImGui::SameLine(0, 8);
        // The wrap position is window-local, hence the cursor offset; a line may run 420 from here
        // before it breaks.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420.0f);
        icon_text(it->text, rgb(colour::strong_text));
        ImGui::PopTextWrapPos();
      });
      ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
    }
  }
  end_overlay();
}

bool notice_expired(const std::pair<std::string, Instant>& notice, Instant now) {
  return now > notice.second && now - notice.second > std::chrono::seconds(5);
}

void draw_notice(std::optional<std::pair<std::string, Instant>>& notice, Instant now) {
  if (!notice) return;
  if (notice_expired(*notice, now)) {
    // Emptying the caller's optional makes later frames return at the first test.
    notice.reset();
    return;
  }
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  if (begin_overlay("##notice", ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + 14), ImVec2(0.5f, 0))) {
    FrameStyle st{rgb(colour::amber), rgb(colour::amber_outline), 1.4f, 12.0f, 22, 22, 10, 10};
    framed(st, 0.0f, [&] {
      FontScope f(15.0f);
      icon_text(notice->first, rgb(colour::text_on_amber));
    });
  }
  end_overlay();
}

}  // namespace quarro::ui
