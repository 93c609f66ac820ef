// The two JSON forms of an imported hand and the rules for reading it back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "hh_test_support.hpp"

namespace {

using quarro::ImportedHand;

// Every member gets a value other than its default, so a member dropped on writing or reading
// shows up in the comparison. The two streets cover both an empty and a filled list of cards and
// of acts.
ImportedHand sample() {
  ImportedHand h;
  h.hand_id = "42";
  h.bb = 0.1;
  h.table = "T";
  h.seats = {{3, "Ann", 10.5}};
  h.hero = "Ann";
  // Cards are codes as computed by hh_test::card: 48 is 12 * 4 + 0, the ace of spades, and 1 is 0
  // * 4 + 1, the two of hearts.
  h.hole = {48, 1};
  h.board = {2, 3, 4};
  h.streets = {{"翻前", {}, {{"Ann", "跟注 0.1"}}}, {"翻牌", {2, 3, 4}, {}}};
  h.showdown = {{"Ann", {48, 1}, "high card"}};
  h.collected = {{"Ann", 0.3}};
  h.hero_net = 0.2;
  h.saved_at = 1760000000;
  return h;
}

// The exact file text of sample(). ReaderRules also cuts and patches this string, so changing a
// member here means checking the patterns searched for there.
const char* const kSampleFile =
    R"({"hand_id":"42","bb":0.1,"table":"T","seats":[{"no":3,"name":"Ann","chips":10.5}],"hero":"Ann",)"
    R"("hole":[48,1],"board":[2,3,4],"streets":[{"name":"翻前","cards":[],"acts":[["Ann","跟注 0.1"]]},)"
    R"({"name":"翻牌","cards":[2,3,4],"acts":[]}],"showdown":[["Ann",[48,1],"high card"]],)"
    R"("collected":[["Ann",0.3]],"hero_net":0.2,"saved_at":1760000000})";

TEST(ImportedHandJson, FileFormIsCompactInDeclarationOrder) {
  EXPECT_EQ(quarro::imported_hand_file_text(sample()), kSampleFile);
}

// Keys are sorted at every level, so a seat reads chips, name, no. Acts, showdown and collected
// entries are arrays and keep their positions, since there the place gives the meaning.
TEST(ImportedHandJson, ValueFormHasTheSameMembersInKeyOrder) {
  const quarro::json::Value v = quarro::imported_hand_to_value(sample());
  EXPECT_EQ(quarro::json::dump(v),
            R"({"bb":0.1,"board":[2,3,4],"collected":[["Ann",0.3]],"hand_id":"42","hero":"Ann","hero_net":0.2,)"
            R"("hole":[48,1],"saved_at":1760000000,"seats":[{"chips":10.5,"name":"Ann","no":3}],)"
            R"("showdown":[["Ann",[48,1],"high card"]],"streets":[{"acts":[["Ann","跟注 0.1"]],"cards":[],)"
            R"("name":"翻前"},{"acts":[],"cards":[2,3,4],"name":"翻牌"}],"table":"T"})");
  auto back = quarro::imported_hand_from_value(v);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, sample());
}

// JSON has no notation for infinity or NaN. The null written instead does not read back for bb:
// ReaderRules lists "bb":null among the texts that must fail.
TEST(ImportedHandJson, NonFiniteFloatsAreWrittenAsNull) {
  ImportedHand h = sample();
  h.hero_net = std::numeric_limits<double>::infinity();
  h.bb = std::nan("");
  const std::string text = quarro::imported_hand_file_text(h);
  EXPECT_NE(text.find(R"("bb":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("hero_net":null)"), std::string::npos);
  EXPECT_TRUE(quarro::imported_hand_to_value(h)["hero_net"].is_null());
}

TEST(ImportedHandJson, ReaderRules) {
  auto read = [](const std::string& text) { return quarro::read_imported_hand(text); };
  // Changes the first occurrence of the pattern in a fresh copy of kSampleFile. The check names a
  // pattern that the sample no longer contains, so a case cannot quietly test the unchanged text.
  auto replaced = [](std::string from, std::string to) {
    std::string s = kSampleFile;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    s.replace(at, from.size(), to);
    return s;
  };

  // Members in any order, unknown members ignored.
  {
    auto r = read(R"({"extra":[1,{"x":2}],"saved_at":7,"hero_net":0.2,"collected":[["Ann",0.3]],)"
                  R"("showdown":[["Ann",[48,1],"high card"]],"streets":[{"acts":[["Ann","跟注 0.1"]],"cards":[],)"
                  R"("name":"翻前","more":1},{"cards":[2,3,4],"acts":[],"name":"翻牌"}],"board":[2,3,4],)"
                  R"("hole":[48,1],"hero":"Ann","seats":[{"chips":10.5,"no":3,"name":"Ann"}],"table":"T",)"
                  R"("bb":0.1,"hand_id":"42"})");
    ASSERT_TRUE(r.ok()) << r.error();
    ImportedHand want = sample();
    // Differs from the sample's own time, which shows that the value came from this text.
    want.saved_at = 7;
    EXPECT_EQ(*r, want);
  }
  // A missing saved_at reads as 0.
  {
    auto r = read(replaced(R"(,"saved_at":1760000000)", ""));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->saved_at, 0u);
  }
  // The positional form, with and without saved_at.
  {
    // Records are arrays at every level here, such as a seat as number, name, chips. The outer
    // bracket is left open so that both endings can be appended; saved_at can be left out because
    // it is the last member.
    const std::string pos =
        R"(["42",0.1,"T",[[3,"Ann",10.5]],"Ann",[48,1],[2,3,4],[["翻前",[],[["Ann","跟注 0.1"]]],)"
        R"(["翻牌",[2,3,4],[]]],[["Ann",[48,1],"high card"]],[["Ann",0.3]],0.2)";
    auto with = read(pos + ",1760000000]");
    ASSERT_TRUE(with.ok()) << with.error();
    EXPECT_EQ(*with, sample());
    auto without = read(pos + "]");
    ASSERT_TRUE(without.ok()) << without.error();
    EXPECT_EQ(without->saved_at, 0u);
  }
  // Texts that must not read.
  for (const std::string& bad : {
           replaced(R"(,"hero_net":0.2)", ""),                         // a required member missing
           replaced(R"("no":3,)", ""),                                   // a seat without its number
           replaced(R"(,"acts":[])", ""),                                // a street without its actions
           replaced(R"("hole":[48,1])", R"("hole":[48,1,2])"),           // not two cards
           replaced(R"("hole":[48,1])", R"("hole":[48])"),
           replaced(R"("board":[2,3,4])", R"("board":[2,3,256])"),       // a card code beyond a byte
           replaced(R"("no":3)", R"("no":-3)"),
           replaced(R"("no":3)", R"("no":4294967296)"),
           replaced(R"("bb":0.1)", R"("bb":null)"),
           replaced(R"("hand_id":"42")", R"("hand_id":"42","hand_id":"43")"),  // a member given twice
           replaced(R"(["Ann",0.3])", R"(["Ann",0.3,1])"),
           std::string("[") + R"("42",0.1])",
           std::string(""),
           std::string("{}"),
       }) {
    // Each text differs from a readable one by a single defect or is no hand at all, and the
    // message prints the text that was wrongly accepted.
    EXPECT_FALSE(read(bad).ok()) << bad;
  }
}

TEST(ImportedHandJson, ParsedFixturesRoundTripThroughBothForms) {
  for (const char* name : {"cash_showdown.txt", "tournament_antes.txt", "side_pot.txt", "awkward_names.txt",
                           "crlf_three_hands.txt", "error_between.txt", "unknown_header.txt"}) {
    auto r = quarro::import_hand_history(hh_test::read_fixture(name));
    ASSERT_TRUE(r.ok()) << name;
    for (ImportedHand h : r->hands) {
      // A value other than 0 is needed because a missing saved_at reads as 0, which would hide a
      // writer that dropped it. The loop takes each hand by copy so that it can be changed.
      h.saved_at = 1760000123;
      auto from_file = quarro::read_imported_hand(quarro::imported_hand_file_text(h));
      ASSERT_TRUE(from_file.ok()) << from_file.error();
      EXPECT_EQ(*from_file, h);
      auto from_value = quarro::imported_hand_from_value(quarro::imported_hand_to_value(h));
      ASSERT_TRUE(from_value.ok()) << from_value.error();
      EXPECT_EQ(*from_value, h);
      // The value form printed is JSON text that reads back as well.
      auto from_dump = quarro::read_imported_hand(quarro::json::dump(quarro::imported_hand_to_value(h)));
      ASSERT_TRUE(from_dump.ok());
      EXPECT_EQ(*from_dump, h);
    }
  }
}

}  // namespace
