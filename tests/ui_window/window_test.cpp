// The program in a real window under a private X server: what a user sees at start.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "xvfb_session.hpp"

using namespace quarro::testing;
namespace fs = std::filesystem;

namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
    config_dir_ = make_temp_dir("win-config");
    runtime_dir_ = make_temp_dir("win-runtime");
    key_dir_ = make_temp_dir("win-key");
  }
  void TearDown() override {
    for (const auto& d : {config_dir_, runtime_dir_, key_dir_}) {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  }
  std::map<std::string, std::string> env() const {
    return {{"QUARRO_CONFIG_DIR", config_dir_},
            {"XDG_RUNTIME_DIR", runtime_dir_},
            {"QUARRO_KEY_DIR", key_dir_},
            {"QUARRO_NO_DIALOGS", "1"}};
  }
  void seed_config(const std::string& text) { std::ofstream(config_dir_ + "/config.json") << text; }
  pid_t start_program(const std::string& log) { return x_.start({QUARRO_DESKTOP_EXE}, env(), log); }

  Image shot(const std::string& name) {
    std::string path = artifacts_dir() + "/" + name + ".png";
    EXPECT_TRUE(x_.screenshot(path));
    auto img = XvfbSession::load_png(path);
    EXPECT_TRUE(img.has_value());
    return img ? *img : Image{};
  }

  // The first y in [y0, y1) at column x whose pixel has this colour, or -1.
  static int find_in_column(const Image& img, int x, int y0, int y1, unsigned int rgb) {
    for (int y = y0; y < y1; ++y)
      if (img.pixel(x, y) == rgb) return y;
    return -1;
  }
  static int count_in_rect(const Image& img, int x0, int y0, int x1, int y1, unsigned int rgb) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += img.pixel(x, y) == rgb;
    return n;
  }
  // Pixels that are clearly text: bright on the dark fill.
  static int bright_pixels(const Image& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        unsigned int p = img.pixel(x, y);
        if (((p >> 16) & 0xFF) > 120 && ((p >> 8) & 0xFF) > 120 && (p & 0xFF) > 120) ++n;
      }
    return n;
  }

  XvfbSession x_;
  std::string config_dir_, runtime_dir_, key_dir_;
};

}  // namespace

TEST_F(WindowTest, FreshConfigurationShowsOnlyTheStatementUntilAccepted) {
  std::string log = config_dir_ + "/../win-fresh.log";
  pid_t pid = start_program(log);
  ASSERT_GT(pid, 0);
  auto g = x_.wait_for_window("柘岚德扑AI", 20);
  ASSERT_TRUE(g.has_value()) << read_file(log);
  Geometry geo = parse_geometry(*g);
  EXPECT_EQ(geo.w, 1240);
  EXPECT_EQ(geo.h, 680);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  Image img = shot("window-compliance");
  int cx = geo.x + geo.w / 2;
  // The green spade tile 36 px below the top, then the statement cards below the titles.
  EXPECT_NE(find_in_column(img, cx - 20, geo.y + 36, geo.y + 110, 0x34D399), -1);
  EXPECT_NE(find_in_column(img, cx, geo.y + 150, geo.y + 500, 0x161C25), -1);
  // No sidebar: the left strip is plain page fill without text.
  EXPECT_EQ(bright_pixels(img, geo.x + 10, geo.y + 40, geo.x + 200, geo.y + 600), 0);
  EXPECT_GT(count_in_rect(img, geo.x + 10, geo.y + 40, geo.x + 200, geo.y + 600, 0x0B0F14), 100000);

  // Enter ticks the box, a second Enter accepts; the normal layout follows.
  x_.run({"/usr/bin/xdotool", "search", "--name", "柘岚德扑AI", "windowfocus", "--sync"});
  x_.run({"/usr/bin/xdotool", "key", "Return"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  x_.run({"/usr/bin/xdotool", "key", "Return"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  Image after = shot("window-after-accept");
  EXPECT_GT(bright_pixels(after, geo.x + 10, geo.y + 40, geo.x + 200, geo.y + 600), 50) << "sidebar texts";
  std::string saved = read_file(config_dir_ + "/config.json");
  EXPECT_NE(saved.find("\"law_confirmed\": true"), std::string::npos) << saved;

  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, 10), 0);
}

TEST_F(WindowTest, AcceptedConfigurationShowsSidebarAndHomeAndSavesOnClose) {
  seed_config("{\n  \"law_confirmed\": true,\n  \"nickname\": \"测试\"\n}");
  std::string log = config_dir_ + "/../win-home.log";
  pid_t pid = start_program(log);
  ASSERT_GT(pid, 0);
  auto g = x_.wait_for_window("柘岚德扑AI", 20);
  ASSERT_TRUE(g.has_value()) << read_file(log);
  Geometry geo = parse_geometry(*g);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  Image img = shot("window-home");
  // The active entry (训练中心) has its dark highlight and green accent bar in the sidebar.
  EXPECT_GT(count_in_rect(img, geo.x, geo.y + 14, geo.x + 212, geo.y + 130, 0x1C232E), 2000);
  EXPECT_GT(count_in_rect(img, geo.x, geo.y + 14, geo.x + 4, geo.y + 130, 0x34D399), 20);
  EXPECT_GT(bright_pixels(img, geo.x + 212, geo.y, geo.x + geo.w, geo.y + 80), 50) << "page title";

  fs::remove(config_dir_ + "/config.json");
  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, 10), 0);
  std::string saved = read_file(config_dir_ + "/config.json");
  EXPECT_NE(saved.find("\"nickname\": \"测试\""), std::string::npos) << "closing writes config.json";
}

TEST_F(WindowTest, SecondStartRaisesTheFirstAndExitsZero) {
  seed_config("{\"law_confirmed\": true}");
  std::string log1 = config_dir_ + "/../win-first.log", log2 = config_dir_ + "/../win-second.log";
  pid_t first = start_program(log1);
  ASSERT_GT(first, 0);
  ASSERT_TRUE(x_.wait_for_window("柘岚德扑AI", 20).has_value()) << read_file(log1);
  // Hide the first window; the second start must bring it back.
  x_.run({"/usr/bin/xdotool", "search", "--name", "柘岚德扑AI", "windowunmap", "--sync"});
  pid_t second = start_program(log2);
  ASSERT_GT(second, 0);
  EXPECT_EQ(wait_exit(second, 15), 0);
  EXPECT_NE(read_file(log2).find("柘岚德扑AI 已在运行。"), std::string::npos);
  std::string visible;
  for (int i = 0; i < 50 && visible.empty(); ++i) {
    visible = x_.run({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "柘岚德扑AI"});
    if (visible.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(visible.empty()) << "the first window is shown again";
  ::kill(first, SIGTERM);
  EXPECT_EQ(wait_exit(first, 10), 0);
}

TEST_F(WindowTest, CardPainterDrawsFacesBacksAndSlots) {
  std::string log = config_dir_ + "/../win-gallery.log";
  pid_t pid = x_.start({QUARRO_GALLERY_EXE}, env(), log);
  ASSERT_GT(pid, 0);
  auto g = x_.wait_for_window("painter-gallery", 20);
  ASSERT_TRUE(g.has_value()) << read_file(log);
  Geometry geo = parse_geometry(*g);
  // The first frame comes once the font atlas is built, which takes about a second on a busy machine.
  Image img;
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    img = shot("painter-gallery");
    if (count_in_rect(img, geo.x + 20, geo.y + 20, geo.x + 110, geo.y + 148, 0xF5F7FA) > 5000) break;
  }
  SCOPED_TRACE("window " + *g);
  auto region = [&](int x0, int y0, int x1, int y1, unsigned rgb) {
    return count_in_rect(img, geo.x + x0, geo.y + y0, geo.x + x1, geo.y + y1, rgb);
  };
  // Row 1: card faces, the red of hearts and diamonds on the first, the black of spades next.
  EXPECT_GT(region(20, 20, 110, 148, 0xF5F7FA), 5000);
  EXPECT_GT(region(20, 20, 110, 148, 0xD63C4A), 100);
  EXPECT_EQ(region(20, 20, 110, 148, 0x242C36), 0);
  EXPECT_GT(region(124, 20, 214, 148, 0x242C36), 100);
  // Row 2: the green back with its gold ornament, then the faint empty slot (no face colour).
  EXPECT_GT(region(20, 160, 110, 290, 0x1F9D6D), 3000);
  int row2_face = region(20 + 90 + 14 + 37 + 14 + 36 + 14, 160, 20 + 90 + 14 + 37 + 14 + 36 + 14 + 40, 220, 0xF5F7FA);
  EXPECT_EQ(row2_face, 0) << "an empty slot paints no card face";
  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, 10), 0);
}

// The end of a hand at the default and the smallest window, for 2, 6 and 9 seats, with one and two
// winner rows. The screenshots are kept; the checks: the whole continue row is on screen inside
// the control panel, and the green of "继续" is there in full.
TEST_F(WindowTest, HandResultFitsAtBothWindowSizes) {
  struct Size {
    int w, h;
  };
  for (Size size : {Size{1240, 680}, Size{980, 600}}) {
    for (int seats : {2, 6, 9}) {
      for (int rows : {1, 2}) {
        std::string name =
            "table-result-" + std::to_string(size.w) + "x" + std::to_string(size.h) + "-" + std::to_string(seats) +
            "seats-" + std::to_string(rows) + "rows";
        SCOPED_TRACE(name);
        std::string log = config_dir_ + "/../" + name + ".log";
        // On a loaded machine a client now and then fails to reach the private X server at its first
        // try; one more start tells that apart from a window that never comes.
        pid_t pid = -1;
        std::optional<std::string> g;
        for (int attempt = 0; attempt < 2 && !g; ++attempt) {
          if (pid > 0) wait_exit(pid, 5);
          pid = x_.start({QUARRO_TABLE_GALLERY_EXE, std::to_string(seats), std::to_string(rows),
                          std::to_string(size.w), std::to_string(size.h)},
                         env(), log);
          ASSERT_GT(pid, 0);
          g = x_.wait_for_window("table-gallery", 20);
        }
        ASSERT_TRUE(g.has_value()) << read_file(log);
        Geometry geo = parse_geometry(*g);
        EXPECT_EQ(geo.w, size.w);
        EXPECT_EQ(geo.h, size.h);
        // "继续": 96 x 30 of green in the bottom panel, 18 px in from the page's left edge, and
        // 12 px of panel fill below it. A loaded machine may take a while for the first frames.
        int page_x = geo.x + 212;
        int bottom = geo.y + geo.h;
        Image img;
        int green = 0;
        for (int attempt = 0; attempt < 20 && green <= 96 * 30 * 8 / 10; ++attempt) {
          std::this_thread::sleep_for(std::chrono::milliseconds(attempt == 0 ? 900 : 300));
          img = shot(name);
          green = count_in_rect(img, page_x + 18, bottom - 80, page_x + 18 + 96, bottom - 12, 0x34D399);
        }
        EXPECT_GT(green, 96 * 30 * 8 / 10) << "the continue button is cut";
        EXPECT_EQ(count_in_rect(img, page_x, bottom - 11, page_x + 400, bottom, 0x34D399), 0)
            << "the row reaches into the panel's bottom margin";
        ::kill(pid, SIGTERM);
        EXPECT_EQ(wait_exit(pid, 10), 0);
      }
    }
  }
}

TEST_F(WindowTest, AClickCountsInTheFrameAfterItsPressNotAtTheNextTimedFrame) {
  std::string log = config_dir_ + "/../win-click.log";
  pid_t pid = x_.start({QUARRO_GALLERY_EXE}, env(), log);
  ASSERT_GT(pid, 0);
  auto g = x_.wait_for_window("painter-gallery", 20);
  ASSERT_TRUE(g.has_value()) << read_file(log);
  Geometry geo = parse_geometry(*g);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  // Press and release arrive together, between two frames of an idle window (200 ms apart).
  for (int i = 0; i < 3; ++i) {
    x_.run({"/usr/bin/xdotool", "mousemove", std::to_string(geo.x + 650), std::to_string(geo.y + 330), "click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  }
  std::string out = read_file(log);
  int clicks = 0, late = 0;
  for (std::size_t at = out.find("[gallery] click after "); at != std::string::npos;
       at = out.find("[gallery] click after ", at + 1)) {
    ++clicks;
    long ms = std::strtol(out.c_str() + at + 22, nullptr, 10);
    if (ms >= 150) ++late;
  }
  EXPECT_EQ(clicks, 3) << out;
  EXPECT_EQ(late, 0) << "a click waited for the idle frame: " << out;
  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, 10), 0);
}

TEST_F(WindowTest, WindowClassIsTheApplicationsName) {
  seed_config("{\"law_confirmed\": true}");
  std::string log = config_dir_ + "/../win-class.log";
  pid_t pid = start_program(log);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(x_.wait_for_window("柘岚德扑AI", 20).has_value()) << read_file(log);
  std::string id = x_.run({"/usr/bin/xdotool", "search", "--name", "柘岚德扑AI"});
  id = id.substr(0, id.find('\n'));
  std::string cls = x_.run({"/usr/bin/xprop", "-id", id, "WM_CLASS"});
  EXPECT_NE(cls.find("\"quarro-desktop\", \"quarro-desktop\""), std::string::npos) << cls;
  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, 10), 0);
}
