/*
 * Gives each archive test a temporary folder tree and sample records with fixed content. SetUp
 * creates the tree and points the environment variable at its inner folder; TearDown restores the
 * variable and deletes the tree, so the path accessors are useful only between the two. The
 * variable belongs to the whole process, so tests built on this must not run at the same time in
 * threads of one process. The sample builders nest: the decision goes into the hand and the hand
 * into the session, which lets tests compare whole records or file texts with a freshly built one.
 */
#pragma once
// A private configuration directory per test (QUARRO_CONFIG_DIR points at it), small records and
// a few file helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "api/config.hpp"
#include "game/records.hpp"
#include "handhistory/imported_hand.hpp"

namespace quarro::testing {

namespace fs = std::filesystem;

// Tests derive from this class. A derived class that overrides SetUp or TearDown has to call these
// versions, or the code under test would use the real configuration directory.
class ConfigDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is copied because setenv may invalidate the pointer from getenv. An unset
    // variable stays nullopt, so TearDown can tell it from one set to an empty text.
    const char* old = std::getenv("QUARRO_CONFIG_DIR");
    if (old) saved_env_ = old;
    std::string tmpl = (fs::temp_directory_path() / "quarro-archive-XXXXXX").string();
    // mkdtemp replaces the six X characters in place and creates the folder, so the path is taken
    // from tmpl only after the call.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    base_ = tmpl;
    root_ = base_ / "config";
    // Only the configuration folder itself is made; the three record folders do not exist until a
    // test or the archive creates them.
    fs::create_directories(root_);
    ::setenv("QUARRO_CONFIG_DIR", root_.c_str(), 1);
  }
  void TearDown() override {
    if (saved_env_)
      ::setenv("QUARRO_CONFIG_DIR", saved_env_->c_str(), 1);
    else
      ::unsetenv("QUARRO_CONFIG_DIR");
    std::error_code ec;
    // The error_code form does not throw on a file system error, so a failed clean-up does not
    // fail the test.
    fs::remove_all(base_, ec);
  }

  const fs::path& root() const { return root_; }
  // A folder beside the configuration directory: a file there must never be touched.
  fs::path outside() const { return base_; }
  fs::path sessions() const { return root_ / "sessions"; }
  fs::path hands() const { return root_ / "hands"; }
  fs::path solver() const { return root_ / "solver"; }

 private:
  std::optional<std::string> saved_env_;
  fs::path base_;
  fs::path root_;
};

// Missing parent folders are created and an existing file is replaced. A failed assertion leaves
// only this function, and the calling test goes on.
inline void put_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// A missing file and an empty one both give an empty text; check for existence where the
// difference matters.
inline std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string fixture_text(const std::string& name) {
  const fs::path p = fs::path(QUARRO_SOURCE_DIR) / "tests/data/archive" / name;
  EXPECT_TRUE(fs::exists(p)) << p;
  std::string text = file_text(p);
  // Fixtures may end with one line feed for the editor's sake; the files we compare them with do not.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Every name in `dir` (sorted), or nothing when it does not exist.
inline std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overloads turn a missing folder into an empty result instead of an exception.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every path below `dir`, recursively, relative and sorted.
inline std::vector<std::string> tree_of(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    out.push_back(fs::relative(it->path(), dir).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Permission bits only, without the file type. A failed stat gives 0, which a check for 0600 or
// 0700 reports as a mismatch.
inline unsigned mode_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

inline api::TokenSave hosted_login() { return api::TokenSave{"tok", "supabase", "u-1", std::string("refresh")}; }
inline api::TokenSave guest_login() { return api::TokenSave{"tok", "guest", "g-1", std::nullopt}; }

inline DecisionRec small_decision() {
  DecisionRec d;
  d.hand_no = 1;
  d.street = 1;
  d.street_name = "翻牌";
  d.pos = "BB";
  d.act_text = "跟注 40";
  d.hole_str = "A♠ 10♥";
  d.board_str = "K♦ 7♣ 2♠";
  d.to_call = 40;
  d.verdict = U'y';
  d.ev = 0.5;
  d.confidence = 0.85f;
  return d;
}

// The argument changes the hand's own number only; the decision in worst keeps number 1.
inline HandRec small_hand(std::uint32_t hand_no = 1) {
  HandRec h;
  h.hand_no = hand_no;
  h.pos = "BB";
  h.hole = {48, 34};
  StreetLog flop;
  flop.name = "翻牌";
  flop.cards = {45, 23, 0};
  flop.acts = {StreetAct{"你", "跟注 40", true}, StreetAct{"BTN", "下注 40", false}};
  h.streets = {flop};
  h.pot_bb = 4.5;
  h.result_bb = -2.0;
  h.worst = small_decision();
  h.verdict = U'y';
  h.ev = 0.5;
  return h;
}

// Calls with different times differ in saved_at alone. The totals fit the one hand: a result of
// -2.0 over 1 hand, times 100, is the -200 in bb100, and ev_total equals the hand's 0.5.
inline SavedSession small_session(std::uint64_t saved_at = 1766700000) {
  SavedSession s;
  s.saved_at = saved_at;
  SessionSummary& m = s.summary;
  m.hands = 1;
  m.bb100 = -200.0;
  m.cnt_y = 1;
  m.ev_total = 0.5;
  m.has_ev = true;
  m.top = {small_decision()};
  m.street_ev = {StreetEv{"翻牌", 0.5}};
  m.range = {RangeRow{"BB", 1, 100, 0}};
  // The tab must be escaped in JSON, so writing and reading this session also covers escaping.
  m.leaks = {LeakNote{U'y', "翻牌跟注过宽", "面对下注时\t跟注范围偏宽"}};
  s.hand_log = {small_hand()};
  return s;
}

// The id and the time are the two parts that make up the file name: id "5" saved at 20 belongs in
// hand-20-5.json.
inline ImportedHand small_imported_hand(const std::string& id, std::uint64_t saved_at) {
  ImportedHand h;
  h.hand_id = id;
  h.bb = 0.1;
  h.table = "Halley";
  h.seats = {ImportSeat{1, "hero", 10.0}, ImportSeat{2, "villain", 12.5}};
  h.hero = "hero";
  h.hole = {48, 44};
  h.board = {0, 5, 9};
  ImportStreet pre;
  pre.name = "翻前";
  pre.acts = {{"hero", "加注至 0.3"}, {"villain", "弃牌"}};
  h.streets = {pre};
  h.collected = {{"hero", 0.25}};
  h.hero_net = 0.1;
  h.saved_at = saved_at;
  return h;
}

}  // namespace quarro::testing
