#pragma once
// The server's JSON answers as typed records.
//
// The account, baseline, heat-map, overview, rating-summary and leak-trend readers are lenient: a
// member that is missing or of another type takes its fallback. The other records are read strictly by the record layer, from an object
// by key (unknown keys skipped) or from an array by position; one bad member or element makes the
// whole answer unreadable, there is no partial result.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"
#include "util/result.hpp"

namespace quarro::api {

// ----- lenient answers ------------------------------------------------------------------------

struct MeInfo {
  std::string user_id;
  std::optional<std::string> nickname;  // from "profile"; an empty string counts as present
  std::optional<std::string> level;

  bool operator==(const MeInfo&) const = default;
};

struct BaselineStreet {
  std::string street;
  std::string label;
  std::string source;
  bool covered = false;

  bool operator==(const BaselineStreet&) const = default;
};

struct BaselineInfo {
  std::vector<BaselineStreet> streets;
  std::string baseline_version;
  std::string strategy_kind;
  std::string method;
  double a_max = 0.0;  // verdict gates in big blinds: loss up to a_max is an A, up to b_max a B
  double b_max = 0.0;

  bool operator==(const BaselineInfo&) const = default;
};

struct StreetStatRow {
  std::string street;
  std::uint64_t samples = 0;
  double avg_ev_loss_bb = 0.0;
  bool greyed_out = true;

  bool operator==(const StreetStatRow&) const = default;
};

MeInfo parse_me(const json::Value& answer);
// Nothing when "streets" is missing or not an array.
std::optional<BaselineInfo> parse_baseline(const json::Value& answer);
BaselineStreet parse_baseline_street(const json::Value& element);
// One row per element, never skipping; a value that is not an array gives no rows.
std::vector<BaselineStreet> collect_baseline_streets(const json::Value& elements);
// "{method} · {baseline_version}" followed by " · " and the street items joined by " / ".
std::string baseline_coverage_text(const BaselineInfo& info);
// "{label}={source}" for a covered street, else "{label}=未覆盖".
std::string format_coverage_item(const BaselineStreet& street);
// Nothing for an element without a "street" string.
std::optional<StreetStatRow> parse_street_stat_row(const json::Value& element);
// The accepted rows in order; a value that is not an array gives no rows.
std::vector<StreetStatRow> collect_street_stat_rows(const json::Value& cells);

// The stats-overview answer (GET /api/v1/stats/overview): counts that are missing, negative or not
// integers read 0, a missing average reads 0.
struct OverviewLeak {
  std::string text;                    // empty when not a string
  std::optional<std::uint64_t> count;  // none when missing or not a non-negative integer

  bool operator==(const OverviewLeak&) const = default;
};
struct StatsOverview {
  std::uint64_t total = 0;
  std::uint64_t green = 0;
  std::uint64_t yellow = 0;
  std::uint64_t red = 0;
  double avg_ev_loss_bb = 0.0;

  bool operator==(const StatsOverview&) const = default;
};
// The whole overview answer as the pages use it: the counts, whether "total" was given at all
// (the home page shows no data without it) and the first of "top_leaks" ([text, count]), when
// that is a non-empty array led by an array.
struct OverviewAnswer {
  StatsOverview stats;
  bool total_given = false;
  std::optional<OverviewLeak> top_leak;

  bool operator==(const OverviewAnswer&) const = default;
};

// The rating-summary answer (GET /api/v1/rating). Every member is kept as it came (absent when
// missing or of another type): the insights page and the progress page apply different defaults.
struct RatingSummary {
  std::optional<double> rating;
  std::optional<double> rd;
  std::optional<std::uint64_t> effective;
  // Members of the object "status".
  std::optional<std::string> status_kind;
  std::optional<std::uint64_t> remaining;
  std::optional<std::string> dan;

  bool operator==(const RatingSummary&) const = default;
};

// The leak-trend answer (GET /api/v1/leak_trend): the daily average EV loss of the user's weakest
// bucket, oldest first, and that bucket.
struct LeakTrendBucket {
  std::string street;           // empty when missing
  std::string position = "-";   // "-" when missing
  std::string attribution;      // empty when missing

  bool operator==(const LeakTrendBucket&) const = default;
};
struct LeakTrend {
  std::vector<double> series;  // one value per point; a point without a number reads 0
  LeakTrendBucket bucket;

  bool operator==(const LeakTrend&) const = default;
};

// The diagnosis answer (GET /api/v1/diagnosis): its "top3" items in order.
struct DiagnosisItem {
  std::string street;                  // empty when missing
  std::string label;                   // empty when missing
  double ev_loss_bb100 = 0.0;          // 0 when missing
  std::optional<std::uint64_t> n;      // the sample, none when missing or not a count
  bool operator==(const DiagnosisItem&) const = default;
};
struct Diagnosis {
  std::vector<DiagnosisItem> top3;
  bool operator==(const Diagnosis&) const = default;
};

// The preflop-statistics answer (GET /api/v1/preflop_stats): "charts" -> spot -> hand class -> the
// user's record there. Steps that are not objects are left out.
struct PreflopRecord {
  std::optional<std::uint64_t> n;
  // The action counts; those that are not non-negative integers read 0.
  std::uint64_t raise = 0, call = 0, fold = 0;
  // The same members as numbers (a decimal count still counts in a rate); not a number reads 0.
  double raise_amount = 0.0, call_amount = 0.0;
  double ev_loss = 0.0;
  bool operator==(const PreflopRecord&) const = default;
};
struct PreflopStats {
  std::map<std::string, std::map<std::string, PreflopRecord>> charts;
  // The record of a class in a spot, or none.
  const PreflopRecord* find(const std::string& spot, const std::string& hand) const;
  bool operator==(const PreflopStats&) const = default;
};

StatsOverview read_stats_overview(const json::Value& answer);
OverviewAnswer read_overview_answer(const json::Value& answer);
Diagnosis read_diagnosis(const json::Value& answer);
PreflopStats read_preflop_stats(const json::Value& answer);
RatingSummary read_rating_summary(const json::Value& answer);
// A "series" that is not an array gives no points.
LeakTrend read_leak_trend(const json::Value& answer);

// ----- strict answers -------------------------------------------------------------------------

struct ScenarioJson {
  std::string id;
  std::string label;
  std::string note;
  std::string street;
  float difficulty = 0.0f;

  bool operator==(const ScenarioJson&) const = default;
};
inline auto json_fields(json::Tag<ScenarioJson>) {
  return json::fields("ScenarioJson", json::field("id", &ScenarioJson::id),
                      json::field("label", &ScenarioJson::label), json::field("note", &ScenarioJson::note),
                      json::field("street", &ScenarioJson::street),
                      json::defaulted("difficulty", &ScenarioJson::difficulty));
}

struct CourseJson {
  std::string id;
  std::string title;
  std::string subtitle;
  std::vector<ScenarioJson> scenarios;

  bool operator==(const CourseJson&) const = default;
};
inline auto json_fields(json::Tag<CourseJson>) {
  return json::fields("CourseJson", json::field("id", &CourseJson::id), json::field("title", &CourseJson::title),
                      json::field("subtitle", &CourseJson::subtitle),
                      json::field("scenarios", &CourseJson::scenarios));
}

struct TodayFocus {
  std::optional<std::string> key;
  std::optional<std::string> label;
  std::optional<std::string> reason;
  std::optional<std::string> headline;
  std::optional<std::string> hint;

  bool operator==(const TodayFocus&) const = default;
};
inline auto json_fields(json::Tag<TodayFocus>) {
  return json::fields("TodayFocus", json::defaulted("key", &TodayFocus::key),
                      json::defaulted("label", &TodayFocus::label), json::defaulted("reason", &TodayFocus::reason),
                      json::defaulted("headline", &TodayFocus::headline), json::defaulted("hint", &TodayFocus::hint));
}

struct TodayAction {
  std::optional<std::string> kind;  // "match" for practice games, anything else a drill set
  std::optional<std::string> street;
  std::optional<std::uint64_t> count;

  bool operator==(const TodayAction&) const = default;
};
inline auto json_fields(json::Tag<TodayAction>) {
  return json::fields("TodayAction", json::defaulted("kind", &TodayAction::kind),
                      json::defaulted("street", &TodayAction::street), json::defaulted("count", &TodayAction::count));
}

struct TodayJson {
  std::optional<bool> fallback;
  std::optional<TodayFocus> focus;
  std::vector<TodayAction> actions;

  bool operator==(const TodayJson&) const = default;
};
inline auto json_fields(json::Tag<TodayJson>) {
  return json::fields("TodayJson", json::defaulted("fallback", &TodayJson::fallback),
                      json::defaulted("focus", &TodayJson::focus), json::defaulted("actions", &TodayJson::actions));
}

struct BenchmarkRow {
  std::optional<std::string> tier;
  std::optional<std::string> approx;
  std::optional<std::string> desc;

  bool operator==(const BenchmarkRow&) const = default;
};
inline auto json_fields(json::Tag<BenchmarkRow>) {
  return json::fields("BenchmarkRow", json::defaulted("tier", &BenchmarkRow::tier),
                      json::defaulted("approx", &BenchmarkRow::approx), json::defaulted("desc", &BenchmarkRow::desc));
}

struct RatingCurrent {
  std::optional<double> rating;
  std::optional<double> rd;
  std::optional<std::string> tier;

  bool operator==(const RatingCurrent&) const = default;
};
inline auto json_fields(json::Tag<RatingCurrent>) {
  return json::fields("RatingCurrent", json::defaulted("rating", &RatingCurrent::rating),
                      json::defaulted("rd", &RatingCurrent::rd), json::defaulted("tier", &RatingCurrent::tier));
}

struct RatingEvent {
  std::optional<std::uint64_t> ts;
  std::optional<std::string> period;
  std::optional<double> before;
  std::optional<double> after;
  std::optional<double> delta;
  std::optional<std::uint64_t> effective_decisions;
  std::optional<std::string> summary;

  bool operator==(const RatingEvent&) const = default;
};
inline auto json_fields(json::Tag<RatingEvent>) {
  return json::fields("RatingEvent", json::defaulted("ts", &RatingEvent::ts),
                      json::defaulted("period", &RatingEvent::period), json::defaulted("before", &RatingEvent::before),
                      json::defaulted("after", &RatingEvent::after), json::defaulted("delta", &RatingEvent::delta),
                      json::defaulted("effective_decisions", &RatingEvent::effective_decisions),
                      json::defaulted("summary", &RatingEvent::summary));
}

struct RatingHistoryJson {
  std::optional<RatingCurrent> current;
  std::vector<RatingEvent> events;

  bool operator==(const RatingHistoryJson&) const = default;
};
inline auto json_fields(json::Tag<RatingHistoryJson>) {
  return json::fields("RatingHistoryJson", json::defaulted("current", &RatingHistoryJson::current),
                      json::defaulted("events", &RatingHistoryJson::events));
}

struct LeakImproved {
  std::optional<std::string> key;  // street key and tag joined by "_", or a tag alone
  std::optional<double> before;
  std::optional<double> after;

  bool operator==(const LeakImproved&) const = default;
};
inline auto json_fields(json::Tag<LeakImproved>) {
  return json::fields("LeakImproved", json::defaulted("key", &LeakImproved::key),
                      json::defaulted("before", &LeakImproved::before), json::defaulted("after", &LeakImproved::after));
}

struct LeakResolved {
  std::optional<std::string> key;
  std::optional<std::uint64_t> resolved_at;

  bool operator==(const LeakResolved&) const = default;
};
inline auto json_fields(json::Tag<LeakResolved>) {
  return json::fields("LeakResolved", json::defaulted("key", &LeakResolved::key),
                      json::defaulted("resolved_at", &LeakResolved::resolved_at));
}

struct WeeklyJson {
  std::optional<std::string> start;
  std::optional<std::string> end;
  std::optional<std::uint64_t> hands;
  std::optional<double> bb100;
  std::optional<double> rating_delta;
  std::vector<LeakImproved> leaks_improved;
  std::vector<LeakResolved> leaks_resolved;
  std::vector<std::string> next;

  bool operator==(const WeeklyJson&) const = default;
};
inline auto json_fields(json::Tag<WeeklyJson>) {
  return json::fields("WeeklyJson", json::defaulted("start", &WeeklyJson::start),
                      json::defaulted("end", &WeeklyJson::end), json::defaulted("hands", &WeeklyJson::hands),
                      json::defaulted("bb100", &WeeklyJson::bb100),
                      json::defaulted("rating_delta", &WeeklyJson::rating_delta),
                      json::defaulted("leaks_improved", &WeeklyJson::leaks_improved),
                      json::defaulted("leaks_resolved", &WeeklyJson::leaks_resolved),
                      json::defaulted("next", &WeeklyJson::next));
}

struct LeakCell {
  std::optional<std::string> street;
  std::optional<std::string> scenario;
  std::optional<std::string> attribution;
  std::optional<std::uint64_t> n;
  std::optional<double> ev_loss_bb100;

  bool operator==(const LeakCell&) const = default;
};
inline auto json_fields(json::Tag<LeakCell>) {
  return json::fields("LeakCell", json::defaulted("street", &LeakCell::street),
                      json::defaulted("scenario", &LeakCell::scenario),
                      json::defaulted("attribution", &LeakCell::attribution), json::defaulted("n", &LeakCell::n),
                      json::defaulted("ev_loss_bb100", &LeakCell::ev_loss_bb100));
}

struct LeakMapJson {
  std::vector<LeakCell> cells;

  bool operator==(const LeakMapJson&) const = default;
};
inline auto json_fields(json::Tag<LeakMapJson>) {
  return json::fields("LeakMapJson", json::defaulted("cells", &LeakMapJson::cells));
}

// One strict record from an answer value; the error text names the record ("struct CourseJson").
template <class T>
Result<T> read_api_record(const json::Value& value) {
  return json::from_value<T>(value);
}

// The value must be an array; its elements are read in order, the first failing one fails the list.
template <class T>
Result<std::vector<T>> read_api_list(const json::Value& value) {
  return json::from_value<std::vector<T>>(value);
}

Result<std::vector<CourseJson>> read_course_list(const json::Value& value);
Result<std::vector<BenchmarkRow>> read_benchmark_rows(const json::Value& value);
// The catalogue of a Courses answer: its member "courses" (null when the answer is no object or
// lacks it, which is an error).
Result<std::vector<CourseJson>> read_courses_answer(const json::Value& answer);

inline Result<TodayJson> read_today(const json::Value& v) { return read_api_record<TodayJson>(v); }
inline Result<RatingHistoryJson> read_rating_history(const json::Value& v) {
  return read_api_record<RatingHistoryJson>(v);
}
inline Result<WeeklyJson> read_weekly(const json::Value& v) { return read_api_record<WeeklyJson>(v); }
inline Result<LeakMapJson> read_leak_map(const json::Value& v) { return read_api_record<LeakMapJson>(v); }

}  // namespace quarro::api
