#pragma once
// A private X server for one real-window test, and the program running in it.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarro::testing {

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  unsigned int pixel(int x, int y) const;  // 0xRRGGBB
};

class XvfbSession {
 public:
  explicit XvfbSession(int width = 1400, int height = 900);
  ~XvfbSession();
  bool ok() const { return pid_ > 0 && !display_.empty(); }
  const std::string& display() const { return display_; }

  // Starts a program on this display with extra environment; output goes to `log_path`.
  pid_t start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
              const std::string& log_path);
  // Waits for a top-level window with this title; returns its geometry "WxH+X+Y" or nothing.
  std::optional<std::string> wait_for_window(const std::string& title, double seconds);
  // The window's geometry now, if it exists.
  std::optional<std::string> find_window(const std::string& title);
  bool screenshot(const std::string& png_path);
  static std::optional<Image> load_png(const std::string& path);
  // Runs a helper program (xdotool, xwininfo) on this display; returns its output.
  std::string run(const std::vector<std::string>& argv);

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The environment of a client program whose configuration, key and lock live under `root` (a
// scratch folder), with message boxes off.
std::map<std::string, std::string> client_env(const std::string& root);

// A window's client area on the screen.
struct Geometry {
  int w = 0, h = 0, x = 0, y = 0;
};
// "WxH+relx+rely  +absx+absy" as wait_for_window and find_window give it.
Geometry parse_geometry(const std::string& g);

// Polls `done` every 50 ms until it holds or `limit` has passed; its last answer.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Waits for a child; exit code, or -1 after the timeout (the child is then killed).
int wait_exit(pid_t pid, double seconds);
std::string read_file(const std::string& path);
std::string artifacts_dir();
std::string make_temp_dir(const std::string& tag);

}  // namespace quarro::testing
