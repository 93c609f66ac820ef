// Saved scenarios in a temporary configuration folder: name cleaning, save, list, load, delete,
// and what a hostile or foreign file can and cannot do.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/archive.hpp"
#include "temp_app.hpp"
#include "ui/pages/workbench/workbench_logic.hpp"
#include "ui/pages/workbench/workbench_scenarios.hpp"

namespace quarro::ui {
namespace {

namespace fs = std::filesystem;

// Covers saved workbench scenarios from name cleaning to deletion. The first two tests call
// cleaning and sorting on plain values. The others share a fixture whose page and folder go
// through save, refresh, load and delete, with each step checked on the page and on disk. A save
// turns scenarios_loaded off, so the list has to be refreshed before a new file can be found by
// index. Load and delete take an index into that list, not a name.
TEST(ScenarioNames, Cleaning) {
  struct Case {
    std::string in, out;
  };
  // The limit is 24 characters, not bytes: 30 ASCII characters are cut after x, and 26 Chinese
  // characters are cut to 24, which is 72 bytes in UTF-8. Blanks go from the middle too, including
  // the ideographic and no-break space, and a byte that is not valid UTF-8 is dropped. The last
  // literal is split so that the c is not read as part of the hex escape.
  const Case cases[] = {
      {"  my spot  ", "myspot"},
      {"a/b:c?", "abc"},
      {"\\*\"<>|x", "x"},
      {"a\u3000b\u00a0c\td", "abcd"},
      {"河牌诈唬", "河牌诈唬"},
      {"abcdefghijklmnopqrstuvwxyz1234", "abcdefghijklmnopqrstuvwx"},
      {"河牌诈唬河牌诈唬河牌诈唬河牌诈唬河牌诈唬河牌诈唬河牌", "河牌诈唬河牌诈唬河牌诈唬河牌诈唬河牌诈唬河牌诈唬"},
      {"   ", ""},
      {"/:?", ""},
      {"ab\xff" "c", "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_scenario_name(c.in), c.out) << c.in;
}

TEST(ScenarioNames, ListOrder) {
  // Two entries share the name a and are given in the wrong path order, so the sort has to break
  // the tie by path.
  std::vector<ScenarioEntry> list = {{"b", "/x/b.json"}, {"河", "/x/河.json"}, {"B", "/x/B.json"},
                                     {"a", "/y/a.json"}, {"a", "/x/a.json"}};
  sort_scenarios(list);
  std::vector<std::string> names, paths;
  for (const auto& e : list) {
    names.push_back(e.name);
    paths.push_back(e.path.string());
  }
  // Names compare by bytes, not by alphabet: B (0x42) comes before a (0x61), and the multi-byte 河
  // comes last.
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a", "a", "b", "河"}));
  EXPECT_EQ(paths[1], "/x/a.json");
  EXPECT_EQ(paths[2], "/y/a.json");
}

class ScenarioFilesTest : public TempAppTest {
 protected:
  void SetUp() override {
    TempAppTest::SetUp();
    // Resolved only after the base set-up has run. If there is no folder, the assertion stops the
    // test before its body dereferences folder_.
    folder_ = solver_dir();
    ASSERT_TRUE(folder_);
  }
  void refresh() { refresh_scenarios(page_, folder_); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : page_.scenarios) out.push_back(e.name);
    return out;
  }
  // Writes raw bytes without going through save_scenario, so a test can plant files that a save
  // would not make. The stream is a temporary and closes at the end of the statement, so the file
  // is complete on return.
  void put(const std::string& file, const std::string& text) {
    fs::create_directories(*folder_);
    std::ofstream(*folder_ / file, std::ios::binary) << text;
  }
  // Returns the list size when the name is absent, which is an index past the end. Tests look
  // indices up this way because the list is sorted and positions shift with its content.
  std::size_t index_of(const std::string& name) const {
    for (std::size_t i = 0; i < page_.scenarios.size(); ++i)
      if (page_.scenarios[i].name == name) return i;
    return page_.scenarios.size();
  }

  std::optional<fs::path> folder_;
  WorkbenchPage page_;
};

TEST_F(ScenarioFilesTest, SaveListLoadDelete) {
  refresh();
  EXPECT_TRUE(page_.scenarios.empty()) << "a missing folder lists nothing";
  EXPECT_TRUE(page_.scenarios_loaded);

  page_.message = "旧错误";
  page_.scenario_name = " my spot ";
  page_.spec.street = UiStreet::TurnRiver;
  page_.spec.bet1 = 0.75;
  // The weight is picked to fall between two hundredths; the load further down gives it back as
  // 0.13.
  solve::set_range_weight(page_.range, 1, 0.125);
  save_scenario(page_, folder_, 1700000000);
  EXPECT_FALSE(page_.message) << "a successful save clears an old message";
  EXPECT_FALSE(page_.scenarios_loaded);
  ASSERT_TRUE(page_.pending_upload);
  EXPECT_EQ(page_.pending_upload->first, "myspot");
  ASSERT_TRUE(fs::exists(*folder_ / "myspot.json"));
  // Reading the upload text and writing it again must give the same bytes, so the saved form is
  // stable.
  EXPECT_EQ(page_.pending_upload->second, write_saved_scenario(*read_saved_scenario(page_.pending_upload->second)));

  page_.scenario_name = "河牌诈唬";
  save_scenario(page_, folder_, 1700000001);
  save_scenario(page_, folder_, 1700000002);  // the same name twice: one file
  // Neither file may be listed: one has another extension, and the other shows that the match on
  // .json is case-sensitive.
  put("notes.txt", "x");
  put("spot.JSON", "{}");
  refresh();
  EXPECT_EQ(names(), (std::vector<std::string>{"myspot", "河牌诈唬"}));

  // Loading brings back spec and range and clears the result.
  page_.spec = WorkbenchUiSpec{};
  // Range, spec, result and lock rows are all changed first, so the checks after the load can't
  // pass on values left from the save.
  page_.range = *solve::range_preset("any-two");
  page_.last_result = solve::WorkbenchResult{};
  page_.lock_rows.clear();
  load_scenario(page_, index_of("myspot"));
  EXPECT_FALSE(page_.message);
  EXPECT_EQ(page_.spec.street, UiStreet::TurnRiver);
  EXPECT_DOUBLE_EQ(page_.spec.bet1, 0.75);
  EXPECT_DOUBLE_EQ(page_.range[1], 0.13);
  EXPECT_EQ(page_.range_label, "自定义(载入)");
  EXPECT_FALSE(page_.last_result);
  // The rows emptied above are rebuilt, one for each of the default 25 buckets.
  EXPECT_EQ(page_.lock_rows.size(), 25u);

  load_scenario(page_, 99);  // beyond the list: nothing
  EXPECT_FALSE(page_.message);

  // Deleting removes the one file and leaves the name for the cloud.
  delete_scenario(page_, index_of("myspot"));
  EXPECT_FALSE(fs::exists(*folder_ / "myspot.json"));
  EXPECT_EQ(page_.pending_delete, "myspot");
  // The name is remembered apart from pending_delete, so a later pull can tell that this scenario
  // was deleted here.
  EXPECT_TRUE(page_.deleted_names.count("myspot"));
  // The list is right without a refresh, because the delete also removes the entry from the page.
  EXPECT_EQ(names(), (std::vector<std::string>{"河牌诈唬"}));
  EXPECT_TRUE(page_.scenarios_loaded);
  // Saving the name again takes it off the deleted list.
  page_.scenario_name = "myspot";
  save_scenario(page_, folder_, 1700000003);
  EXPECT_FALSE(page_.deleted_names.count("myspot"));
}

TEST_F(ScenarioFilesTest, RefusedNamesWriteNothing) {
  struct Case {
    const char* name;
    const char* message;
  };
  // The check runs on the cleaned name. Nothing left gives kNameMissing; only dots left gives
  // kNameRefused. For example, " . . " loses its blanks and becomes "..", which as a path would
  // mean the parent folder.
  const Case cases[] = {{"   ", kNameMissing}, {"/:?*", kNameMissing}, {".", kNameRefused}, {"..", kNameRefused},
                        {"...", kNameRefused},  {" . . ", kNameRefused}};
  for (const Case& c : cases) {
    page_.scenario_name = c.name;
    // Cleared for each case, so a message from the case before can't satisfy the check.
    page_.message.reset();
    save_scenario(page_, folder_, 1);
    EXPECT_EQ(page_.message, c.message) << c.name;
    EXPECT_FALSE(page_.pending_upload) << c.name;
  }
  EXPECT_TRUE(!fs::exists(*folder_) || fs::is_empty(*folder_));
  EXPECT_TRUE(fs::exists(dir_ / "config")) << "nothing written beside the folder either";
  EXPECT_FALSE(fs::exists(dir_ / "config" / ".json"));
  EXPECT_FALSE(fs::exists(dir_ / ".json"));
}

TEST_F(ScenarioFilesTest, LoadingBoundsAndRefusals) {
  const std::string huge =
      R"({"spec":{"street":"river","bet1":0.5,"bet2":1.0,"max_raises":99,"buckets":4000000000,"deals":5000000000,)"
      R"("iters":50000000,"seed":7,"algo_es":true,"stack":1e300},"range_pct":[1,2,3]})";
  put("huge.json", huge);
  // The spec as an array of nine values, with no stack and no lock: the load fills in a stack of
  // 100 and leaves nodelock empty.
  put("short.json", R"({"spec":["river",0.5,1.0,2,10,5000,1000000,42,false],"range_pct":[]})");
  put("bad.json", R"({"spec":{"street":"turn"},"range_pct":[]})");
  put("binary.json", "\xff\xfe{}");
  refresh();
  page_.range_label = "premium";
  const solve::RangeWeights before = page_.range;

  load_scenario(page_, index_of("huge"));
  EXPECT_FALSE(page_.message);
  // Values beyond the limits are pulled down to them and the load still succeeds: 4000000000
  // buckets become 40, and 99 raises become 8.
  EXPECT_EQ(page_.spec.buckets, 40u);
  EXPECT_EQ(page_.spec.deals, 20000u);
  EXPECT_EQ(page_.spec.iters, 20000000u);
  EXPECT_EQ(page_.spec.max_raises, 8u);
  EXPECT_DOUBLE_EQ(page_.spec.stack, solve::kMaxStack);
  EXPECT_EQ(page_.lock_rows.size(), 40u) << "the lock rows are sized by the bounded count";
  // The exponent follows the bounded count, not the one in the file: log10(20000000) is about
  // 7.30103.
  EXPECT_NEAR(page_.iter_exponent, 7.30103f, 1e-5f);
  EXPECT_EQ(page_.range, before) << "a range of 3 values is not applied";
  EXPECT_EQ(page_.range_label, "premium");

  load_scenario(page_, index_of("short"));
  EXPECT_FALSE(page_.message);
  EXPECT_DOUBLE_EQ(page_.spec.stack, 100.0);
  EXPECT_FALSE(page_.spec.nodelock);
  EXPECT_FLOAT_EQ(page_.iter_exponent, 6.0f);
  EXPECT_EQ(page_.lock_rows.size(), 10u);

  const WorkbenchUiSpec kept = page_.spec;
  load_scenario(page_, index_of("bad"));
  ASSERT_TRUE(page_.message);
  // Only the start of the message is fixed; the detail after it may vary.
  EXPECT_EQ(page_.message->rfind("场景文件解析失败:", 0), 0u) << *page_.message;
  EXPECT_EQ(page_.spec, kept);

  load_scenario(page_, index_of("binary"));
  // Bytes that are not valid UTF-8 count as a failed read, not as a parse error.
  EXPECT_EQ(page_.message, kReadFailed);

  fs::remove(*folder_ / "short.json");  // gone since the listing
  // There was no refresh, so the list still holds the entry and the load meets the missing file
  // itself.
  load_scenario(page_, index_of("short"));
  EXPECT_EQ(page_.message, kReadFailed);
}

}  // namespace
}  // namespace quarro::ui
