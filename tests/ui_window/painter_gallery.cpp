// A window that shows the playing-card painter's forms side by side, for the real-window test
// and for a person to look at.
#include <imgui.h>

#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <memory>

#include "ui/kit/card_painter.hpp"
#include "ui/kit/gui.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/widgets.hpp"

namespace {

class Gallery : public quarro::ui::GuiApp {
 public:
  void update(quarro::ui::Gui& gui) override {
    using namespace quarro::ui;
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->WorkPos);
    ImGui::SetNextWindowSize(vp->WorkSize);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, rgb(colour::panel));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(20, 20));
    ImGui::Begin("##gallery", nullptr, ImGuiWindowFlags_NoDecoration);
    // Row 1: large face-up cards of each suit, the ten of hearts first.
    const std::uint8_t codes[] = {33, 0, 50, 47, 23};
    for (std::uint8_t c : codes) {
      paint_playing_card(true, c, 90, 128, false);
      ImGui::SameLine(0, 14);
    }
    ImGui::NewLine();
    // Row 2: backs at 128, 52 and 50 high (full ornament, the smallest full one, the plain one),
    // then an empty slot and small face-up cards.
    paint_playing_card(true, 0, 90, 128, true);
    ImGui::SameLine(0, 14);
    paint_playing_card(true, 0, 37, 52, true);
    ImGui::SameLine(0, 14);
    paint_playing_card(true, 0, 36, 50, true);
    ImGui::SameLine(0, 14);
    paint_playing_card(false, 0, 40, 56, false);
    ImGui::SameLine(0, 14);
    paint_playing_card(true, 51, 40, 56, false);
    ImGui::SameLine(0, 14);
    ImVec2 p = ImGui::GetCursorScreenPos();
    paint_card_back(ImGui::GetWindowDrawList(), ImRect(p, ImVec2(p.x + 40, p.y + 56)), true);
    ImGui::Dummy(ImVec2(40, 56));
    // Row 3: the vector stand-ins for the emoji this ImGui cannot draw.
    {
      FontScope f(15.0f);
      icon_text("段位分上升 +12 → 1512 🎉", rgb(colour::strong_text));
    }
    usage_help_button();
    // An invisible target in the bottom right corner: stdout says how long after the frame that
    // saw the press the click was reported (a click must not wait for the next timed frame).
    ImGui::SetCursorPos(ImVec2(600, 300));
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) pressed_at_ = gui.frame_time();
    if (ImGui::InvisibleButton("##target", ImVec2(100, 60)) && pressed_at_) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(gui.frame_time() - *pressed_at_).count();
      std::printf("[gallery] click after %lld ms\n", static_cast<long long>(ms));
      std::fflush(stdout);
    }
    ImGui::End();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor();
    gui.request_repaint_after(std::chrono::milliseconds(200));
  }

 private:
  std::optional<std::chrono::steady_clock::time_point> pressed_at_;
};

}  // namespace

int main() {
  std::signal(SIGTERM, [](int) { quarro::ui::request_close_from_signal(); });
  quarro::ui::WindowOptions options;
  options.title = "painter-gallery";
  options.app_name = "painter-gallery";
  options.width = 720;
  options.height = 380;
  options.min_width = 200;
  options.min_height = 200;
  return quarro::ui::run_gui(options, [](quarro::ui::Gui&) {
    quarro::ui::load_fonts();
    quarro::ui::apply_theme();
    return std::make_unique<Gallery>();
  });
}
