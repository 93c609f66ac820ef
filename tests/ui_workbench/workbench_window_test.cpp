// The workbench in a real window under a private X server: a solve started with the button
// finishes, and a longer one shows its progress bar moving until the result arrives.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "xvfb_session.hpp"

using namespace quarro::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Geometry {
  int w = 0, h = 0, x = 0, y = 0;
};

Geometry parse_geometry(const std::string& g) {
  Geometry r;
  int rx = 0, ry = 0;
  std::sscanf(g.c_str(), "%dx%d+%d+%d +%d+%d", &r.w, &r.h, &rx, &ry, &r.x, &r.y);
  return r;
}

constexpr unsigned kGreen = 0x34D399;
constexpr unsigned kRed = 0xEF4444;

class WorkbenchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
    config_dir_ = make_temp_dir("wb-config");
    runtime_dir_ = make_temp_dir("wb-runtime");
    key_dir_ = make_temp_dir("wb-key");
    // A server address where nothing listens: the page needs no server.
    std::ofstream(config_dir_ + "/config.json")
        << R"({"server": "custom", "custom_http": "http://127.0.0.1:9", "law_confirmed": true})";
  }
  void TearDown() override {
    for (const auto& d : {config_dir_, runtime_dir_, key_dir_}) {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  }
  pid_t start_program(const std::string& log) {
    return x_.start({QUARRO_DESKTOP_EXE},
                    {{"QUARRO_CONFIG_DIR", config_dir_},
                     {"XDG_RUNTIME_DIR", runtime_dir_},
                     {"QUARRO_KEY_DIR", key_dir_},
                     {"QUARRO_NO_DIALOGS", "1"}},
                    log);
  }
  Image shot(const std::string& name) {
    std::string path = artifacts_dir() + "/" + name + ".png";
    EXPECT_TRUE(x_.screenshot(path));
    auto img = XvfbSession::load_png(path);
    return img ? *img : Image{};
  }
  void click(int x, int y) {
    x_.run({"/usr/bin/xdotool", "mousemove", std::to_string(geo_.x + x), std::to_string(geo_.y + y), "click", "1"});
  }
  int count(const Image& img, int x0, int y0, int x1, int y1, unsigned rgb) const {
    int n = 0;
    for (int y = geo_.y + y0; y < geo_.y + y1; ++y)
      for (int x = geo_.x + x0; x < geo_.x + x1; ++x) n += img.pixel(x, y) == rgb;
    return n;
  }
  // The run card at the default size: the start button's green block, or the progress bar's
  // green fill on one line through it.
  // (x below 1040, clear of the toasts at the lower right).
  bool start_button_shown(const Image& img) const { return count(img, 714, 612, 1040, 644, kGreen) > 8000; }
  int bar_fill(const Image& img) const { return count(img, 714, 600, 1040, 668, kGreen); }

  XvfbSession x_;
  Geometry geo_;
  std::string config_dir_, runtime_dir_, key_dir_;
};

}  // namespace

TEST_F(WorkbenchWindowTest, SolveFromTheButtonFinishesAndShowsItsProgress) {
  std::string log = config_dir_ + "/../wb-window.log";
  pid_t pid = start_program(log);
  ASSERT_GT(pid, 0);
  auto g = x_.wait_for_window("柘岚德扑AI", 20);
  ASSERT_TRUE(g.has_value()) << read_file(log);
  geo_ = parse_geometry(*g);
  ASSERT_EQ(geo_.w, 1240);
  std::this_thread::sleep_for(1200ms);

  click(80, 238);  // the sidebar's 解算器工作台
  std::this_thread::sleep_for(800ms);
  Image idle = shot("workbench-idle");
  ASSERT_TRUE(start_button_shown(idle)) << "the run card's start button";
  // The premium preset in the grid: 13 pairs and 4 offsuit aces, full green cells.
  EXPECT_GT(count(idle, 720, 170, 1040, 480, kGreen), 17 * 300);

  // The default solve (river, ES-DCFR, 200k iterations) finishes without an error.
  click(943, 628);
  bool done = false;
  for (int i = 0; i < 200 && !done; ++i) {
    std::this_thread::sleep_for(300ms);
    Image img = shot("workbench-default-run");
    done = start_button_shown(img);
  }
  ASSERT_TRUE(done) << "the default solve did not finish";
  std::this_thread::sleep_for(300ms);
  Image after = shot("workbench-default-done");
  EXPECT_EQ(count(after, 714, 640, 1174, 668, kRed), 0) << "no error line under the button";
  EXPECT_GT(count(after, 1050, 620, 1240, 680, kGreen), 20) << "the green toast of a finished solve";

  // On this machine the default run is over within a frame or two; a run of CFR+ with the
  // 500万 preset lasts long enough to watch the bar move.
  click(346, 324);  // CFR+
  click(445, 297);  // 500万
  std::this_thread::sleep_for(300ms);
  click(943, 628);
  std::vector<int> fills;
  done = false;
  for (int i = 0; i < 400 && !done; ++i) {
    Image img = shot("workbench-progress-" + std::to_string(fills.size()));
    if (start_button_shown(img)) {
      done = !fills.empty() || i > 20;
    } else {
      fills.push_back(bar_fill(img));
    }
  }
  ASSERT_TRUE(done) << "the long solve did not finish";
  ASSERT_GE(fills.size(), 2u) << "the progress bar was seen at least twice";
  EXPECT_LT(fills.front(), fills.back()) << "the bar grew while the solve ran";
  std::this_thread::sleep_for(300ms);
  Image finished = shot("workbench-progress-done");
  EXPECT_EQ(count(finished, 714, 640, 1174, 668, kRed), 0);

  // The narrowest window still draws both columns.
  x_.run({"/usr/bin/xdotool", "search", "--name", "柘岚德扑AI", "windowsize", "980", "600"});
  std::this_thread::sleep_for(800ms);
  Image small = shot("workbench-980x600");
  EXPECT_GT(count(small, 252, 80, 560, 350, 0x161C25), 20000) << "the parameters card";
  EXPECT_GT(count(small, 600, 170, 920, 480, kGreen), 17 * 300) << "the range grid";

  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, 10), 0);
}
