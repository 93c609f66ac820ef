#pragma once
// The window runner: one GLFW window with an OpenGL 3 context and a Dear ImGui context, driven
// frame by frame. Input wakes it at once; otherwise a frame comes when the application asked for
// one (after 50 or 200 ms) or when another thread asks for a repaint.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct GLFWwindow;

namespace quarro::ui {

struct KeyPress {
  int key = 0;  // GLFW key code
  int mods = 0;
  bool repeat = false;
};

struct WindowOptions {
  std::string title;
  // The runner's application name; the window's class under X11, so that desktops group it.
  std::string app_name = "quarro-desktop";
  int width = 1240;
  int height = 680;
  int min_width = 980;
  int min_height = 600;
  int x = 40;  // outer window position
  int y = 40;
  std::vector<unsigned char> icon_png;  // decoded at start; no icon when decoding fails
};

class Gui;

class GuiApp {
 public:
  virtual ~GuiApp() = default;
  virtual void update(Gui& gui) = 0;
  virtual void on_exit(Gui&) {}
};

class Gui {
 public:
  // Key presses (and auto-repeats) that arrived since the previous frame, in order.
  const std::vector<KeyPress>& keys() const { return keys_; }
  bool key_pressed(int glfw_key) const;

  void request_repaint() { repaint_now_ = true; }
  void request_repaint_after(std::chrono::milliseconds delay);

  bool is_fullscreen() const;
  void set_fullscreen(bool on);
  void close();
  void restore_and_raise();

  // Safe from any thread: wakes the frame loop for an immediate frame.
  std::function<void()> repaint_from_any_thread() const;

  GLFWwindow* window() const { return window_; }
  std::chrono::steady_clock::time_point frame_time() const { return frame_time_; }

 private:
  friend int run_gui(const WindowOptions&, const std::function<std::unique_ptr<GuiApp>(Gui&)>&);
  GLFWwindow* window_ = nullptr;
  std::vector<KeyPress> keys_;
  std::vector<KeyPress> incoming_;
  bool repaint_now_ = false;
  std::chrono::steady_clock::time_point next_frame_{};
  std::chrono::steady_clock::time_point frame_time_{};
  std::shared_ptr<std::atomic<bool>> wake_flag_ = std::make_shared<std::atomic<bool>>(false);
  int windowed_x_ = 40, windowed_y_ = 40, windowed_w_ = 1240, windowed_h_ = 680;
  bool button_event_ = false;  // a mouse button went down or up since the last frame began
  static void key_callback(GLFWwindow* w, int key, int scancode, int action, int mods);
  static void mouse_button_callback(GLFWwindow* w, int button, int action, int mods);
};

// Opens the window, builds the application with `create` once the window and the GUI context
// exist, runs frames until the window closes, calls on_exit, releases the application.
// Returns 0 after a normal run; non-zero (with the reason on stderr) when no window could be made.
int run_gui(const WindowOptions& options, const std::function<std::unique_ptr<GuiApp>(Gui&)>& create);

// Asks the running frame loop (if any) to close the window, e.g. from a signal handler.
void request_close_from_signal();

// Safe from any thread, also before the window exists: the window is restored and raised at the
// next frame (a second copy of the program asks for this).
void request_raise_from_any_thread();

}  // namespace quarro::ui
