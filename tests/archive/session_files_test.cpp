// Finishing a practice game and the stored session files: what is written, under which name,
// what is kept, and how the files read back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "archive_fixture.hpp"
#include "game/record_json.hpp"
#include "game/session_files.hpp"
#include "game/summary.hpp"

namespace quarro {
namespace {

using namespace quarro::testing;

constexpr std::uint64_t kNow = 1766700000;

// A game on the table with two finished hands, a pending hand result and a legal set.
TableState played_table() {
  TableState t;
  t.hands = {small_hand(1), small_hand(2)};
  t.decisions = {small_decision()};
  // A default value is enough here and in the next line: the optionals only have to be engaged, so
  // that a test can see finishing clear them.
  t.legal = LegalSet{};
  t.hand_result = HandResult{};
  t.hand_no = 2;
  return t;
}

// Owns the four pieces of state that finishing works on. `state()` wraps them anew for each call,
// and the tests read the effects back from these members, so an `App` stands for one game and can
// be finished more than once.
struct App {
  TableState table = played_table();
  std::optional<SessionSummary> last_summary;
  std::vector<HandRec> session_hands;
  // Guards against storing one game twice. Finishing sets it even when no file was written, be it
  // for want of a finished hand or of a usable folder.
  bool session_saved = false;

  PracticeState state() { return PracticeState{table, last_summary, session_hands, session_saved}; }
  // The time is signed so that a test can pass a moment before 1970.
  FinishOutcome finish(const std::optional<api::TokenSave>& login, std::int64_t now = kNow) {
    return finish_practice(state(), login, fixed_clock(now));
  }
};

// The session that finishing `table` at `saved_at` stores.
SavedSession expected_session(const TableState& table, std::uint64_t saved_at) {
  // Built from the table as it stands after finishing, which is when the tests call it, so it
  // checks the stored file against the same hands and decisions that the game ended with.
  SavedSession s;
  s.saved_at = saved_at;
  s.summary = build_session_summary(table);
  s.hand_log = table.hands;
  return s;
}

void put_sessions(const fs::path& dir, std::uint64_t first, int count) {
  for (int i = 0; i < count; ++i) {
    // Stamps count up by one: a first of 1000000001 and a count of 11 end at 1000000011. The files
    // are written directly, so neither pruning nor the search for a free second plays a part in
    // the set-up.
    const auto at = first + static_cast<std::uint64_t>(i);
    put_file(dir / session_file_name(at), write_saved_session(small_session(at)));
  }
}

class SessionFiles : public ConfigDirTest {};

TEST_F(SessionFiles, GoldenFileAndCloudCopy) {
  fs::create_directories(sessions());
  SavedSession s = small_session(kNow);
  ASSERT_EQ(store_saved_session(sessions(), s), kNow);
  const std::string text = file_text(sessions() / "session-1766700000.json");
  // The comparison is byte for byte, so a change in member order, number format or spacing fails
  // here even if the file would still read back.
  EXPECT_EQ(text, fixture_text("session-1766700000.json"));
  EXPECT_TRUE(text.starts_with("{\"saved_at\":1766700000,"));
  EXPECT_EQ(parse_saved_session(text), small_session(kNow));

  const auto items = session_cloud_items(small_session(kNow));
  ASSERT_TRUE(items.has_value());
  EXPECT_EQ(json::dump(*items), fixture_text("session_cloud_items.json"));
  ASSERT_TRUE(items->is_array());
  ASSERT_EQ(items->size(), 1u);
  const json::Value& item = (*items)[0];
  // The same second travels in two forms, as decimal text in the key and as an unsigned number in
  // saved_at.
  EXPECT_EQ(item["key"], "1766700000");
  EXPECT_TRUE(item["saved_at"].is_number_unsigned());
  // The 32-bit confidence travels widened exactly.
  EXPECT_EQ(item["payload"]["summary"]["top"][0]["confidence"].get<double>(), static_cast<double>(0.85f));
  // The payload is read as a JSON value, without going through text, and must give the session
  // that was sent.
  EXPECT_EQ(visit_saved_session(item["payload"]).value(), small_session(kNow));
}

TEST_F(SessionFiles, GuestFinishStoresThenKeepsTheTenNewest) {
  // Eleven files here, session-abc.json and the new session make 13. Letters sort after digits, so
  // session-abc.json counts as the newest and holds one of the ten places. Left are 1000000004 to
  // 1000000011, the new file and session-abc.json, plus notes.json outside the count: 11 names.
  put_sessions(sessions(), 1000000001, 11);
  put_file(sessions() / "session-abc.json", "{}");  // takes part in pruning by its name
  put_file(sessions() / "notes.json", "{}");         // never pruned
  App app;
  const auto out = app.finish(guest_login());

  EXPECT_TRUE(app.table.ended);
  EXPECT_FALSE(app.table.legal.has_value());
  EXPECT_FALSE(app.table.hand_result.has_value());
  EXPECT_TRUE(app.session_saved);
  ASSERT_TRUE(app.last_summary.has_value());
  EXPECT_EQ(*app.last_summary, build_session_summary(app.table));
  EXPECT_EQ(app.session_hands, app.table.hands);
  EXPECT_EQ(app.table.hands.size(), 2u);  // the table keeps its own list

  ASSERT_TRUE(out.file.has_value());
  EXPECT_EQ(*out.file, sessions() / "session-1766700000.json");
  EXPECT_EQ(out.saved_at, kNow);
  EXPECT_EQ(file_text(*out.file), write_saved_session(expected_session(app.table, kNow)));
  EXPECT_FALSE(out.cloud_items.has_value());
  // 13 session files: the three smallest names go.
  EXPECT_EQ(out.pruned, (std::vector<std::string>{"session-1000000001.json", "session-1000000002.json",
                                                  "session-1000000003.json"}));
  const auto left = names_in(sessions());
  EXPECT_EQ(left.size(), 11u);
  EXPECT_EQ(left.front(), "notes.json");
  EXPECT_EQ(std::count(left.begin(), left.end(), "session-abc.json"), 1);
  EXPECT_EQ(std::count(left.begin(), left.end(), "session-1000000003.json"), 0);
  EXPECT_EQ(std::count(left.begin(), left.end(), "session-1000000004.json"), 1);
}

TEST_F(SessionFiles, FewerThanTenFilesPruneNothing) {
  // Eight files and the new one make nine, one short of the limit of ten.
  put_sessions(sessions(), 1000000001, 8);
  App app;
  EXPECT_TRUE(app.finish(std::nullopt).pruned.empty());  // no login at all prunes like a guest
  EXPECT_EQ(names_in(sessions()).size(), 9u);
}

TEST_F(SessionFiles, HostedLoginKeepsEveryFileAndQueuesTheCloudCopy) {
  // With the new file there are 13, enough to make a guest lose three, so an empty `pruned` shows
  // that the login switched pruning off.
  put_sessions(sessions(), 1000000001, 12);
  App app;
  const auto out = app.finish(hosted_login());
  EXPECT_TRUE(out.pruned.empty());
  EXPECT_EQ(names_in(sessions()).size(), 13u);
  ASSERT_TRUE(out.cloud_items.has_value());
  ASSERT_EQ(out.cloud_items->size(), 1u);
  const json::Value& item = (*out.cloud_items)[0];
  EXPECT_EQ(item["key"], std::to_string(kNow));
  EXPECT_EQ(item["saved_at"], kNow);
  EXPECT_EQ(item["payload"], serialize_saved_session(expected_session(app.table, kNow)).value());
}

TEST_F(SessionFiles, TheLoginKindAloneDecidesWhetherItSynchronises) {
  EXPECT_TRUE(login_synchronises(hosted_login()));
  // A missing refresh token makes no difference, while the spelling of the kind does: the
  // comparison is case sensitive, so "Supabase" with a capital does not count.
  api::TokenSave no_refresh = hosted_login();
  no_refresh.supa_refresh.reset();
  EXPECT_TRUE(login_synchronises(no_refresh));
  EXPECT_FALSE(login_synchronises(guest_login()));
  api::TokenSave upper = hosted_login();
  upper.kind = "Supabase";
  EXPECT_FALSE(login_synchronises(upper));
  EXPECT_FALSE(login_synchronises(std::nullopt));
}

TEST_F(SessionFiles, SecondFinishOfTheSameGameStoresNothing) {
  App app;
  const auto first = app.finish(hosted_login());
  ASSERT_TRUE(first.file.has_value());
  // Emptied so that a value found after the second call can only come from that call.
  app.last_summary.reset();
  // The clock has moved on by 50 seconds, so a second store would leave a file of its own,
  // session-1766700050.json, and the listing below would show it.
  const auto second = app.finish(hosted_login(), kNow + 50);
  EXPECT_FALSE(second.file.has_value());
  EXPECT_FALSE(second.cloud_items.has_value());
  EXPECT_TRUE(app.last_summary.has_value());  // the summary is rebuilt all the same
  EXPECT_EQ(names_in(sessions()), std::vector<std::string>{"session-1766700000.json"});
}

TEST_F(SessionFiles, GameWithoutAFinishedHandIsNotStored) {
  // Twelve files are above the guest limit, so pruning would delete two of them if it ran for a
  // game that stored nothing.
  put_sessions(sessions(), 1000000001, 12);
  App app;
  app.table.hands.clear();
  app.table.decisions.clear();
  app.table.hand_no = 0;
  const auto out = app.finish(guest_login());
  EXPECT_FALSE(out.file.has_value());
  EXPECT_FALSE(out.cloud_items.has_value());
  EXPECT_TRUE(out.pruned.empty());  // nor does it push real sessions out
  EXPECT_EQ(names_in(sessions()).size(), 12u);
  EXPECT_EQ(app.last_summary, build_session_summary(app.table));  // the summary page still has one
  EXPECT_TRUE(app.session_saved);
  EXPECT_TRUE(app.table.ended);
}

TEST_F(SessionFiles, TwoGamesInOneSecondKeepBothSessions) {
  App a;
  App b;
  // A different hand log makes the two sessions differ, so the text checks below can tell an
  // overwritten file from a kept one.
  b.table.hands = {small_hand(7)};
  const auto first = a.finish(hosted_login());
  const auto second = b.finish(hosted_login());
  EXPECT_EQ(first.saved_at, kNow);
  EXPECT_EQ(second.saved_at, kNow + 1);
  EXPECT_EQ(file_text(sessions() / "session-1766700000.json"), write_saved_session(expected_session(a.table, kNow)));
  EXPECT_EQ(file_text(sessions() / "session-1766700001.json"),
            write_saved_session(expected_session(b.table, kNow + 1)));
  // The cloud copy carries the second it was stored under.
  ASSERT_TRUE(second.cloud_items.has_value());
  EXPECT_EQ((*second.cloud_items)[0]["key"], "1766700001");
  EXPECT_EQ((*second.cloud_items)[0]["payload"]["saved_at"], kNow + 1);
}

TEST_F(SessionFiles, ATakenNextSecondIsSkippedToo) {
  put_file(sessions() / "session-1766700000.json", "taken");
  put_file(sessions() / "session-1766700001.json", "taken as well");
  SavedSession s = small_session(kNow);
  // The search goes up one second at a time until a name is free. The mere presence of a file
  // blocks a name, since these two hold no session. The stamp in the caller's object moves along,
  // which keeps file name and content in step.
  EXPECT_EQ(store_saved_session(sessions(), s), kNow + 2);
  EXPECT_EQ(s.saved_at, kNow + 2);
  EXPECT_EQ(file_text(sessions() / "session-1766700000.json"), "taken");
  EXPECT_EQ(file_text(sessions() / "session-1766700001.json"), "taken as well");
  EXPECT_EQ(parse_saved_session(file_text(sessions() / "session-1766700002.json")), s);
}

TEST_F(SessionFiles, ClockBefore1970StoresSessionZero) {
  App app;
  // One day before the epoch. The negative time is clamped to 0; converted straight to unsigned it
  // would become 18446744073709465216.
  const auto out = app.finish(guest_login(), -86400);
  EXPECT_EQ(out.saved_at, 0u);
  EXPECT_EQ(names_in(sessions()), std::vector<std::string>{"session-0.json"});
}

TEST_F(SessionFiles, FilesAreOwnerOnlyAndNoTemporaryIsLeft) {
  App app;
  (void)app.finish(guest_login());
  // The folder did not exist before, so its mode is the one that finishing gave it.
  EXPECT_EQ(mode_of(sessions()), 0700u);
  EXPECT_EQ(mode_of(sessions() / "session-1766700000.json"), 0600u);
  EXPECT_EQ(names_in(sessions()), std::vector<std::string>{"session-1766700000.json"});
}

TEST_F(SessionFiles, UnusableFolderLosesTheFileButNotTheSummary) {
  put_file(sessions(), "a file where the folder should be");
  for (const auto& login : {std::optional<api::TokenSave>(guest_login()), std::optional<api::TokenSave>(hosted_login())}) {
    // A fresh game for each login, because the flag set by the first pass would keep the second
    // from storing or queuing at all.
    App app;
    const auto out = app.finish(login);
    EXPECT_FALSE(out.file.has_value());
    EXPECT_TRUE(out.pruned.empty());
    EXPECT_TRUE(app.last_summary.has_value());
    EXPECT_TRUE(app.session_saved);
    // The server's copy does not depend on the local file.
    EXPECT_EQ(out.cloud_items.has_value(), login->kind == "supabase");
  }
  EXPECT_EQ(file_text(sessions()), "a file where the folder should be");
}

TEST_F(SessionFiles, ReadOnlyFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
  fs::create_directories(sessions());
  put_sessions(sessions(), 1000000001, 12);
  // Without write permission the entries can still be listed and read, but none can be added or
  // removed.
  fs::permissions(sessions(), fs::perms::owner_read | fs::perms::owner_exec);
  App app;
  const auto out = app.finish(guest_login());
  // Write permission comes back before the checks, since entries of a folder without it cannot be
  // deleted during any later clean-up.
  fs::permissions(sessions(), fs::perms::owner_all);
  EXPECT_FALSE(out.file.has_value());
  EXPECT_TRUE(app.last_summary.has_value());
  EXPECT_EQ(names_in(sessions()).size(), 12u);  // the deletions failed quietly too
}

TEST_F(SessionFiles, ConfigurationDirectoryBelowAFile) {
  // A plain file as a parent makes the configuration path impossible to create, so the failure
  // comes earlier than in the tests where only the sessions folder is blocked.
  put_file(outside() / "blocker", "x");
  ::setenv("QUARRO_CONFIG_DIR", (outside() / "blocker" / "config").c_str(), 1);
  App app;
  const auto out = app.finish(guest_login());
  EXPECT_FALSE(out.file.has_value());
  EXPECT_TRUE(app.last_summary.has_value());
  EXPECT_TRUE(load_saved_sessions(*sessions_dir()).empty());
}

TEST_F(SessionFiles, ReadsBackNewestFirstSkippingWhatDoesNotParse) {
  put_sessions(sessions(), 1766700001, 1);
  put_file(sessions() / "session-1766700002.json",
           write_saved_session(small_session(1766700002)).substr(0, 40));  // cut short
  put_sessions(sessions(), 1766700003, 1);
  // The stamps 5 to 8 differ from each other and from the rest, so an unwanted entry in `order`
  // would tell which file let it in. Only 5 belongs there: a byte order mark, the .txt ending and
  // the upper-case .JSON ending each rule a file out.
  put_file(sessions() / "notes.json", write_saved_session(small_session(5)));  // any name: read back
  put_file(sessions() / "bom.json", "\xEF\xBB\xBF" + write_saved_session(small_session(6)));
  put_file(sessions() / "session-1766700004.json", "[1,2,3]");
  put_file(sessions() / "session-1766700005.txt", write_saved_session(small_session(7)));
  put_file(sessions() / "session-1766700006.JSON", write_saved_session(small_session(8)));
  fs::create_directories(sessions() / "session-1766700007.json");
  const auto before = names_in(sessions());

  std::vector<std::uint64_t> order;
  for (const auto& s : load_saved_sessions(sessions())) order.push_back(s.saved_at);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{1766700003, 1766700001, 5}));
  EXPECT_EQ(names_in(sessions()), before);  // nothing is deleted for being unreadable
}

TEST_F(SessionFiles, ListingsTakeOnlyPlainFiles) {
  fs::create_directories(sessions());
  put_sessions(sessions(), 1766700001, 1);
  // The link's target is a complete session, so following the link would add a second entry with
  // stamp 9.
  put_file(outside() / "elsewhere.json", write_saved_session(small_session(9)));
  fs::create_symlink(outside() / "elsewhere.json", sessions() / "session-1766700008.json");
  fs::create_directories(sessions() / "session-1766700007.json");
  put_file(sessions() / "session.json", "{}");  // no "session-" prefix
  const fs::path fifo = sessions() / "session-1766700009.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // A pipe opened for reading waits for a writer; should the code under test open it, this
  // writer lets the test fail instead of hanging.
  auto loaded = std::async(std::launch::async, [&] { return load_saved_sessions(sessions()); });
  // Ten seconds is only an upper bound for a failing run; reading that leaves the pipe alone
  // finishes as soon as the folder is done.
  if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "reading the folder opened the named pipe";
    // Opening without blocking fails at once if no reader waits, so the rescue cannot hang either.
    // Closing the writer gives a waiting reader end of file, which lets `get()` below return.
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  const auto sessions_read = loaded.get();
  ASSERT_EQ(sessions_read.size(), 1u);
  EXPECT_EQ(sessions_read[0].saved_at, 1766700001u);

  auto names = list_session_files(sessions());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, std::vector<std::string>{"session-1766700001.json"});
  EXPECT_EQ(list_saved_session_paths(sessions()).size(), 2u);  // session.json is a json file too

  // Pruning to nothing deletes only the plain session file: not the link's target, the pipe or
  // the folder.
  EXPECT_EQ(prune_session_files(sessions(), 0), std::vector<std::string>{"session-1766700001.json"});
  EXPECT_TRUE(fs::exists(outside() / "elsewhere.json"));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(sessions() / "session-1766700007.json"));
}

TEST_F(SessionFiles, MissingFolderListsEmpty) {
  EXPECT_TRUE(list_session_files(sessions()).empty());
  EXPECT_TRUE(list_saved_session_paths(sessions()).empty());
  EXPECT_TRUE(load_saved_sessions(sessions()).empty());
  // No step creates the folder, so even a request to keep nothing must pass quietly over its
  // absence.
  EXPECT_TRUE(prune_session_files(sessions(), 0).empty());
  EXPECT_EQ(sessions_dir(), sessions());
}

}  // namespace
}  // namespace quarro
