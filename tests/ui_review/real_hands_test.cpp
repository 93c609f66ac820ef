// The real-hands section: row texts, the river equity gate, the selection across imports, and
// importing pasted text into a temporary configuration folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "handhistory/hand_history.hpp"
#include "ui/state/app.hpp"
#include "ui/pages/review/real_hands_logic.hpp"
#include "ui/pages/review/review_page.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;

// Read in binary so that the line ends reach the parser as they are on disk. A file that cannot be
// opened gives an empty string, not an error.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(QUARRO_SOURCE_DIR) + "/tests/data/handhistory/" + name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The three-player cash hand of the fixture (to the river, with a showdown) under another id.
std::string cash_hand(const std::string& id) {
  // Only the first "#240001" is replaced, and it must be there: otherwise find returns npos and
  // replace throws. The blank lines at the end let several hands be joined into one text.
  std::string text = fixture("cash_showdown.txt");
  text.replace(text.find("#240001"), 7, "#" + id);
  return text + "\n\n";
}

// gtest's ASSERT macros cannot be used in a function that returns a value, so a failed parse is
// recorded here and the test goes on with a blank hand.
ImportedHand parsed(const std::string& text) {
  auto hands = parse_hand_history(text);
  EXPECT_TRUE(hands && hands->size() == 1);
  return hands && !hands->empty() ? hands->front() : ImportedHand{};
}

// A hand with nothing but an id, which is all that merging and selecting need.
ImportedHand named(const std::string& id) {
  ImportedHand h;
  h.hand_id = id;
  return h;
}

TEST(RealHandsRows, TextsRoundingAndTableSize) {
  ImportedHand h = parsed(cash_hand("240001"));
  // Three seat lines; the summary's three seat entries name the same players again.
  EXPECT_EQ(imported_table_size(h), 3u);
  EXPECT_EQ(imported_row_title(h), "#240001 · $0.05/$0.10 · 3人桌");
  EXPECT_EQ(imported_row_detail(h), "Hero A♥K♦ · 已摊牌");
  struct Case {
    double bb, net;
    const char* text;
    std::uint32_t colour;
  };
  // The result is the net amount divided by the big blind, so -0.35 at 0.10 is -3.5bb. The sign
  // and colour follow the rounded figure: -0.04 at 1.0 reads "+0.0bb" in green. A big blind of 0
  // gives zero instead of a division.
  const Case cases[] = {{0.10, -0.35, "-3.5bb", colour::red}, {0.10, 0.0, "+0.0bb", colour::green},
                        {0.10, 1.85, "+18.5bb", colour::green}, {1.0, -0.04, "+0.0bb", colour::green},
                        {0.0, 5.0, "+0.0bb", colour::green},     {100.0, -250.0, "-2.5bb", colour::red}};
  for (const Case& c : cases) {
    h.bb = c.bb;
    h.hero_net = c.net;
    EXPECT_EQ(imported_row_result(h), (ImportedResult{c.text, c.colour})) << c.bb << " " << c.net;
  }
  // The showdown part of the row depends on this list alone; the cards before it stay the same.
  h.showdown.clear();
  EXPECT_EQ(imported_row_detail(h), "Hero A♥K♦ · 未摊牌");
  EXPECT_EQ(imported_history_line(51), "历史 51 手(本地保存,最近 50 手)");
}

// Equity is shown only on the tab of the final street, and only when two hole cards and five board
// cards are all different. The variants below each break one of these conditions.
TEST(RealHandsEquity, GateOnTheLastTabWithSevenDistinctCards) {
  ImportedHand river = parsed(cash_hand("1"));
  ASSERT_EQ(river.streets.size(), 4u);
  EXPECT_TRUE(river_equity_applies(river, 3));
  EXPECT_FALSE(river_equity_applies(river, 1)) << "the flop tab of a river hand";
  // Four board cards and three streets: no tab may qualify, not even the last one this hand has.
  ImportedHand turn = river;
  turn.board.pop_back();
  turn.streets.pop_back();
  for (std::size_t s = 0; s < turn.streets.size(); ++s) EXPECT_FALSE(river_equity_applies(turn, s));
  ImportedHand repeated = river;
  // The river card now repeats a hole card, leaving six different cards. The computation refuses
  // this by itself too, without relying on the gate.
  repeated.board[4] = repeated.hole[0];
  EXPECT_FALSE(river_equity_applies(repeated, 3));
  EXPECT_FALSE(river_equity(repeated));
  // One card too many is refused just like one too few.
  ImportedHand six = river;
  six.board.push_back(0);
  EXPECT_FALSE(river_equity_applies(six, 3));
  // A♥K♦ on K♥ 7♣ 2♦ 9♠ 3♥ against every pair and ATo+: ahead of most of the range.
  auto equity = river_equity(river);
  ASSERT_TRUE(equity);
  // Only the range is checked, not an exact figure, so the test holds if the computed equity
  // shifts a little.
  EXPECT_GT(*equity, 0.5);
  EXPECT_LT(*equity, 1.0);
}

// Both limits belong to the better band: 0.55 is green and 0.45 is amber. The colour is judged
// before rounding, so 0.5499 is amber although it would print as 55.0%.
TEST(RealHandsEquity, ColourBands) {
  EXPECT_EQ(equity_line(0.55), (EquityLine{"river 决策点:你的 equity vs premium 范围 = 55.0%", colour::green}));
  EXPECT_EQ(equity_line(0.45).colour, colour::amber);
  EXPECT_EQ(equity_line(0.5499).colour, colour::amber);
  EXPECT_EQ(equity_line(0.449), (EquityLine{"river 决策点:你的 equity vs premium 范围 = 44.9%", colour::red}));
}

// The selection is kept as a hand id and turned into a position only when asked, so rows put in
// front of the open hand do not change which one is open.
TEST(RealHandsSelection, FollowsTheHandAcrossAnImport) {
  RealHandsState st;
  st.imported_hands = {named("A"), named("B")};
  toggle_imported_selection(st, "B");
  st.import_street = 3;
  st.import_equity_cache = std::pair{std::string("B"), 0.8};
  // New hands go to the front one after another, so the last of them, D, ends up first. A is
  // already listed: it gives no second row and does not move ahead of C.
  merge_imported(st.imported_hands, {named("C"), named("A"), named("D")});
  ASSERT_EQ(st.imported_hands.size(), 4u);
  EXPECT_EQ(st.imported_hands[0].hand_id, "D");
  EXPECT_EQ(st.imported_hands[1].hand_id, "C");
  // The open hand is still B, at its new position; its cached equity stays B's.
  auto index = selected_imported_index(st);
  ASSERT_TRUE(index);
  EXPECT_EQ(st.imported_hands[*index].hand_id, "B");
  EXPECT_EQ(st.import_equity_cache->first, "B");
  // A second click on the open row closes it; another row opens on its first street.
  toggle_imported_selection(st, "B");
  EXPECT_FALSE(st.selected_import);
  // A street left over from earlier must not carry over to the hand opened next.
  st.import_street = 2;
  toggle_imported_selection(st, "C");
  EXPECT_EQ(st.selected_import, "C");
  EXPECT_EQ(st.import_street, 0u);
  // The id "C" is still selected, but no row carries it any more, so there is no index.
  st.imported_hands.clear();
  EXPECT_FALSE(selected_imported_index(st));
}

// Each test gets a configuration and key folder of its own and a fixed wall clock, which makes the
// names of the saved files predictable.
class RealHandsImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be an array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/quarro-real-hands-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    ::setenv("QUARRO_CONFIG_DIR", (root_ / "config").c_str(), 1);
    ::setenv("QUARRO_KEY_DIR", (root_ / "key").c_str(), 1);
    fs::create_directories(root_ / "config");
    // This clock stands still, so toasts do not age during a test. The wall clock set next is
    // separate and supplies the time in the file names.
    app_ = std::make_unique<DesktopApp>(false, [] { return Instant{}; }, false);
    app_->wall_clock = fixed_clock(1700000000);
  }
  void TearDown() override {
    // The application goes first, while its folder and variables still exist.
    app_.reset();
    fs::remove_all(root_);
    ::unsetenv("QUARRO_CONFIG_DIR");
    ::unsetenv("QUARRO_KEY_DIR");
  }
  // Waits for the section's background job and takes its result.
  void finish_job() {
    // Gives the job up to 500 waits of 10 ms, about five seconds. Its result arrives only through
    // the poll call, so sleeping alone would never end the loop.
    for (int i = 0; i < 500 && app_->real_hands.job; ++i) {
      poll_real_hands(*app_);
      if (app_->real_hands.job) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(app_->real_hands.job) << "the job finished";
  }
  // Goes the same way as the page: the text is put in the input field, the import starts a job,
  // and the wait makes the result visible to the checks that follow.
  void import(const std::string& text) {
    app_->real_hands.import_text = text;
    import_pasted_hands(*app_);
    finish_job();
  }
  // The list as the section reads it from the folder.
  void reload() { app_->real_hands.imported_hands = load_real_hands_job().hands; }
  // Sorted because a directory is listed in no particular order. A folder not yet created counts
  // as empty.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    if (!fs::exists(root_ / "config" / "hands")) return out;
    for (const auto& e : fs::directory_iterator(root_ / "config" / "hands")) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Left in list order, so the tests can also check which hand comes first.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (const auto& h : app_->real_hands.imported_hands) out.push_back(h.hand_id);
    return out;
  }

  fs::path root_;
  std::unique_ptr<DesktopApp> app_;
};

TEST_F(RealHandsImport, TwoHandsTwiceGiveTwoFilesAndTwoRows) {
  app_->real_hands.imported_loaded = true;
  // The side-pot fixture carries the id 270001. It comes second in the text and therefore first in
  // the rows.
  const std::string text = cash_hand("9001") + fixture("side_pot.txt");
  import(text);
  EXPECT_EQ(files(), (std::vector<std::string>{"hand-1700000000-270001.json", "hand-1700000000-9001.json"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"270001", "9001"}));
  // A successful import empties the input field; a failed one, in the next test, leaves it alone.
  EXPECT_TRUE(app_->real_hands.import_text.empty());
  ASSERT_FALSE(app_->toasts.empty());
  EXPECT_EQ(app_->toasts.back().text, "已导入 2 手真实手牌 √(不计入段位)");

  // The same text a second later: the files are written again under the new time and replace the
  // old ones; the toast still counts both hands.
  app_->wall_clock = fixed_clock(1700000001);
  import(text);
  EXPECT_EQ(files(), (std::vector<std::string>{"hand-1700000001-270001.json", "hand-1700000001-9001.json"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"270001", "9001"}));
  EXPECT_EQ(app_->toasts.back().text, "已导入 2 手真实手牌 √(不计入段位)");
  reload();
  EXPECT_EQ(rows().size(), 2u) << "no duplicate rows after a reload";
}

TEST_F(RealHandsImport, AFailedParseKeepsTheTextAndSavesNothing) {
  app_->real_hands.imported_loaded = true;
  import("hello, no hands here");
  // The error is stored in the section's state, and the pasted text stays so that the user can
  // correct it and try again.
  ASSERT_TRUE(app_->real_hands.import_error);
  EXPECT_NE(app_->real_hands.import_error->find("未识别到 PokerStars 手牌记录"), std::string::npos);
  EXPECT_EQ(app_->real_hands.import_text, "hello, no hands here");
  EXPECT_TRUE(files().empty());
  // The next good import clears the error.
  import(cash_hand("1"));
  EXPECT_FALSE(app_->real_hands.import_error);
}

TEST_F(RealHandsImport, GuestsKeepFiftyFilesWhileTheListShowsEveryImport) {
  app_->real_hands.imported_loaded = true;
  // The clock moves one second per import, so every file has a different time and it is clear
  // which is the oldest.
  for (int i = 0; i < 51; ++i) {
    app_->wall_clock = fixed_clock(1700000000 + i);
    import(cash_hand(std::to_string(5000 + i)));
  }
  std::vector<std::string> f = files();
  ASSERT_EQ(f.size(), 50u);
  EXPECT_EQ(std::count(f.begin(), f.end(), "hand-1700000000-5000.json"), 0) << "the oldest went";
  // The cut applies to the files only. The rows in memory keep all 51 hands until the list is read
  // from the folder again, and then 50 remain.
  EXPECT_EQ(rows().size(), 51u);
  EXPECT_EQ(rows().front(), "5050");
  reload();
  EXPECT_EQ(rows().size(), 50u);
}

TEST_F(RealHandsImport, HostedLoginsKeepEveryFileAndUploadTheHands) {
  api::TokenSave login;
  login.kind = "supabase";
  for (int i = 0; i < 51; ++i) {
    // The job is called directly, with no application or waiting. Each call returns only the hands
    // of its own text for upload, hence one item every time.
    RealHandsJobResult r = import_real_hands_job(cash_hand(std::to_string(7000 + i)), login, fixed_clock(1700000000 + i));
    ASSERT_TRUE(r.upload_items);
    ASSERT_EQ(r.upload_items->size(), 1u);
  }
  // With this login the limit of fifty files does not apply.
  EXPECT_EQ(files().size(), 51u);
}

TEST_F(RealHandsImport, HostileHandIdsNeverLeaveTheFolder) {
  app_->real_hands.imported_loaded = true;
  import(cash_hand("../../escape") + cash_hand("..") + cash_hand("a/b") + cash_hand("c\\d") + cash_hand("plain"));
  EXPECT_EQ(files(), (std::vector<std::string>{"hand-1700000000-plain.json"}));
  std::vector<std::string> everything;
  // Walks the whole temporary folder, not just the hands folder, so a file written elsewhere below
  // it is found too.
  for (const auto& e : fs::recursive_directory_iterator(root_)) {
    if (e.is_regular_file()) everything.push_back(fs::relative(e.path(), root_).string());
  }
  for (const auto& path : everything) {
    EXPECT_TRUE(path.starts_with("config/hands/") || path.starts_with("key") || path == "config/config.json") << path;
  }
  EXPECT_FALSE(fs::exists(root_.parent_path() / "escape"));
}

}  // namespace
}  // namespace quarro::ui
