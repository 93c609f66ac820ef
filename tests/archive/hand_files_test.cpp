// Imported hands in the hands folder: names, storing, pruning, reading back and the upload items.
#include "archive_fixture.hpp"
#include "game/hand_files.hpp"

namespace quarro {
namespace {

using namespace quarro::testing;

class HandFiles : public ConfigDirTest {
 protected:
  // 50 hand files of earlier imports, all before `kNow`.
  void put_fifty() {
    // Stamps run from 1700000000 to 1700000049. They have ten digits, as `kNow` has, so sorting
    // the names as text also sorts them by time, and the pruning checks below count on that.
    for (int i = 0; i < 50; ++i) {
      auto h = small_imported_hand("old" + std::to_string(100 + i), 1700000000 + static_cast<std::uint64_t>(i));
      put_file(hands() / *hand_file_name(h.saved_at, h.hand_id), imported_hand_file_text(h));
    }
  }
  static constexpr std::uint64_t kNow = 1766700000;
};

TEST_F(HandFiles, FileNameTakesSavedAtThenTheId) {
  EXPECT_EQ(hand_file_name(1766700000, "254331987"), "hand-1766700000-254331987.json");
  EXPECT_EQ(hand_file_name(0, "a-b"), "hand-0-a-b.json");
  // An id becomes part of a file name, so an empty one, one made of dots alone and one holding a
  // slash, backslash or colon yield no name at all, not an altered one.
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a:b", "..."}) {
    EXPECT_FALSE(hand_file_name(1, bad).has_value()) << bad;
  }
  // The length is passed because a plain C string would end at the zero byte and test the harmless
  // id "a" instead.
  EXPECT_FALSE(hand_file_name(1, std::string("a\0b", 3)).has_value());
  EXPECT_FALSE(hand_file_name(1, "a\nb").has_value());
  EXPECT_EQ(hands_dir(), hands());
}

TEST_F(HandFiles, StoredHandsReadBackLatestFirst) {
  std::vector<ImportedHand> first{small_imported_hand("11", 0), small_imported_hand("12", 0)};
  EXPECT_FALSE(store_imported_hands(first, guest_login(), fixed_clock(kNow)).has_value());
  std::vector<ImportedHand> second{small_imported_hand("13", 0)};
  (void)store_imported_hands(second, guest_login(), fixed_clock(kNow + 60));
  EXPECT_EQ(first[0].saved_at, kNow);  // stamped for the caller's list as well

  EXPECT_EQ(names_in(hands()), (std::vector<std::string>{"hand-1766700000-11.json", "hand-1766700000-12.json",
                                                          "hand-1766700060-13.json"}));
  EXPECT_EQ(file_text(hands() / "hand-1766700000-11.json"), imported_hand_file_text(first[0]));
  EXPECT_EQ(mode_of(hands()), 0700u);
  EXPECT_EQ(mode_of(hands() / "hand-1766700000-11.json"), 0600u);

  // Either stray would spoil the result if taken: the first has a fitting name and the latest
  // stamp but holds nothing except an id, the second holds a full hand under the wrong extension.
  put_file(hands() / "hand-1766700100-bad.json", "{\"hand_id\":\"bad\"}");
  put_file(hands() / "zzz.txt", imported_hand_file_text(small_imported_hand("txt", 1)));
  const auto back = load_imported_hands(hands());
  ASSERT_EQ(back.size(), 3u);
  // Hands 11 and 12 share one second, so the id settles their order: 12 comes before 11, as the
  // later 13 comes before both.
  EXPECT_EQ(back[0], second[0]);
  EXPECT_EQ(back[1], first[1]);
  EXPECT_EQ(back[2], first[0]);
}

TEST_F(HandFiles, GuestImportKeepsTheFiftyGreatestNames) {
  put_fifty();
  put_file(hands() / "notes.json", "{}");
  std::vector<ImportedHand> hands_in{small_imported_hand("a", 0), small_imported_hand("b", 0),
                                     small_imported_hand("c", 0)};
  (void)store_imported_hands(hands_in, guest_login(), fixed_clock(kNow));
  // 50 earlier files and 3 new ones make 53, so old100, old101 and old102 go. Without the hand-
  // prefix, notes.json takes none of the fifty places.
  auto names = list_hand_files(hands());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 50u);
  EXPECT_EQ(names.front(), "hand-1700000003-old103.json");  // the three oldest went
  EXPECT_EQ(names.back(), "hand-1766700000-c.json");
  EXPECT_TRUE(fs::exists(hands() / "notes.json"));
}

TEST_F(HandFiles, HostedImportKeepsEverythingAndUploadsEveryHand) {
  put_fifty();
  std::vector<ImportedHand> hands_in{small_imported_hand("a", 0), small_imported_hand("b", 0),
                                     small_imported_hand("c", 0)};
  const auto items = store_imported_hands(hands_in, hosted_login(), fixed_clock(kNow));
  EXPECT_EQ(list_hand_files(hands()).size(), 53u);
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const json::Value& item = (*items)[i];
    EXPECT_EQ(item["key"], hands_in[i].hand_id);
    EXPECT_EQ(item["saved_at"], kNow);
    EXPECT_EQ(item["payload"], imported_hand_to_value(hands_in[i]));
  }
  // Searching backwards from position 0 can match only at the very start, so this pins the member
  // order of the text: key first, then payload, which opens with bb.
  EXPECT_EQ(json::dump((*items)[0]).rfind("{\"key\":\"a\",\"payload\":{\"bb\":", 0), 0u);
}

TEST_F(HandFiles, StrayNamesCountForPruningByTheirNames) {
  put_file(hands() / "hand-1.json", "{}");
  put_file(hands() / "hand-0-x.json", "{}");
  put_file(hands() / "hand-2000000000-y.json", "{}");
  put_file(hands() / "notes.json", "{}");
  fs::create_directories(hands() / "hand-0-dir.json");
  // As text, hand-0-x sorts before hand-1, and that before hand-2000000000-y, so keeping one file
  // removes the first two. The folder is neither counted nor removed.
  EXPECT_EQ(prune_hand_files(hands(), 1), (std::vector<std::string>{"hand-0-x.json", "hand-1.json"}));
  EXPECT_EQ(names_in(hands()), (std::vector<std::string>{"hand-0-dir.json", "hand-2000000000-y.json", "notes.json"}));
  EXPECT_EQ(list_json_paths(hands()).size(), 2u);  // notes.json is listed for reading, never pruned
}

TEST_F(HandFiles, HostileIdsAreNeitherWrittenNorUploaded) {
  const std::vector<std::string> ids{"../escape", "a/b", "..", "c\\d", "e:f", "", std::string("g\0h", 3), "ok"};
  std::vector<ImportedHand> hands_in;
  for (const auto& id : ids) hands_in.push_back(small_imported_hand(id, 0));
  const auto items = store_imported_hands(hands_in, hosted_login(), fixed_clock(kNow));
  // The listings are exact, so a file that landed beside the hands folder or in the outer
  // directory would fail one of them.
  EXPECT_EQ(names_in(hands()), std::vector<std::string>{"hand-1766700000-ok.json"});
  EXPECT_EQ(names_in(outside()), std::vector<std::string>{"config"});
  EXPECT_EQ(names_in(root()), std::vector<std::string>{"hands"});
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0]["key"], "ok");

  // When no hand passes the id check, even a hosted login gets an empty optional and not an empty
  // array.
  std::vector<ImportedHand> only_bad{small_imported_hand("x/y", 0)};
  EXPECT_FALSE(store_imported_hands(only_bad, hosted_login(), fixed_clock(kNow)).has_value());
}

TEST_F(HandFiles, UnusableFolderIsSilent) {
  // A plain file holds the folder's path, so the folder can be neither created nor listed.
  put_file(hands(), "not a folder");
  std::vector<ImportedHand> hands_in{small_imported_hand("1", 0)};
  (void)store_imported_hands(hands_in, guest_login(), fixed_clock(kNow));
  EXPECT_EQ(file_text(hands()), "not a folder");
  EXPECT_TRUE(list_hand_files(hands()).empty());
  EXPECT_TRUE(load_imported_hands(hands()).empty());
  EXPECT_TRUE(prune_hand_files(hands(), 0).empty());
}

}  // namespace
}  // namespace quarro
