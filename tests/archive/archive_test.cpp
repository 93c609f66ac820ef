// The local archive: reading the folders' names, the merge with the server's lists, writing pulled
// records, what goes up, and the clean-up at logout.
#include "archive_fixture.hpp"
#include "game/archive.hpp"
#include "game/hand_files.hpp"
#include "game/record_json.hpp"
#include "game/session_files.hpp"

namespace quarro {
namespace {

using namespace quarro::testing;

class Archive : public ConfigDirTest {};

// The payload defaults to null, which is enough for tests that compare keys and times; writing a
// record needs a real payload.
SyncItem item(std::string key, std::uint64_t saved_at, json::Value payload = nullptr) {
  return SyncItem{std::move(key), saved_at, std::move(payload)};
}

// Wraps the items in the object with an "items" list that parse_pull_items expects from the
// server.
json::Value answer_of(const std::vector<SyncItem>& items) {
  json::Value list = json::Value::array();
  for (const auto& i : items) list.push_back(sync_item_value(i));
  return json::Value{{"items", list}};
}

// The id inside the payload should equal the item's key, so a refused write can be put down to the
// key and not to a mismatch.
json::Value hand_payload(const std::string& id, std::uint64_t saved_at) {
  return imported_hand_to_value(small_imported_hand(id, saved_at));
}

TEST(RecordKinds, WordsFoldersAndRequests) {
  EXPECT_STREQ(record_kind_word(RecordKind::session), "session");
  EXPECT_STREQ(record_kind_word(RecordKind::hand), "hand");
  EXPECT_STREQ(record_kind_word(RecordKind::scenario), "scenario");
  // The folder name is not simply the plural of the word: scenarios live in "solver".
  EXPECT_STREQ(record_folder_name(RecordKind::session), "sessions");
  EXPECT_STREQ(record_folder_name(RecordKind::hand), "hands");
  EXPECT_STREQ(record_folder_name(RecordKind::scenario), "solver");
  EXPECT_EQ(pull_api_kind(RecordKind::session), api::ApiKind::SyncSessionsPull);
  EXPECT_EQ(pull_api_kind(RecordKind::hand), api::ApiKind::SyncHandsPull);
  EXPECT_EQ(pull_api_kind(RecordKind::scenario), api::ApiKind::SyncScenariosPull);
  EXPECT_EQ(upload_api_kind(RecordKind::session), api::ApiKind::SyncSessionUp);
  EXPECT_EQ(upload_api_kind(RecordKind::hand), api::ApiKind::SyncHandUp);
  EXPECT_EQ(upload_api_kind(RecordKind::scenario), api::ApiKind::SyncScenarioUp);
}

TEST_F(Archive, SyncItemWireFormHasSortedKeysAndAJsonPayload) {
  // The members are given with b before a, and the dump still has a first. The key goes out as
  // text while saved_at stays a number.
  const auto v = sync_item_value(item("1700000000", 1700000000, json::Value{{"b", 1}, {"a", "x"}}));
  EXPECT_EQ(json::dump(v), R"({"key":"1700000000","payload":{"a":"x","b":1},"saved_at":1700000000})");
}

TEST_F(Archive, SessionAndHandNamesListByTheirNumbers) {
  // The number must fill the whole space between the prefix and ".json" and fit 64 bits, so
  // 18446744073709551615 is listed and the next number is not. A leading plus or zeros are
  // accepted and dropped from the key, which makes session-007 and session-7 one entry. The result
  // is sorted by key as text, so "18446744073709551615" comes before "5".
  for (const char* name :
       {"session-007.json", "session-7.json", "session-+5.json", "session-18446744073709551615.json",
        "session-18446744073709551616.json", "session-+.json", "session-.json", "session-abc.json", "session-1a.json",
        "session--1.json", "session-12.JSON", "notes.json"}) {
    put_file(sessions() / name, "{}");
  }
  EXPECT_EQ(list_local_records(RecordKind::session),
            (std::vector<LocalRecord>{{"18446744073709551615", 18446744073709551615u}, {"5", 5}, {"7", 7}}));

  // The first dash after the number separates time and id, so hand-12-34-56 is id "34-56" saved at
  // 12. A name without that second dash is skipped, while an empty id is listed. Ids 10-5 and 9-5
  // share id "5", and the larger time, 10, stands for both.
  for (const char* name : {"hand-12-34-56.json", "hand-x-5.json", "hand-5.json", "hand--5.json", "hand-10-5.json",
                           "hand-9-5.json", "hand-3-.json", "hand-+4-q.json", "hand-99999999999999999999-z.json"}) {
    put_file(hands() / name, "{}");
  }
  EXPECT_EQ(list_local_records(RecordKind::hand),
            (std::vector<LocalRecord>{{"", 3}, {"34-56", 12}, {"5", 10}, {"q", 4}}));
}

TEST_F(Archive, ScenarioSavedAtComesFromTheFile) {
  // A scenario's name holds no time, so each file is opened. A missing, negative or fractional
  // saved_at, or a file that does not parse, counts as 0, but the record is still listed. Files
  // without the .json ending are ignored.
  put_file(solver() / "spot.json", R"({"saved_at": 42, "spec": {}})");
  put_file(solver() / "old.json", R"({"spec": {}})");
  put_file(solver() / "negative.json", R"({"saved_at": -5})");
  put_file(solver() / "fraction.json", R"({"saved_at": 4.5})");
  put_file(solver() / "broken.json", R"({"saved_at": 7)");
  put_file(solver() / "notes.txt", R"({"saved_at": 7})");
  EXPECT_EQ(list_local_records(RecordKind::scenario),
            (std::vector<LocalRecord>{{"broken", 0}, {"fraction", 0}, {"negative", 0}, {"old", 0}, {"spot", 42}}));
}

TEST_F(Archive, MissingFoldersListEmpty) {
  // The fixture creates none of the three folders, as on a first start; both calls must cope
  // without an error.
  for (RecordKind k : {RecordKind::session, RecordKind::hand, RecordKind::scenario}) {
    EXPECT_TRUE(list_local_records(k).empty());
    EXPECT_FALSE(read_local_record(k, "1").has_value());
  }
}

TEST_F(Archive, ReadingARecordByKey) {
  put_file(sessions() / "session-007.json", write_saved_session(small_session(7)));
  // Listed as 7, but key 7 names session-7.json: such a file is never uploaded.
  EXPECT_FALSE(read_local_record(RecordKind::session, "7").has_value());
  put_file(sessions() / "session-8.json", write_saved_session(small_session(8)));
  auto s = read_local_record(RecordKind::session, "8");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->saved_at, 8u);
  // Comparing the whole session shows that the value read from disk still converts back without
  // loss.
  EXPECT_EQ(visit_saved_session(s->value).value(), small_session(8));

  // Of two copies of a hand, the newer one stands for it.
  put_file(hands() / "hand-10-5.json", imported_hand_file_text(small_imported_hand("5", 10)));
  put_file(hands() / "hand-9-5.json", imported_hand_file_text(small_imported_hand("5", 9)));
  // Id "55" begins with "5" and has the largest time. Matching by prefix would return 11 below
  // instead of 10.
  put_file(hands() / "hand-11-55.json", imported_hand_file_text(small_imported_hand("55", 11)));
  auto h = read_local_record(RecordKind::hand, "5");
  ASSERT_TRUE(h.has_value());
  EXPECT_EQ(h->saved_at, 10u);

  put_file(solver() / "spot.json", R"({"saved_at": 42})");
  EXPECT_EQ(read_local_record(RecordKind::scenario, "spot")->saved_at, 42u);
  put_file(solver() / "bad.json", "{");
  EXPECT_FALSE(read_local_record(RecordKind::scenario, "bad").has_value());
}

TEST_F(Archive, HostileKeysReadNothing) {
  // The bait files really exist and hold valid content: from the solver folder, "../config" names
  // this one. Were a key used as a path, the read could succeed instead of just finding nothing.
  put_file(root() / "config.json", R"({"saved_at": 1})");
  put_file(outside() / "session-1.json", write_saved_session(small_session(1)));
  // The explicit length 7 keeps the zero byte in the key; C file functions would end the path
  // there.
  const std::vector<std::string> keys{"../config", "..", ".", "", "../session-1", "a/b", "a\\b", "a:b",
                                      std::string("config\0", 7), "\x01"};
  for (const auto& key : keys) {
    for (RecordKind k : {RecordKind::session, RecordKind::hand, RecordKind::scenario}) {
      EXPECT_FALSE(read_local_record(k, key).has_value()) << key;
    }
  }
}

TEST_F(Archive, WritingAHandReplacesItsOtherCopiesOnly) {
  // Two of these have id "5" and must go. The other two have ids "15" and "4-5", which merely end
  // in the same digit, and must stay.
  for (const char* name : {"hand-10-5.json", "hand-10-15.json", "hand-10-4-5.json", "hand-3-5.json"}) {
    put_file(hands() / name, "{}");
  }
  EXPECT_EQ(write_local_records(RecordKind::hand, {item("5", 20, hand_payload("5", 20))}), 1u);
  EXPECT_EQ(names_in(hands()), (std::vector<std::string>{"hand-10-15.json", "hand-10-4-5.json", "hand-20-5.json"}));
  // Written in the client's own file form, members in declaration order.
  EXPECT_EQ(file_text(hands() / "hand-20-5.json"), imported_hand_file_text(small_imported_hand("5", 20)));
}

TEST_F(Archive, AFailedHandWriteKeepsTheOlderCopy) {
  put_file(hands() / "hand-10-5.json", imported_hand_file_text(small_imported_hand("5", 10)));
  fs::create_directories(hands() / "hand-20-5.json");  // the new name cannot take a file
  // The new file has to be written before the older copies are removed. In the other order this
  // failure would leave no copy of the hand at all.
  EXPECT_EQ(write_local_records(RecordKind::hand, {item("5", 20, hand_payload("5", 20))}), 0u);
  EXPECT_EQ(file_text(hands() / "hand-10-5.json"), imported_hand_file_text(small_imported_hand("5", 10)));
}

TEST_F(Archive, SessionKeysMustBeTheirSavedAtInDecimal) {
  const auto cloud = serialize_saved_session(small_session(7)).value();
  // "007" and "+7" also read as 7, but they are not the decimal form of it. Accepting them would
  // let several keys stand for one session, so of the four items just one is written.
  EXPECT_EQ(write_local_records(RecordKind::session,
                                {item("007", 7, cloud), item("+7", 7, cloud), item("abc", 7, cloud), item("7", 7, cloud)}),
            1u);
  EXPECT_EQ(names_in(sessions()), std::vector<std::string>{"session-7.json"});
}

TEST_F(Archive, WrittenSessionsTakeTheFileForm) {
  const auto cloud = serialize_saved_session(small_session(1766700000)).value();
  EXPECT_EQ(write_local_records(RecordKind::session, {item("1766700000", 1766700000, cloud)}), 1u);
  // The payload arrives as a JSON value, yet the file must match the client's own writer byte for
  // byte.
  EXPECT_EQ(file_text(sessions() / "session-1766700000.json"), write_saved_session(small_session(1766700000)));
  // The write created this folder itself, so both modes come from the archive code: access for the
  // owner alone.
  EXPECT_EQ(mode_of(sessions()), 0700u);
  EXPECT_EQ(mode_of(sessions() / "session-1766700000.json"), 0600u);
}

TEST_F(Archive, PayloadThatIsNotARecordNeverReplacesAFile) {
  const std::string good = write_saved_session(small_session(9));
  put_file(sessions() / "session-9.json", good);
  put_file(hands() / "hand-1-h.json", imported_hand_file_text(small_imported_hand("h", 1)));
  put_file(solver() / "spot.json", R"({"saved_at": 1})");
  // Each item has a valid key and a newer time than the local file, so only the payload can be the
  // reason for refusal: a session or hand with most members missing, a null, and an array in place
  // of a scenario object. The count is 0 and the old files keep their content.
  EXPECT_EQ(write_local_records(RecordKind::session, {item("9", 10, json::Value{{"saved_at", 10}})}), 0u);
  EXPECT_EQ(write_local_records(RecordKind::session, {item("9", 10, nullptr)}), 0u);
  EXPECT_EQ(write_local_records(RecordKind::hand, {item("h", 2, json::Value{{"hand_id", "h"}})}), 0u);
  EXPECT_EQ(write_local_records(RecordKind::scenario, {item("spot", 2, json::Value::array({1, 2}))}), 0u);
  EXPECT_EQ(file_text(sessions() / "session-9.json"), good);
  EXPECT_EQ(names_in(hands()), std::vector<std::string>{"hand-1-h.json"});
  EXPECT_EQ(file_text(solver() / "spot.json"), R"({"saved_at": 1})");
}

TEST_F(Archive, HostileKeysTouchNoFile) {
  put_file(outside() / "victim.json", "keep");
  put_file(root() / "config.json", "{}");
  const std::vector<std::string> keys{"..", ".", "...", "", "../victim", "a/b", "a\\b", "a:b", "/tmp/x",
                                      std::string("a\0b", 3), "a\nb", "\x7f"};
  // Taken after the bait files are in place and before the first write, so any later difference
  // comes from the calls below.
  const auto before = tree_of(outside());
  const json::Value scenario{{"saved_at", 5}};
  // The session payload is a complete record and the hand payload carries the key as its own id,
  // so what is left to refuse is the key.
  for (const auto& key : keys) {
    EXPECT_EQ(write_local_records(RecordKind::session, {item(key, 5, serialize_saved_session(small_session(5)).value())}),
              0u);
    EXPECT_EQ(write_local_records(RecordKind::hand, {item(key, 5, hand_payload(key, 5))}), 0u);
    EXPECT_EQ(write_local_records(RecordKind::scenario, {item(key, 5, scenario)}), 0u);
  }
  // Through the pull as well: the items never reach the merge.
  std::vector<SyncItem> hostile;
  for (const auto& key : keys) hostile.push_back(item(key, 5, scenario));
  EXPECT_TRUE(parse_pull_items(answer_of(hostile)).empty());
  const auto merged = merge_pulled_records(RecordKind::scenario, answer_of(hostile), fixed_clock(100));
  EXPECT_EQ(merged.written, 0u);
  // The folders hold no records either, so there is nothing to send up.
  EXPECT_FALSE(merged.upload_items.has_value());

  auto after = tree_of(outside());
  // Creating the empty record folders is allowed, so they are taken out before the trees are
  // compared.
  std::erase_if(after, [](const std::string& p) {
    return p == "config/sessions" || p == "config/hands" || p == "config/solver";  // created empty
  });
  EXPECT_EQ(after, before);
  EXPECT_EQ(file_text(outside() / "victim.json"), "keep");
  EXPECT_TRUE(names_in(sessions()).empty());
  EXPECT_TRUE(names_in(hands()).empty());
  EXPECT_TRUE(names_in(solver()).empty());
}

// Local and server lists go in; the expected plan comes out. Both result lists are compared in
// order, so a case fixes the sequence as well as the content.
struct MergeCase {
  const char* what;
  std::vector<LocalRecord> local;
  std::vector<SyncItem> server;
  std::vector<std::pair<std::string, std::uint64_t>> to_write;
  std::vector<std::string> to_upload;
};

// GoogleTest finds this by argument type and prints the case's name for the parameter.
void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.what; }

class MergeTable : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTable, Plan) {
  const MergeCase& c = GetParam();
  const SyncPlan plan = merge_sync_index(c.local, c.server);
  std::vector<std::pair<std::string, std::uint64_t>> written;
  // Payloads are left out, as the cases differ only in keys and times.
  for (const auto& i : plan.to_write) written.emplace_back(i.key, i.saved_at);
  EXPECT_EQ(written, c.to_write);
  EXPECT_EQ(plan.to_upload, c.to_upload);
}

// The larger saved_at wins and equal times cause no transfer. In the ordering case the server
// lists z, a, b, c: z and a are newer here (9 against 1) and go up in that order, b is newer there
// (5 against 1) and is written, c is equal, and m, unknown to the server, follows last. Duplicates
// are reduced to their newest before the comparison: server times 3 and 7 against a local 5 give
// one write of 7 and no upload, and local times 2 and 6 against 4 give one upload.
INSTANTIATE_TEST_SUITE_P(
    Cases, MergeTable,
    ::testing::Values(
        MergeCase{"local newer", {{"a", 5}}, {item("a", 3)}, {}, {"a"}},
        MergeCase{"server newer", {{"a", 3}}, {item("a", 5)}, {{"a", 5}}, {}},
        MergeCase{"equal", {{"a", 5}}, {item("a", 5)}, {}, {}},
        MergeCase{"missing here", {}, {item("b", 1), item("c", 0)}, {{"b", 1}, {"c", 0}}, {}},
        MergeCase{"missing there", {{"c", 2}, {"a", 1}}, {}, {}, {"a", "c"}},
        MergeCase{"newer here in server order, then missing there in key order",
                  {{"a", 9}, {"b", 1}, {"m", 1}, {"z", 9}, {"c", 4}},
                  {item("z", 1), item("a", 1), item("b", 5), item("c", 4)},
                  {{"b", 5}},
                  {"z", "a", "m"}},
        MergeCase{"server lists a new key three times", {}, {item("d", 1), item("d", 3), item("d", 2)}, {{"d", 3}}, {}},
        MergeCase{"server duplicates on both sides of the local copy",
                  {{"a", 5}},
                  {item("a", 3), item("a", 7)},
                  {{"a", 7}},
                  {}},
        MergeCase{"server duplicates both older", {{"a", 5}}, {item("a", 3), item("a", 4)}, {}, {"a"}},
        MergeCase{"server duplicates, one equal", {{"a", 5}}, {item("a", 5), item("a", 2)}, {}, {}},
        MergeCase{"local duplicate keys count once", {{"k", 2}, {"k", 6}}, {item("k", 4)}, {}, {"k"}}));

TEST(MergeIndex, EqualServerDuplicatesKeepTheFirst) {
  // The two items tie on time and differ in payload alone, which shows which of them was kept.
  const SyncPlan plan = merge_sync_index({}, {item("e", 2, "first"), item("e", 2, "second")});
  ASSERT_EQ(plan.to_write.size(), 1u);
  EXPECT_EQ(plan.to_write[0].payload, "first");
}

// An expected nullopt means the item is dropped as a whole, unlike one that is kept with saved_at
// 0.
struct ItemCase {
  const char* what;
  const char* json;
  std::optional<std::pair<std::string, std::uint64_t>> expected;
};

void PrintTo(const ItemCase& c, std::ostream* os) { *os << c.what; }

class ParseItem : public ::testing::TestWithParam<ItemCase> {};

TEST_P(ParseItem, Reads) {
  const ItemCase& c = GetParam();
  const auto item = parse_sync_item(json::parse(c.json).value());
  if (!c.expected) {
    EXPECT_FALSE(item.has_value());
    // Ends here because c.expected is empty and must not be dereferenced below.
    return;
  }
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->key, c.expected->first);
  EXPECT_EQ(item->saved_at, c.expected->second);
}

// Key and saved_at must both be present and the key must be a string. A saved_at of the wrong sort
// (negative, fraction, text or null) does not drop the item but counts as 0, which loses against
// any local copy with a time. The text "5" is not converted to a number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseItem,
    ::testing::Values(ItemCase{"full", R"({"key":"k","saved_at":12,"payload":{}})", std::pair{std::string("k"), 12u}},
                      ItemCase{"negative saved_at", R"({"key":"k","saved_at":-1})", std::pair{std::string("k"), 0u}},
                      ItemCase{"fraction", R"({"key":"k","saved_at":1.5})", std::pair{std::string("k"), 0u}},
                      ItemCase{"text saved_at", R"({"key":"k","saved_at":"5"})", std::pair{std::string("k"), 0u}},
                      ItemCase{"null saved_at", R"({"key":"k","saved_at":null})", std::pair{std::string("k"), 0u}},
                      ItemCase{"largest", R"({"key":"k","saved_at":18446744073709551615})",
                               std::pair{std::string("k"), 18446744073709551615u}},
                      ItemCase{"no saved_at", R"({"key":"k","payload":{}})", std::nullopt},
                      ItemCase{"number key", R"({"key":5,"saved_at":1})", std::nullopt},
                      ItemCase{"no key", R"({"saved_at":1})", std::nullopt},
                      ItemCase{"array", R"(["k",1,{}])", std::nullopt},
                      ItemCase{"null", "null", std::nullopt}));

TEST(ParseItemPayload, KeptAsAValueAndNullWhenMissing) {
  auto a = parse_sync_item(json::parse(R"({"key":"k","saved_at":1,"payload":{"z":1,"a":[1.5,"x"]}})").value());
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(json::dump(a->payload), R"({"a":[1.5,"x"],"z":1})");
  auto b = parse_sync_item(json::parse(R"({"key":"k","saved_at":1})").value());
  ASSERT_TRUE(b.has_value());
  // An item without a payload still parses, so callers have to expect null here;
  // write_local_records refuses it for a session.
  EXPECT_TRUE(b->payload.is_null());
}

TEST(PullAnswer, ItemsThatAreNotAListCountAsNone) {
  // A bare list is refused too: the items must sit under "items" in an object.
  for (const char* text : {R"({"items":5})", "{}", R"({"items":null})", R"([{"key":"a","saved_at":1}])", "7"}) {
    EXPECT_TRUE(parse_pull_items(json::parse(text).value()).empty()) << text;
  }
  // The number 5 and the item without saved_at are dropped one by one; the good items around them
  // survive in their order.
  const auto items =
      parse_pull_items(json::parse(R"({"items":[{"key":"a","saved_at":1},5,{"key":"b"},{"key":"c","saved_at":2}]})").value());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].key, "a");
  EXPECT_EQ(items[1].key, "c");
}

TEST_F(Archive, PullMergeWritesNewerAndUploadsTheRest) {
  // Local: 1766700001 is newer than the server's copy, 1766700003 the server lacks, 1766700004
  // is equal on both sides; the server alone has 1766700002.
  for (std::uint64_t at : {1766700001u, 1766700003u, 1766700004u}) {
    put_file(sessions() / session_file_name(at), write_saved_session(small_session(at)));
  }
  // The payload says 1766700001 but its item says 1766700000. The merge goes by the item's time,
  // so the local copy counts as newer.
  auto old_copy = small_session(1766700001);
  const json::Value answer =
      answer_of({item("1766700001", 1766700000, serialize_saved_session(old_copy).value()),
                 item("1766700002", 1766700002, serialize_saved_session(small_session(1766700002)).value()),
                 item("1766700004", 1766700004, serialize_saved_session(small_session(1)).value())});
  const auto out = merge_pulled_records(RecordKind::session, answer, fixed_clock(1800000000));
  EXPECT_EQ(out.written, 1u);
  // This flag does not count writes: one record was written and it is still false.
  EXPECT_FALSE(out.list_changed);
  EXPECT_EQ(file_text(sessions() / "session-1766700002.json"), write_saved_session(small_session(1766700002)));
  EXPECT_EQ(file_text(sessions() / "session-1766700004.json"), write_saved_session(small_session(1766700004)));
  ASSERT_TRUE(out.upload_items.has_value());
  ASSERT_EQ(out.upload_items->size(), 2u);
  // The record that is newer here comes first, then the one the server lacks, as in the merge
  // plan.
  EXPECT_EQ((*out.upload_items)[0]["key"], "1766700001");
  EXPECT_EQ((*out.upload_items)[1]["key"], "1766700003");
  EXPECT_EQ((*out.upload_items)[1]["saved_at"], 1766700003u);
  EXPECT_EQ(visit_saved_session((*out.upload_items)[1]["payload"]).value(), small_session(1766700003));
}

TEST_F(Archive, RecordWithoutSavedAtGoesUpStampedWithNow) {
  // The file has no saved_at and is listed with 0. On its way up the clock's time goes into both
  // the item and the payload, so the two agree on the server.
  put_file(solver() / "spot.json", R"({"spec":{"stack":100.0}})");
  put_file(solver() / "list.json", "[1,2]");  // no object: cannot be stamped, left out
  // An "items" member that is no list counts as an empty answer, so both local files are
  // candidates for upload.
  const auto out = merge_pulled_records(RecordKind::scenario, json::parse(R"({"items":5})").value(),
                                        fixed_clock(1800000000));
  EXPECT_TRUE(out.list_changed);
  ASSERT_TRUE(out.upload_items.has_value());
  ASSERT_EQ(out.upload_items->size(), 1u);
  const json::Value& up = (*out.upload_items)[0];
  EXPECT_EQ(up["key"], "spot");
  EXPECT_EQ(up["saved_at"], 1800000000u);
  EXPECT_EQ(up["payload"]["saved_at"], 1800000000u);
  EXPECT_EQ(up["payload"]["spec"]["stack"], 100.0);
  EXPECT_EQ(file_text(solver() / "spot.json"), R"({"spec":{"stack":100.0}})");  // the file keeps its 0
}

TEST_F(Archive, NothingToUploadStillAsksForANewListing) {
  put_file(hands() / "hand-10-5.json", imported_hand_file_text(small_imported_hand("5", 10)));
  // Both sides have time 10, so nothing moves in either direction. The result is nullopt, not an
  // empty list, and list_changed is true although nothing was written.
  const auto out = merge_pulled_records(RecordKind::hand, answer_of({item("5", 10, hand_payload("5", 10))}));
  EXPECT_EQ(out.written, 0u);
  EXPECT_FALSE(out.upload_items.has_value());
  EXPECT_TRUE(out.list_changed);

  // A listed session whose key names no file (session-007.json) has nothing to send.
  put_file(sessions() / "session-007.json", write_saved_session(small_session(7)));
  EXPECT_FALSE(merge_pulled_records(RecordKind::session, json::parse("{}").value()).upload_items.has_value());
}

TEST_F(Archive, PulledHandReplacesTheOlderLocalCopy) {
  put_file(hands() / "hand-10-5.json", imported_hand_file_text(small_imported_hand("5", 10)));
  const auto out = merge_pulled_records(RecordKind::hand, answer_of({item("5", 20, hand_payload("5", 20))}));
  EXPECT_EQ(out.written, 1u);
  EXPECT_EQ(names_in(hands()), std::vector<std::string>{"hand-20-5.json"});
  // Read back through the loader as well, to show that the new file is a valid hand and not just
  // rightly named.
  EXPECT_EQ(load_imported_hands(hands()).at(0).saved_at, 20u);
}

// Covers a plain folder, one with a nested subfolder and one that is a symbolic link, beside files
// that have to survive.
TEST_F(Archive, LogoutRemovesTheThreeFoldersOnly) {
  put_file(root() / "config.json", "{}");
  put_file(root() / "other" / "keep.json", "{}");
  put_file(sessions() / "session-1.json", "{}");
  put_file(hands() / "sub" / "hand-1-1.json", "{}");
  // Lies outside the configuration directory and is reachable through the link made next, so
  // following the link would delete it.
  put_file(outside() / "target" / "precious.json", "{}");
  fs::create_symlink(outside() / "target", solver());  // a link is removed, never followed
  clear_local_records();
  // All three record folders are gone themselves, not merely emptied, while the configuration and
  // the unrelated folder remain.
  EXPECT_EQ(names_in(root()), (std::vector<std::string>{"config.json", "other"}));
  EXPECT_TRUE(fs::exists(root() / "other" / "keep.json"));
  EXPECT_TRUE(fs::exists(outside() / "target" / "precious.json"));
  clear_local_records();  // nothing left to remove: no effect, no failure
  EXPECT_EQ(names_in(root()), (std::vector<std::string>{"config.json", "other"}));
}

}  // namespace
}  // namespace quarro
