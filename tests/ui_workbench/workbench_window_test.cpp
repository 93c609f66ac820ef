// The workbench in a real window under a private X server: a solve started with the button
// finishes, a longer one shows its progress bar moving until the result arrives, and the heat
// table is exported through the save dialog (a stand-in that answers with a fixed path).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "xvfb_session.hpp"

using namespace quarro::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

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
    // The save dialog's stand-in: it records its arguments and answers with a fixed path.
    bin_dir_ = make_temp_dir("wb-bin");
    export_target_ = bin_dir_ + "/exported.csv";
    export_args_ = bin_dir_ + "/args.txt";
    {
      std::ofstream script(bin_dir_ + "/zenity");
      script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << export_args_ << "'\nprintf '%s\\n' '" << export_target_
             << "'\n";
    }
    fs::permissions(bin_dir_ + "/zenity", fs::perms::owner_all);
    std::ofstream(config_dir_ + "/config.json")
        << R"({"server": "custom", "custom_http": "http://127.0.0.1:9", "law_confirmed": true})";
  }
  void TearDown() override {
    for (const auto& d : {config_dir_, runtime_dir_, key_dir_, bin_dir_}) {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
  }
  pid_t start_program(const std::string& log) {
    return x_.start({QUARRO_DESKTOP_EXE},
                    {{"QUARRO_CONFIG_DIR", config_dir_},
                     {"XDG_RUNTIME_DIR", runtime_dir_},
                     {"QUARRO_KEY_DIR", key_dir_},
                     {"QUARRO_NO_DIALOGS", "1"},
                     {"PATH", bin_dir_ + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")}},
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
  // (x below 930, clear of the toasts at the lower right, which come and go with the server's
  // answers).
  bool start_button_shown(const Image& img) const { return count(img, 714, 622, 930, 646, kGreen) > 4000; }
  int bar_fill(const Image& img) const { return count(img, 714, 600, 930, 668, kGreen); }

  XvfbSession x_;
  Geometry geo_;
  std::string config_dir_, runtime_dir_, key_dir_, bin_dir_, export_target_, export_args_;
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
  click(820, 636);  // the start button, left of where toasts appear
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
  // Toasts stack upwards from the lower right; an error toast of the absent server may sit below.
  EXPECT_GT(count(after, 940, 440, 1240, 680, kGreen), 20) << "the green toast of a finished solve";

  // On this machine the default run is over within a frame or two; a run of CFR+ with the
  // 500万 preset lasts long enough to watch the bar move.
  click(346, 332);  // CFR+
  click(445, 305);  // 500万
  std::this_thread::sleep_for(300ms);
  click(820, 636);  // the start button, left of where toasts appear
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

  // The heat table under the run card, then its export through a stand-in for the save dialog.
  for (int i = 0; i < 25; ++i) x_.run({"/usr/bin/xdotool", "mousemove", std::to_string(geo_.x + 900),
                                       std::to_string(geo_.y + 400), "click", "5"});
  std::this_thread::sleep_for(600ms);
  Image table = shot("workbench-result");
  int heat = 0;
  for (int y = geo_.y + 260; y < geo_.y + 590; ++y)
    for (int x = geo_.x + 730; x < geo_.x + 925; ++x) {
      unsigned p = table.pixel(x, y);
      int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      heat += g > r + 40 && g > b + 20;
    }
  EXPECT_GT(heat, 8000) << "green-scaled heat cells";
  click(1148, 239);  // 导出 CSV
  bool exported = false;
  for (int i = 0; i < 50 && !exported; ++i) {
    std::this_thread::sleep_for(100ms);
    exported = fs::exists(export_target_) && fs::file_size(export_target_) > 0;
  }
  ASSERT_TRUE(exported) << read_file(log);
  std::this_thread::sleep_for(400ms);
  shot("workbench-exported");
  std::string csv = read_file(export_target_);
  EXPECT_EQ(csv.rfind("\xEF\xBB\xBF桶,动作,频率,EV\n0,Check,", 0), 0u) << csv.substr(0, 80);
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 76) << "a header and 25 buckets x 3 actions";
  std::string args = read_file(export_args_);
  EXPECT_NE(args.find("--save\n"), std::string::npos) << args;
  EXPECT_NE(args.find("--filename=workbench-result.csv\n"), std::string::npos) << args;

  // The narrowest window still draws both columns (from the top of the page).
  for (int i = 0; i < 40; ++i) x_.run({"/usr/bin/xdotool", "mousemove", std::to_string(geo_.x + 400),
                                       std::to_string(geo_.y + 500), "click", "4"});
  x_.run({"/usr/bin/xdotool", "search", "--name", "柘岚德扑AI", "windowsize", "980", "600"});
  std::this_thread::sleep_for(800ms);
  Image small = shot("workbench-980x600");
  EXPECT_GT(count(small, 252, 80, 560, 350, 0x161C25), 20000) << "the parameters card";
  EXPECT_GT(count(small, 600, 170, 920, 480, kGreen), 17 * 300) << "the range grid";

  ::kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, 10), 0);
}
