/*
 * Runs programs on a private Xvfb display and reads back what they show. The constructor starts
 * the server and learns its display number, which start() then puts into each child's environment.
 * Window lookup and screenshots go through run(), which starts a helper the same way, waits for it
 * and hands back its captured output. Children are reaped through wait_exit, so a process that
 * hangs is killed once its time is up.
 */
#include "xvfb_session.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace quarro::testing {

namespace {

// The pointers borrow the strings' own buffers, so v must stay alive and unchanged until the spawn
// call returns. The closing null is how the spawn functions find the end of the list.
std::vector<char*> cstrs(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Going through a map lets an extra value replace an inherited one instead of appearing twice
// under the same name.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : extra) env[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

// A point outside the image reads as 0, the same value as black, so a search for black must stay
// within bounds. Alpha is ignored.
unsigned int Image::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return (p[0] << 16) | (p[1] << 8) | p[2];
}

// With -displayfd the server picks a free display itself and writes its number to the pipe once it
// is ready, so reading that line also waits for startup.
XvfbSession::XvfbSession(int width, int height) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                   std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  auto args = cstrs(argv);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "Xvfb", &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return;
  }
  pid_ = pid;
  // The parent's write end is closed by now, so a server that dies early ends the read with end of
  // file instead of blocking it. A line "99" becomes display ":99"; no digits leave display_ empty
  // and ok() false.
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  ::close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XvfbSession::~XvfbSession() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    wait_exit(pid_, 5);
  }
}

pid_t XvfbSession::start(const std::vector<std::string>& argv_in, const std::map<std::string, std::string>& env,
                         const std::string& log_path) {
  auto extra = env;
  // Set after the copy, so this session's display wins over a DISPLAY given by the caller.
  extra["DISPLAY"] = display_;
  std::vector<std::string> argv = argv_in;
  auto envs = environment_with(extra);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order added: descriptor 1 must already be the log when 2 is made its
  // duplicate.
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  auto args = cstrs(argv);
  auto envp = cstrs(envs);
  pid_t pid = -1;
  // Unlike posix_spawnp this does not search PATH, so argv[0] has to be a path to the program.
  int rc = posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// The result holds stdout and stderr together, and the helper's exit code is dropped.
std::string XvfbSession::run(const std::vector<std::string>& argv_in) {
  std::string out_path = make_temp_dir("run") + "/out";
  pid_t pid = start(argv_in, {}, out_path);
  if (pid < 0) return {};
  wait_exit(pid, 10);
  std::string out = read_file(out_path);
  std::filesystem::remove_all(std::filesystem::path(out_path).parent_path());
  return out;
}

std::optional<std::string> XvfbSession::wait_for_window(const std::string& title, double seconds) {
  // A window may still move right after it appears: report it once two readings agree.
  std::optional<std::string> previous;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    std::optional<std::string> current = find_window(title);
    // A lookup that finds nothing resets the comparison, so the two equal readings must be
    // consecutive.
    if (current && current == previous) return current;
    previous = current;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  return std::nullopt;
}

std::optional<std::string> XvfbSession::find_window(const std::string& title) {
  {
    std::string tree = run({"/usr/bin/xwininfo", "-root", "-tree"});
    std::istringstream in(tree);
    std::string line;
    while (std::getline(in, line)) {
      // The quotes are part of the search, so a longer title that merely contains this one does
      // not match.
      if (line.find("\"" + title + "\"") == std::string::npos) continue;
      // ...  "title": ("title" "title")  1240x680+0+0  +40+40
      auto pos = line.rfind(")");
      if (pos == std::string::npos) continue;
      // For the line above, geometry becomes "1240x680+0+0" and absolute "+40+40".
      std::istringstream rest(line.substr(pos + 1));
      std::string geometry, absolute;
      rest >> geometry >> absolute;
      if (!geometry.empty() && geometry.find('x') != std::string::npos && geometry.rfind("1x1+", 0) != 0)
        return geometry + " " + absolute;
    }
  }
  return std::nullopt;
}

bool XvfbSession::screenshot(const std::string& png_path) {
  run({"/usr/bin/import", "-window", "root", png_path});
  return std::filesystem::exists(png_path) && std::filesystem::file_size(png_path) > 0;
}

std::optional<Image> XvfbSession::load_png(const std::string& path) {
  int w = 0, h = 0, n = 0;
  // The final 4 forces RGBA whatever the file holds; pixel() relies on four bytes per pixel.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return std::nullopt;
  Image img;
  img.width = w;
  img.height = h;
  img.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return img;
}

int wait_exit(pid_t pid, double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    // Death by signal maps to 128 plus its number, so SIGTERM (15) gives 143 and cannot be
    // mistaken for a clean exit 0.
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // No such child, for instance because it was already reaped.
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string artifacts_dir() {
  std::string dir = std::string(QUARRO_BINARY_DIR) + "/artifacts";
  std::filesystem::create_directories(dir);
  return dir;
}

// mkdtemp replaces the X's in place, hence the writable, null-terminated copy. Failure gives an
// empty string; removing the folder is left to the caller.
std::string make_temp_dir(const std::string& tag) {
  std::string tmpl = "/tmp/quarro-" + tag + "-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  char* p = ::mkdtemp(buf.data());
  return p ? std::string(p) : std::string();
}

std::map<std::string, std::string> client_env(const std::string& root) {
  return {{"QUARRO_CONFIG_DIR", root + "/config"},
          {"XDG_RUNTIME_DIR", root},
          {"QUARRO_KEY_DIR", root + "/key"},
          {"QUARRO_NO_DIALOGS", "1"}};
}

Geometry parse_geometry(const std::string& g) {
  Geometry r;
  int rx = 0, ry = 0;
  // "1240x680+0+0  +40+40" gives w 1240, h 680, x 40, y 40; the relative offsets are read only to
  // be skipped. Fields that do not parse stay 0.
  std::sscanf(g.c_str(), "%dx%d+%d+%d +%d+%d", &r.w, &r.h, &rx, &ry, &r.x, &r.y);
  return r;
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One last check catches a condition that came true during the final sleep, and gives a zero
  // limit one try.
  return done();
}

}  // namespace quarro::testing
