// Reading the server's answers: the lenient account / baseline / heat-map readers and the strict
// records, each as a table of answer texts and what they must give.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "api/answers.hpp"

using namespace quarro;
using namespace quarro::api;

namespace {

// Parses a literal that has to be valid JSON. EXPECT is used because ASSERT returns without a
// value, which a function returning json::Value cannot do. A failed parse therefore marks the test
// as failed and hands on a default Value instead of dereferencing an error.
json::Value J(const char* text) {
  auto v = json::parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

// One strict-reader case: the answer text and either the record it gives or a piece of the error.
template <class T>
struct Case {
  const char* json;
  // Empty means that the reader must refuse the answer.
  std::optional<T> expected;
  // Looked at only when expected is empty. Null then means that the failure matters but its
  // wording does not.
  const char* error_part = nullptr;
};

// Runs read on each case and compares with ==, so T needs an equality operator. An ASSERT leaves
// this function, so a wrong success or failure skips the remaining cases, while a wrong record or
// error text lets the loop go on.
template <class T, class Read>
void check_cases(const std::vector<Case<T>>& cases, Read read) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto got = read(J(c.json));
    if (c.expected) {
      // Has to stop here on failure, since the next line dereferences the result.
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(*got, *c.expected);
    } else {
      ASSERT_FALSE(got.ok());
      if (c.error_part) {
        // A substring search, so the cases name just the telling part of the message.
        EXPECT_NE(got.error().find(c.error_part), std::string::npos) << got.error();
      }
    }
  }
}

// ----- lenient readers -----

TEST(MeAnswer, MembersTakeFallbacksInsteadOfFailing) {
  struct Row {
    const char* json;
    MeInfo expected;
  };
  // user_id falls back to an empty string, but nickname and level to nullopt. A nickname sent as
  // "" stays "", so empty and absent remain distinct. A profile of the wrong type costs only its
  // own members: "u1" survives beside it. A root that is no object gives the same record as {}.
  const Row rows[] = {
      {"{}", {"", std::nullopt, std::nullopt}},
      {R"({"user_id": 42})", {"", std::nullopt, std::nullopt}},
      {R"({"user_id": "u1", "profile": {"nickname": "", "level": "reg"}})", {"u1", "", "reg"}},
      {R"({"user_id": "u1", "profile": "x"})", {"u1", std::nullopt, std::nullopt}},
      {R"({"profile": {"nickname": 7, "level": null}})", {"", std::nullopt, std::nullopt}},
      {R"({"profile": {"nickname": "阿强"}, "extra": [1, {"a": null}]})", {"", "阿强", std::nullopt}},
      {"[]", {"", std::nullopt, std::nullopt}},
      {"null", {"", std::nullopt, std::nullopt}},
      {R"("user_id")", {"", std::nullopt, std::nullopt}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.json);
    EXPECT_EQ(parse_me(J(r.json)), r.expected);
  }
}

// Only streets decides whether there is a baseline at all: missing, null or an object, it gives
// nullopt. An empty array is enough to succeed.
TEST(BaselineAnswer, NeedsAStreetsArrayAndReadsTheRestLeniently) {
  EXPECT_FALSE(parse_baseline(J("{}")).has_value());
  EXPECT_FALSE(parse_baseline(J(R"({"streets": {}})")).has_value());
  EXPECT_FALSE(parse_baseline(J(R"({"streets": null})")).has_value());
  EXPECT_FALSE(parse_baseline(J("[]")).has_value());

  auto empty = parse_baseline(J(R"({"streets": []})"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->streets.empty());
  EXPECT_EQ(empty->a_max, 0.0);
  // Method and version are empty, which leaves the separator between them. The second separator,
  // seen in the full text below, does not appear without streets.
  EXPECT_EQ(baseline_coverage_text(*empty), " · ");

  auto full = parse_baseline(J(R"({
      "streets": [{"street": "flop", "label": "翻牌", "source": "solver", "covered": true},
                  "not an object",
                  {"street": "turn", "label": "转牌", "source": 3, "covered": "yes"}],
      "baseline_version": "v3", "strategy_kind": "gto", "method": "cfr",
      "verdict_gates_bb": {"a_max": 1, "b_max": 2.5}})"));
  ASSERT_TRUE(full);
  ASSERT_EQ(full->streets.size(), 3u);
  EXPECT_EQ(full->streets[0], (BaselineStreet{"flop", "翻牌", "solver", true}));
  // An element that is no object becomes a default street instead of being dropped, so the turn
  // stays at index 2.
  EXPECT_EQ(full->streets[1], (BaselineStreet{}));
  // The number 3 is no text and "yes" is no boolean. Each falls back by itself, while street and
  // label are kept.
  EXPECT_EQ(full->streets[2], (BaselineStreet{"turn", "转牌", "", false}));
  EXPECT_EQ(full->baseline_version, "v3");
  EXPECT_EQ(full->strategy_kind, "gto");
  EXPECT_EQ(full->method, "cfr");
  // The answer has the integer 1 here; an integer is accepted where a decimal is stored.
  EXPECT_EQ(full->a_max, 1.0);
  EXPECT_EQ(full->b_max, 2.5);
  // A street shows its source only when covered. The middle item is the default street, whose
  // empty label leaves nothing before the equals sign.
  EXPECT_EQ(baseline_coverage_text(*full), "cfr · v3 · 翻牌=solver / =未覆盖 / 转牌=未覆盖");
}

TEST(BaselineAnswer, VerdictGatesFallBackToZero) {
  struct Row {
    const char* gates;
    double a, b;
  };
  // The two gates fall back separately: "1" is text and gives 0, while the -2 next to it is kept,
  // so negative numbers are not filtered out.
  const Row rows[] = {
      {"", 0, 0},
      {R"(, "verdict_gates_bb": "x")", 0, 0},
      {R"(, "verdict_gates_bb": {"a_max": "1", "b_max": -2})", 0, -2},
      {R"(, "verdict_gates_bb": {"a_max": 0.25})", 0.25, 0},
  };
  for (const auto& r : rows) {
    // Each gates text is either empty or starts with a comma, so that splicing it in before the
    // closing brace gives valid JSON.
    std::string text = std::string(R"({"streets": [])") + r.gates + "}";
    SCOPED_TRACE(text);
    auto info = parse_baseline(J(text.c_str()));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->a_max, r.a);
    EXPECT_EQ(info->b_max, r.b);
  }
}

// The covered flag alone picks the text: with false, the source "table" is not shown even though
// it is present. A single street is written without the " / " that joins several.
TEST(BaselineAnswer, CoverageItems) {
  EXPECT_EQ(format_coverage_item({"river", "河牌", "table", true}), "河牌=table");
  EXPECT_EQ(format_coverage_item({"river", "河牌", "table", false}), "河牌=未覆盖");
  BaselineInfo one;
  one.method = "m";
  one.baseline_version = "b";
  one.streets = {{"flop", "F", "s", true}};
  EXPECT_EQ(baseline_coverage_text(one), "m · b · F=s");
}

// Seven elements give four rows. The cell without a street, the one whose street is 7 and the bare
// string are skipped, because a row needs a street text; other faults only cost the member
// concerned.
TEST(HeatmapAnswer, CellsWithoutStreetTextAreSkippedOthersTakeFallbacks) {
  auto rows = collect_street_stat_rows(J(R"([
      {"street": "flop", "samples": -3, "avg_ev_loss_bb": "x"},
      {"samples": 5},
      {"street": 7, "samples": 5},
      {"street": "turn", "samples": 12.0, "greyed_out": "no"},
      {"street": "river", "samples": 18446744073709551615, "avg_ev_loss_bb": -1, "greyed_out": false},
      "preflop",
      {"street": "preflop", "samples": 4, "avg_ev_loss_bb": 0.5, "greyed_out": true}])"));
  ASSERT_EQ(rows.size(), 4u);
  // Neither -3 nor "x" is usable, so both become 0. A missing greyed_out counts as true.
  EXPECT_EQ(rows[0], (StreetStatRow{"flop", 0, 0.0, true}));
  // 12.0 is a whole number but written as a decimal, so it is no count and gives 0. "no" is not a
  // boolean, so greyed_out falls back to true, not false.
  EXPECT_EQ(rows[1], (StreetStatRow{"turn", 0, 0.0, true}));
  // 18446744073709551615 is 2^64 - 1, the largest uint64. A detour through double would round it
  // and a signed 64-bit integer cannot hold it, so this row pins down an unsigned path. The
  // negative loss is kept as it is.
  EXPECT_EQ(rows[2], (StreetStatRow{"river", std::numeric_limits<std::uint64_t>::max(), -1.0, false}));
  EXPECT_EQ(rows[3], (StreetStatRow{"preflop", 4, 0.5, true}));

  EXPECT_TRUE(collect_street_stat_rows(J("{}")).empty());
  EXPECT_TRUE(collect_street_stat_rows(J("null")).empty());
  // A value built in code (signed integer kind) counts like a parsed one.
  json::Value cell = json::Value::object();
  cell["street"] = "flop";
  cell["samples"] = 9;
  ASSERT_TRUE(parse_street_stat_row(cell));
  EXPECT_EQ(parse_street_stat_row(cell)->samples, 9u);
}

// ----- strict records -----

TEST(CourseAnswer, ObjectAndPositionalForms) {
  ScenarioJson s1{"s1", "开局", "note", "preflop", 0.5f};
  // The positional form below gives this scenario four elements, so its 0.0 is the default for an
  // absent difficulty.
  ScenarioJson s0{"s0", "L", "N", "river", 0.0f};
  // A record may be an object or an array in member order. Unknown members are ignored, but names
  // are case-sensitive ("ID" does not count as id), and null replaces neither a text nor a list. A
  // fault inside a scenario names the inner struct: three elements are refused as "ScenarioJson
  // with 5 elements", although four are accepted because difficulty may be left out.
  std::vector<Case<CourseJson>> cases = {
      {R"({"id": "c", "title": "T", "subtitle": "S", "scenarios": []})", CourseJson{"c", "T", "S", {}}},
      {R"(["c", "T", "S", []])", CourseJson{"c", "T", "S", {}}},
      {R"({"id": "c", "title": "T", "subtitle": "S", "extra": {"deep": [null]},
           "scenarios": [{"id": "s1", "label": "开局", "note": "note", "street": "preflop", "difficulty": 0.5},
                         ["s0", "L", "N", "river"]]})",
       CourseJson{"c", "T", "S", {s1, s0}}},
      {R"(["c", "T"])", std::nullopt, "struct CourseJson with 4 elements"},
      {R"(["c", "T", "S", [], 1])", std::nullopt, "struct CourseJson with 4 elements"},
      {R"({"id": "c", "title": "T", "subtitle": "S"})", std::nullopt, "scenarios"},
      {R"({"id": null, "title": "T", "subtitle": "S", "scenarios": []})", std::nullopt, nullptr},
      {R"({"id": "c", "title": "T", "subtitle": "S", "scenarios": null})", std::nullopt, nullptr},
      {R"({"ID": "c", "title": "T", "subtitle": "S", "scenarios": []})", std::nullopt, "id"},
      {"null", std::nullopt, "struct CourseJson"},
      {R"("c")", std::nullopt, "struct CourseJson"},
      {R"(["c", "T", "S", [["s", "l", "n"]]])", std::nullopt, "struct ScenarioJson with 5 elements"},
  };
  check_cases(cases, [](const json::Value& v) { return read_api_record<CourseJson>(v); });
  // The length in the error is the number of elements present.
  auto two = read_api_record<CourseJson>(J(R"(["c", "T"])"));
  ASSERT_FALSE(two.ok());
  // The expected piece of the message, "struct CourseJson with 4 elements", holds no 2, so the
  // digit has to come from another part of the text.
  EXPECT_NE(two.error().find('2'), std::string::npos) << two.error();
}

TEST(ScenarioAnswer, Difficulty) {
  // Difficulty may be absent and is then 0, but once present it must be a number: null and "1" are
  // refused. The integer 3 is accepted as 3.0f, and 0.1 must come out equal to the float 0.1f. The
  // street is not held to known names, as "any text" passes.
  std::vector<Case<ScenarioJson>> cases = {
      {R"({"id": "a", "label": "b", "note": "c", "street": "flop"})", ScenarioJson{"a", "b", "c", "flop", 0.0f}},
      {R"({"id": "a", "label": "b", "note": "c", "street": "flop", "difficulty": 3})",
       ScenarioJson{"a", "b", "c", "flop", 3.0f}},
      {R"({"id": "a", "label": "b", "note": "c", "street": "flop", "difficulty": 0.1})",
       ScenarioJson{"a", "b", "c", "flop", 0.1f}},
      {R"({"id": "a", "label": "b", "note": "c", "street": "any text"})", ScenarioJson{"a", "b", "c", "any text", 0}},
      {R"({"id": "a", "label": "b", "note": "c", "street": "flop", "difficulty": null})", std::nullopt, nullptr},
      {R"({"id": "a", "label": "b", "note": "c", "street": "flop", "difficulty": "1"})", std::nullopt, nullptr},
      {R"({"id": "a", "label": "b", "street": "flop"})", std::nullopt, "note"},
  };
  check_cases(cases, [](const json::Value& v) { return read_api_record<ScenarioJson>(v); });
}

TEST(CourseAnswer, CatalogueComesFromTheCoursesMember) {
  auto ok = read_courses_answer(J(R"({"courses": [["c", "T", "S", []]], "version": 2})"));
  ASSERT_TRUE(ok.ok()) << ok.error();
  // Guards the [0] below, which would be out of range on an empty list.
  ASSERT_EQ(ok->size(), 1u);
  EXPECT_EQ((*ok)[0].id, "c");
  auto empty = read_courses_answer(J(R"({"courses": []})"));
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());
  // Besides wrong shapes, the last text has one good course followed by a 5: a single bad element
  // refuses the whole catalogue instead of being skipped.
  for (const char* bad : {"{}", R"({"courses": {}})", R"({"courses": null})", "[]", "null",
                          R"({"courses": [["c", "T", "S", []], 5]})"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(read_courses_answer(J(bad)).ok());
  }
}

TEST(TodayAnswer, MembersMayBeMissingButNotMistyped) {
  // Shared by the object and the positional case below. Both give four values, so the fifth member
  // stays nullopt.
  TodayFocus focus{"cbet", "持续下注", "r", "h", std::nullopt};
  // Unlike a course, this record accepts a short array, even []. A null focus means absent, yet
  // null actions are refused, since a list may be missing but not null. A count must be a
  // non-negative integer literal: 12.0 and 1e3 fail although they are whole numbers. One bad
  // action, the 7 after a good one, refuses the whole answer.
  std::vector<Case<TodayJson>> cases = {
      {"{}", TodayJson{}},
      {"[]", TodayJson{}},
      {R"({"focus": null})", TodayJson{}},
      {R"({"fallback": true, "focus": {"key": "cbet", "label": "持续下注", "reason": "r", "headline": "h"},
           "actions": [{"kind": "match", "count": 12}, ["drill", "flop"], {"street": null}]})",
       TodayJson{true, focus, {{"match", std::nullopt, 12u}, {"drill", "flop", std::nullopt}, {}}}},
      {R"([false, ["cbet", "持续下注", "r", "h"]])", TodayJson{false, focus, {}}},
      {R"({"actions": null})", std::nullopt, nullptr},
      {R"({"actions": {}})", std::nullopt, nullptr},
      {R"({"fallback": 1})", std::nullopt, nullptr},
      {R"({"focus": 5})", std::nullopt, "struct TodayFocus"},
      {R"([null, null, [], 4, 5])", std::nullopt, "struct TodayJson with 3 elements"},
      {R"({"actions": [{"count": 12.0}]})", std::nullopt, nullptr},
      {R"({"actions": [{"count": -1}]})", std::nullopt, nullptr},
      {R"({"actions": [{"count": 1e3}]})", std::nullopt, nullptr},
      {R"({"actions": [{"kind": "match"}, 7]})", std::nullopt, "struct TodayAction"},
      {"null", std::nullopt, "struct TodayJson"},
  };
  check_cases(cases, [](const json::Value& v) { return read_today(v); });
}

TEST(BenchmarkAnswer, WholeAnswerMustBeAnArray) {
  // One list mixes the object form, a short positional form and an empty object. Each still yields
  // a row, with nullopt for what was not given.
  auto rows = read_benchmark_rows(J(R"([{"tier": "白银", "approx": "NL10", "desc": "d"}, ["黄金"], {}])"));
  ASSERT_TRUE(rows.ok()) << rows.error();
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ((*rows)[0], (BenchmarkRow{"白银", "NL10", "d"}));
  EXPECT_EQ((*rows)[1], (BenchmarkRow{"黄金", std::nullopt, std::nullopt}));
  EXPECT_EQ((*rows)[2], BenchmarkRow{});
  // In the last text a row has four elements for three members: too few are accepted, too many are
  // not.
  for (const char* bad : {R"({"rows": []})", "null", R"([{"tier": 1}])", R"([["a", "b", "c", "d"]])"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(read_benchmark_rows(J(bad)).ok());
  }
}

TEST(RatingHistoryAnswer, Cases) {
  // The decimals used here have exact binary forms, so comparing the records with == is reliable.
  RatingEvent full{1700000000u, "2026-W51", 1500.0, 1512.5, 12.5, 40u, "稳"};
  // Integers are accepted for ratings (1500 gives 1500.0), but timestamps need integer literals,
  // so 1e9 is refused like 17.5. In [[1500], [[1, "p"]]] the outer slots are current and events;
  // the inner arrays fill rating, then ts and period, and leave the rest nullopt. An empty array
  // among the events gives an empty event and is not skipped.
  std::vector<Case<RatingHistoryJson>> cases = {
      {"{}", RatingHistoryJson{}},
      {R"({"current": null})", RatingHistoryJson{}},
      {R"({"current": {"rating": 1500, "rd": 80.5, "tier": "白银"}, "junk": null})",
       RatingHistoryJson{RatingCurrent{1500.0, 80.5, "白银"}, {}}},
      {R"({"events": [{"ts": 1700000000, "period": "2026-W51", "before": 1500, "after": 1512.5, "delta": 12.5,
                       "effective_decisions": 40, "summary": "稳"}, []]})",
       RatingHistoryJson{std::nullopt, {full, RatingEvent{}}}},
      {R"([[1500], [[1, "p"]]])",
       RatingHistoryJson{RatingCurrent{1500.0, std::nullopt, std::nullopt}, {RatingEvent{1u, "p", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}}}},
      {R"({"events": null})", std::nullopt, nullptr},
      {R"({"events": [{"ts": 1e9}]})", std::nullopt, nullptr},
      {R"({"events": [{"ts": 17.5}]})", std::nullopt, nullptr},
      {R"({"events": [{"effective_decisions": -1}]})", std::nullopt, nullptr},
      {R"({"current": {"rating": "1500"}})", std::nullopt, nullptr},
      {R"([null, [], 3])", std::nullopt, "struct RatingHistoryJson with 2 elements"},
      {R"({"current": 1})", std::nullopt, "struct RatingCurrent"},
      {R"({"events": ["x"]})", std::nullopt, "struct RatingEvent"},
  };
  check_cases(cases, [](const json::Value& v) { return read_rating_history(v); });
}

TEST(WeeklyAnswer, Cases) {
  // Widening goes one way: bb100 given as 5 reads as 5.0, but hands given as 3.0 is refused.
  // leaks_resolved mixes both record forms, and resolved_at may be missing though not negative. In
  // the nine-element array the first element, 1, is also the wrong type for start; the expected
  // error is still about the length, so that takes precedence over member types.
  std::vector<Case<WeeklyJson>> cases = {
      {"{}", WeeklyJson{}},
      {R"({"start": "2026-12-14", "end": "2026-12-20", "hands": 320, "bb100": 5, "rating_delta": -3.5,
           "leaks_improved": [{"key": "flop_cbet", "before": 2, "after": 0.5}],
           "leaks_resolved": [["river_bluff"], {"key": "x", "resolved_at": 1766000000}],
           "next": ["多练转牌", "少跟注"]})",
       WeeklyJson{"2026-12-14", "2026-12-20", 320u, 5.0, -3.5,
                  {{"flop_cbet", 2.0, 0.5}}, {{"river_bluff", std::nullopt}, {"x", 1766000000u}},
                  {"多练转牌", "少跟注"}}},
      {R"({"next": ["a", 1]})", std::nullopt, nullptr},
      {R"({"next": null})", std::nullopt, nullptr},
      {R"({"hands": 3.0})", std::nullopt, nullptr},
      {R"({"leaks_resolved": [{"resolved_at": -5}]})", std::nullopt, nullptr},
      {R"({"leaks_improved": [5]})", std::nullopt, "struct LeakImproved"},
      {R"({"leaks_resolved": ["k"]})", std::nullopt, "struct LeakResolved"},
      {"[1,2,3,4,5,6,7,8,9]", std::nullopt, "struct WeeklyJson with 8 elements"},
      {"true", std::nullopt, "struct WeeklyJson"},
  };
  check_cases(cases, [](const json::Value& v) { return read_weekly(v); });
}

TEST(LeakMapAnswer, Cases) {
  // The count n refuses 12.0, while ev_loss_bb100 takes the integer 7 as 7.0. Six numbers in a
  // cell must be reported as a wrong length even though the first is no street text either. The
  // piece "with 1 element" would also match a plural, because only a substring is sought.
  std::vector<Case<LeakMapJson>> cases = {
      {"{}", LeakMapJson{}},
      {R"({"cells": [["flop", "srp"]]})", LeakMapJson{{{"flop", "srp", std::nullopt, std::nullopt, std::nullopt}}}},
      {R"({"cells": [{"street": "turn", "scenario": "3bp", "attribution": "overfold", "n": 12,
                      "ev_loss_bb100": 7, "other": {}}]})",
       LeakMapJson{{{"turn", "3bp", "overfold", 12u, 7.0}}}},
      {R"({"cells": [{"n": 12.0}]})", std::nullopt, nullptr},
      {R"({"cells": null})", std::nullopt, nullptr},
      {R"({"cells": [[1, 2, 3, 4, 5, 6]]})", std::nullopt, "struct LeakCell with 5 elements"},
      {R"({"cells": ["flop"]})", std::nullopt, "struct LeakCell"},
      {R"([[], []])", std::nullopt, "struct LeakMapJson with 1 element"},
      {"3", std::nullopt, "struct LeakMapJson"},
  };
  check_cases(cases, [](const json::Value& v) { return read_leak_map(v); });
}

TEST(ListReader, RefusesEverythingButAnArray) {
  // The last text is a JSON string whose content looks like an array; it must be refused and not
  // parsed a second time.
  for (const char* bad : {"null", "{}", "1", "\"[]\""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(read_api_list<BenchmarkRow>(J(bad)).ok());
    EXPECT_FALSE(read_course_list(J(bad)).ok());
  }
  auto none = read_course_list(J("[]"));
  // An empty list is a valid answer and must not be confused with a refused one.
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

}  // namespace

// ----- lenient readers of the insights answers -----

TEST(StatsOverviewAnswer, CountsMustBeNonNegativeIntegers) {
  struct Row {
    const char* json;
    StatsOverview expected;
  };
  // Each member falls back to 0 by itself: in the third row four unusable counts leave the loss of
  // 2 intact. 12.0 is no count here either, while the loss accepts integers. A root that is an
  // array counts as an answer without members.
  const Row rows[] = {
      {"{}", {0, 0, 0, 0, 0.0}},
      {R"({"total": 148, "green": 96, "yellow": 34, "red": 18, "avg_ev_loss_bb": 0.42})", {148, 96, 34, 18, 0.42}},
      {R"({"total": -3, "green": 12.0, "yellow": "7", "red": null, "avg_ev_loss_bb": 2})", {0, 0, 0, 0, 2.0}},
      {R"({"avg_ev_loss_bb": "0.4", "top_leaks": [["flop_over_fold", 3]]})", {0, 0, 0, 0, 0.0}},
      {"[1, 2, 3]", {0, 0, 0, 0, 0.0}},
  };
  for (const auto& r : rows) EXPECT_EQ(read_stats_overview(J(r.json)), r.expected) << r.json;
}

TEST(RatingSummaryAnswer, MembersStayAbsentWhenMissingOrMistyped) {
  struct Row {
    const char* json;
    RatingSummary expected;
  };
  // Here a fallback is nullopt and not 0, so a missing rating cannot pass for a real zero. The
  // last three members come from the nested status object. When status is plain text, as in the
  // last row, only those three are lost and the rating of 1400 stays.
  const Row rows[] = {
      {"{}", {}},
      {R"({"rating": 1512.4, "rd": 88, "effective": 148,
           "status": {"kind": "calibrating", "remaining": 352, "dan": "白银 II"}})",
       {1512.4, 88.0, 148, std::string("calibrating"), 352, std::string("白银 II")}},
      {R"({"rating": "1500", "rd": null, "effective": -1, "status": {"kind": 3, "remaining": 1.5}})",
       {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
      {R"({"rating": 1400, "status": "active"})", {1400.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                   std::nullopt}},
  };
  for (const auto& r : rows) EXPECT_EQ(read_rating_summary(J(r.json)), r.expected) << r.json;
}

TEST(LeakTrendAnswer, PointsInOrderAndBucketDefaults) {
  struct Row {
    const char* json;
    LeakTrend expected;
  };
  // Each series element yields a point, with 0.0 for an empty object, a text value or the bare 7,
  // so five elements stay five points in their order. A series that is an object yields none. In
  // the bucket a missing position becomes "-", while street and attribution become empty.
  const Row rows[] = {
      {"{}", {{}, {"", "-", ""}}},
      {R"({"series": [{"avg_ev_loss_bb": 2}, {"avg_ev_loss_bb": 1.2}, {}, {"avg_ev_loss_bb": "x"}, 7],
           "bucket": {"street": "river", "position": "BTN", "attribution": "over_fold"}})",
       {{2.0, 1.2, 0.0, 0.0, 0.0}, {"river", "BTN", "over_fold"}}},
      {R"({"series": {"avg_ev_loss_bb": 1}, "bucket": {"street": 1, "attribution": "missed_value"}})",
       {{}, {"", "-", "missed_value"}}},
  };
  for (const auto& r : rows) EXPECT_EQ(read_leak_trend(J(r.json)), r.expected) << r.json;
}

// ----- answers the home, insights and range-chart pages keep -----

TEST(OverviewAnswer, TotalGivenAndTheFirstTopLeak) {
  struct Row {
    const char* json;
    bool total_given;
    std::optional<OverviewLeak> top_leak;
  };
  // A total of 0 counts as given, which tells a real zero from a missing one; 12.5 and -1 do not
  // count. The first top leak wins by place, not by size: over_fold with 3 is taken ahead of
  // passive_line with 9. Within that pair a mistyped name becomes empty and an unusable count
  // nullopt, but a first entry that is no array gives no leak at all.
  const Row rows[] = {
      {R"({"total": 0})", true, std::nullopt},
      {R"({"total": 12.5})", false, std::nullopt},
      {R"({"total": -1, "top_leaks": []})", false, std::nullopt},
      {R"({"top_leaks": [["over_fold", 3], ["passive_line", 9]]})", false, OverviewLeak{"over_fold", 3}},
      {R"({"top_leaks": [["over_fold"]]})", false, OverviewLeak{"over_fold", std::nullopt}},
      {R"({"top_leaks": [[3, -1]]})", false, OverviewLeak{"", std::nullopt}},
      {R"({"top_leaks": ["over_fold"]})", false, std::nullopt},
      {R"({"top_leaks": {"a": 1}})", false, std::nullopt},
      {"[[1]]", false, std::nullopt},
  };
  for (const auto& r : rows) {
    OverviewAnswer got = read_overview_answer(J(r.json));
    EXPECT_EQ(got.total_given, r.total_given) << r.json;
    EXPECT_EQ(got.top_leak, r.top_leak) << r.json;
    // Both readers must agree on the shared figures for the same text, including the malformed
    // ones.
    EXPECT_EQ(got.stats, read_stats_overview(J(r.json))) << r.json;
  }
}

TEST(DiagnosisAnswer, EveryTop3EntryInOrderWithMistypedMembersEmpty) {
  Diagnosis d = read_diagnosis(J(R"({"top3": [
      {"street": "flop", "label": "c-bet", "ev_loss_bb100": 8.5, "n": 9},
      {"street": 3, "label": null, "n": 6.0},
      7]})"));
  ASSERT_EQ(d.top3.size(), 3u);
  EXPECT_EQ(d.top3[0], (DiagnosisItem{"flop", "c-bet", 8.5, 9}));
  // The fallbacks differ by member: texts become empty and a missing loss is 0.0, but the count
  // 6.0 becomes nullopt.
  EXPECT_EQ(d.top3[1], (DiagnosisItem{"", "", 0.0, std::nullopt}));
  // The bare 7 still takes a slot, so the items keep the places they had in the answer.
  EXPECT_EQ(d.top3[2], DiagnosisItem{});
  for (const char* none : {R"({"top3": {"n": 9}})", "[1, 2]", "{}"}) EXPECT_TRUE(read_diagnosis(J(none)).top3.empty()) << none;
}

TEST(PreflopStatsAnswer, RecordsBySpotAndClassSkippingWhatIsNotAnObject) {
  PreflopStats s = read_preflop_stats(J(R"({"charts": {
      "UTG": {"72o": {"n": 4, "raise": 3.5, "call": 1, "fold": "2", "ev_loss": 1.25}, "AA": 3},
      "BTN": 7}})"));
  const PreflopRecord* r = s.find("UTG", "72o");
  // Must stop the test here, because the lines below dereference r.
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->n, 4u);
  EXPECT_EQ(r->raise, 0u);  // a decimal is no count
  // The single JSON member "raise" feeds both fields: the count needs an integer and gives 0 for
  // 3.5, while the amount takes any number. For "call" the integer 1 satisfies both.
  EXPECT_EQ(r->raise_amount, 3.5);
  EXPECT_EQ(r->call, 1u);
  EXPECT_EQ(r->call_amount, 1.0);
  EXPECT_EQ(r->fold, 0u);
  EXPECT_EQ(r->ev_loss, 1.25);
  // Three ways to find nothing, each giving null: a class whose record is the number 3, a spot
  // whose chart is the number 7, and a spot that was not sent.
  EXPECT_EQ(s.find("UTG", "AA"), nullptr);
  EXPECT_EQ(s.find("BTN", "72o"), nullptr);
  EXPECT_EQ(s.find("MP", "72o"), nullptr);
  EXPECT_TRUE(read_preflop_stats(J(R"({"charts": [1]})")).charts.empty());
}
