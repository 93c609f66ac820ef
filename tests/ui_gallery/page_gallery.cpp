// Draws every page state of the gallery list in the real window, one after another, at the default
// and at the minimum window size. After a state has settled it prints "[gallery] shown NAME WxH" and
// waits for SIGUSR1 (the test has taken its screenshot) before it goes on; "[gallery] done" ends it.
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gallery_states.hpp"
#include "ui/state/app.hpp"
#include "ui/kit/gui.hpp"
#include "ui/kit/theme.hpp"

namespace {

std::atomic<bool> g_advance{false};

struct Size {
  int w, h;
};
constexpr Size kSizes[] = {{1240, 680}, {980, 600}};

class Gallery : public quarro::ui::GuiApp {
 public:
  explicit Gallery(std::vector<quarro::testing::GalleryState> states) : states_(std::move(states)) {}

  void update(quarro::ui::Gui& gui) override {
    gui.request_repaint_after(std::chrono::milliseconds(40));
    if (step_ >= states_.size() * std::size(kSizes)) {
      std::printf("[gallery] done\n");
      std::fflush(stdout);
      gui.close();
      return;
    }
    const auto& state = states_[step_ / std::size(kSizes)];
    const Size size = kSizes[step_ % std::size(kSizes)];
    if (!app_) {
      app_ = std::make_unique<quarro::ui::DesktopApp>(false, state.clock, false);
      state.seed(*app_);
      glfwSetWindowSize(gui.window(), size.w, size.h);
      settled_ = 0;
      shown_ = false;
    }
    app_->update(gui);
    int w = 0, h = 0;
    glfwGetWindowSize(gui.window(), &w, &h);
    if (w == size.w && h == size.h) ++settled_;
    if (!shown_ && settled_ >= 5) {
      std::printf("[gallery] shown %s %dx%d\n", state.name.c_str(), size.w, size.h);
      std::fflush(stdout);
      shown_ = true;
    }
    if (shown_ && g_advance.exchange(false)) {
      app_.reset();
      ++step_;
    }
  }

 private:
  std::vector<quarro::testing::GalleryState> states_;
  std::unique_ptr<quarro::ui::DesktopApp> app_;
  std::size_t step_ = 0;
  int settled_ = 0;
  bool shown_ = false;
};

}  // namespace

int main() {
  std::signal(SIGUSR1, [](int) { g_advance = true; });
  std::signal(SIGTERM, [](int) { quarro::ui::request_close_from_signal(); });
  quarro::ui::WindowOptions options = quarro::ui::main_window_options();
  options.title = "page-gallery";
  return quarro::ui::run_gui(options, [](quarro::ui::Gui&) {
    quarro::ui::load_fonts();
    quarro::ui::apply_theme();
    return std::make_unique<Gallery>(quarro::testing::gallery_states());
  });
}
