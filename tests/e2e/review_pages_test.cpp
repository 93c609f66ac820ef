// The summary, review centre and single-hand review in a real window against the stand-in server:
// a stored session from an earlier run is reviewed, its hands open from the drill-down and from
// the summary's rows, also after a new game has started.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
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

// A stored session of one earlier game: one hand (A♥ 8♠ on the button), graded red on the turn.
const char* kStoredSession = R"({"saved_at":1700000001,"summary":{"hands":1,"bb100":-100.0,"cnt_g":1,"cnt_y":0,"cnt_r":1,
"ev_total":2.6,"has_ev":true,"top":[{"hand_no":1,"street":2,"street_name":"转牌","pos":"BTN","act_text":"过牌",
"hole_str":"A♥ 8♠","board_str":"7♣ 4♦ K♥ 8♦","to_call":0,"verdict":"r","ev":2.6,"auto":false,"confidence":0.85}],
"street_ev":[["转牌",2.6]],"range":[{"pos":"BTN","n":4,"vpip":40,"pfr":20}],"leaks":[],"exam":false},
"hand_log":[{"hand_no":1,"pos":"BTN","hole":[49,24],"streets":[{"name":"翻前","cards":[],"acts":[["你·BTN","跟注 20",true]]},
{"name":"翻牌","cards":[23,10,45],"acts":[["你·BTN","过牌",true]]}],"pot_bb":6.0,"result_bb":-1.0,
"worst":{"hand_no":1,"street":2,"street_name":"转牌","pos":"BTN","act_text":"过牌","hole_str":"A♥ 8♠",
"board_str":"7♣ 4♦ K♥ 8♦","to_call":0,"verdict":"r","ev":2.6,"auto":false,"confidence":0.85},"verdict":"r","ev":2.6}]})";

constexpr unsigned kRed = 0xEF4444, kGreen = 0x34D399, kDarkButton = 0x1C232E, kCardFace = 0xF5F7FA;

bool near(unsigned p, unsigned want, int tol) {
  for (int shift : {16, 8, 0}) {
    int a = static_cast<int>((p >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (a - b > tol || b - a > tol) return false;
  }
  return true;
}

int count_in(const Image& img, int x0, int y0, int x1, int y1, unsigned rgb, int tol = 0) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, img.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, img.width); ++x) n += near(img.pixel(x, y), rgb, tol);
  return n;
}

// The middle of the first vertical run of at least `min_len` pixels of `rgb` in column x, or -1.
int find_run(const Image& img, int x, int y0, int y1, unsigned rgb, int min_len) {
  int start = -1;
  for (int y = y0; y < std::min(y1, img.height); ++y) {
    if (img.pixel(x, y) == rgb) {
      if (start < 0) start = y;
      if (y - start + 1 >= min_len) {
        while (y + 1 < y1 && img.pixel(x, y + 1) == rgb) ++y;
        return (start + y) / 2;
      }
    } else {
      start = -1;
    }
  }
  return -1;
}

// Horizontal runs of at least `min_len` pixels of `rgb` on row y: their middles, left to right.
std::vector<int> runs_on_row(const Image& img, int y, int x0, int x1, unsigned rgb, int min_len) {
  std::vector<int> out;
  int start = -1;
  for (int x = x0; x <= std::min(x1, img.width); ++x) {
    bool hit = x < std::min(x1, img.width) && img.pixel(x, y) == rgb;
    if (hit && start < 0) start = x;
    if (!hit && start >= 0) {
      if (x - start >= min_len) out.push_back((start + x) / 2);
      start = -1;
    }
  }
  return out;
}

class ReviewPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.start(0)) << server_.error();
    ASSERT_TRUE(x_.ok());
    root_ = make_temp_dir("e2e-review");
    fs::create_directories(root_ / "config" / "sessions");
    std::ofstream(root_ / "config" / "config.json")
        << R"({"law_confirmed": true, "server": "custom", "custom_http": ")" << server_.base_url() << R"("})";
    std::ofstream(root_ / "config" / "sessions" / "session-1700000001.json") << kStoredSession;
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      wait_exit(pid_, 20);
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  void start() {
    log_ = (root_ / "client.log").string();
    pid_ = x_.start({QUARRO_DESKTOP_EXE}, client_env(root_.string()), log_);
    ASSERT_GT(pid_, 0);
    auto g = x_.wait_for_window("柘岚德扑AI", 20);
    ASSERT_TRUE(g.has_value()) << read_file(log_);
    win_ = parse_geometry(*g);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  }
  void click(int wx, int wy) {
    x_.run({"/usr/bin/xdotool", "mousemove", std::to_string(win_.x + wx), std::to_string(win_.y + wy), "click", "1"});
    // Park the pointer on the empty sidebar foot so that no row shows its hover fill.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    x_.run({"/usr/bin/xdotool", "mousemove", std::to_string(win_.x + 100), std::to_string(win_.y + win_.h - 80)});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  }
  void scroll_down(int wx, int wy, int clicks) {
    x_.run({"/usr/bin/xdotool", "mousemove", std::to_string(win_.x + wx), std::to_string(win_.y + wy)});
    for (int i = 0; i < clicks; ++i) x_.run({"/usr/bin/xdotool", "click", "5"});
    x_.run({"/usr/bin/xdotool", "mousemove", std::to_string(win_.x + 100), std::to_string(win_.y + win_.h - 80)});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  }
  Image shot(const std::string& name) {
    std::string path = artifacts_dir() + "/" + name + ".png";
    EXPECT_TRUE(x_.screenshot(path));
    auto img = XvfbSession::load_png(path);
    EXPECT_TRUE(img.has_value());
    return img ? *img : Image{};
  }
  // The page column's left edge in window coordinates (the sidebar is 212 wide, the margin 26
  // until the column reaches its widest).
  int column_left() const {
    int avail = win_.w - 212;
    int width = std::clamp(avail - 52, 240, 1120);
    return 212 + std::max((avail - width) / 2, 26) + 14;
  }
  // Card faces in the central area: only the single-hand review paints them on these pages.
  int card_face_pixels(const Image& img) const {
    return count_in(img, win_.x + 212, win_.y, win_.x + win_.w, win_.y + win_.h, kCardFace);
  }
  // The y (window coordinates) of the first drill-down row, found by its red verdict dot.
  int first_row_y(const Image& img, int dot_offset) const {
    int x = win_.x + column_left() + dot_offset;
    int y = find_run(img, x, win_.y + 60, win_.y + win_.h, kRed, 5);
    return y < 0 ? -1 : y - win_.y;
  }

  standin::StandinServer server_;
  XvfbSession x_{1400, 900};
  fs::path root_;
  std::string log_;
  pid_t pid_ = -1;
  Geometry win_;
};

TEST_F(ReviewPagesTest, StoredSessionOpensItsHandsAlsoAfterANewGame) {
  start();
  // Sidebar "复盘中心".
  click(65, 307);
  Image review = shot("review-stored-1240");
  // The range row: its reference band is green at 35 % over the bar's fill.
  EXPECT_GT(count_in(review, win_.x + 212, win_.y, win_.x + win_.w, win_.y + win_.h, 0x246053, 2), 200)
      << "the range card shows the stored session's row";
  ASSERT_EQ(card_face_pixels(review), 0);

  int row_y = first_row_y(review, 16);
  ASSERT_GT(row_y, 0) << "a drill-down row with a red verdict dot";
  click(600, row_y);
  Image hand = shot("hand-review-1240");
  EXPECT_GT(card_face_pixels(hand), 2000) << "route 4 paints the hand's cards";

  // Back to the review centre, then "← 回小结" under the list.
  click(65, 307);
  scroll_down(700, 400, 15);
  review = shot("review-again-1240");
  // The page's end: the last drill-down row (its red dot), and the button under it.
  int last_row = -1;
  for (int y = win_.y + 60, x = win_.x + column_left() + 16; y < win_.y + win_.h; ++y) {
    if (review.pixel(x, y) == kRed) last_row = y;
  }
  ASSERT_GT(last_row, 0);
  int back_y = find_run(review, win_.x + column_left() + 40, last_row + 30, win_.y + win_.h, kDarkButton, 20);
  ASSERT_GT(back_y, 0) << "the back button under the drill-down";
  click(column_left() + 40, back_y - win_.y);
  scroll_down(700, 400, 15);
  Image summary = shot("summary-stored-1240");
  EXPECT_EQ(card_face_pixels(summary), 0);
  // The quality bar: a green and a red segment on one row.
  bool bar = false;
  for (int y = win_.y + 60; y < win_.y + win_.h && !bar; ++y) {
    bar = !runs_on_row(summary, y, win_.x + column_left(), win_.x + win_.w, kGreen, 100).empty() &&
          !runs_on_row(summary, y, win_.x + column_left(), win_.x + win_.w, kRed, 100).empty();
  }
  EXPECT_TRUE(bar) << "the summary's quality bar shows the stored counts";

  // "再来一局": the last dark button of the action row, whose first button is green (a button's
  // label splits its fill into two runs, so the rightmost run is the last button's).
  int action_y = find_run(summary, win_.x + column_left() + 20, win_.y + 60, win_.y + win_.h, kGreen, 25);
  ASSERT_GT(action_y, 0) << "the action row";
  std::vector<int> buttons = runs_on_row(summary, action_y, win_.x + column_left(), win_.x + win_.w, kDarkButton, 60);
  ASSERT_GE(buttons.size(), 2u);
  click(buttons.back() - win_.x, action_y - win_.y);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  shot("new-game-table-1240");

  // The new game runs: the sidebar starts with "回到牌桌" (one entry of 54 px), and its "复盘中心"
  // opens the summary of the finished session. Its row still opens the stored session's hand.
  click(65, 307 + 54);
  scroll_down(700, 400, 15);
  summary = shot("summary-during-new-game-1240");
  int top_row = first_row_y(summary, 8);
  ASSERT_GT(top_row, 0) << "the summary's costliest-decision row";
  click(600, top_row);
  hand = shot("hand-review-during-new-game-1240");
  EXPECT_GT(card_face_pixels(hand), 2000) << "the row opened the stored hand, not one of the new game";

  // The same pages at the smallest window.
  x_.run({"/usr/bin/xdotool", "search", "--name", "柘岚德扑AI", "windowsize", "--sync", "980", "600"});
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  auto g = x_.find_window("柘岚德扑AI");
  ASSERT_TRUE(g.has_value());
  win_ = parse_geometry(*g);
  EXPECT_GT(card_face_pixels(shot("hand-review-980")), 2000);
  click(65, 307 + 54);
  shot("review-980");
  EXPECT_EQ(read_file(log_).find("[smoke]"), std::string::npos);
}


// The end of the first vertical run of at least `min_len` pixels of `rgb` in column x, or -1.
int run_end(const Image& img, int x, int y0, int y1, unsigned rgb, int min_len) {
  int mid = find_run(img, x, y0, y1, rgb, min_len);
  if (mid < 0) return -1;
  int y = mid;
  while (y + 1 < y1 && img.pixel(x, y + 1) == rgb) ++y;
  return y;
}

TEST_F(ReviewPagesTest, PastedHandImportsAndShowsItsRiverEquity) {
  start();
  click(65, 307);
  // The paste box, then Ctrl+V with the fixture on the clipboard.
  x_.run({"/usr/bin/xclip", "-selection", "clipboard", "-i",
          std::string(QUARRO_SOURCE_DIR) + "/tests/data/handhistory/cash_showdown.txt"});
  click(column_left() + 300, 170);
  x_.run({"/usr/bin/xdotool", "keydown", "ctrl"});
  x_.run({"/usr/bin/xdotool", "keydown", "v"});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  x_.run({"/usr/bin/xdotool", "keyup", "v"});
  x_.run({"/usr/bin/xdotool", "keyup", "ctrl"});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Image pasted = shot("real-hands-pasted-1240");

  int button_bottom = run_end(pasted, win_.x + column_left() + 36, win_.y + 60, win_.y + win_.h, kGreen, 25);
  ASSERT_GT(button_bottom, 0) << "the import button";
  click(column_left() + 60, button_bottom - win_.y - 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(root_ / "config" / "hands")) files.push_back(e.path().filename().string());
  ASSERT_EQ(files.size(), 1u) << read_file(log_);
  EXPECT_TRUE(files[0].ends_with("-240001.json")) << files[0];
  Image listed = shot("real-hands-listed-1240");

  // The row under the button opens the hand.
  click(600, button_bottom - win_.y + 4 + 17);
  Image opened = shot("real-hands-opened-1240");
  int card_top = -1;
  for (int y = win_.y + 60; y < win_.y + win_.h && card_top < 0; ++y) {
    if (count_in(opened, win_.x + 212, y, win_.x + win_.w, y + 1, kCardFace) > 20) card_top = y;
  }
  ASSERT_GT(card_top, 0) << "the view paints the hole cards";
  // The street tabs sit above the cards; the last one is the river.
  int tab_y = card_top - 6 - 12;
  std::vector<int> tabs = runs_on_row(opened, tab_y, win_.x + column_left(), win_.x + win_.w, kDarkButton, 12);
  ASSERT_FALSE(tabs.empty());
  click(tabs.back() - win_.x, tab_y - win_.y);
  Image river = shot("real-hands-river-1240");

  // The equity line: a row of green text wider than any name, below the cards (the green buttons
  // are filled, text is not).
  bool equity_line = false;
  for (int y = card_top + 48; y < win_.y + win_.h && !equity_line; ++y) {
    int first = -1, last = -1, n = 0;
    for (int x = win_.x + column_left(); x < win_.x + win_.w; ++x) {
      if (near(river.pixel(x, y), kGreen, 40)) {
        if (first < 0) first = x;
        last = x;
        ++n;
      }
    }
    equity_line = first >= 0 && last - first > 150 && n < (last - first) / 2;
  }
  EXPECT_TRUE(equity_line) << "the river tab shows the equity line";
}

}  // namespace
