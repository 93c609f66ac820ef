// Drills in the real program under a private X server against the stand-in: a flop question with
// its scene dealt, answered with "跟注", graded and followed by the next question of the same
// scenario; a question dealt without a scene; a refused next question. Clicks go where a user's
// would at the default window size; the screenshots stay under the build tree for a person to
// look at.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "standin.hpp"
#include "xvfb_session.hpp"

using namespace quarro::testing;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class DrillsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
    ASSERT_TRUE(server_.start(0)) << server_.error();
    root_ = make_temp_dir("drills-window");
    fs::create_directories(root_ / "config");
    json cfg = {{"law_confirmed", true}, {"server", "custom"}, {"custom_http", server_.base_url()}};
    std::ofstream(root_ / "config" / "config.json") << cfg.dump(2);
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      EXPECT_EQ(wait_exit(pid_, 10), 0);
    }
    server_.stop();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void start_program(const std::string& tag) {
    log_ = (root_ / (tag + ".log")).string();
    pid_ = x_.start({QUARRO_DESKTOP_EXE}, client_env(root_.string()), log_);
    ASSERT_GT(pid_, 0);
    auto g = x_.wait_for_window("柘岚德扑AI", 20);
    ASSERT_TRUE(g.has_value()) << read_file(log_);
    geo_ = parse_geometry(*g);
    ASSERT_EQ(geo_.w, 1240);
    ASSERT_EQ(geo_.h, 680);
    // Signed in as a guest and the account known: the sidebar is live.
    ASSERT_TRUE(wait_until([&] { return http_count("/api/v1/me") > 0; }, std::chrono::seconds(15))) << read_file(log_);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }

  // A click at window coordinates.
  void click(int x, int y) {
    x_.run({"/usr/bin/xdotool", "mousemove", std::to_string(geo_.x + x), std::to_string(geo_.y + y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    x_.run({"/usr/bin/xdotool", "click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  void resize(int w, int h) {
    x_.run({"/usr/bin/xdotool", "search", "--name", "柘岚德扑AI", "windowsize", "--sync", std::to_string(w),
            std::to_string(h)});
    geo_.w = w;
    geo_.h = h;
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  }

  Image shot(const std::string& name) {
    std::string path = artifacts_dir() + "/" + name + ".png";
    EXPECT_TRUE(x_.screenshot(path));
    auto img = XvfbSession::load_png(path);
    EXPECT_TRUE(img.has_value());
    return img ? *img : Image{};
  }
  // Pixels of one colour inside a rectangle in window coordinates.
  int count(const Image& img, int x0, int y0, int x1, int y1, unsigned rgb) const {
    int n = 0;
    for (int y = geo_.y + y0; y < geo_.y + y1; ++y)
      for (int x = geo_.x + x0; x < geo_.x + x1; ++x) n += img.pixel(x, y) == rgb;
    return n;
  }

  // Pixels near one colour (text is anti-aliased, its strokes seldom reach the exact colour).
  int count_near(const Image& img, int x0, int y0, int x1, int y1, unsigned rgb, int tolerance = 48) const {
    auto channel = [](unsigned v, int shift) { return static_cast<int>((v >> shift) & 0xFF); };
    int n = 0;
    for (int y = geo_.y + y0; y < geo_.y + y1; ++y)
      for (int x = geo_.x + x0; x < geo_.x + x1; ++x) {
        unsigned p = img.pixel(x, y);
        bool near = true;
        for (int shift : {16, 8, 0}) near = near && std::abs(channel(p, shift) - channel(rgb, shift)) <= tolerance;
        n += near;
      }
    return n;
  }

  std::size_t http_count(const std::string& path) const {
    std::size_t n = 0;
    for (const auto& r : server_.http_requests()) n += r.target.rfind(path, 0) == 0;
    return n;
  }
  // The client's frames of one type, in order.
  std::vector<json> frames(const std::string& type) const {
    std::vector<json> out;
    for (const auto& f : server_.ws_frames()) {
      json j = json::parse(f.text, nullptr, false);
      if (!j.is_discarded() && j.value("t", "") == type) out.push_back(j);
    }
    return out;
  }
  // Frames the server sent of one type.
  std::size_t sent(const std::string& type) const {
    std::size_t n = 0;
    for (const auto& f : server_.ws_sent()) {
      json j = json::parse(f.text, nullptr, false);
      n += !j.is_discarded() && j.value("t", "") == type;
    }
    return n;
  }

  void open_drills_page() {
    click(80, 105);  // sidebar: 专项训练
    ASSERT_TRUE(wait_until([&] { return http_count("/api/v1/courses") > 0; }, std::chrono::seconds(5)));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  XvfbSession x_;
  standin::StandinServer server_;
  fs::path root_;
  std::string log_;
  pid_t pid_ = -1;
  Geometry geo_;
};

constexpr unsigned kGreen = 0x34D399, kFelt = 0x0F3D2C, kCardFace = 0xF5F7FA, kRed = 0xEF4444;

}  // namespace

TEST_F(DrillsWindowTest, FlopQuestionWithSceneIsDealtAnsweredGradedAndFollowedByTheNext) {
  start_program("scene");
  open_drills_page();
  shot("drills-catalogue");
  click(967, 199);  // the course card "翻后要点"
  shot("drills-course");
  click(1147, 177);  // "开始" of its first scenario, a flop question
  ASSERT_TRUE(wait_until([&] { return sent("your_turn") >= 1; }, std::chrono::seconds(5))) << read_file(log_);
  std::vector<json> starts = frames("start_drill");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0]["payload"].value("street", ""), "flop");
  EXPECT_EQ(starts[0]["payload"].value("scenario", ""), "s-cbet-dry");

  // While dealing: the felt is there, the answer bar not yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  Image dealing = shot("drills-flop-dealing");
  EXPECT_GT(count(dealing, 212, 80, 1240, 560, kFelt), 50000) << "the felt";
  EXPECT_LT(count(dealing, 212, 570, 1240, 680, kGreen), 2000) << "no answer bar while dealing";

  // After the deal: three board cards face up, the hero's two, and the answer bar.
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));
  Image asked = shot("drills-flop-asked");
  EXPECT_GT(count(asked, 560, 260, 760, 360, kCardFace), 6000) << "three flop cards";
  EXPECT_LT(count(asked, 760, 260, 880, 360, kCardFace), 100) << "turn and river slots stay empty";
  EXPECT_GT(count(asked, 212, 570, 1240, 680, kGreen), 8000) << "the call button and the raise button";
  EXPECT_GT(count_near(asked, 212, 570, 340, 680, kRed), 100) << "the fold button's red border and text";

  click(419, 618);  // "跟注 90"
  ASSERT_TRUE(wait_until([&] { return !frames("action").empty(); }, std::chrono::seconds(5)));
  std::vector<json> actions = frames("action");
  ASSERT_EQ(actions.size(), 1u) << "one answer";
  EXPECT_EQ(actions[0]["payload"]["action"].value("t", ""), "Call");
  ASSERT_TRUE(wait_until([&] { return sent("decision_feedback") >= 1; }, std::chrono::seconds(5)));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  Image graded = shot("drills-flop-graded");
  // The grade line in green at the card's left, and "下一题" on the right.
  EXPECT_GT(count_near(graded, 212, 625, 500, 680, kGreen), 60) << "回答最佳 · A";
  EXPECT_LT(count_near(graded, 212, 570, 340, 680, kRed), 20) << "the answer bar is gone";
  resize(980, 600);
  shot("drills-flop-graded-980x600");
  resize(1240, 680);

  // Wait for the grade's toast to go, then ask for the next question.
  std::this_thread::sleep_for(std::chrono::milliseconds(2600));
  click(928, 651);  // "下一题(同街换牌面)"
  ASSERT_TRUE(wait_until([&] { return frames("start_drill").size() >= 2; }, std::chrono::seconds(5)));
  starts = frames("start_drill");
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[1]["payload"].value("street", ""), "flop");
  EXPECT_EQ(starts[1]["payload"].value("scenario", ""), "s-cbet-dry") << "the scenario is kept with its label";
  ASSERT_TRUE(wait_until([&] { return sent("your_turn") >= 2; }, std::chrono::seconds(5)));
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  Image next = shot("drills-flop-next");
  EXPECT_GT(count(next, 212, 570, 1240, 680, kGreen), 8000) << "the new question is asked";
  resize(980, 600);
  Image small = shot("drills-flop-next-980x600");
  EXPECT_GT(count(small, 212, 480, 980, 600, kGreen), 8000) << "the answer bar fits the minimum window";

  // "退出练习" ends the drill; the catalogue comes back on route 5.
  click(931, 50);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  Image after = shot("drills-after-exit-980x600");
  EXPECT_EQ(count(after, 212, 80, 980, 600, kFelt), 0) << "no felt";
  EXPECT_GT(http_count("/api/v1/stats/overview"), 0u);
}

TEST_F(DrillsWindowTest, QuestionWithoutASceneShowsThePanel) {
  server_.set_drill_scenes(false);
  start_program("panel");
  open_drills_page();
  click(517, 310);  // the quick-practice tile "随机 翻牌 场景"
  ASSERT_TRUE(wait_until([&] { return sent("your_turn") >= 1; }, std::chrono::seconds(5))) << read_file(log_);
  std::vector<json> starts = frames("start_drill");
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_FALSE(starts[0]["payload"].contains("scenario")) << "a tile sends no scenario";
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  Image panel = shot("drills-panel");
  EXPECT_EQ(count(panel, 212, 0, 1240, 680, kFelt), 0) << "no table without a scene";
  EXPECT_GT(count(panel, 252, 180, 1200, 240, kRed), 4000) << "the panel's fold button";
  EXPECT_GT(count(panel, 252, 180, 1200, 240, kGreen), 2500) << "its call button";
  click(508, 207);  // "跟注 90"
  ASSERT_TRUE(wait_until([&] { return sent("decision_feedback") >= 1; }, std::chrono::seconds(5)));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Image graded = shot("drills-panel-graded");
  std::vector<json> actions = frames("action");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]["payload"]["action"].value("t", ""), "Call");
  EXPECT_GT(count(graded, 252, 210, 560, 250, kGreen), 4000) << "下一题 in the graded panel";
  resize(980, 600);
  shot("drills-panel-graded-980x600");
}

TEST_F(DrillsWindowTest, RefusedNextQuestionShowsOneToast) {
  // The server's minimum version rises above ours while the question is answered: the meta
  // answer is held back until then.
  standin::Override meta;
  meta.body = R"({"client": {"latest": "0.3.9", "min": "0.4.0"}, "maintenance": false})";
  meta.delay = std::chrono::milliseconds(9000);
  server_.set_override("GET", "/api/v1/meta", meta);
  start_program("refused");
  open_drills_page();
  click(517, 310);  // flop tile
  ASSERT_TRUE(wait_until([&] { return sent("your_turn") >= 1; }, std::chrono::seconds(5))) << read_file(log_);
  std::this_thread::sleep_for(std::chrono::milliseconds(1900));
  click(419, 618);  // "跟注 90"
  ASSERT_TRUE(wait_until([&] { return sent("decision_feedback") >= 1; }, std::chrono::seconds(5)));
  // The meta answer arrives, then the grade's toast goes.
  ASSERT_TRUE(wait_until([&] { return read_file(log_).find("[api] Meta -> ok") != std::string::npos; },
                         std::chrono::seconds(15)))
      << read_file(log_);
  std::this_thread::sleep_for(std::chrono::milliseconds(2700));
  click(928, 651);  // "下一题(同街换牌面)"
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  Image img = shot("drills-refused-next");
  EXPECT_EQ(frames("start_drill").size(), 1u) << "no second question";
  // Toasts stack at the bottom right; each has one red dot. Count the dots down the column
  // through them.
  int best_x = -1, best = 0;
  for (int x = 700; x < 1240; ++x) {
    int n = count(img, x, 400, x + 1, 680, kRed);
    if (n > best) best = n, best_x = x;
  }
  ASSERT_GT(best_x, 0) << "a red toast is shown";
  int runs = 0;
  bool in_run = false;
  for (int y = 400; y < 680; ++y) {
    bool red = img.pixel(geo_.x + best_x, geo_.y + y) == kRed;
    if (red && !in_run) ++runs;
    in_run = red;
  }
  EXPECT_EQ(runs, 1) << "one toast for one click";
  EXPECT_GT(count_near(img, 212, 625, 500, 680, kGreen), 60) << "the graded question stays";
}
