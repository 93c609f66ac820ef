// What the shell computes without drawing: layout widths, versions, labels, toasts, sidebar.
#include <gtest/gtest.h>

#include <chrono>

#include "ui/kit/card_painter.hpp"
#include "ui/state/routes.hpp"
#include "ui/kit/theme.hpp"
#include "ui/kit/toasts.hpp"
#include "ui/kit/widgets_logic.hpp"

using namespace quarro::ui;
using namespace std::chrono_literals;

// The column takes the area less 26 on each side, held between 240 and 1120, and the margin is
// half of what is left but at least 26. For 1300 that is 1248, cut to 1120, with (1300 - 1120) / 2
// = 90 on each side.
TEST(ColumnLayout, ClampsWidthAndMargin) {
  struct Case {
    float available, width, margin;
  } cases[] = {
      {300, 248, 26},
      {1000, 948, 26},
      {1300, 1120, 90},
      {200, 240, 26},  // wider than the area: the column keeps its minimum
      {52 + 240, 240, 26},
  };
  for (const auto& c : cases) {
    ColumnLayout l = column_layout(c.available);
    EXPECT_FLOAT_EQ(l.width, c.width) << c.available;
    EXPECT_FLOAT_EQ(l.margin, c.margin) << c.available;
  }
}

// A bad piece becomes 0 without spoiling the others: the blank in " 1.4.0" costs only the major
// number. A leading plus is accepted, a minus is not, and pieces after the third are ignored. The
// largest 64-bit value is still read, and one more counts as bad.
TEST(ParseVersion, ReadsThreePiecesAndCountsBadOnesAsZero) {
  struct Case {
    const char* text;
    VersionTriple v;
  } cases[] = {
      {"0.3.9", {0, 3, 9}},       {"1.2", {1, 2, 0}},         {"1.2.3.4", {1, 2, 3}},
      {" 1.4.0", {0, 4, 0}},      {"v1.0.0", {0, 0, 0}},      {"+1.2.3", {1, 2, 3}},
      {"1.-2.3", {1, 0, 3}},      {"1..3", {1, 0, 3}},        {"123456789012345678901.1", {0, 1, 0}},
      {"", {0, 0, 0}},            {"+.1", {0, 1, 0}},         {"18446744073709551615.0", {18446744073709551615ull, 0, 0}},
      {"18446744073709551616", {0, 0, 0}},
  };
  for (const auto& c : cases) {
    VersionTriple got = parse_version(c.text);
    EXPECT_EQ(got.major, c.v.major) << c.text;
    EXPECT_EQ(got.minor, c.v.minor) << c.text;
    EXPECT_EQ(got.patch, c.v.patch) << c.text;
  }
}

// Pieces compare as numbers, so 0.3.10 is newer than 0.3.9 although it sorts lower as text. The
// first three checks together hold only while the client version is 0.3.9, so they must change
// along with it.
TEST(ParseVersion, NewerIsStrict) {
  EXPECT_TRUE(version_newer("0.3.10", kClientVersion));
  EXPECT_FALSE(version_newer("0.3.9", kClientVersion));
  EXPECT_FALSE(version_newer("0.3.8", kClientVersion));
  EXPECT_TRUE(version_newer("0.4", kClientVersion));
  // A missing patch number counts as 0, so these two are equal and neither is newer.
  EXPECT_FALSE(version_newer("0.4", "0.4.0"));
}

TEST(ParseVersion, TheClientVersionIsTheBuildsOwn) {
  // One place holds the version: the build's setting, not a second literal beside it.
  EXPECT_EQ(kClientVersion, quarro::build::client_version);
}

// Keys match by exact case: "Flop" and "Over_call" get the same fallback labels as unknown keys.
TEST(Labels, StreetKeysAndPlanItems) {
  EXPECT_EQ(street_key_label("preflop"), "翻前");
  EXPECT_EQ(street_key_label("river"), "河牌");
  EXPECT_EQ(street_key_label("showdown"), "未知街");
  EXPECT_EQ(street_key_label("Flop"), "未知街");
  EXPECT_EQ(leak_tag_text("over_call"), "跟注过多");
  EXPECT_EQ(leak_tag_text("Over_call"), "决策偏离");
  // Hands are turned into games of 20 without rounding up, but never below one: 45 gives 2 and 7
  // gives 1.
  EXPECT_EQ(plan_item_text(std::string("match"), 45), "对局 2 局(20 手针对性发牌)");
  EXPECT_EQ(plan_item_text(std::string("match"), 7), "对局 1 局(20 手针对性发牌)");
  EXPECT_EQ(plan_item_text(std::string("match"), std::nullopt), "对局 1 局(20 手针对性发牌)");
  EXPECT_EQ(plan_item_text(std::string("drill"), std::nullopt), "专项 10 题");
  // A missing kind is treated as a drill, and a drill without a count asks for 10 questions.
  EXPECT_EQ(plan_item_text(std::nullopt, 3), "专项 3 题");
}

// Without a session the account flag alone decides the text. With one, the state does, and a
// session that has no state yet has a text of its own, distinct from state 0.
TEST(ConnectionStatus, FollowsSessionAndState) {
  struct Case {
    bool session;
    std::optional<std::uint8_t> state;
    bool me;
    const char* text;
    std::uint32_t colour;
  } cases[] = {
      {false, std::nullopt, false, "未连接服务端", colour::red},
      {false, std::nullopt, true, "服务端已连接", colour::green},
      {true, std::nullopt, false, "建立连接…", colour::amber},
      {true, 0, true, "连接服务端…", colour::amber},
      {true, 1, true, "对局连接正常", colour::green},
      {true, 3, true, "对局连接正常", colour::green},
      {true, 2, true, "断线重连中…", colour::amber},
      {true, 4, true, "连接已关闭", colour::dim_text},
  };
  for (const auto& c : cases) {
    StatusLine s = connection_status(c.session, c.state, c.me);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(s.colour, c.colour) << c.text;
  }
}

TEST(Toasts, KeepsFiveNewestAndExpiresAtTwoPointSixSeconds) {
  std::vector<Toast> toasts;
  Instant t0{};
  // Six pushes into a list that holds five: "t0" drops off the front, and the rest keep their
  // order with the newest last.
  for (int i = 0; i < 6; ++i) push_toast(toasts, "t" + std::to_string(i), colour::blue, t0 + i * 1ms);
  ASSERT_EQ(toasts.size(), 5u);
  EXPECT_EQ(toasts.front().text, "t1");
  EXPECT_EQ(toasts.back().text, "t5");

  std::vector<Toast> one;
  push_toast(one, "", colour::green, t0);
  // One microsecond short of the limit the toast is still there; at exactly 2.6 seconds it is
  // gone. The notice below treats its limit the other way and is still shown at exactly five
  // seconds.
  expire_toasts(one, t0 + 2599999us);
  EXPECT_EQ(one.size(), 1u);
  expire_toasts(one, t0 + 2600ms);
  EXPECT_TRUE(one.empty());

  // A clock that reads earlier than the push counts as age 0.
  std::vector<Toast> early;
  push_toast(early, "x", colour::red, t0 + 10s);
  expire_toasts(early, t0);
  EXPECT_EQ(early.size(), 1u);
}

TEST(Notice, ShownThroughFiveSecondsExactly) {
  Instant t0{};
  std::pair<std::string, Instant> n{"段位分上升", t0};
  EXPECT_FALSE(notice_expired(n, t0 + 5s));
  EXPECT_TRUE(notice_expired(n, t0 + 5s + 1ns));
}

TEST(Sidebar, EntriesWithoutAndWithSession) {
  NavState idle;
  auto items = build_nav_items(idle);
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0].title, "训练中心");
  EXPECT_EQ(items[4].title, "复盘中心");
  EXPECT_EQ(items[4].route, Route::Review);
  EXPECT_EQ(items[4].subtitle, "回看打过的局 · 真实手牌导入");

  NavState playing;
  playing.session_held = true;
  playing.user_turn = true;
  playing.route = Route::Home;
  items = build_nav_items(playing);
  // Holding a session puts the way back to the table in front, so the entry at index 4 before is
  // now looked up at index 5, where it leads to the summary.
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[0].title, "回到牌桌");
  EXPECT_FALSE(items[0].section.has_value());
  EXPECT_EQ(items[0].subtitle, "轮到你行动");
  EXPECT_TRUE(items[0].badge);
  EXPECT_EQ(items[5].route, Route::Summary);
  // One entry can stand for several routes: the summary's is also lit while a single hand is
  // reviewed.
  EXPECT_TRUE(nav_item_active(items[5], Route::HandReview));

  // The badge calls the player back from other pages, so it is off on the table itself even when
  // it is their turn.
  playing.route = Route::Table;
  EXPECT_FALSE(build_nav_items(playing)[0].badge);

  NavState between;
  between.session_held = true;
  between.hand_finished = true;
  EXPECT_EQ(build_nav_items(between)[0].subtitle, "本手已结算 · 点击继续");
  between.hand_finished = false;
  between.hand_no = 12;
  EXPECT_EQ(build_nav_items(between)[0].subtitle, "对局进行中 · 第 12 手");
  // Hand number 0 means there is none to show, so the number is left out of the subtitle.
  between.hand_no = 0;
  EXPECT_EQ(build_nav_items(between)[0].subtitle, "对局进行中");
}

// The argument is seconds since the epoch in UTC, and the greeting adds eight hours whatever the
// machine's zone. -5 is 23:59:55 UTC on the day before, thus 07:59:55 and still morning.
TEST(Greeting, ByHourAtUtcPlusEight) {
  EXPECT_EQ(home_greeting(23 * 3600 + 1800), "早上好");  // 07:30 at UTC+8
  EXPECT_EQ(home_greeting(16 * 3600), "夜深了");          // 00:00 at UTC+8
  EXPECT_EQ(home_greeting(5 * 3600), "下午好");           // 13:00
  EXPECT_EQ(home_greeting(11 * 3600), "晚上好");          // 19:00
  EXPECT_EQ(home_greeting(-5), "早上好");
}

TEST(CardBack, HatchingStaysInsideAndNeverDenserThanFourPixels) {
  ImRect inner(ImVec2(103.3f, 51.7f), ImVec2(140.1f, 110.9f));
  auto segs = hatch_segments(inner, 4.0f);
  // An empty result would let the loop below pass without checking a single point.
  ASSERT_FALSE(segs.empty());
  for (const auto& s : segs) {
    for (float x : {s.x0, s.x1}) {
      // The small slack allows for float rounding at the clipped ends.
      EXPECT_GE(x, inner.Min.x - 1e-3f);
      EXPECT_LE(x, inner.Max.x + 1e-3f);
    }
    for (float y : {s.y0, s.y1}) {
      EXPECT_GE(y, inner.Min.y - 1e-3f);
      EXPECT_LE(y, inner.Max.y + 1e-3f);
    }
  }
  // About 2 * (w + h) / S lines in all.
  float expected = 2 * (inner.GetWidth() + inner.GetHeight()) / 4.0f;
  // The area is 36.8 by 59.2, so 2 * 96 / 4 gives about 48 lines; the tolerance covers lines
  // gained or lost at the corners.
  EXPECT_NEAR(static_cast<float>(segs.size()), expected, 4.0f);
  // An area without width gives no lines at all.
  EXPECT_TRUE(hatch_segments(ImRect(ImVec2(0, 0), ImVec2(0, 10)), 4.0f).empty());
}
