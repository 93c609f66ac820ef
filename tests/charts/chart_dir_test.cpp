// Finding the chart-configuration folder, reading its files, and the shipped configurations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../config/test_env.hpp"
#include "charts/asset.hpp"
#include "charts/chart_dir.hpp"
#include "charts/hand_class.hpp"

using namespace quarro::charts;
using quarro::testing::ScopedEnv;
using quarro::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Creates the parent folders first, so a test can name a nested path in one call. Binary mode
// keeps bytes such as \xe9 as given, and the unnamed stream closes at the end of its statement, so
// the file is complete when this returns.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Lists the single id "a", which a test pairs with an a.json beside it.
constexpr const char* kIndex = R"({"configs": [{"id": "a", "label": "A"}]})";

// Changes the working folder for the scope.
class ScopedCwd {
 public:
  // The initialiser list saves the old folder before the body changes it; the other way round the
  // destructor would return to the new folder.
  explicit ScopedCwd(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  // Declare a ScopedCwd after the TempDir it enters. Locals are destroyed in reverse order, so the
  // process has then left the folder before the TempDir goes.
  ~ScopedCwd() { fs::current_path(old_); }

 private:
  fs::path old_;
};

}  // namespace

// One table over one layout: root/env, root/exe/data/chart-configs, the development layouts.
TEST(ChartDirSearch, CandidatesInOrder) {
  TempDir t;
  const fs::path root = t.path();
  // From src the three steps up are release, build and proj, so deep / "../../.." is proj.
  const fs::path deep = root / "proj/build/release/src";  // three below proj
  const fs::path shallow = root / "proj/build/src";       // two below proj
  write(root / "env/index.json", kIndex);
  write(root / "exe/data/chart-configs/index.json", kIndex);
  write(root / "proj/tavro/data/chart-configs/index.json", kIndex);
  fs::create_directories(deep);
  fs::create_directories(shallow);
  fs::create_directories(root / "proj/sub");
  fs::create_directories(root / "noindex");
  fs::create_directories(root / "bad/data/chart-configs/index.json");  // a folder of that name

  // An empty env stands for an unset variable, an empty exe or cwd for an unknown folder, and an
  // empty want for a search that finds nothing.
  struct Case {
    const char* name;
    std::optional<std::string> env;
    std::optional<fs::path> exe, cwd;
    std::optional<fs::path> want;
  };
  // Paths compare piece by piece and are not resolved first, so the ".." parts in the expected
  // values must appear exactly as the search joins them. The "env" row expects nothing because
  // that relative name has no index in the folder the tests run from; the check after the loop
  // repeats it from root, where it has one.
  const std::vector<Case> cases = {
      {"env wins over the folder beside the program", (root / "env").string(), root / "exe", root, root / "env"},
      {"env without index is ignored", (root / "noindex").string(), root / "exe", root,
       root / "exe/data/chart-configs"},
      {"env not made absolute", std::string("env"), std::nullopt, std::nullopt, std::nullopt},
      {"three folders below the project", std::nullopt, deep, root / "noindex",
       deep / "../../../tavro/data/chart-configs"},
      {"two folders below the project", std::nullopt, shallow, std::nullopt, shallow / "../../tavro/data/chart-configs"},
      {"started from the folder holding tavro", std::nullopt, root / "noindex", root / "proj",
       root / "proj/tavro/data/chart-configs"},
      {"started one folder below it", std::nullopt, std::nullopt, root / "proj/sub",
       root / "proj/sub/../tavro/data/chart-configs"},
      {"a folder named index.json counts", std::nullopt, root / "bad", std::nullopt, root / "bad/data/chart-configs"},
      {"nothing anywhere", (root / "noindex").string(), root / "noindex", root / "noindex", std::nullopt},
      {"no program folder, no working folder", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"env not valid UTF-8", std::string("\xff\xfe"), root / "exe", std::nullopt, root / "exe/data/chart-configs"},
  };
  for (const Case& c : cases) {
    ChartDirSearch s{c.env, c.exe, c.cwd};
    EXPECT_EQ(resolve_chart_config_dir(s), c.want) << c.name;
  }
  // The env value relative to the working folder, as given.
  ScopedCwd cwd(root);
  EXPECT_EQ(resolve_chart_config_dir(ChartDirSearch{std::string("env"), std::nullopt, std::nullopt}), fs::path("env"));
}

TEST(ChartDirSearch, SetButEmptyNamesTheWorkingFolder) {
  TempDir t;
  write(t.path() / "index.json", kIndex);
  write(t.path() / "a.json", R"({"spots": {}})");
  ScopedCwd cwd(t.path());
  auto dir = resolve_chart_config_dir(ChartDirSearch{std::string(""), std::nullopt, std::nullopt});
  ASSERT_TRUE(dir);
  // An answer was found even though the path holds no text, so callers must test the optional and
  // not the path inside it.
  EXPECT_EQ(*dir, fs::path(""));
  // Both loads join file names to a relative folder, so they work only while the ScopedCwd above
  // is in force.
  ASSERT_TRUE(load_matrix_index(*dir));
  EXPECT_TRUE(load_matrix_config(*dir, "a"));
  // Unset is not the same: then only the candidates count.
  EXPECT_FALSE(resolve_chart_config_dir(ChartDirSearch{std::nullopt, std::nullopt, std::nullopt}));
}

TEST(ChartDirSearch, FromTheProcessReadsTheVariable) {
  TempDir t;
  write(t.path() / "index.json", kIndex);
  {
    ScopedEnv env("QUARRO_CHART_CONFIGS", t.path().string());
    // Called without an argument, the search fills itself from the process, the variable included.
    EXPECT_EQ(resolve_chart_config_dir(), t.path());
  }
  {
    ScopedEnv env("QUARRO_CHART_CONFIGS", std::string(""));
    auto s = ChartDirSearch::from_process();
    // Set without text must stay distinct from unset, because the two lead to different searches.
    EXPECT_EQ(s.env, std::string(""));
    EXPECT_TRUE(s.exe_dir);
    EXPECT_TRUE(s.cwd);
  }
  // ScopedEnv given no value removes the variable for the scope, so the check does not depend on
  // the environment the tests were started in.
  ScopedEnv env("QUARRO_CHART_CONFIGS", std::nullopt);
  EXPECT_FALSE(ChartDirSearch::from_process().env);
}

TEST(ChartFiles, ReadFailuresGiveNothing) {
  TempDir t;
  const fs::path d = t.path();
  write(d / "bad.json", "{\"spots\": ");
  // \xe9 followed by a quote is not a valid UTF-8 sequence. The JSON is otherwise well formed, so
  // the encoding alone makes this load fail.
  write(d / "latin1.json", "{\"meta\": {\"label\": \"\xe9\"}, \"spots\": {}}");
  write(d / "ok.json", R"({"spots": {"rfi:UTG": {"hands": {}}}})");
  fs::create_directories(d / "dir.json");
  EXPECT_FALSE(load_matrix_config(d, "missing"));
  EXPECT_FALSE(load_matrix_config(d, "bad"));
  EXPECT_FALSE(load_matrix_config(d, "latin1"));
  EXPECT_FALSE(load_matrix_config(d, "dir"));
  EXPECT_TRUE(load_matrix_config(d, "ok"));
  EXPECT_FALSE(load_matrix_index(d));  // no index.json
  fs::create_directories(d / "index.json");
  // The search asks only whether something named index.json exists. A folder found this way can
  // still fail to load, as the next check shows, so callers need to handle both results.
  EXPECT_EQ(first_dir_with_index({d}), d);
  EXPECT_FALSE(load_matrix_index(d));
}

// Index ids are names from a file we did not write: nothing outside the folder is read.
TEST(ChartFiles, HostileIdsReadNothing) {
  TempDir t;
  const fs::path d = t.path() / "configs";
  const std::string good = R"({"spots": {"rfi:UTG": {"hands": {}}}})";
  write(d / "index.json", kIndex);
  // Good files are planted where a plain join of folder, id and ".json" would land. A refusal then
  // comes from the id and not from a missing file.
  write(t.path() / "x.json", good);  // ../x.json from the folder
  write(d / "sub/y.json", good);
  // The id "." would lead to "..json" and the id "..." to "....json".
  write(d / "..json", good);
  write(d / "....json", good);
  // Joining an absolute path with / drops the left side, so an unchecked absolute id would leave
  // the folder altogether.
  write(t.path() / "abs.json", good);
  // The length given with "x\0y" keeps the zero byte; without it the string would end after the x.
  for (const std::string& id : {std::string("../x"), (t.path() / "abs").string(), std::string("sub/y"),
                                std::string("."), std::string(".."), std::string("..."), std::string(""),
                                std::string("sub\\y"), std::string("a\nb"), std::string("a:b"),
                                std::string("x\0y", 3)}) {
    EXPECT_FALSE(load_matrix_config(d, id)) << id;
  }
  write(d / "plain.json", good);
  // The same content loads under an ordinary id, which shows that the refusals above were not
  // caused by the text.
  EXPECT_TRUE(load_matrix_config(d, "plain"));
}

// A failed load is tried again only when the choice changes or the page is opened again.
TEST(MatrixConfigSlot, LoadsOncePerChoice) {
  MatrixIndex index;
  // The choice number counts from one: 1 picks "a" and 2 picks "b".
  index.configs = {{"a", "A", "", 0}, {"b", "B", "", 0}};
  std::vector<std::string> asked;
  bool succeed = false;
  // Notes each id it is asked for, so the test can count real loads apart from calls to
  // ensure_matrix_config.
  MatrixConfigLoader load = [&](const MatrixIndexEntry& e) -> std::optional<MatrixConfig> {
    asked.push_back(e.id);
    if (!succeed) return std::nullopt;
    return MatrixConfig{};
  };
  MatrixConfigSlot slot;
  // The result says whether an attempt was made on this call, not whether it worked: it is true
  // here although the loader fails.
  EXPECT_TRUE(ensure_matrix_config(slot, 1, index, load));
  for (int frame = 0; frame < 5; ++frame) EXPECT_FALSE(ensure_matrix_config(slot, 1, index, load));
  EXPECT_EQ(asked, std::vector<std::string>{"a"});
  EXPECT_FALSE(slot.config);

  EXPECT_TRUE(ensure_matrix_config(slot, 2, index, load));  // another choice
  EXPECT_FALSE(ensure_matrix_config(slot, 2, index, load));
  // Forgets only a failed attempt. The next call loads "b" again, while the same call on a loaded
  // slot further down changes nothing.
  slot.retry_on_open();
  succeed = true;
  EXPECT_TRUE(ensure_matrix_config(slot, 2, index, load));
  EXPECT_TRUE(slot.config);
  EXPECT_EQ(slot.loaded_calibre, 2u);
  slot.retry_on_open();
  EXPECT_FALSE(ensure_matrix_config(slot, 2, index, load));  // a loaded one stays
  // One failed load of "a", one failed load of "b", and the retry that succeeded.
  EXPECT_EQ(asked, (std::vector<std::string>{"a", "b", "b"}));

  // A calibre past the index, or no index at all: one attempt, no read, nothing loaded.
  EXPECT_TRUE(ensure_matrix_config(slot, 3, index, load));
  // The configuration loaded for choice 2 is dropped, so a page never shows one that belongs to
  // another choice.
  EXPECT_FALSE(slot.config);
  EXPECT_FALSE(ensure_matrix_config(slot, 3, index, load));
  EXPECT_TRUE(ensure_matrix_config(slot, 1, std::nullopt, load));
  // Still three: neither the number past the end nor the missing index reached the loader.
  EXPECT_EQ(asked.size(), 3u);
}

// ----- the configurations we ship -----

namespace {
// These tests read the real files in the source tree, so editing a shipped configuration can make
// them fail.
const fs::path kShipped = fs::path(QUARRO_SOURCE_DIR) / "data/chart-configs";

// Throws when the hand is absent, so callers check for the hand first. An action the hand does not
// list reads as 0.
float action(const MatrixSpot& s, const std::string& c, const char* key) {
  return action_frequency(s.hands.at(c), key);
}
}  // namespace

TEST(ShippedConfigs, LoadAndCoverTheTeachingChart) {
  auto index = load_matrix_index(kShipped);
  ASSERT_TRUE(index);
  // Fatal because configs[1] is read at the end of the test.
  ASSERT_GE(index->configs.size(), 2u);
  const Asset& asset = embedded_chart_asset();
  const std::set<std::string> provenance = {"derived", "derived_anchored", "transplanted"};
  for (const MatrixIndexEntry& e : index->configs) {
    SCOPED_TRACE(e.id);
    auto cfg = load_matrix_config(kShipped, e.id);
    ASSERT_TRUE(cfg);
    // The count in the index is written separately from the file it describes, so both must be
    // changed together when a spot is added.
    EXPECT_EQ(cfg->spots.size(), e.spots);
    EXPECT_FALSE(cfg->meta.label.empty());
    EXPECT_FALSE(cfg->meta.size_note.empty());
    for (const auto& [key, spot] : cfg->spots) {
      SCOPED_TRACE(key);
      auto k = parse_spot_key(key);
      ASSERT_TRUE(k);
      // Fatal because the family decides below which rate and which teaching chart are read.
      ASSERT_TRUE(k->family == 0 || k->family == 1);
      EXPECT_EQ(k->pieces.size(), k->family == 0 ? 1u : 2u);
      EXPECT_TRUE(provenance.count(spot.precision));
      // 13 pairs, 78 suited and 78 offsuit classes.
      EXPECT_EQ(spot.hands.size(), 169u);
      float combos = 0;
      for (const std::string& c : all_hand_classes()) {
        ASSERT_TRUE(spot.hands.count(c)) << c;
        EXPECT_EQ(action(spot, c, "in_range"), 1.0f);
        const float go = action(spot, c, "raise") + action(spot, c, "call");
        EXPECT_LE(go, 1.0f + 1e-6f) << c;
        // Weights each class by the number of two-card hands in it. Raising only the 13 pairs, at
        // 6 hands each, gives 78.
        combos += hand_class_combos(c) * go;
      }
      const std::optional<double>& pct = k->family == 0 ? spot.open_pct : spot.continue_pct;
      ASSERT_TRUE(pct);
      // 1326 is the number of two-card hands in a deck, 52 * 51 / 2. In the pairs example 78 /
      // 1326 * 100 is about 5.88, which the stored rate must match to within 0.01.
      EXPECT_NEAR(*pct, combos / 1326.0 * 100.0, 0.01);
      // A spot anchored to the teaching chart is that chart, cell by cell.
      if (spot.precision == "derived_anchored") {
        for (const std::string& c : all_hand_classes()) {
          if (k->family == 0) {
            // Exact comparison: an anchored spot has to copy the teaching chart's values, not
            // recompute them. The text after the colon in the spot key is also the chart's key.
            EXPECT_EQ(action(spot, c, "raise"), chart_frequency(asset.rfi.at(k->rest), c)) << c;
          } else {
            // The defence chart keeps its two actions in separate parts: threebet matches "raise"
            // and call matches "call".
            const DefenseChart& d = asset.defense.at(k->rest);
            EXPECT_EQ(action(spot, c, "raise"), chart_frequency(d.threebet, c)) << c;
            EXPECT_EQ(action(spot, c, "call"), chart_frequency(d.call, c)) << c;
          }
        }
      }
    }
  }
  // Both table sizes the issue names, every family the teaching chart covers.
  std::set<std::string> families;
  for (const auto& e : index->configs) {
    const auto cfg = load_matrix_config(kShipped, e.id);
    ASSERT_TRUE(cfg);
    // Keeps the text before the colon, so "rfi:UTG" adds "rfi". The loop above has already shown
    // that each key parses.
    for (const auto& [key, spot] : cfg->spots) families.insert(key.substr(0, key.find(':')));
  }
  EXPECT_EQ(families, (std::set<std::string>{"rfi", "vs_open"}));
  // The order of the first two entries is fixed as well, so a new configuration belongs after
  // them.
  EXPECT_EQ(index->configs[0].id, "nine_max_100bb");
  EXPECT_EQ(index->configs[0].spots, 21u);
  EXPECT_EQ(index->configs[1].id, "six_max_100bb");
}
