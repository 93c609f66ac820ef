// The built-in teaching chart: its text, its reader, and every figure the views rely on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "charts/asset.hpp"
#include "charts/hand_class.hpp"

using namespace quarro::charts;
using ::testing::HasSubstr;

namespace {

// Returns a reference to the one shared asset, so the references that the tests take into its
// charts stay valid without a copy.
const Asset& A() { return embedded_chart_asset(); }

// {"1: AA KK", "0.5: A4s"} -> class -> frequency, as the figures are written down.
std::map<std::string, float> entries(std::initializer_list<std::pair<float, const char*>> rows) {
  std::map<std::string, float> out;
  for (const auto& [f, text] : rows) {
    std::istringstream in(text);
    std::string c;
    // Splitting on white space ignores a trailing blank, so the output of `pairs_from` can be used
    // as it is.
    while (in >> c) {
      // `emplace` refuses a class already present, so a class typed twice in the expected figures
      // is reported and does not silently keep its first frequency.
      EXPECT_TRUE(out.emplace(c, f).second) << c;
    }
  }
  return out;
}

std::map<std::string, float> as_map(const ClassFrequencies& c) { return {c.begin(), c.end()}; }

std::string pairs_from(char low, char high) {
  std::string out;
  const auto lo = kRanks.find(low), hi = kRanks.find(high);
  // `kRanks` runs from the ace down, so the higher rank has the smaller index. From '2' to 'J'
  // this gives "JJ TT 99" and so on to "22", each followed by a blank, so that more classes can be
  // appended directly.
  for (auto k = hi; k <= lo; ++k) out += std::string(2, kRanks[k]) + " ";
  return out;
}

float cont(const DefenseChart& d, const std::string& c) {
  // How often a hand stays in, by raising or calling. A class absent from a list adds 0, so TT in
  // BB-vs-MP gives 0.5 + 0.5 = 1.
  return chart_frequency(d.threebet, c) + chart_frequency(d.call, c);
}

// The class that must open / continue at least as often: the next higher pair, or the offsuit
// class with the next higher kicker below the top card. Suited classes have none.
std::string next_higher(const std::string& c) {
  const auto hi = kRanks.find(c[0]);
  if (c.size() == 2) return hi == 0 ? "" : std::string(2, kRanks[hi - 1]);
  if (c[2] != 'o') return "";
  const auto lo = kRanks.find(c[1]);
  // For K8o the indices are 1 and 6; index 5 is still below the king, so the answer is K9o. For
  // KQo they are 1 and 2, and one step up would reach the king itself, so there is none. The lower
  // card's index is at least 1, so the subtraction cannot wrap.
  return lo - 1 > hi ? std::string{c[0], kRanks[lo - 1], 'o'} : "";
}

// Allowance for sums of two rounded 32-bit figures. Checks on a single stored frequency do without
// it.
constexpr float kEps = 1e-6f;

}  // namespace

TEST(TeachingChartText, IsTheCompiledCrlfDocumentOfItsVersion) {
  const std::string_view text = embedded_chart_text();
  // The count includes the carriage returns, so converting the line ends anywhere on the way into
  // the program changes it.
  EXPECT_EQ(text.size(), 29328u);
  EXPECT_EQ(text.substr(0, 36), "{\r\n  \"version\": \"preflop-charts-v1\",");
  std::size_t lf = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    ++lf;
    ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at byte " << i;
  }
  // Keeps the loop above from passing on a text that has hardly any line feeds to examine.
  EXPECT_GT(lf, 100u);
  EXPECT_TRUE(quarro::json::is_valid_utf8(text));
}

TEST(TeachingChartAsset, ParsesOnceAndHandsOutTheSameValue) {
  // The slots exist before any thread starts, so no reallocation moves them, and each thread
  // writes only its own. They are read after all threads have joined, so no lock is needed.
  std::vector<const Asset*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (auto& s : seen) threads.emplace_back([&s] { s = &embedded_chart_asset(); });
  for (auto& t : threads) t.join();
  for (const Asset* s : seen) EXPECT_EQ(s, &embedded_chart_asset());
}

TEST(TeachingChartAsset, KeyCounts) {
  EXPECT_EQ(A().rfi.size(), 9u);
  EXPECT_EQ(A().defense.size(), 12u);
  EXPECT_EQ(A().rationales.classes.size(), 9u);
  // 13 pairs, 78 suited and 78 offsuit classes make 169.
  EXPECT_EQ(A().rationales.hand_class.size(), 169u);
  EXPECT_EQ(A().rationales.spot_notes.size(), 9u);
  EXPECT_EQ(A().rationales.defense_notes.size(), 12u);
  for (auto pos : kRfiPositions) {
    EXPECT_TRUE(A().rfi.count(std::string(pos))) << pos;
    EXPECT_TRUE(A().rationales.spot_notes.count(std::string(pos))) << pos;
  }
  // Both maps hold 12 entries, so finding each chart key among the notes is enough to show that
  // the two key sets are the same.
  for (const auto& [key, chart] : A().defense) EXPECT_TRUE(A().rationales.defense_notes.count(key)) << key;
}

TEST(TeachingChartAsset, EveryListedNameIsAHandClass) {
  // A set drops repeats, so the size of 169 also proves that the list of classes names none twice.
  std::set<std::string> names(all_hand_classes().begin(), all_hand_classes().end());
  ASSERT_EQ(names.size(), 169u);
  for (const auto& [pos, chart] : A().rfi)
    for (const auto& [c, f] : chart) EXPECT_TRUE(names.count(c)) << pos << " " << c;
  for (const auto& [key, d] : A().defense) {
    for (const auto& [c, f] : d.threebet) EXPECT_TRUE(names.count(c)) << key << " " << c;
    for (const auto& [c, f] : d.call) EXPECT_TRUE(names.count(c)) << key << " " << c;
  }
}

// The nine class ids, by the rule the explanation card teaches.
TEST(TeachingChartAsset, HandClassMappingFollowsTheRule) {
  // Listed with the higher card first, the order in which class names are written, so the first
  // two letters of a name can be looked up directly.
  const std::set<std::string> broadway = {"KQ", "KJ", "KT", "QJ", "QT", "JT"};
  for (const std::string& c : all_hand_classes()) {
    std::string want;
    if (c.size() == 2) {
      const std::string low = "23456", mid = "78";
      want = low.find(c[0]) != std::string::npos   ? "low-pair"
             : mid.find(c[0]) != std::string::npos ? "mid-pair"
                                                   : "premium-pair";
    } else {
      const bool suited = c[2] == 's';
      if (c[0] == 'A') {
        want = suited ? "suited-ace" : "offsuit-ace";
      } else if (broadway.count(c.substr(0, 2))) {
        want = suited ? "suited-broadway" : "offsuit-broadway";
      } else {
        // Whatever is left over is sorted by suit alone, with no look at the gap between the
        // cards: K9s counts as a suited connector just as 76s does, and T9o is junk.
        want = suited ? "suited-connector" : "junk";
      }
    }
    // Stops the test with the class name before `at` could throw on a missing entry.
    ASSERT_TRUE(A().rationales.hand_class.count(c)) << c;
    EXPECT_EQ(A().rationales.hand_class.at(c), want) << c;
  }
  const std::map<std::string, std::string> named = {
      {"99", "premium-pair"},   {"88", "mid-pair"}, {"AKs", "suited-ace"},      {"AKo", "offsuit-ace"},
      {"K9s", "suited-connector"}, {"T9o", "junk"}, {"JTo", "offsuit-broadway"}};
  // Fixed examples that do not depend on the rule coded in the loop above.
  for (const auto& [c, id] : named) EXPECT_EQ(A().rationales.hand_class.at(c), id) << c;
}

TEST(TeachingChartAsset, ClassLabelsAndTakeaways) {
  const std::map<std::string, std::string> labels = {
      {"premium-pair", "高对（TT+/JJ+/QQ+）"},     {"mid-pair", "中对（77-99）"},
      {"low-pair", "小对（22-66）"},               {"suited-broadway", "同花高张（KQs/QJs 类）"},
      {"suited-ace", "同花A（A5s/A2s 类）"},       {"suited-connector", "同花连张（76s/54s 类）"},
      {"offsuit-broadway", "杂色高张（AJo/KQo 类）"}, {"offsuit-ace", "杂色A（A7o/A2o 类）"},
      {"junk", "弱牌（K4o/Q2s/72o 类）"}};
  for (const auto& [id, label] : labels) {
    ASSERT_TRUE(A().rationales.classes.count(id)) << id;
    EXPECT_EQ(A().rationales.classes.at(id).label, label);
    EXPECT_FALSE(A().rationales.classes.at(id).why.empty());
  }
  EXPECT_EQ(A().rationales.classes.at("suited-connector").why,
            "靠顺子/同花/半诈唬赢大池，不是靠顶对。要位置、要深码、要多人或单挑底池合适时才有价值——前位裸开它们是负 EV 的。");
  EXPECT_EQ(A().rationales.takeaway.rfi,
            "通用打法：位置每靠后一档，开池范围放宽一档；同花与连张先获得资格，杂色高张最后。开池后遇到 3bet，回到「谁能统治谁」的框架重新判断。");
  EXPECT_EQ(A().rationales.takeaway.defense,
            "通用打法：防守决策先问三件事——我统治他的范围吗（→3bet 价值）、我有位置和潜力吗（→跟注）、我两张都被压制吗（→弃牌）。大盲有折扣所以最宽，小盲有位置税所以最紧。");
  EXPECT_EQ(A().rationales.spot_notes.at("SB"),
            "小盲（SB）：翻后永远第一个行动（最差位置），但弃牌只需补半注。教学口径：小盲要么加注要么弃牌，几乎不跟注入池。");
  EXPECT_EQ(A().rationales.defense_notes.at("HJ-vs-UTG"),
            "劫持 vs 枪口：位置优势有限，这是全表最紧的防守对局——基本只玩统治牌。");
}

// Sizes and opening rates as the legend shows them: 32-bit sums, one decimal.
TEST(TeachingChartAsset, OpeningChartSizesAndRates) {
  // Rates are compared as printed text. UTG agrees with weighting a pair by 6 combinations, a
  // suited class by 4 and an offsuit one by 12: the classes at 1.0 give 60 + 56 + 48 = 164, the
  // mixed ones 21.2, and 185.2 of 1326 is 13.97 percent, shown as 14.0.
  const std::vector<std::tuple<const char*, std::size_t, const char*>> table = {
      {"UTG", 37, "14.0"}, {"MP", 46, "17.9"},  {"MP1", 46, "18.3"}, {"MP2", 52, "20.5"}, {"MP3", 58, "22.4"},
      {"HJ", 60, "24.1"},  {"CO", 71, "27.5"}, {"BTN", 100, "43.9"}, {"SB", 90, "40.0"}};
  for (const auto& [pos, size, rate] : table) {
    const ClassFrequencies& chart = A().rfi.at(pos);
    EXPECT_EQ(chart.size(), size) << pos;
    EXPECT_EQ(fmt::format("{:.1f}", opening_rate(chart)), rate) << pos;
  }
}

TEST(TeachingChartAsset, FrequenciesComeFromTheTeachingSteps) {
  // The lookup is exact, so the reader must produce the same 32-bit value as these literals. Zero
  // is not a step: a hand that is never played is left out of its chart.
  const std::set<float> steps = {0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1.0f};
  for (const auto& [pos, chart] : A().rfi)
    for (const auto& [c, f] : chart) EXPECT_TRUE(steps.count(f)) << pos << " " << c << " " << f;
  for (const auto& [key, d] : A().defense) {
    for (const auto& [c, f] : d.threebet) EXPECT_TRUE(steps.count(f)) << key << " " << c << " " << f;
    for (const auto& [c, f] : d.call) EXPECT_TRUE(steps.count(f)) << key << " " << c << " " << f;
    // Raising and calling exclude each other, so together they cannot exceed 1. Going through all
    // classes also covers those found in just one of the two lists.
    for (const std::string& c : all_hand_classes()) EXPECT_LE(cont(d, c), 1.0f + kEps) << key << " " << c;
  }
}

TEST(TeachingChartAsset, UtgInFull) {
  // Whole maps are compared, so a class too many fails as surely as a missing or wrong one.
  EXPECT_EQ(as_map(A().rfi.at("UTG")),
            entries({{1.0f, "55 66 77 88 99 TT JJ QQ KK AA A8s A9s ATs AJs AQs AKs A5s KTs KJs KQs QTs QJs JTs "
                            "T9s AJo AQo AKo KQo"},
                     {0.7f, "KJo"},
                     {0.5f, "A4s"},
                     {0.4f, "44 A3s K9s 76s"},
                     {0.3f, "A2s 65s"},
                     {0.2f, "33"}}));
  const ClassFrequencies& utg = A().rfi.at("UTG");
  EXPECT_EQ(chart_frequency(utg, "AA"), 1.0f);
  EXPECT_EQ(chart_frequency(utg, "KJo"), 0.7f);
  EXPECT_EQ(chart_frequency(utg, "33"), 0.2f);
  EXPECT_EQ(chart_frequency(utg, "22"), 0.0f);
}

TEST(TeachingChartAsset, SmallBlindEntries) {
  const ClassFrequencies& sb = A().rfi.at("SB");
  const auto mixed = entries({{0.6f, "A5o"},
                              {0.5f, "K4s Q6s J6s K7o Q8o J8o 98o"},
                              {0.4f, "T5s 94s 63s"},
                              {0.3f, "84s 43s"}});
  std::size_t at_one = 0;
  for (const auto& [c, f] : sb) {
    if (mixed.count(c)) {
      EXPECT_EQ(f, mixed.at(c)) << c;
    } else {
      EXPECT_EQ(f, 1.0f) << c;
      ++at_one;
    }
  }
  // The loop above walks only the classes in the chart and would not notice a mixed class missing
  // from it.
  for (const auto& [c, f] : mixed) EXPECT_TRUE(sb.count(c)) << c;
  for (char r : kRanks) {
    EXPECT_EQ(chart_frequency(sb, std::string(2, r)), 1.0f) << r;
    if (r != 'A') {
      EXPECT_EQ(chart_frequency(sb, std::string{'A', r, 's'}), 1.0f) << r;
    }
  }
  // 13 pairs and 12 suited aces make 25. With the 13 mixed classes, the 77 at full frequency add
  // up to the chart's size of 90.
  EXPECT_EQ(at_one, 25u + 52u);  // pairs and suited aces, then the rest
}

TEST(TeachingChartAsset, NamedOpeningExceptions) {
  // In both pairs the later seat drops a hand that the earlier one opens. The seat-order test
  // further down skips exactly these two entries.
  EXPECT_EQ(chart_frequency(A().rfi.at("MP"), "76s"), 0.6f);
  EXPECT_FALSE(A().rfi.at("MP1").count("76s"));
  EXPECT_EQ(chart_frequency(A().rfi.at("MP2"), "98s"), 1.0f);
  EXPECT_FALSE(A().rfi.at("MP3").count("98s"));
}

TEST(TeachingChartAsset, DefenceSizes) {
  // The columns are the sizes of the raising list and the calling list, then the number of classes
  // in both. For HJ-vs-UTG the 4 shared ones are QQ, JJ, AKs and AKo.
  const std::vector<std::tuple<const char*, std::size_t, std::size_t, std::size_t>> table = {
      {"BB-vs-UTG", 7, 23, 0},  {"BB-vs-MP", 11, 27, 3},  {"BB-vs-HJ", 14, 31, 4},   {"BB-vs-CO", 20, 48, 7},
      {"BB-vs-BTN", 26, 79, 9}, {"BB-vs-SB", 27, 60, 6},  {"SB-vs-CO", 13, 17, 1},   {"SB-vs-BTN", 19, 21, 6},
      {"BTN-vs-UTG", 7, 21, 1}, {"BTN-vs-MP", 11, 27, 3}, {"CO-vs-UTG", 7, 20, 1}, {"HJ-vs-UTG", 7, 18, 4}};
  for (const auto& [key, tb, call, both] : table) {
    ASSERT_TRUE(A().defense.count(key)) << key;
    const DefenseChart& d = A().defense.at(key);
    EXPECT_EQ(d.threebet.size(), tb) << key;
    EXPECT_EQ(d.call.size(), call) << key;
    std::size_t in_both = 0;
    for (const auto& [c, f] : d.threebet) in_both += d.call.count(c);
    EXPECT_EQ(in_both, both) << key;
  }
}

TEST(TeachingChartAsset, DefenceMatchupsInFull) {
  const DefenseChart& bb = A().defense.at("BB-vs-UTG");
  EXPECT_EQ(as_map(bb.threebet), entries({{1.0f, "QQ KK AA AKs AKo"}, {0.5f, "A5s"}, {0.4f, "A4s"}}));
  // The joined string is a temporary that lives until the end of the full statement, and `entries`
  // has copied the names out of it by then, so passing `c_str()` is sound here.
  EXPECT_EQ(as_map(bb.call),
            entries({{1.0f, (pairs_from('2', 'J') + "AJs AQs KQs QJs JTs T9s 98s 87s 76s 65s").c_str()},
                     {0.8f, "KJs"},
                     {0.7f, "ATs"},
                     {0.4f, "AQo"}}));
  const DefenseChart& hj = A().defense.at("HJ-vs-UTG");
  EXPECT_EQ(as_map(hj.threebet),
            entries({{1.0f, "KK AA"}, {0.8f, "AKs AKo"}, {0.7f, "QQ"}, {0.4f, "JJ"}, {0.3f, "A5s"}}));
  EXPECT_EQ(as_map(hj.call), entries({{1.0f, (pairs_from('2', 'T') + "AQs KQs").c_str()},
                                      {0.6f, "JJ QJs JTs"},
                                      {0.5f, "AJs"},
                                      {0.3f, "QQ"},
                                      {0.2f, "AKs AKo"}}));
  const DefenseChart& mp = A().defense.at("BB-vs-MP");
  // Hands split evenly between raising and calling must appear in both lists with their own share,
  // not once with the sum.
  for (const char* c : {"TT", "AQs"}) {
    EXPECT_EQ(chart_frequency(mp.threebet, c), 0.5f) << c;
    EXPECT_EQ(chart_frequency(mp.call, c), 0.5f) << c;
  }
}

// From UTG to BTN no class opens more often at an earlier seat, but for the two named exceptions.
TEST(TeachingChartAsset, LaterSeatsOpenAtLeastAsOften) {
  const std::vector<std::string> seats = {"UTG", "MP", "MP1", "MP2", "MP3", "HJ", "CO", "BTN"};
  const std::set<std::pair<std::string, std::string>> exceptions = {{"76s", "MP1"}, {"98s", "MP3"}};
  for (std::size_t i = 0; i < seats.size(); ++i) {
    // Every later seat is compared, not just the next one, because an exception takes a seat out
    // of the chain: 76s is skipped at MP1, yet MP is still checked against MP2.
    for (std::size_t j = i + 1; j < seats.size(); ++j) {
      for (const std::string& c : all_hand_classes()) {
        if (exceptions.count({c, seats[i]}) || exceptions.count({c, seats[j]})) continue;
        EXPECT_LE(chart_frequency(A().rfi.at(seats[i]), c), chart_frequency(A().rfi.at(seats[j]), c))
            << c << " " << seats[i] << " " << seats[j];
      }
    }
  }
}

TEST(TeachingChartAsset, DefendersContinueAtLeastAsOftenAgainstLaterOpeners) {
  // Each chain keeps the defender fixed and moves the opener to a later seat. Matchups with no
  // second opener in this order, such as CO-vs-UTG, have nothing to be compared with.
  const std::vector<std::vector<std::string>> chains = {
      {"BB-vs-UTG", "BB-vs-MP", "BB-vs-HJ", "BB-vs-CO", "BB-vs-BTN"},
      {"SB-vs-CO", "SB-vs-BTN"},
      {"BTN-vs-UTG", "BTN-vs-MP"}};
  for (const auto& chain : chains) {
    for (std::size_t i = 0; i < chain.size(); ++i)
      for (std::size_t j = i + 1; j < chain.size(); ++j)
        for (const std::string& c : all_hand_classes())
          EXPECT_LE(cont(A().defense.at(chain[i]), c), cont(A().defense.at(chain[j]), c) + kEps)
              << c << " " << chain[i] << " " << chain[j];
  }
}

// 33 never above 44, K8o never above K9o, in every opening and every defence chart.
TEST(TeachingChartAsset, LowerPairsAndKickersNeverAboveTheNextHigher) {
  for (const std::string& c : all_hand_classes()) {
    const std::string h = next_higher(c);
    // Aces, suited classes and offsuit hands whose kicker is right below the top card have no
    // neighbour to be measured against.
    if (h.empty()) continue;
    for (const auto& [pos, chart] : A().rfi)
      EXPECT_LE(chart_frequency(chart, c), chart_frequency(chart, h)) << pos << " " << c << " " << h;
    for (const auto& [key, d] : A().defense) EXPECT_LE(cont(d, c), cont(d, h) + kEps) << key << " " << c;
  }
  // Checks the helper itself: if it always returned an empty name, the loop above would pass
  // without comparing anything.
  EXPECT_EQ(next_higher("33"), "44");
  EXPECT_EQ(next_higher("K8o"), "K9o");
  EXPECT_EQ(next_higher("KQo"), "");
  EXPECT_EQ(next_higher("A5s"), "");
}

// ----- the reader -----

namespace {
// Not valid JSON until the marker is replaced. The meta member has no counterpart among the fields
// tested here and shows that extra content does not stop the reader.
const char* kSmallAsset = R"({
  "version": "preflop-charts-v1", "meta": {"anything": [1, 2]},
  "rfi": {"UTG": {"AA": 1, "KJo": 0.7}},
  "defense": {"BB-vs-UTG": {"threebet": {"AA": 1}, "call": {"22": 1}}},
  "rationales": {
    "classes": {"junk": {"label": "L", "why": "W"}},
    "hand_class": {"72o": "junk"},
    "spot_notes": {"UTG": "n"},
    %DEFENSE_NOTES%
    "takeaway": {"rfi": "r", "defense": "d"}
  }
})";

std::string small_asset(const std::string& defense_notes) {
  std::string s = kSmallAsset;
  // 15 is the length of the marker. The replacement must bring its own trailing comma, as takeaway
  // follows; an empty one removes the member altogether.
  s.replace(s.find("%DEFENSE_NOTES%"), 15, defense_notes);
  return s;
}
}  // namespace

TEST(TeachingChartReader, EdgeCases) {
  auto full = read_asset(small_asset(R"("defense_notes": {"BB-vs-UTG": "x"},)"));
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full->rfi.at("UTG").at("KJo"), 0.7f);
  EXPECT_EQ(full->rationales.defense_notes.at("BB-vs-UTG"), "x");

  // The notes on defence are optional: without them the reader succeeds and leaves an empty map.
  auto no_notes = read_asset(small_asset(""));
  ASSERT_TRUE(no_notes.ok()) << no_notes.error();
  EXPECT_TRUE(no_notes->rationales.defense_notes.empty());

  std::string no_takeaway = small_asset("");
  // Another member takes the place of takeaway, so the text stays well-formed and the failure can
  // only come from the missing key.
  no_takeaway.replace(no_takeaway.find(R"("takeaway")"), std::string(R"("takeaway": {"rfi": "r", "defense": "d"})").size(),
                      R"("other": 1)");
  EXPECT_FALSE(read_asset(no_takeaway).ok());

  std::string missing_call = small_asset("");
  // The comma before the member goes too, which leaves valid JSON with a matchup that has only its
  // raising list.
  missing_call.replace(missing_call.find(R"(, "call": {"22": 1})"), std::string(R"(, "call": {"22": 1})").size(), "");
  EXPECT_FALSE(read_asset(missing_call).ok());
}

TEST(TeachingChartReaderDeathTest, ATextThatDoesNotParseStopsTheProgram) {
  // The text is well-formed JSON but lacks the other required members. The message is matched as a
  // regular expression against the child process's error output, hence the escaped parentheses.
  EXPECT_DEATH(asset_or_stop(R"({"rfi": {}})"), "内嵌范围表资产解析失败\\(资产生成器与结构体需同步\\)");
}
