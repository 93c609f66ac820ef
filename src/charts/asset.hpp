#pragma once
// The built-in teaching chart: opening charts of nine positions, defence charts of twelve
// matchups and the texts that explain them. The text is compiled into the program; it is parsed
// once, on first use, and never changes afterwards.
#include <array>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "util/result.hpp"

namespace quarro::charts {

// Hand class name -> frequency (1 = always, 0.5 = half the time). A class not listed is 0.
using ClassFrequencies = json::LastKeyMap<float>;

struct DefenseChart {
  ClassFrequencies threebet;
  ClassFrequencies call;
};
inline auto json_fields(json::Tag<DefenseChart>) {
  return json::fields(json::field("threebet", &DefenseChart::threebet), json::field("call", &DefenseChart::call));
}

struct ClassInfo {
  std::string label;
  std::string why;
};
inline auto json_fields(json::Tag<ClassInfo>) {
  return json::fields(json::field("label", &ClassInfo::label), json::field("why", &ClassInfo::why));
}

struct Takeaway {
  std::string rfi;
  std::string defense;
};
inline auto json_fields(json::Tag<Takeaway>) {
  return json::fields(json::field("rfi", &Takeaway::rfi), json::field("defense", &Takeaway::defense));
}

struct Rationales {
  json::LastKeyMap<ClassInfo> classes;           // class id -> label and explanation
  json::LastKeyMap<std::string> hand_class;      // hand class name -> class id
  json::LastKeyMap<std::string> spot_notes;      // position -> text
  json::LastKeyMap<std::string> defense_notes;   // matchup key -> text
  Takeaway takeaway;
};
inline auto json_fields(json::Tag<Rationales>) {
  return json::fields(json::field("classes", &Rationales::classes),
                      json::field("hand_class", &Rationales::hand_class),
                      json::field("spot_notes", &Rationales::spot_notes),
                      json::defaulted("defense_notes", &Rationales::defense_notes),
                      json::field("takeaway", &Rationales::takeaway));
}

struct Asset {
  json::LastKeyMap<ClassFrequencies> rfi;   // position -> opening chart
  json::LastKeyMap<DefenseChart> defense;   // "{defender}-vs-{opener}" -> defence chart
  Rationales rationales;
};
inline auto json_fields(json::Tag<Asset>) {
  return json::fields(json::field("rfi", &Asset::rfi), json::field("defense", &Asset::defense),
                      json::field("rationales", &Asset::rationales));
}

// The opening positions, earliest first.
inline constexpr std::array<std::string_view, 9> kRfiPositions = {"UTG", "MP",  "MP1", "MP2", "MP3",
                                                                   "HJ",  "CO",  "BTN", "SB"};

inline constexpr const char* kAssetParseFailure = "内嵌范围表资产解析失败(资产生成器与结构体需同步)";

// Reads an asset text.
Result<Asset> read_asset(std::string_view text);

// The text compiled into the program.
std::string_view embedded_chart_text();

// The parsed built-in asset. The first call parses it (behind a one-time guard, so concurrent
// first calls parse once); a text that does not parse stops the program (see asset_or_stop).
const Asset& embedded_chart_asset();

// The asset read from `text`; when it does not read, writes kAssetParseFailure and the reader's
// error to standard error and stops the program. The text and the types are built together, so a
// failure here is a build fault, not a user's.
Asset asset_or_stop(std::string_view text);

// Frequency of a class in a chart; 0 when the chart does not list it.
float chart_frequency(const ClassFrequencies& chart, std::string_view hand_class);

// Opening rate of a chart in percent: combinations x frequency summed over its entries, divided
// by 1326, in 32-bit float.
float opening_rate(const ClassFrequencies& chart);

}  // namespace quarro::charts
