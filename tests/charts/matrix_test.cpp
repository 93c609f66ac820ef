// Chart configuration files: the index and configuration readers and the spot-key grammar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charts/matrix.hpp"

using namespace quarro::charts;

namespace {

// configs is compared only when ok is true; rows that must fail leave it at 0.
struct IndexCase {
  const char* name;
  const char* text;
  bool ok;
  std::size_t configs = 0;
};
// GoogleTest finds this through the namespace of the type and prints the row's name on a failure.
// Without it the message would show the raw bytes of the struct.
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class IndexReader : public ::testing::TestWithParam<IndexCase> {};

}  // namespace

// One bad entry fails the whole index, with no partial list. The fatal check on ok comes first
// because the entries may be read only from a good result.
TEST_P(IndexReader, ReadsOrRefusesTheWholeIndex) {
  const IndexCase& c = GetParam();
  auto index = read_matrix_index(c.text);
  ASSERT_EQ(index.ok(), c.ok) << (index.ok() ? "" : index.error());
  if (c.ok) {
    EXPECT_EQ(index->configs.size(), c.configs);
  }
}

// Entries may be objects or arrays in field order, so ["b", "B", "S", 3] gives id, label, family
// and spots. A count must be written as an integer: 12.0 is refused although its value is whole.
// Leaving out a field with a default is accepted, but writing null for it is not.
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexReader,
    ::testing::Values(IndexCase{"empty object", "{}", true, 0}, IndexCase{"empty array", "[]", true, 0},
                      IndexCase{"two entries", R"({"configs": [{"id": "a", "label": "A"}, ["b", "B", "S", 3]]})", true, 2},
                      IndexCase{"entry without label", R"({"configs": [{"id": "x"}]})", false},
                      IndexCase{"entry without id", R"({"configs": [{"label": "X"}]})", false},
                      IndexCase{"fractional count", R"({"configs": [{"id": "x", "label": "X", "spots": 12.0}]})", false},
                      IndexCase{"negative count", R"({"configs": [{"id": "x", "label": "X", "spots": -1}]})", false},
                      IndexCase{"duplicate field", R"({"configs": [{"id": "x", "id": "y", "label": "X"}]})", false},
                      IndexCase{"null in a defaulted field", R"({"configs": [{"id": "x", "label": "X", "family": null}]})", false},
                      IndexCase{"null configs", R"({"configs": null})", false},
                      IndexCase{"not JSON", "{configs: []}", false},
                      IndexCase{"byte order mark", "\xEF\xBB\xBF{}", false},
                      IndexCase{"not UTF-8", "{\"configs\": [{\"id\": \"x\", \"label\": \"\xC3\"}]}", false}),
    [](const auto& info) {
      std::string n = info.param.name;
      // Test names may hold only letters, digits and underscores, so "two entries" becomes
      // "two_entries". Two row names that differ only in punctuation would collide. The cast is
      // needed because isalnum is undefined for a negative char.
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(IndexReader, EntryDefaultsAndUnknownMembers) {
  // Unknown members are skipped at both levels: "extra" in the entry and "version" in the index.
  auto index = read_matrix_index(R"({"configs": [{"id": "x", "label": "X", "extra": {"a": 1}}], "version": 2})");
  ASSERT_TRUE(index.ok()) << index.error();
  const MatrixIndexEntry& e = index->configs.at(0);
  EXPECT_EQ(e.id, "x");
  EXPECT_EQ(e.label, "X");
  EXPECT_EQ(e.family, "");
  EXPECT_EQ(e.spots, 0u);
  // From the outside in, the brackets are the index record, its list of configurations and one
  // entry, each given by position.
  auto positional = read_matrix_index(R"([[["b", "B", "S", 3]]])");
  ASSERT_TRUE(positional.ok()) << positional.error();
  EXPECT_EQ(positional->configs.at(0).family, "S");
  EXPECT_EQ(positional->configs.at(0).spots, 3u);
}

TEST(ConfigReader, EdgeCases) {
  // "meta" may be left out whole, while "spots" must be there even when it has no entries.
  auto empty = read_matrix_config(R"({"spots": {}})");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(empty->meta.label, "");
  EXPECT_EQ(empty->meta.size_note, "");
  EXPECT_TRUE(empty->spots.empty());

  auto one = read_matrix_config(R"({"meta": {"label": "L"}, "spots": {"rfi:UTG": {"hands": {"AA": {"in_range": 1, "raise": 1}}}}})");
  ASSERT_TRUE(one.ok()) << one.error();
  EXPECT_EQ(one->meta.label, "L");
  const MatrixSpot& spot = one->spots.at("rfi:UTG");
  EXPECT_EQ(spot.precision, "");
  EXPECT_FALSE(spot.open_pct);
  EXPECT_FALSE(spot.continue_pct);
  EXPECT_FALSE(spot.note);
  EXPECT_EQ(action_frequency(spot.hands.at("AA"), "raise"), 1.0f);
  // An action that is not listed reads as 0 and is not an error.
  EXPECT_EQ(action_frequency(spot.hands.at("AA"), "call"), 0.0f);

  // The two rates and the note are optional, so null means the same as leaving them out. Precision
  // only has a default and refuses null, as UnreadableShapes shows.
  auto nulls = read_matrix_config(R"({"spots": {"s": {"hands": {}, "open_pct": null, "continue_pct": 31.25, "note": null}}})");
  ASSERT_TRUE(nulls.ok()) << nulls.error();
  EXPECT_FALSE(nulls->spots.at("s").open_pct);
  EXPECT_EQ(nulls->spots.at("s").continue_pct, 31.25);
  EXPECT_FALSE(nulls->spots.at("s").note);

  // Full 64-bit precision for the rates; frequencies pass through without range checks.
  auto raw = read_matrix_config(R"({"spots": {"s": {"hands": {"AA": {"raise": 1.5, "call": -0.25, "in_range": 1}}, "open_pct": 14.123456789012}}})");
  ASSERT_TRUE(raw.ok()) << raw.error();
  // Compared exactly: a float on the way would keep about seven digits and fail here.
  EXPECT_EQ(*raw->spots.at("s").open_pct, 14.123456789012);
  // 1.5 and -0.25 are exact in binary, so plain equality is enough.
  EXPECT_EQ(action_frequency(raw->spots.at("s").hands.at("AA"), "raise"), 1.5f);
  EXPECT_EQ(action_frequency(raw->spots.at("s").hands.at("AA"), "call"), -0.25f);

  auto split = read_matrix_config(R"({"spots": {"s": {"hands": {"AA": {"in_range": 1, "raise": 0.5, "allin": 0.2}}}}})");
  ASSERT_TRUE(split.ok());
  // Action names are not limited to a fixed list; "allin" is kept beside "raise". The sum of 0.5
  // and 0.2 is rounded, hence the tolerant comparison.
  const HandActions& aa = split->spots.at("s").hands.at("AA");
  EXPECT_FLOAT_EQ(action_frequency(aa, "raise") + action_frequency(aa, "allin"), 0.7f);
}

// Hands, actions and spots are maps, where a later key replaces the earlier value whole. The
// second "s" therefore removes AA and QQ instead of merging with them, and its second KK gives
// call 0.6. The text "bad" does no harm because a later value replaces it.
TEST(ConfigReader, RepeatedMapKeysKeepTheLastValueRepeatedFieldsFail) {
  auto last = read_matrix_config(
      R"({"spots": {"t": {"hands": {"AA": {"raise": 0.2, "raise": 0.7}}},)"
      R"( "s": {"hands": {"AA": {"raise": 0.9}, "QQ": {"raise": 1, "raise": 1}}},)"
      R"( "s": {"hands": {"KK": {"call": "bad", "call": 0.4}, "KK": {"call": 0.6}}, "precision": "base"}}})");
  ASSERT_TRUE(last.ok()) << last.error();
  ASSERT_EQ(last->spots.size(), 2u);
  EXPECT_EQ(action_frequency(last->spots.at("t").hands.at("AA"), "raise"), 0.7f);
  const MatrixSpot& s = last->spots.at("s");
  EXPECT_FALSE(s.hands.count("AA"));
  EXPECT_EQ(s.precision, "base");
  EXPECT_EQ(action_frequency(s.hands.at("KK"), "call"), 0.6f);

  // These keys are fields of a record, not map keys, and a repeat fails even when both values are
  // the same.
  for (const char* text : {
           R"({"spots": {}, "spots": {}})",
           R"({"spots": {"s": {"hands": {}, "hands": {}}}})",
           R"({"spots": {"s": {"hands": {}, "precision": "base", "precision": "approx"}}})",
           R"({"meta": {"label": "a", "label": "b"}, "spots": {}})",
       }) {
    EXPECT_FALSE(read_matrix_config(text).ok()) << text;
  }
}

TEST(ConfigReader, UnreadableShapes) {
  // Each text is valid JSON, so the refusal comes from its shape and not from its syntax.
  for (const char* text : {
           R"({})",                                             // no spots
           R"({"meta": {}})",                                   // no spots
           R"({"spots": {"s": {}}})",                           // spot without hands
           R"({"spots": {"s": {"hands": {"AA": {"raise": "1"}}}}})",  // frequency as text
           R"({"spots": {"s": {"hands": {}, "precision": null}}})",   // null where only a default is
           R"({"meta": null, "spots": {}})",
           R"({"spots": {"s": {"hands": {}, "open_pct": "14"}}})",
           R"({"spots": []})",
       }) {
    EXPECT_FALSE(read_matrix_config(text).ok()) << text;
  }
}

TEST(SpotKeys, FamiliesAndPieces) {
  // family is the expected index into kSpotFamilies.
  struct Case {
    const char* key;
    int family;  // -1: never listed
    std::vector<std::string> pieces;
  };
  // Pieces are split at '-', '+' and ':', then blank pieces and the word "vs" are dropped:
  // "HJ--vs--CO-BTN" leaves HJ, CO and BTN. Case matters, so "Vs" stays a piece and "RFI" is no
  // family. Only the first colon ends the family name, and a key without one is refused.
  const std::vector<Case> cases = {
      {"rfi:UTG", 0, {"UTG"}},
      {"vs_open:BB-vs-UTG", 1, {"BB", "UTG"}},
      {"vs_3bet:CO-vs-BTN", 2, {"CO", "BTN"}},
      {"vs_4bet:BTN+SB", 3, {"BTN", "SB"}},
      {"open_call:UTG-MP:BB", 4, {"UTG", "MP", "BB"}},
      {"open_3bet:HJ--vs--CO-BTN", 5, {"HJ", "CO", "BTN"}},
      {"rfi:", 0, {}},
      {"rfi:vs", 0, {}},
      {"rfi:Vs-x", 0, {"Vs", "x"}},
      {"RFI:UTG", -1, {}},
      {"squeeze:BB", -1, {}},
      {"rfi", -1, {}},
      {"", -1, {}},
  };
  for (const Case& c : cases) {
    auto key = parse_spot_key(c.key);
    if (c.family < 0) {
      EXPECT_FALSE(key) << c.key;
      continue;
    }
    ASSERT_TRUE(key) << c.key;
    EXPECT_EQ(key->family, static_cast<std::size_t>(c.family)) << c.key;
    EXPECT_EQ(key->pieces, c.pieces) << c.key;
    // rest is the untouched text after the first colon, so the key can be rebuilt even where
    // pieces has lost separators.
    EXPECT_EQ(std::string(kSpotFamilies[key->family]) + ":" + key->rest, c.key);
  }
}

TEST(SpotKeys, PositionOrder) {
  // LJ and MP1 share place 2. Names that are not known exactly, lower case included, get 99 and so
  // sort after the known ones.
  const std::vector<std::pair<const char*, int>> table = {
      {"UTG", 0}, {"MP", 1}, {"LJ", 2}, {"MP1", 2}, {"MP2", 3}, {"MP3", 4}, {"HJ", 5}, {"CO", 6},
      {"BTN", 7}, {"SB", 8}, {"BB", 9}, {"STR", 10}, {"utg", 99}, {"", 99}, {"UTG1", 99}};
  for (const auto& [name, order] : table) EXPECT_EQ(position_order(name), order) << name;
}
