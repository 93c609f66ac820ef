// Speed of the JSON layer: strict parse, generic dump, and record read/write in both forms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace quarro::benchjson {

namespace json = quarro::json;

// The members differ in kind on purpose of coverage: an integer, two strings, an optional, a float
// and a byte vector, so one document runs a different field conversion for each.
struct Row {
  std::uint32_t hand_no = 0;
  std::string street;
  std::string act_text;
  std::optional<double> ev;
  float confidence = 0;
  std::vector<std::uint8_t> board;
};
// Row is a template argument of the tag, which makes this namespace an associated one: an
// unqualified json_fields call finds this overload without the JSON layer naming it.
inline auto json_fields(json::Tag<Row>) {
  return json::fields(json::field("hand_no", &Row::hand_no), json::field("street", &Row::street),
                      json::field("act_text", &Row::act_text), json::optional_field("ev", &Row::ev),
                      json::defaulted("confidence", &Row::confidence), json::defaulted("board", &Row::board));
}
struct Doc {
  std::uint64_t saved_at = 0;
  std::vector<Row> rows;
};
inline auto json_fields(json::Tag<Doc>) {
  return json::fields(json::field("saved_at", &Doc::saved_at), json::field("rows", &Doc::rows));
}

Doc make_doc(int n) {
  Doc d;
  d.saved_at = 1766700000;
  for (int i = 0; i < n; ++i) {
    Row r;
    r.hand_no = static_cast<std::uint32_t>(i);
    r.street = i % 2 ? "flop" : "turn";
    r.act_text = "加注到 " + std::to_string(40 * i);
    // Rows 0, 3, 6 and so on leave ev empty, so a third of them carry no value; row 2 gets -0.74.
    if (i % 3) r.ev = -0.37 * i;
    r.confidence = 0.85f;
    // The remainder keeps the last byte in 0..51. It may repeat an earlier one, as i = 12 gives 12
    // twice.
    r.board = {12, 25, 38, static_cast<std::uint8_t>(i % 52)};
    d.rows.push_back(r);
  }
  return d;
}

void BM_Parse(benchmark::State& state) {
  // The text is built before the loop, so neither make_doc nor the writing is timed.
  const std::string text = json::write(make_doc(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto v = json::parse(text);
    benchmark::DoNotOptimize(v);
  }
  // The rate counts UTF-8 bytes, not characters: each Chinese character in act_text adds three.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Parse)->Arg(10)->Arg(1000);

void BM_Dump(benchmark::State& state) {
  const json::Value v = json::to_value(make_doc(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto s = json::dump(v);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_Dump)->Arg(10)->Arg(1000);

void BM_ReadRecord(benchmark::State& state) {
  const std::string text = json::write(make_doc(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    auto d = json::read<Doc>(text);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadRecord)->Arg(10)->Arg(1000);

void BM_WriteRecord(benchmark::State& state) {
  const Doc d = make_doc(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto s = json::write(d);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_WriteRecord)->Arg(10)->Arg(1000);

void BM_FormatDouble(benchmark::State& state) {
  // The input moves on each pass (0.1, 1.47, 2.84), so the formatter does not see one constant
  // value.
  double x = 0.1;
  for (auto _ : state) {
    auto s = json::format_f64(x);
    benchmark::DoNotOptimize(s);
    x += 1.37;
  }
}
BENCHMARK(BM_FormatDouble);

}  // namespace quarro::benchjson
