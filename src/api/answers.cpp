/*
 * Turns JSON answers into typed structs, reading leniently: a member that is missing or has the
 * wrong type mostly becomes an empty string, a zero, a fallback or an empty optional instead of an
 * error. Small accessors do the lookup and type check, and the readers are built from them. A few
 * readers are stricter: the baseline needs its streets array, a statistics row needs its street,
 * and the course and benchmark lists go through read_api_list, which reports through a Result. The
 * parsers keep no state between calls.
 */
#include "api/answers.hpp"

#include <fmt/format.h>

namespace quarro::api {

namespace {

using json::member;

// Nothing is converted: a number under the key gives an empty string, just as a missing key does.
// Use text_or_none where the two must be told apart from real empty text.
std::string text_or_empty(const json::Value& v, const char* key) {
  const json::Value* m = member(v, key);
  return (m && m->is_string()) ? m->get<std::string>() : std::string();
}

// Takes a pointer so that the result of a member lookup can be passed straight in; a null object
// reads as no text.
std::optional<std::string> text_or_none(const json::Value* obj, const char* key) {
  if (!obj) return std::nullopt;
  const json::Value* m = member(*obj, key);
  if (m && m->is_string()) return m->get<std::string>();
  return std::nullopt;
}

double number_or(const json::Value* obj, const char* key, double fallback) {
  if (!obj) return fallback;
  const json::Value* m = member(*obj, key);
  return (m && m->is_number()) ? m->get<double>() : fallback;
}

// Only a real JSON boolean counts; 1 or "true" gives the fallback.
bool flag_or(const json::Value& v, const char* key, bool fallback) {
  const json::Value* m = member(v, key);
  return (m && m->is_boolean()) ? m->get<bool>() : fallback;
}

}  // namespace

MeInfo parse_me(const json::Value& answer) {
  MeInfo me;
  me.user_id = text_or_empty(answer, "user_id");
  const json::Value* profile = member(answer, "profile");
  // Without a profile object the nickname and level stay unset, while the user id is still
  // returned.
  if (profile && profile->is_object()) {
    me.nickname = text_or_none(profile, "nickname");
    me.level = text_or_none(profile, "level");
  }
  return me;
}

BaselineStreet parse_baseline_street(const json::Value& element) {
  BaselineStreet s;
  s.street = text_or_empty(element, "street");
  s.label = text_or_empty(element, "label");
  s.source = text_or_empty(element, "source");
  s.covered = flag_or(element, "covered", false);
  return s;
}

// Makes one row per element, even where fields are missing, so row i belongs to element i.
// Anything but an array gives no rows.
std::vector<BaselineStreet> collect_baseline_streets(const json::Value& elements) {
  std::vector<BaselineStreet> rows;
  if (!elements.is_array()) return rows;
  rows.reserve(elements.size());
  for (const json::Value& e : elements) rows.push_back(parse_baseline_street(e));
  return rows;
}

// Only a missing or non-array streets member yields no baseline. An empty array is accepted, and
// missing texts merely become empty.
std::optional<BaselineInfo> parse_baseline(const json::Value& answer) {
  const json::Value* streets = member(answer, "streets");
  if (!streets || !streets->is_array()) return std::nullopt;
  BaselineInfo info;
  info.streets = collect_baseline_streets(*streets);
  info.baseline_version = text_or_empty(answer, "baseline_version");
  info.strategy_kind = text_or_empty(answer, "strategy_kind");
  info.method = text_or_empty(answer, "method");
  const json::Value* gates = member(answer, "verdict_gates_bb");
  // Without this object both limits keep the defaults of BaselineInfo; inside it, a limit that is
  // missing or not a number is set to 0.0.
  if (gates && gates->is_object()) {
    info.a_max = number_or(gates, "a_max", 0.0);
    info.b_max = number_or(gates, "b_max", 0.0);
  }
  return info;
}

// A covered street with label "A" and source "x" gives "A=x"; an uncovered one gives "A=未覆盖", and
// its source is not shown.
std::string format_coverage_item(const BaselineStreet& street) {
  if (street.covered) return fmt::format("{}={}", street.label, street.source);
  return fmt::format("{}=未覆盖", street.label);
}

// Method "M", version "v1" and two streets give "M · v1 · A=x / B=未覆盖". The separator before the
// streets belongs to their own text, so an empty list ends cleanly at "M · v1".
std::string baseline_coverage_text(const BaselineInfo& info) {
  std::string streets;
  if (!info.streets.empty()) {
    streets = " · ";
    for (std::size_t i = 0; i < info.streets.size(); ++i) {
      if (i) streets += " / ";
      streets += format_coverage_item(info.streets[i]);
    }
  }
  return fmt::format("{} · {}{}", info.method, info.baseline_version, streets);
}

std::optional<StreetStatRow> parse_street_stat_row(const json::Value& element) {
  const json::Value* street = member(element, "street");
  if (!street || !street->is_string()) return std::nullopt;
  StreetStatRow row;
  row.street = street->get<std::string>();
  if (const json::Value* s = member(element, "samples")) {
    // Unsigned is tested first because a count above the signed 64-bit maximum does not fit the
    // second read. A negative or fractional value matches neither branch and leaves the default in
    // samples.
    if (s->is_number_unsigned())
      row.samples = s->get<std::uint64_t>();
    else if (s->is_number_integer() && s->get<std::int64_t>() >= 0)
      row.samples = static_cast<std::uint64_t>(s->get<std::int64_t>());
  }
  row.avg_ev_loss_bb = number_or(&element, "avg_ev_loss_bb", 0.0);
  // The fallback is true here, so a row whose flag is missing is treated as greyed out rather than
  // as reliable.
  row.greyed_out = flag_or(element, "greyed_out", true);
  return row;
}

// Cells without a street text are dropped, so unlike collect_baseline_streets the result can be
// shorter than the input and its indexes need not match.
std::vector<StreetStatRow> collect_street_stat_rows(const json::Value& cells) {
  std::vector<StreetStatRow> rows;
  if (!cells.is_array()) return rows;
  for (const json::Value& e : cells)
    if (auto row = parse_street_stat_row(e)) rows.push_back(std::move(*row));
  return rows;
}

namespace {

std::uint64_t count_or_zero(const json::Value& v, const char* key) {
  const json::Value* m = member(v, key);
  return m ? json::non_negative_integer(*m).value_or(0) : 0;
}

std::optional<double> number_or_none(const json::Value& v, const char* key) {
  const json::Value* m = member(v, key);
  if (m && m->is_number()) return m->get<double>();
  return std::nullopt;
}

// Keeps a missing or unusable count apart from a real 0, which count_or_zero folds together.
std::optional<std::uint64_t> count_or_none(const json::Value& v, const char* key) {
  const json::Value* m = member(v, key);
  return m ? json::non_negative_integer(*m) : std::nullopt;
}

}  // namespace

StatsOverview read_stats_overview(const json::Value& answer) {
  StatsOverview o;
  o.total = count_or_zero(answer, "total");
  o.green = count_or_zero(answer, "green");
  o.yellow = count_or_zero(answer, "yellow");
  o.red = count_or_zero(answer, "red");
  o.avg_ev_loss_bb = number_or(&answer, "avg_ev_loss_bb", 0.0);
  return o;
}

OverviewAnswer read_overview_answer(const json::Value& answer) {
  OverviewAnswer o;
  o.stats = read_stats_overview(answer);
  // stats.total is 0 both for a real zero and for an absent total; this flag tells the two apart.
  o.total_given = count_or_none(answer, "total").has_value();
  const json::Value* leaks = member(answer, "top_leaks");
  // Each leak is itself an array with the text first and the count second, as in ["x", 3], and
  // only the first leak is read. If that entry is an empty array, top_leak is still set, with
  // default text and no count.
  if (leaks && leaks->is_array() && !leaks->empty() && (*leaks)[0].is_array()) {
    const json::Value& first = (*leaks)[0];
    OverviewLeak leak;
    if (!first.empty() && first[0].is_string()) leak.text = first[0].get<std::string>();
    if (first.size() > 1) leak.count = json::non_negative_integer(first[1]);
    o.top_leak = std::move(leak);
  }
  return o;
}

// Elements are not filtered: one lacking a street or label still takes its place in top3 with
// empty text, and n stays empty when no count was given.
Diagnosis read_diagnosis(const json::Value& answer) {
  Diagnosis d;
  const json::Value* top3 = member(answer, "top3");
  if (!top3 || !top3->is_array()) return d;
  for (const json::Value& e : *top3) {
    DiagnosisItem item;
    item.street = text_or_none(&e, "street").value_or("");
    item.label = text_or_none(&e, "label").value_or("");
    item.ev_loss_bb100 = number_or_none(e, "ev_loss_bb100").value_or(0.0);
    item.n = count_or_none(e, "n");
    d.top3.push_back(std::move(item));
  }
  return d;
}

// Walks two levels of objects, from spot to hand to record, and skips values that are not objects
// at either level.
PreflopStats read_preflop_stats(const json::Value& answer) {
  PreflopStats stats;
  const json::Value* charts = member(answer, "charts");
  if (!charts || !charts->is_object()) return stats;
  for (const auto& [spot_key, spot] : charts->items()) {
    if (!spot.is_object()) continue;
    // This creates the spot's entry before any hand is read, so a spot with no usable hands is
    // still present, with an empty map.
    auto& hands = stats.charts[spot_key];
    for (const auto& [hand, rec] : spot.items()) {
      if (!rec.is_object()) continue;
      PreflopRecord r;
      r.n = count_or_none(rec, "n");
      r.raise = count_or_zero(rec, "raise");
      r.call = count_or_zero(rec, "call");
      r.fold = count_or_zero(rec, "fold");
      // raise and call are each read twice, once as a count and once as a double, so a fractional
      // value such as 0.5 is kept here whatever the count reading makes of it.
      r.raise_amount = number_or_none(rec, "raise").value_or(0.0);
      r.call_amount = number_or_none(rec, "call").value_or(0.0);
      r.ev_loss = number_or_none(rec, "ev_loss").value_or(0.0);
      hands.emplace(hand, r);
    }
  }
  return stats;
}

// A miss at either level returns null and, unlike operator[], adds no entry. The pointer refers
// into charts, so it must not be used after that entry is removed or the stats object is gone.
const PreflopRecord* PreflopStats::find(const std::string& spot, const std::string& hand) const {
  auto s = charts.find(spot);
  if (s == charts.end()) return nullptr;
  auto h = s->second.find(hand);
  return h == s->second.end() ? nullptr : &h->second;
}

// Rating, deviation and count stay empty when absent, so a caller can tell no rating from a rating
// of 0. The three status fields are filled only from a status object.
RatingSummary read_rating_summary(const json::Value& answer) {
  RatingSummary r;
  r.rating = number_or_none(answer, "rating");
  r.rd = number_or_none(answer, "rd");
  r.effective = count_or_none(answer, "effective");
  const json::Value* status = member(answer, "status");
  if (status && status->is_object()) {
    r.status_kind = text_or_none(status, "kind");
    r.remaining = count_or_none(*status, "remaining");
    r.dan = text_or_none(status, "dan");
  }
  return r;
}

LeakTrend read_leak_trend(const json::Value& answer) {
  LeakTrend t;
  if (const json::Value* series = member(answer, "series"); series && series->is_array()) {
    t.series.reserve(series->size());
    // A point without a number becomes 0.0 instead of being skipped, so the series keeps its
    // length and the position of every point.
    for (const json::Value& point : *series) t.series.push_back(number_or(&point, "avg_ev_loss_bb", 0.0));
  }
  if (const json::Value* bucket = member(answer, "bucket")) {
    t.bucket.street = text_or_none(bucket, "street").value_or("");
    // A missing position shows as "-", whereas the street and attribution become empty text. With
    // no bucket member at all, the defaults of the struct remain.
    t.bucket.position = text_or_none(bucket, "position").value_or("-");
    t.bucket.attribution = text_or_none(bucket, "attribution").value_or("");
  }
  return t;
}

Result<std::vector<CourseJson>> read_course_list(const json::Value& value) { return read_api_list<CourseJson>(value); }

Result<std::vector<BenchmarkRow>> read_benchmark_rows(const json::Value& value) {
  return read_api_list<BenchmarkRow>(value);
}

// A missing courses member is passed on as the shared default-built value, leaving read_api_list
// to decide the outcome. Being static, that value can be bound by reference without a copy, like
// the member itself.
Result<std::vector<CourseJson>> read_courses_answer(const json::Value& answer) {
  static const json::Value kNull;
  const json::Value* courses = member(answer, "courses");
  return read_course_list(courses ? *courses : kNull);
}

}  // namespace quarro::api
