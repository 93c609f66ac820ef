// The insights, progress and 我的 pages in a real window against the stand-in: each drawn with its
// figures at the default and at the smallest window size, and "复制分享文案" putting the exact
// share text on the clipboard.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "standin.hpp"
#include "xvfb_session.hpp"

using namespace quarro::testing;
namespace fs = std::filesystem;

namespace {

// A fixed report, so that the share text is known to the byte.
constexpr const char* kWeekly =
    R"({"start": "2024-05-06T00:00:00Z", "end": "2024-05-13T00:00:00Z", "hands": 320, "bb100": 4.56,
        "rating_delta": 12.3, "leaks_improved": [{"key": "flop_over_fold", "before": -20.5, "after": -12}],
        "leaks_resolved": [{"key": "river_missed_value", "resolved_at": 1715000000}], "next": ["A", "B"]})";

// What the clipboard must hold for that report on a machine at UTC+8.
constexpr const char* kShareText =
    "【柘岚德扑AI · 我的本周进步报告】\n"
    "05-06 08:00 ~ 05-13 08:00\n"
    "· 练习 320 手 · 结果 +4.6bb/百手(仅参考) · 段位 +12 分\n"
    "· 改善中的弱点:翻牌·弃牌过多(-20.5→-12bb) \n"
    "· 已消灭:河牌·错失价值\n"
    "· 下周计划:A;B\n"
    "(评分只看决策质量,与输赢无关 · 柘岚德扑AI)";

// Centres of the sidebar entries (no game running), from the window's top edge.
constexpr int kSidebarX = 100;
constexpr int kInsightsY = 377;
constexpr int kProgressY = 431;
constexpr int kMeY = 485;
constexpr int kSidebarW = 212;

class PagesWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start(0)) << server_.error();
    server_.set_answer("GET", "/api/v1/progress/weekly", 200, kWeekly);
    ASSERT_TRUE(x_.ok());
    root_ = make_temp_dir("pages-window");
    fs::create_directories(root_ / "config");
    std::ofstream(root_ / "config" / "config.json")
        << "{\"law_confirmed\": true, \"server\": \"custom\", \"custom_http\": \"" << server_.base_url() << "\"}";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  pid_t start_program() {
    std::map<std::string, std::string> env = {{"QUARRO_CONFIG_DIR", (root_ / "config").string()},
                                              {"XDG_RUNTIME_DIR", root_.string()},
                                              {"QUARRO_KEY_DIR", (root_ / "key").string()},
                                              {"QUARRO_NO_DIALOGS", "1"},
                                              {"QUARRO_DEV", ""},
                                              {"TZ", "Asia/Shanghai"}};
    return x_.start({QUARRO_DESKTOP_EXE}, env, (root_ / "client.log").string());
  }
  // Press and release in frames of their own: a click within one frame would be lost.
  void click(const Geometry& g, int x, int y) {
    x_.run({"/usr/bin/xdotool", "mousemove", std::to_string(g.x + x), std::to_string(g.y + y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x_.run({"/usr/bin/xdotool", "mousedown", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x_.run({"/usr/bin/xdotool", "mouseup", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Away from the page, so no tooltip covers it in the screenshot.
    x_.run({"/usr/bin/xdotool", "mousemove", std::to_string(g.x + 5), std::to_string(g.y + g.h - 5)});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  Image shot(const std::string& name) {
    std::string path = artifacts_dir() + "/" + name + ".png";
    EXPECT_TRUE(x_.screenshot(path));
    auto img = XvfbSession::load_png(path);
    EXPECT_TRUE(img.has_value());
    return img ? *img : Image{};
  }
  static int count(const Image& img, int x0, int y0, int x1, int y1, unsigned rgb) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += img.pixel(x, y) == rgb;
    return n;
  }

  // Checks one page: the insights page's heat and leak chips and curve, the progress page's medal,
  // the 我的 page's avatar.
  void check_insights(const Image& img, const Geometry& g) {
    const int x0 = g.x + kSidebarW, y0 = g.y, x1 = g.x + g.w, y1 = g.y + g.h;
    for (unsigned band : {0x2E6B4Fu, 0x8A7A2Fu, 0xB06A2Au, 0xA83A3Au}) {
      EXPECT_GT(count(img, x0, y0, x1, y1, band), 600) << std::hex << band;
    }
    EXPECT_GT(count(img, x0, y0, x0 + (x1 - x0) / 2, y0 + 300, 0x34D399), 150) << "the green improvement curve";
  }
  void check_progress(const Image& img, const Geometry& g) {
    EXPECT_GT(count(img, g.x + kSidebarW, g.y, g.x + g.w, g.y + g.h, 0xF5B74E), 9000) << "the medal's disk";
    EXPECT_GT(count(img, g.x + kSidebarW, g.y, g.x + g.w, g.y + g.h, 0xF0D482), 300) << "its rings";
  }
  void check_me(const Image& img, const Geometry& g) {
    EXPECT_GT(count(img, g.x + kSidebarW, g.y + 60, g.x + g.w / 2 + 100, g.y + 250, 0x34D399), 1500) << "the avatar";
  }

  // The dark button at the right of the weekly card's title row: the first run of its fill in the
  // right column below the header.
  std::optional<std::pair<int, int>> copy_button(const Image& img, const Geometry& g) {
    const int mid = g.x + kSidebarW + (g.w - kSidebarW) / 2;
    for (int y = g.y + 120; y < g.y + g.h - 10; ++y) {
      int run = 0;
      for (int x = mid; x < g.x + g.w; ++x) {
        run = img.pixel(x, y) == 0x1C232E ? run + 1 : 0;
        if (run >= 60) return std::make_pair(x - 30, y + 12);
      }
    }
    return std::nullopt;
  }

  standin::StandinServer server_;
  XvfbSession x_{1400, 900};
  fs::path root_;
};

}  // namespace

TEST_F(PagesWindow, RoutesDrawTheirFiguresAndTheShareTextReachesTheClipboard) {
  pid_t pid = start_program();
  ASSERT_GT(pid, 0);
  auto found = x_.wait_for_window("柘岚德扑AI", 20);
  ASSERT_TRUE(found.has_value()) << read_file((root_ / "client.log").string());
  Geometry g = parse_geometry(*found);
  ASSERT_EQ(g.w, 1240);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the guest login and the account answer

  click(g, kSidebarX, kInsightsY);
  check_insights(shot("pages-insights-1240x680"), g);

  click(g, kSidebarX, kProgressY);
  Image progress = shot("pages-progress-1240x680");
  check_progress(progress, g);
  auto button = copy_button(progress, g);
  ASSERT_TRUE(button.has_value()) << "no 复制分享文案 button found";
  click(g, button->first - g.x, button->second - g.y);
  shot("pages-progress-copied");
  std::string clip = x_.run({"/usr/bin/xclip", "-o", "-selection", "clipboard"});
  EXPECT_EQ(clip, kShareText);

  click(g, kSidebarX, kMeY);
  check_me(shot("pages-me-1240x680"), g);

  // The smallest window the program allows.
  x_.run({"/usr/bin/xdotool", "search", "--name", "柘岚德扑AI", "windowsize", "--sync", "980", "600"});
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  auto small = x_.find_window("柘岚德扑AI");
  ASSERT_TRUE(small.has_value());
  g = parse_geometry(*small);
  EXPECT_EQ(g.w, 980);
  EXPECT_EQ(g.h, 600);
  check_me(shot("pages-me-980x600"), g);
  click(g, kSidebarX, kInsightsY);
  check_insights(shot("pages-insights-980x600"), g);
  click(g, kSidebarX, kProgressY);
  check_progress(shot("pages-progress-980x600"), g);

  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, 10), 0);
}
