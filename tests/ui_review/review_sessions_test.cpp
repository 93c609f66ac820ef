// Which stored session the review centre falls back to, against a temporary sessions folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "ui/pages/review/review_logic.hpp"
#include "ui_review/review_fixture.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;
using quarro::testing::review_session;
using quarro::testing::write_session;
using quarro::testing::write_text;

// Checks which stored file newest_saved_session picks, by writing good, broken and oddly named
// files into a temporary folder. SetUp fixes only the path of the sessions folder, which does not
// exist when a test starts. Candidates are tried from the highest file name down, unreadable ones
// are passed over, and saved_at plays no part in the choice.
class NewestSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char tmpl[] = "/tmp/quarro-review-sessions-XXXXXX";
    dir_ = fs::path(::mkdtemp(tmpl)) / "sessions";
  }
  void TearDown() override { fs::remove_all(dir_.parent_path()); }
  fs::path dir_;
};

TEST_F(NewestSession, NoFolderOrNothingReadableGivesNone) {
  // The folder is still missing here, which must read as no session.
  EXPECT_FALSE(newest_saved_session(dir_));
  // Cut-off JSON, then valid JSON of the wrong shape.
  write_text(dir_ / "session-1700000001.json", "{\"saved_at\": 1");
  write_text(dir_ / "session-1700000002.json", "[]");
  fs::create_directories(dir_ / "session-1700000003.json");  // a folder, not a file
  EXPECT_FALSE(newest_saved_session(dir_));
}

TEST_F(NewestSession, NewestCorruptFileIsSkipped) {
  write_session(dir_ / "session-1700000001.json", review_session(1700000001, 1));
  write_session(dir_ / "session-1700000002.json", review_session(1700000002, 2));
  write_text(dir_ / "session-1700000003.json", "{\"saved_at\": 1700000003, \"summary\": {");
  auto s = newest_saved_session(dir_);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->saved_at, 1700000002u);
  EXPECT_EQ(s->hand_log.size(), 2u);
}

TEST_F(NewestSession, AnyJsonNameTakesPartInTheOrderByName) {
  write_session(dir_ / "session-1700000002.json", review_session(1700000002, 2));
  write_session(dir_ / "zz-copy.json", review_session(1600000000, 4));       // sorts last, so read first
  write_session(dir_ / "aa-copy.json", review_session(1800000000, 5));       // sorts first, so read last
  write_session(dir_ / "session-1900000000.json.bak", review_session(1900000000, 6));  // not "json"
  write_session(dir_ / "session-1900000001.JSON", review_session(1900000001, 7));      // not "json" either
  auto s = newest_saved_session(dir_);
  ASSERT_TRUE(s);
  // "zz" sorts after "session", so the smallest saved_at wins.
  EXPECT_EQ(s->saved_at, 1600000000u);
  fs::remove(dir_ / "zz-copy.json");
  s = newest_saved_session(dir_);
  ASSERT_TRUE(s);
  // aa-copy.json holds a later saved_at, 1800000000, yet still loses by name.
  EXPECT_EQ(s->saved_at, 1700000002u);
}

}  // namespace
}  // namespace quarro::ui
