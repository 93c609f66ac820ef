// The scenario file: the writer's exact text against golden files, and the strict reader.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ui/pages/workbench/workbench_records.hpp"

namespace quarro::ui {
namespace {

// Checks the scenario file in both directions. The writer's output is compared byte for byte with
// stored files and then read back, while the reader gets JSON text put together by spec_with and
// file_with_spec, which lets a case change one member and leave the rest valid. The golden
// function loads the stored text. No state is shared between the tests.
std::string golden(const char* name) {
  // Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string,
  // so the comparison in the test fails instead of this function.
  std::ifstream in(std::string(WORKBENCH_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ScenarioWriter, MatchesTheGoldenFiles) {
  SavedScenario locked;
  locked.spec.street = UiStreet::FlopTurnRiver;
  locked.spec.bet1 = 0.33;
  // Two buckets, to agree with the two lock rows below.
  locked.spec.buckets = 2;
  locked.spec.algo_es = false;
  locked.spec.nodelock = UiNodelock{1, {{0.5, 0.25, 0.25}, {1.0, 0.0, 0.0}}};
  locked.range_pct = {0, 25, 100};
  locked.saved_at = 1700000000;
  EXPECT_EQ(write_saved_scenario(locked), golden("scenario_locked.json"));

  SavedScenario plain;  // the page's initial spec, no lock: written as null
  EXPECT_EQ(write_saved_scenario(plain), golden("scenario_plain.json"));

  // The golden files fix only the writing side. Reading back must give an equal scenario, so
  // doubles such as 0.33 have to be written with enough digits to return exactly.
  for (const SavedScenario* s : {&locked, &plain}) {
    auto back = read_saved_scenario(write_saved_scenario(*s));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, *s);
  }
}

TEST(ScenarioWriter, RangeInPercent) {
  solve::RangeWeights r{};
  r[0] = 0.25;
  r[1] = 0.5;
  r[2] = 0.75;
  r[3] = 1.0;
  r[4] = 0.125;
  r[5] = 0.005;  // a half rounds away from zero
  r[6] = std::nan("");
  r[7] = -0.2;
  // 0.125 is 12.5 percent and becomes 13, 0.005 is 0.5 and becomes 1. Not-a-number and negative
  // weights become 0; they have to be caught before the conversion to an unsigned byte. The ninth
  // value was never set and is 0 as well.
  std::vector<std::uint8_t> pct = range_to_pct(r);
  // One entry for each cell of the 13 by 13 grid, empty ones included.
  ASSERT_EQ(pct.size(), 169u);
  EXPECT_EQ((std::vector<std::uint8_t>(pct.begin(), pct.begin() + 9)),
            (std::vector<std::uint8_t>{25, 50, 75, 100, 13, 1, 0, 0, 0}));
}

// A spec member list with one member replaced; the rest as the page starts.
std::string spec_with(const std::string& replace_key, const std::string& value) {
  // These values are pasted in as raw JSON, so a string brings its own quotes. The order is also
  // that of the positional form used in the reader's table.
  const std::pair<const char*, const char*> members[] = {
      {"street", "\"river\""}, {"bet1", "0.5"},      {"bet2", "1.0"},      {"max_raises", "2"},
      {"buckets", "25"},       {"deals", "5000"},    {"iters", "200000"},  {"seed", "42"},
      {"algo_es", "true"},
  };
  std::string out = "{";
  bool first = true;
  for (auto [k, v] : members) {
    // The replacement is not checked or quoted. That lets a case put in a wrong type, or add a
    // further member after the value, as the lock cases do with algo_es.
    std::string val = k == replace_key ? value : v;
    if (val.empty()) continue;  // left out
    // The flag follows what was written, not the loop's position, so leaving out the first member
    // does not leave a comma at the front.
    if (!first) out += ",";
    first = false;
    out += "\"" + std::string(k) + "\":" + val;
  }
  return out + "}";
}

// The rest is appended directly after the spec and must therefore begin with its own comma.
std::string file_with_spec(const std::string& spec, const std::string& rest = ",\"range_pct\":[]") {
  return "{\"spec\":" + spec + rest + "}";
}

TEST(ScenarioReader, Table) {
  struct Case {
    std::string text;
    bool ok;
    // An empty part means the message is not looked at, only the failure.
    std::string error_part;  // a substring of the error text
  };
  // An array may stand for an object when its values are in member order; the lock and the stack
  // at the end of a spec may be missing, the nine before them may not. A whole number is accepted
  // for a bet, but integer members refuse a sign, a fraction or an exponent, so 1e3 fails although
  // its value is whole.
  const Case cases[] = {
      // Defaults: no lock, stack 100, saved_at 0.
      {file_with_spec(spec_with("", "")), true, ""},
      // The positional forms.
      {file_with_spec("[\"river\",0.5,1.0,2,25,5000,200000,42,true]"), true, ""},
      {file_with_spec("[\"river\",0.5,1.0,2,25,5000,200000,42]"), false, "struct WorkbenchUiSpec"},
      {"[[\"river\",0.5,1.0,2,25,5000,200000,42,true,null,50.0],[1,2,3]]", true, ""},
      {"[[\"river\",0.5,1.0,2,25,5000,200000,42,true]]", false, "struct SavedScenario"},
      // Streets.
      {file_with_spec(spec_with("street", "\"turn\"")), false, "variant identifier"},
      {file_with_spec(spec_with("street", "{\"turn_river\":null}")), true, ""},
      {file_with_spec(spec_with("street", "{\"turn_river\":1}")), false, "variant identifier"},
      {file_with_spec(spec_with("street", "3")), false, "variant identifier"},
      // Numbers.
      {file_with_spec(spec_with("bet1", "1")), true, ""},
      {file_with_spec(spec_with("deals", "-1")), false, "deals"},
      {file_with_spec(spec_with("iters", "2.5")), false, "iters"},
      {file_with_spec(spec_with("seed", "1e3")), false, "seed"},
      {file_with_spec(spec_with("algo_es", "1")), false, "algo_es"},
      {file_with_spec(spec_with("bet2", "null")), false, "bet2"},
      {file_with_spec(spec_with("bet1", "")), false, "bet1"},  // missing, named
      {file_with_spec(spec_with("", ""), ",\"range_pct\":[],\"saved_at\":1700000000.5"), false, "saved_at"},
      {file_with_spec(spec_with("", ""), ",\"range_pct\":[256]"), false, "range_pct"},
      {file_with_spec(spec_with("", "")) + " \n", true, ""},
      {file_with_spec(spec_with("", "")) + " x", false, ""},
      // Duplicates are refused; unknown members are ignored.
      {"{\"spec\":" + spec_with("", "") + ",\"range_pct\":[],\"range_pct\":[]}", false, "duplicate"},
      {"{\"spec\":{\"street\":\"river\",\"street\":\"river\",\"bet1\":0.5,\"bet2\":1,\"max_raises\":2,\"buckets\":25,"
       "\"deals\":1,\"iters\":1,\"seed\":1,\"algo_es\":true},\"range_pct\":[]}",
       false, "duplicate"},
      {file_with_spec(spec_with("", ""), ",\"range_pct\":[],\"extra\":{\"a\":1}"), true, ""},
      // Locks.
      {file_with_spec(spec_with("algo_es", "true,\"nodelock\":{\"player\":0,\"rows\":[[1,0]]}")), false, "rows"},
      {file_with_spec(spec_with("algo_es", "true,\"nodelock\":{\"player\":0,\"rows\":[[1,0,0]]}")), true, ""},
      {file_with_spec(spec_with("algo_es", "true,\"nodelock\":[]")), false, "struct UiNodelock"},
      {file_with_spec("7"), false, "struct WorkbenchUiSpec"},
      {"{\"range_pct\":[]}", false, "spec"},
  };
  for (const Case& c : cases) {
    auto r = read_saved_scenario(c.text);
    // The error is only asked for when the read failed.
    EXPECT_EQ(r.ok(), c.ok) << c.text << (r ? "" : " -> " + r.error());
    // A read that succeeds against expectation is already reported above and has no error text to
    // search.
    if (!r && !c.error_part.empty()) {
      EXPECT_NE(r.error().find(c.error_part), std::string::npos) << r.error();
    }
  }
}

TEST(ScenarioReader, DefaultsAndValues) {
  auto r = read_saved_scenario(file_with_spec(spec_with("bet1", "1")));
  ASSERT_TRUE(r) << r.error();
  // The text has no lock, stack or saved_at, so these three come from the reader's defaults.
  EXPECT_FALSE(r->spec.nodelock);
  EXPECT_DOUBLE_EQ(r->spec.stack, 100.0);
  EXPECT_EQ(r->saved_at, 0u);
  EXPECT_DOUBLE_EQ(r->spec.bet1, 1.0);

  auto s = read_saved_scenario(file_with_spec(spec_with("street", "{\"turn_river\":null}")));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->spec.street, UiStreet::TurnRiver);

  // The null holds the lock's place so that the stack can follow it by position. The 9 is the
  // third value of the file itself, saved_at.
  auto p = read_saved_scenario("[[\"flop_turn_river\",0.5,1.0,2,25,5000,200000,42,true,null,50.0],[1,2,3],9]");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->spec.street, UiStreet::FlopTurnRiver);
  EXPECT_DOUBLE_EQ(p->spec.stack, 50.0);
  EXPECT_EQ(p->range_pct, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(p->saved_at, 9u);
}

}  // namespace
}  // namespace quarro::ui
