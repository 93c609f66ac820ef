#pragma once
// The one application object: every piece of GUI-thread state, and the per-frame update.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <set>

#include "api/answers.hpp"
#include "api/api_types.hpp"
#include "api/config.hpp"
#include "json/json.hpp"
#include "game/records.hpp"
#include "game/table.hpp"
#include "proto/drill.hpp"
#include "proto/legal.hpp"
#include "session/session.hpp"
#include "util/clock.hpp"
#include "proto/session_types.hpp"
#include "update/client_meta.hpp"
#include "ui/kit/gui.hpp"
#include "ui/pages/me/me_state.hpp"
#include "ui/flows/request_backoff.hpp"
#include "ui/pages/workbench/workbench_state.hpp"
#include "ui/pages/drills/drills_state.hpp"
#include "ui/pages/charts/charts_state.hpp"
#include "ui/pages/review/real_hands_state.hpp"
#include "ui/pages/review/review_state.hpp"
#include "ui/state/dialog_id.hpp"
#include "ui/state/navigation.hpp"
#include "ui/state/routes.hpp"
#include "ui/kit/toasts.hpp"
#include "update/update.hpp"

namespace quarro::ui {

// The clock every timer of the application reads; tests replace it.
using NowFn = std::function<Instant()>;

// The running drill question.
struct DrillState {
  std::string street;  // the street it was started with; the server's street once it names one
  std::optional<std::string> scenario;
  std::optional<std::string> label;  // the question's title
  std::optional<DrillScene> scene;
  std::optional<LegalSet> legal;
  std::optional<Instant> question_started;  // when the scene arrived
  std::optional<std::string> chosen;        // the text of the answer sent
  bool answered = false;                    // the grade has arrived
  std::optional<char32_t> verdict;          // g, y or r; none when not scored
  std::optional<double> ev_loss;            // big blinds
  bool next_requested = false;
  bool end_requested = false;
};

// One entry of the paced queue: a game event or a turn prompt and the instant it is due.
struct DelayedEvent {
  Instant due{};
  SessionEvent event;
};

class DesktopApp : public GuiApp {
 public:
  // `first_requests` false leaves out the start-up requests (tests that drive replies by hand).
  DesktopApp(bool smoke, NowFn now = {}, bool first_requests = true);

  void update(Gui& gui) override;
  void on_exit(Gui& gui) override;

  Instant now() const { return now_(); }

  // Settings, channel and account
  api::Config config;
  api::ApiSender api_tx;
  api::ApiReceiver api_rx;
  std::set<api::ApiKind> pending_kinds;
  RequestBackoff request_backoff;  // kinds asked again while missing wait here after a failure
  std::optional<api::MeInfo> me;

  // Cached server answers
  std::optional<api::OverviewAnswer> overview;
  std::optional<api::Diagnosis> diagnosis;
  std::optional<api::PreflopStats> preflop_stats;
  std::optional<api::LeakTrend> leak_trend;
  std::optional<api::RatingSummary> rating;
  std::optional<std::vector<api::CourseJson>> courses;
  std::optional<std::string> selected_course;
  std::optional<std::vector<api::StreetStatRow>> street_stats;
  std::optional<api::BaselineInfo> baseline;
  std::optional<api::TodayJson> today;
  std::optional<api::RatingHistoryJson> rating_history;
  std::optional<std::vector<api::BenchmarkRow>> benchmark;
  std::optional<api::WeeklyJson> weekly;
  std::optional<api::LeakMapJson> leak_map;

  // Account dialogs and the browser sign-in
  std::string login_import_text;
  std::string profile_nickname;
  std::optional<std::string> profile_level;
  bool profile_filled = false;  // the profile dialog took the saved values on its first frame
  std::optional<std::string> login_code;
  Instant login_started_at{};
  std::optional<Instant> login_polled_at;

  // Cloud synchronisation and re-login
  bool cloud_pull_started = false;
  bool cloud_sync_unavailable = false;
  std::optional<Instant> reissue_at;
  std::optional<Instant> guest_relogin_at;

  // Game and drill
  TableState table;
  std::optional<DrillState> drill;
  DrillsPageState drills_page;
  std::optional<SessionHandle> session;
  SessionSettings session_settings;  // the product's timings; tests shorten them
  std::optional<ConnState> conn_state;
  std::deque<DelayedEvent> delayed_events;
  std::vector<HandRec> session_hands;
  std::optional<SessionSummary> last_summary;
  bool session_saved = false;
  // Set when the archive's hand or scenario folder changed under a page's list (after a pull).
  bool real_hands_stale = false;
  bool scenarios_stale = false;
  std::uint64_t raise_to = 40;
  std::uint64_t action_timeout_ms = 30000;
  std::optional<Instant> turn_started_at;
  std::optional<Instant> auto_next_since;
  std::optional<std::pair<Instant, std::string>> timeout_action;

  // The solver workbench (route 9): its spec, range, running solve and result.
  WorkbenchPage workbench;

  // Navigation and overlays
  Route route = Route::Home;
  std::uint64_t route_param = 0;
  std::optional<DialogId> dialog;
  std::vector<Toast> toasts;
  std::optional<std::pair<std::string, Instant>> notice;
  bool law_box_ticked = false;
  std::uint64_t review_street = 0;
  bool review_from_table = false;  // the single-hand review was opened from the table
  MePageState me_page;

  // Range-chart page
  ChartPageState chart_page;

  // Review centre, single-hand review and real hands
  ReviewState review;
  RealHandsState real_hands;

  // Client version, announcement and update
  std::optional<ClientMeta> client_meta;
  std::optional<std::string> notice_banner;
  std::optional<std::string> notice_link;
  UpdateHandle update_state = std::make_shared<SharedUpdateState>();

  // The wall clock that stamps stored records; tests fix it.
  WallClock wall_clock;

  // Timing and the unattended run
  Instant started_at{};
  bool smoke = false;
  bool smoke_started = false;
  std::uint32_t smoke_phase = 0;
  std::optional<Instant> smoke_phase_since;
  std::optional<Instant> smoke_step_at;

 private:
  NowFn now_;
};

void push_toast(DesktopApp& app, std::string text, std::uint32_t colour);

// The acceptance of the compliance statement (button and second Enter).
void accept_compliance(DesktopApp& app);

// Whether the frame must come again after 50 ms (something in flight) rather than 200 ms.
bool wants_fast_repaint(const DesktopApp& app);

// The window's options: title, sizes, position and the embedded icon.
WindowOptions main_window_options();

}  // namespace quarro::ui
