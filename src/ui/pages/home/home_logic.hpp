#pragma once
// What the training-centre page shows, computed from the cached answers: texts, which branch of
// each card applies and the option lists of the pickers. No drawing here.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/answers.hpp"
#include "json/json.hpp"
#include "ui/flows/request_actions.hpp"

namespace quarro::ui {

// The seat count a practice game starts with for a configured table size; sizes the pickers do
// not offer fall back to the nearest sensible table.
std::uint8_t home_seat_count(std::uint8_t table_seats);

struct SeatOption {
  std::uint8_t seats = 0;
  const char* label = "";
};
struct AiLevelOption {
  const char* key = "";
  const char* label = "";
};
const std::vector<SeatOption>& home_table_size_options();
const std::vector<AiLevelOption>& home_ai_level_options();

// The focus counts only when the answer is cached, not a fallback, and names a focus.
bool today_focus_present(const std::optional<api::TodayJson>& today);

// The green headline of the focus branch.
std::string focus_title(const api::TodayFocus& focus);
// "今天安排:…" with every planned item, or nothing for an empty plan.
std::optional<std::string> plan_line(const std::vector<api::TodayAction>& actions);

// Count and street of the drill button, from the first drill of the plan and the focus key.
struct PlanDrill {
  std::uint64_t count = 10;
  std::string street = "flop";
};
PlanDrill plan_drill(const std::vector<api::TodayAction>& actions, const std::optional<api::TodayFocus>& focus);
std::string drill_button_label(std::uint64_t count);

// The "今日重点" tile: value and the note under it.
struct FocusTile {
  std::string value;
  std::string note;
};
FocusTile focus_tile(const std::optional<TopLeak>& top_leak);

// The big button of the start branch: what it says, the note under it, and where it goes.
struct StartChoice {
  enum class Go { BackToTable, StartGame };
  std::string label;
  std::optional<std::string> note;
  Go go = Go::StartGame;
  bool operator==(const StartChoice&) const = default;
};
StartChoice start_choice(bool session_running, const std::optional<api::Diagnosis>& diagnosis, bool me_present);

// The insight card's content.
struct InsightView {
  enum class Kind { Loading, NoData, Summary };
  Kind kind = Kind::Loading;
  std::string summary;                 // the decisions / EV-loss line (Summary)
  std::optional<std::string> leak_line;  // the main-leak sentence; none without a top leak
  bool leak_in_plan = false;           // the sentence says the leak is already today's focus
  bool operator==(const InsightView&) const = default;
};
InsightView insight_view(const std::optional<api::OverviewAnswer>& overview, const std::optional<TopLeak>& top_leak,
                         const std::optional<api::TodayJson>& today);

}  // namespace quarro::ui
