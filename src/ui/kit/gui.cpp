#include "ui/kit/gui.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>
#include <stb_image.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/signal_wake.hpp"
#include "platform/window_chrome.hpp"
#include "ui/kit/theme.hpp"
#include "util/utf8.hpp"
#include "util/thread.hpp"

// GLFW's X11 accessor; its header would pull in the XRandR headers for this one declaration.
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

namespace quarro::ui {

namespace {
std::atomic<bool> g_close_requested{false};
std::atomic<bool> g_loop_running{false};
std::atomic<bool> g_raise_requested{false};

// Made before any signal handler is installed (a static of this file), so a handler never
// constructs it.
platform::SignalWake g_close_wake;

void on_glfw_error(int code, const char* text) { std::fprintf(stderr, "[window] GLFW %d: %s\n", code, text); }

// Pasted text may hold characters the atlas lacks: the clipboard reader notes them on the way in.
const char* (*g_backend_clipboard)(void*) = nullptr;
const char* clipboard_text(void* user) {
  const char* text = g_backend_clipboard ? g_backend_clipboard(user) : nullptr;
  if (text) want_glyphs(text);
  return text;
}

// Bakes the characters noted since the last frame into the atlas and uploads it again.
// Before the first frame the backend has not made its texture yet and makes it from the new atlas.
void bake_pending_glyphs(ImGuiIO& io, bool first_frame) {
  for (ImWchar c : io.InputQueueCharacters) {
    if (c >= 0x80) want_glyphs(utf8::encode(c));
  }
  if (!glyphs_pending()) return;
  load_fonts();
  if (first_frame) return;
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
  io.Fonts->ClearTexData();
}

// A signal handler may not call GLFW; it only writes to the pipe, and this thread wakes the loop.
void start_close_watcher() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!g_close_wake.ok()) return;
    spawn_named("close-watch", [] {
      while (g_close_wake.wait()) {
        if (g_loop_running) glfwPostEmptyEvent();
      }
    });
  });
}
}  // namespace

void request_close_from_signal() {
  g_close_requested = true;
  g_close_wake.notify();
}

void request_raise_from_any_thread() {
  g_raise_requested = true;
  if (g_loop_running) glfwPostEmptyEvent();
}

bool Gui::key_pressed(int glfw_key) const {
  return std::any_of(keys_.begin(), keys_.end(), [&](const KeyPress& k) { return k.key == glfw_key; });
}

void Gui::request_repaint_after(std::chrono::milliseconds delay) {
  auto at = std::chrono::steady_clock::now() + delay;
  if (next_frame_ == std::chrono::steady_clock::time_point{} || at < next_frame_) next_frame_ = at;
}

bool Gui::is_fullscreen() const { return window_ && glfwGetWindowMonitor(window_) != nullptr; }

void Gui::set_fullscreen(bool on) {
  if (!window_ || on == is_fullscreen()) return;
  if (on) {
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (!mode) return;
    glfwGetWindowPos(window_, &windowed_x_, &windowed_y_);
    glfwGetWindowSize(window_, &windowed_w_, &windowed_h_);
    glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
  } else {
    glfwSetWindowMonitor(window_, nullptr, windowed_x_, windowed_y_, windowed_w_, windowed_h_, 0);
  }
}

void Gui::close() {
  if (window_) glfwSetWindowShouldClose(window_, GLFW_TRUE);
}

void Gui::restore_and_raise() {
  if (!window_) return;
  glfwRestoreWindow(window_);
  glfwShowWindow(window_);
  glfwFocusWindow(window_);
}

std::function<void()> Gui::repaint_from_any_thread() const {
  auto flag = wake_flag_;
  return [flag] {
    flag->store(true);
    if (g_loop_running) glfwPostEmptyEvent();
  };
}

void Gui::mouse_button_callback(GLFWwindow* w, int button, int action, int mods) {
  ImGui_ImplGlfw_MouseButtonCallback(w, button, action, mods);
  auto* gui = static_cast<Gui*>(glfwGetWindowUserPointer(w));
  if (gui) gui->button_event_ = true;
}

void Gui::key_callback(GLFWwindow* w, int key, int scancode, int action, int mods) {
  ImGui_ImplGlfw_KeyCallback(w, key, scancode, action, mods);
  auto* gui = static_cast<Gui*>(glfwGetWindowUserPointer(w));
  if (gui && (action == GLFW_PRESS || action == GLFW_REPEAT)) {
    gui->incoming_.push_back({key, mods, action == GLFW_REPEAT});
  }
}

int run_gui(const WindowOptions& options, const std::function<std::unique_ptr<GuiApp>(Gui&)>& create) {
  glfwSetErrorCallback(on_glfw_error);
  if (!glfwInit()) {
    std::fprintf(stderr, "[window] 无法启动图形界面:GLFW 初始化失败\n");
    return 1;
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  // Without these GLFW names the window's class after its title.
  glfwWindowHintString(GLFW_X11_CLASS_NAME, options.app_name.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, options.app_name.c_str());
  GLFWwindow* window = glfwCreateWindow(options.width, options.height, options.title.c_str(), nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "[window] 无法启动图形界面:无法创建 OpenGL 窗口\n");
    glfwTerminate();
    return 1;
  }
  glfwSetWindowSizeLimits(window, options.min_width, options.min_height, GLFW_DONT_CARE, GLFW_DONT_CARE);
  if (!options.icon_png.empty()) {
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load_from_memory(options.icon_png.data(), static_cast<int>(options.icon_png.size()),
                                                  &w, &h, &n, 4);
    if (pixels) {
      GLFWimage image{w, h, pixels};
      glfwSetWindowIcon(window, 1, &image);
      stbi_image_free(pixels);
    }
  }
  // GLFW 3.3 places the client area; the design places the outer frame at (x, y). The frame is
  // known only once the window is shown, so place it first and correct by the frame afterwards.
  glfwSetWindowPos(window, options.x, options.y);
  glfwShowWindow(window);
  int left = 0, top = 0, right = 0, bottom = 0;
  glfwGetWindowFrameSize(window, &left, &top, &right, &bottom);
  if (left != 0 || top != 0) glfwSetWindowPos(window, options.x + left, options.y + top);

  glfwMakeContextCurrent(window);
  glfwSwapInterval(0);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no layout file: config.json and the archive are our only files
  io.LogFilename = nullptr;
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 330");
  g_backend_clipboard = io.GetClipboardTextFn;
  io.GetClipboardTextFn = clipboard_text;

  // Dark frame where the desktop honours it.
  platform::request_dark_title_bar(static_cast<std::uint64_t>(glfwGetX11Window(window)));

  Gui gui;
  gui.window_ = window;
  glfwSetWindowUserPointer(window, &gui);
  glfwSetKeyCallback(window, &Gui::key_callback);
  glfwSetMouseButtonCallback(window, &Gui::mouse_button_callback);

  std::unique_ptr<GuiApp> app = create(gui);
  g_loop_running = true;
  start_close_watcher();
  bool first_frame = true;
  using clock = std::chrono::steady_clock;
  while (!glfwWindowShouldClose(window)) {
    if (g_close_requested) {
      glfwSetWindowShouldClose(window, GLFW_TRUE);
      break;
    }
    // Wait for input, a repaint request, or the frame the application asked for.
    auto now = clock::now();
    if (!gui.repaint_now_ && !gui.wake_flag_->load() && gui.next_frame_ > now) {
      double seconds = std::chrono::duration<double>(gui.next_frame_ - now).count();
      glfwWaitEventsTimeout(std::min(seconds, 1.0));
    } else {
      glfwPollEvents();
    }
    now = clock::now();
    // Any wake-up draws a frame: input events (mouse moves, resizes) need one too, and it is cheap.
    if (g_raise_requested.exchange(false)) gui.restore_and_raise();
    gui.repaint_now_ = false;
    gui.wake_flag_->store(false);
    // A press seen in this frame is released (for ImGui) only in the next one; a click whose press
    // and release came together must not wait for the next timed frame to count.
    bool button_event = std::exchange(gui.button_event_, false);
    gui.next_frame_ = now + std::chrono::milliseconds(200);
    gui.keys_.swap(gui.incoming_);
    gui.incoming_.clear();
    gui.frame_time_ = now;

    bake_pending_glyphs(io, first_frame);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    app->update(gui);
    ImGui::Render();
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(window, &fw, &fh);
    glViewport(0, 0, fw, fh);
    glClearColor(9 / 255.0f, 9 / 255.0f, 9 / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
    // The font texture is on the GPU after the first frame; the CPU copies are not needed again.
    if (first_frame) io.Fonts->ClearTexData();
    first_frame = false;
    gui.keys_.clear();
    if (button_event) gui.repaint_now_ = true;
  }
  g_loop_running = false;
  app->on_exit(gui);
  app.reset();

  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}

}  // namespace quarro::ui
