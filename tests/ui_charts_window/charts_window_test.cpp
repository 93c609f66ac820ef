// The range-chart page in a real window under a private X server: each level and tab, a shipped
// configuration, and the hand focus set from the table's "范围表 ↗" during a game. The
// screenshots stay under the build tree for a person to look at.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "standin.hpp"
#include "xvfb_session.hpp"

using namespace quarro::testing;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

int count_colour(const Image& img, int x0, int y0, int x1, int y1, unsigned int rgb) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) n += img.pixel(x, y) == rgb;
  return n;
}

constexpr unsigned int kOpen = 0xF59E0B, kThreebet = 0xEF4444, kGreen = 0x34D399, kFocus = 0xF5B74E;

class ChartsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start(0)) << server_.error();
    ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
    root_ = make_temp_dir("charts-window");
    fs::create_directories(root_ / "config");
    json cfg = {{"law_confirmed", true}, {"server", "custom"}, {"custom_http", server_.base_url()}};
    std::ofstream(root_ / "config/config.json") << cfg.dump(2);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Press and release in different frames: the window draws every 50 to 200 ms and would miss
  // a click that starts and ends between two of them.
  void click(int x, int y, int settle_ms = 900) {
    using std::chrono::milliseconds;
    x_.run({"/usr/bin/xdotool", "mousemove", std::to_string(geo_.x + x), std::to_string(geo_.y + y)});
    std::this_thread::sleep_for(milliseconds(300));
    x_.run({"/usr/bin/xdotool", "mousedown", "1"});
    std::this_thread::sleep_for(milliseconds(250));
    x_.run({"/usr/bin/xdotool", "mouseup", "1"});
    std::this_thread::sleep_for(milliseconds(settle_ms));
  }
  Image shot(const std::string& name) {
    const std::string path = artifacts_dir() + "/" + name + ".png";
    EXPECT_TRUE(x_.screenshot(path));
    auto img = XvfbSession::load_png(path);
    EXPECT_TRUE(img.has_value()) << path;
    return img ? *img : Image{};
  }
  // Pixels of a colour in the grid's area of the page (window coordinates).
  int in_grid(const Image& img, unsigned int rgb) {
    return count_colour(img, geo_.x + 240, geo_.y + 190, geo_.x + 820, geo_.y + geo_.h, rgb);
  }

  standin::StandinServer server_;
  XvfbSession x_{1400, 900};
  fs::path root_;
  Geometry geo_;
};

}  // namespace

TEST_F(ChartsWindowTest, LevelsTabsConfigurationAndFocusFromTheTable) {
  const std::string log = (root_ / "client.log").string();
  pid_t pid = x_.start({QUARRO_DESKTOP_EXE},
                       {{"QUARRO_CONFIG_DIR", (root_ / "config").string()},
                        {"XDG_RUNTIME_DIR", root_.string()},
                        {"QUARRO_KEY_DIR", (root_ / "key").string()},
                        {"QUARRO_NO_DIALOGS", "1"}},
                       log);
  ASSERT_GT(pid, 0);
  auto g = x_.wait_for_window("柘岚德扑AI", 20);
  ASSERT_TRUE(g.has_value()) << read_file(log);
  geo_ = parse_geometry(*g);
  ASSERT_GE(geo_.w, 1200);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  click(60, 177);  // sidebar: 范围表
  Image rfi0 = shot("charts-rfi-simple");
  const int open_full = in_grid(rfi0, kOpen);
  EXPECT_GT(open_full, 10000) << "UTG's pure opens at full strength";

  click(793, 120);  // 全频率
  Image rfi2 = shot("charts-rfi-full");
  EXPECT_GT(in_grid(rfi2, kOpen), 10000);
  EXPECT_LT(in_grid(rfi2, kOpen), open_full + 1) << "mixed opens are drawn weaker, never stronger";

  click(345, 154);  // 防守范围 (BB vs BTN first)
  Image def2 = shot("charts-defense-full");
  EXPECT_GT(in_grid(def2, kThreebet), 3000) << "3bet cells";
  EXPECT_GT(in_grid(def2, kGreen), 5000) << "call cells";

  click(745, 120);  // 标准
  shot("charts-defense-standard");

  click(440, 122, 600);  // the calibre list, then the nine-handed configuration
  click(380, 169);
  Image cfg = shot("charts-config-nine-max");
  EXPECT_GT(in_grid(cfg, kOpen), 10000) << "rfi:UTG of the shipped configuration";
  EXPECT_GT(count_colour(cfg, geo_.x + 250, geo_.y + 140, geo_.x + 312, geo_.y + 168, kGreen), 300)
      << "the first family tab is selected";

  click(60, 50, 1500);  // 训练中心, then start a game
  click(496, 354, 6000);
  shot("charts-table-before-focus");
  click(1012, 53, 1200);  // the table's 范围表 ↗
  Image focus = shot("charts-focus-from-table");
  EXPECT_GT(count_colour(focus, geo_.x + 250, geo_.y + 100, geo_.x + geo_.w - 40, geo_.y + 170, kFocus), 40)
      << "the focus card's text";
  EXPECT_GT(in_grid(focus, kFocus), 40) << "the focused cell's gold outline";

  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, 10), 0) << read_file(log);
}
