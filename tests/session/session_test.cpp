// The session against the stand-in server: whole games, connection failures, drops and resumes,
// ending, keep-alive and wss. Timings are shortened through SessionSettings where waiting for the
// product's values would make the run long.
#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "session/session.hpp"
#include "standin.hpp"

namespace quarro {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

std::string describe(const SessionEvent& e) {
  std::ostringstream os;
  if (auto* s = e.get_if<SessionEvent::Status>()) {
    os << "Status(" << static_cast<int>(s->state) << ")";
  } else if (auto* f = e.get_if<SessionEvent::ConnectionFailed>()) {
    os << "ConnectionFailed(" << f->reason << ")";
  } else if (auto* ev = e.get_if<SessionEvent::Event>()) {
    os << "Event(kind " << ev->event.kind() << ", seq " << ev->seq << ")";
  } else {
    static const char* names[] = {"Welcome",       "MatchStarted",   "Event",       "YourTurn",
                                  "DecisionFeedback", "TimeoutFired", "ActionRejected", "ServerError",
                                  "SessionEnded",  "Status",         "ConnectionFailed"};
    os << names[e.v.index()];
  }
  return os.str();
}

std::string describe(const std::vector<SessionEvent>& evs) {
  std::string out;
  for (auto& e : evs) out += describe(e) + " ";
  return out;
}

SessionEvent status(ConnState s) { return SessionEvent::Status{s}; }

// The GUI's side of one session: collects every event with the time it was taken.
struct Gui {
  explicit Gui(SessionHandle h) : handle(std::move(h)) {}
  SessionHandle handle;
  std::vector<SessionEvent> seen;
  std::vector<Clock::time_point> at;
  bool ended = false;  // the event channel is disconnected

  // Takes events until `stop` says so for the newest one or the channel ends. `on_event` may send
  // commands. False on timeout.
  bool run(const std::function<bool(const SessionEvent&)>& stop, std::chrono::milliseconds timeout,
           const std::function<void(const SessionEvent&)>& on_event = {}) {
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      bool got = false;
      while (auto e = handle.events.try_recv()) {
        got = true;
        seen.push_back(*e);
        at.push_back(Clock::now());
        if (on_event) on_event(seen.back());
        if (stop && stop(seen.back())) return true;
      }
      if (!got && handle.events.disconnected()) {
        ended = true;
        return !stop;
      }
      if (!got) std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  bool run_to_end(std::chrono::milliseconds timeout,
                  const std::function<void(const SessionEvent&)>& on_event = {}) {
    return run({}, timeout, on_event);
  }
  void send(SessionCommand c) { handle.commands.send(std::move(c)); }

  std::vector<SessionEvent> statuses_and_failures() const {
    std::vector<SessionEvent> out;
    for (auto& e : seen)
      if (e.get_if<SessionEvent::Status>() || e.get_if<SessionEvent::ConnectionFailed>()) out.push_back(e);
    return out;
  }
  std::vector<std::uint64_t> event_seqs() const {
    std::vector<std::uint64_t> out;
    for (auto& e : seen)
      if (auto* ev = e.get_if<SessionEvent::Event>()) out.push_back(ev->seq);
    return out;
  }
  template <class T>
  std::size_t count() const {
    return static_cast<std::size_t>(
        std::count_if(seen.begin(), seen.end(), [](const SessionEvent& e) { return e.get_if<T>() != nullptr; }));
  }
};

template <class T>
bool is(const SessionEvent& e) {
  return e.get_if<T>() != nullptr;
}

bool is_hand_end(const SessionEvent& e) {
  auto* ev = e.get_if<SessionEvent::Event>();
  return ev && std::holds_alternative<HandEnded>(ev->event.v);
}

// The user's simple strategy: check when possible, otherwise call.
std::optional<SessionCommand> answer_turn(const SessionEvent& e) {
  auto* turn = e.get_if<SessionEvent::YourTurn>();
  if (!turn) return std::nullopt;
  return SessionCommand::Act{turn->legal.can_check ? Action::check() : Action::call()};
}

struct ServerFrame {
  int connection = 0;
  std::string t;
  Json env;
  Clock::time_point at;
};

// Frames the server received, decoded.
std::vector<ServerFrame> received(const standin::StandinServer& server) {
  std::vector<ServerFrame> out;
  auto sys_now = std::chrono::system_clock::now();
  auto steady_now = Clock::now();
  for (auto& r : server.ws_frames()) {
    Json j = Json::parse(r.text, nullptr, false);
    ServerFrame f;
    f.connection = r.connection;
    f.env = j;
    f.t = j.is_object() && j.contains("t") && j["t"].is_string() ? j["t"].get<std::string>() : "?";
    f.at = steady_now - std::chrono::duration_cast<Clock::duration>(sys_now - r.time);
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<std::string> types(const std::vector<ServerFrame>& frames) {
  std::vector<std::string> out;
  for (auto& f : frames) out.push_back(f.t);
  return out;
}

std::size_t count_type(const std::vector<ServerFrame>& frames, const std::string& t) {
  return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [&](auto& f) { return f.t == t; }));
}

// Timings for tests that would otherwise wait for seconds.
SessionSettings quick() {
  SessionSettings s;
  s.retry_pause = 60ms;
  s.connect_timeout = 2000ms;
  return s;
}

SessionMode match(std::uint8_t seats) { return SessionMode::Match{"skilled", seats}; }

class SessionGame : public ::testing::TestWithParam<bool> {};

// Three whole hands with the server's noise (pings, binary frames, invalid JSON, unknown types)
// switched off and on: the noise changes nothing the GUI sees.
TEST_P(SessionGame, ThreeHandsFromStartToEndSession) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  standin::WsFaults faults;
  faults.noise = GetParam();
  server.set_ws_faults(faults);
  std::string token = server.issue_token();

  Gui gui{spawn_session(server.ws_url(), match(3), token, quick())};
  int hands = 0;
  bool ended_sent = false;
  ASSERT_TRUE(gui.run_to_end(20s, [&](const SessionEvent& e) {
    if (auto cmd = answer_turn(e)) gui.send(*cmd);
    if (is_hand_end(e) && ++hands < 3) gui.send(SessionCommand::StartHand{});
    if (is_hand_end(e) && hands == 3 && !ended_sent) {
      ended_sent = true;
      gui.send(SessionCommand::EndSession{});
    }
  })) << describe(gui.seen);

  ASSERT_GE(gui.seen.size(), 4u);
  EXPECT_EQ(gui.seen[0], status(ConnState::Connecting));
  EXPECT_EQ(gui.seen[1], status(ConnState::Connected));
  EXPECT_EQ(gui.seen.back(), status(ConnState::Closed)) << describe(gui.seen);
  EXPECT_EQ(gui.statuses_and_failures().size(), 3u) << describe(gui.seen);
  EXPECT_EQ(hands, 3);
  // "welcome" and match_started's timeout each give a Welcome, before MatchStarted.
  auto first_match = std::find_if(gui.seen.begin(), gui.seen.end(), is<SessionEvent::MatchStarted>);
  ASSERT_NE(first_match, gui.seen.end());
  EXPECT_EQ(std::count_if(gui.seen.begin(), first_match, is<SessionEvent::Welcome>), 2);
  EXPECT_EQ(gui.count<SessionEvent::MatchStarted>(), 1u);
  const auto& ms = *first_match->get_if<SessionEvent::MatchStarted>();
  EXPECT_FALSE(ms.match_id.empty());
  EXPECT_EQ(ms.opponents.size(), 2u);
  // Events in order, numbered without gaps.
  auto seqs = gui.event_seqs();
  ASSERT_FALSE(seqs.empty());
  for (std::size_t i = 0; i < seqs.size(); ++i) EXPECT_EQ(seqs[i], i + 1) << "at " << i;
  EXPECT_GT(gui.count<SessionEvent::DecisionFeedback>(), 0u);
  EXPECT_EQ(gui.count<SessionEvent::ActionRejected>(), 0u);
  EXPECT_EQ(gui.count<SessionEvent::ServerError>(), 0u);
  // The server's answer to end_session arrives during the final wait and is never handled.
  EXPECT_EQ(gui.count<SessionEvent::SessionEnded>(), 0u);

  auto frames = received(server);
  ASSERT_GE(frames.size(), 3u);
  EXPECT_EQ(frames[0].t, "start_match");
  EXPECT_EQ(frames[1].t, "ping") << "the keep-alive's first tick follows the opening message";
  const Json& p = frames[0].env["payload"];
  EXPECT_EQ(p["token"], token);
  EXPECT_EQ(p["level"], "skilled");
  EXPECT_EQ(p["table"]["seats"], 3);
  EXPECT_EQ(frames.back().t, "end_session");
  EXPECT_EQ(frames.back().env["match_id"], ms.match_id);
  EXPECT_EQ(count_type(frames, "start_hand"), 2u);
  // Server pings are answered by the WebSocket layer, never with a "ping" message.
  EXPECT_EQ(count_type(frames, "ping"), 1u);
  std::uint64_t want_seq = 0;
  for (auto& f : frames) {
    EXPECT_EQ(f.connection, 1);
    if (f.t != "action") continue;
    EXPECT_EQ(f.env["seq"], ++want_seq);
    EXPECT_EQ(f.env["match_id"], ms.match_id);
  }
  EXPECT_GE(want_seq, 3u);

  // The token travels only in the payload; the upgrade request carries nothing of ours.
  bool saw_upgrade = false;
  for (auto& r : server.http_requests()) {
    if (r.path != "/ws") continue;
    saw_upgrade = true;
    EXPECT_FALSE(r.has_header("Authorization"));
    EXPECT_FALSE(r.has_header("User-Agent"));
    EXPECT_EQ(r.header("Host"), "127.0.0.1:" + std::to_string(server.port()));
    for (auto& [name, value] : r.headers) EXPECT_EQ(value.find(token), std::string::npos) << name;
  }
  EXPECT_TRUE(saw_upgrade);
}

INSTANTIATE_TEST_SUITE_P(Noise, SessionGame, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithNoise" : "Clean"; });

TEST(Session, DrillStartsWithStartDrillAndGetsGraded) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  Gui gui{spawn_session(server.ws_url(), SessionMode::Drill{"flop", "srp_ip"}, std::nullopt, quick())};
  ASSERT_TRUE(gui.run(is<SessionEvent::DecisionFeedback>, 10s, [&](const SessionEvent& e) {
    if (auto cmd = answer_turn(e)) gui.send(*cmd);
  })) << describe(gui.seen);
  gui.send(SessionCommand::Close{});
  ASSERT_TRUE(gui.run_to_end(5s)) << describe(gui.seen);
  EXPECT_EQ(gui.seen.back(), status(ConnState::Closed));

  auto ms = std::find_if(gui.seen.begin(), gui.seen.end(), is<SessionEvent::MatchStarted>);
  ASSERT_NE(ms, gui.seen.end());
  EXPECT_TRUE(ms->get_if<SessionEvent::MatchStarted>()->drill);
  EXPECT_TRUE(ms->get_if<SessionEvent::MatchStarted>()->scene.has_value());
  auto frames = received(server);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].t, "start_drill");
  const Json& p = frames[0].env["payload"];
  EXPECT_EQ(p["street"], "flop");
  EXPECT_EQ(p["scenario"], "srp_ip");
  EXPECT_FALSE(p.contains("token")) << "signed out: no token member at all";
  // Close says nothing to the server.
  EXPECT_EQ(count_type(frames, "end_session"), 0u);
}

// ---- connection failures -------------------------------------------------------------------------

struct FailCase {
  const char* name;
  enum Kind { refused, upgrade_403, bad_url } kind;
  const char* reason;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class SessionCannotConnect : public ::testing::TestWithParam<FailCase> {};

// Six attempts with the pause between them, then the last attempt's reason.
TEST_P(SessionCannotConnect, SixAttemptsThenTheFailure) {
  const FailCase& c = GetParam();
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  std::string url = server.ws_url();
  if (c.kind == FailCase::refused) server.stop();  // nobody listens on the port any more
  if (c.kind == FailCase::upgrade_403) {
    standin::WsFaults f;
    f.refuse_upgrade = 403;
    server.set_ws_faults(f);
  }
  if (c.kind == FailCase::bad_url) url = "http://127.0.0.1:" + std::to_string(server.port()) + "/ws";

  SessionSettings s = quick();
  s.retry_pause = 100ms;
  auto t0 = Clock::now();
  Gui gui{spawn_session(url, match(2), std::nullopt, s)};
  // Commands sent while the attempts run are never carried out.
  gui.send(SessionCommand::StartHand{});
  ASSERT_TRUE(gui.run_to_end(10s)) << describe(gui.seen);
  auto elapsed = Clock::now() - t0;

  std::vector<SessionEvent> want = {status(ConnState::Connecting)};
  for (int i = 0; i < 5; ++i) want.push_back(status(ConnState::Reconnecting));
  want.push_back(SessionEvent::ConnectionFailed{c.reason});
  EXPECT_EQ(gui.seen, want) << describe(gui.seen);
  EXPECT_GE(elapsed, 5 * s.retry_pause);
  // The failure follows the sixth attempt at once; every attempt before it is followed by the pause.
  // The instants are when this side took the reports, which a busy machine can delay one by one:
  // the whole run above is bounded exactly, each gap only by half the pause (no pause at all would
  // still fail here).
  for (std::size_t i = 1; i + 1 < gui.at.size(); ++i)
    EXPECT_GE(gui.at[i] - gui.at[i - 1], s.retry_pause / 2) << "pause before attempt " << i + 1;
  if (c.kind == FailCase::upgrade_403) {
    EXPECT_EQ(server.ws_connections(), 0);
    std::size_t upgrades = 0;
    for (auto& r : server.http_requests()) upgrades += r.path == "/ws";
    EXPECT_EQ(upgrades, 6u);
  }
  EXPECT_TRUE(server.ws_frames().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SessionCannotConnect,
    ::testing::Values(FailCase{"Refused", FailCase::refused, "连接失败:IO error: Connection refused"},
                      FailCase{"Upgrade403", FailCase::upgrade_403, "连接失败:HTTP error: 403 Forbidden"},
                      FailCase{"NotAWebSocketAddress", FailCase::bad_url,
                               "连接失败:URL error: URL scheme not supported"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StallCase {
  const char* name;
  bool tls;
  bool stall_tcp;  // accept and never read; otherwise read the upgrade and never answer
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class SessionHandshakeHangs : public ::testing::TestWithParam<StallCase> {};

// Every attempt ends at its own deadline with "连接超时".
TEST_P(SessionHandshakeHangs, EachAttemptTimesOut) {
  const StallCase& c = GetParam();
  standin::StandinServer server;
  ASSERT_TRUE(server.start(0, c.tls)) << server.error();
  if (c.stall_tcp) {
    server.set_stall_connections(true);
  } else {
    standin::WsFaults f;
    f.stall_handshake = true;
    server.set_ws_faults(f);
  }
  SessionSettings s = quick();
  s.connect_timeout = 250ms;
  s.retry_pause = 40ms;
  s.extra_ca_file = server.ca_file();
  auto t0 = Clock::now();
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, s)};
  ASSERT_TRUE(gui.run_to_end(10s)) << describe(gui.seen);
  auto elapsed = Clock::now() - t0;

  ASSERT_EQ(gui.seen.size(), 7u) << describe(gui.seen);
  EXPECT_EQ(gui.seen.back(), SessionEvent(SessionEvent::ConnectionFailed{"连接超时"}));
  // Each report's instant is when this side took it, which a busy machine can delay one by one; the
  // whole run is bounded exactly below, each gap by half the deadline (an attempt that gave up at
  // once would still fail here).
  for (std::size_t i = 1; i < gui.at.size(); ++i)
    EXPECT_GE(gui.at[i] - gui.at[i - 1], s.connect_timeout / 2) << "attempt " << i << " gave up early";
  EXPECT_GE(elapsed, 6 * s.connect_timeout + 5 * s.retry_pause);
  EXPECT_LT(elapsed, 6 * s.connect_timeout + 5 * s.retry_pause + 3s);
}

INSTANTIATE_TEST_SUITE_P(Stalls, SessionHandshakeHangs,
                         ::testing::Values(StallCase{"TcpOnly", false, true}, StallCase{"Upgrade", false, false},
                                           StallCase{"TlsHandshake", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- drops and resumption ------------------------------------------------------------------------

struct DropCase {
  const char* name;
  bool close_frame;  // a WebSocket close frame instead of a cut connection
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class SessionDrop : public ::testing::TestWithParam<DropCase> {};

// The connection goes in the middle of the first hand's opening burst: the session reconnects,
// resumes with the highest seq it saw, and the missed events arrive exactly once.
TEST_P(SessionDrop, ResumesAndDeliversTheMissedEventsOnce) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  standin::WsFaults f;
  // welcome, match_started and the first event; the rest of the burst is lost with the connection.
  (GetParam().close_frame ? f.close_after_frames : f.drop_after_frames) = 3;
  server.set_ws_faults(f);

  SessionSettings s = quick();
  s.retry_pause = 200ms;
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, s)};
  std::optional<Clock::time_point> reconnecting_at, connecting_again_at;
  std::uint64_t seq_before_drop = 0;
  bool ending = false;
  ASSERT_TRUE(gui.run_to_end(15s, [&](const SessionEvent& e) {
    if (e == status(ConnState::Reconnecting) && !reconnecting_at) {
      reconnecting_at = Clock::now();
      auto seqs = gui.event_seqs();
      seq_before_drop = seqs.empty() ? 0 : seqs.back();
    }
    if (e == status(ConnState::Connecting) && reconnecting_at && !connecting_again_at) connecting_again_at = Clock::now();
    if (auto cmd = answer_turn(e)) gui.send(*cmd);
    if (is_hand_end(e) && !ending) {
      ending = true;
      gui.send(SessionCommand::EndSession{});
    }
  })) << describe(gui.seen);

  std::vector<SessionEvent> want = {status(ConnState::Connecting), status(ConnState::Connected),
                                    status(ConnState::Reconnecting), status(ConnState::Connecting),
                                    status(ConnState::Resumed), status(ConnState::Closed)};
  EXPECT_EQ(gui.statuses_and_failures(), want) << describe(gui.seen);
  ASSERT_TRUE(reconnecting_at && connecting_again_at);
  // Taken on this side, so a busy machine may shorten the gap it sees: half the pause still tells a
  // pause from none.
  EXPECT_GE(*connecting_again_at - *reconnecting_at, s.retry_pause / 2);
  EXPECT_TRUE(ending) << "the hand was played to its end after resuming";

  auto seqs = gui.event_seqs();
  ASSERT_FALSE(seqs.empty());
  for (std::size_t i = 0; i < seqs.size(); ++i) EXPECT_EQ(seqs[i], i + 1) << "each event once, in order";
  EXPECT_GT(seqs.size(), seq_before_drop) << "events were missed and replayed";

  auto frames = received(server);
  auto resume = std::find_if(frames.begin(), frames.end(), [](auto& fr) { return fr.t == "resume"; });
  ASSERT_NE(resume, frames.end()) << ::testing::PrintToString(types(frames));
  EXPECT_EQ(resume->connection, 2);
  EXPECT_EQ(resume->env["payload"]["last_seq"], seq_before_drop);
  EXPECT_EQ(resume->env["payload"]["match_id"], resume->env["match_id"]);
  EXPECT_TRUE(resume->env["match_id"].is_string());
  ASSERT_NE(resume + 1, frames.end());
  EXPECT_EQ((resume + 1)->t, "ping");
  EXPECT_EQ(count_type(frames, "start_match"), 1u);
  EXPECT_EQ(server.ws_connections(), 2);
}

INSTANTIATE_TEST_SUITE_P(Drops, SessionDrop,
                         ::testing::Values(DropCase{"CutConnection", false}, DropCase{"CloseFrame", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that takes every resume and drops the connection again before anything new happens
// is given up on after six such resumptions in a row, instead of being retried for ever.
TEST(Session, ResumptionsThatBringNothingAreBounded) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  standin::WsFaults first;
  first.drop_after_frames = 3;
  server.set_ws_faults(first);
  SessionSettings s = quick();
  s.retry_pause = 30ms;
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, s)};
  ASSERT_TRUE(gui.run_to_end(15s, [&](const SessionEvent& e) {
    if (e == status(ConnState::Reconnecting)) {
      standin::WsFaults again;
      again.drop_after_frames = 2;  // welcome and resume_ok, then the cut
      server.set_ws_faults(again);
    }
  })) << describe(gui.seen);
  std::vector<SessionEvent> want = {status(ConnState::Connecting), status(ConnState::Connected)};
  for (int i = 0; i < 6; ++i) {
    want.push_back(status(ConnState::Reconnecting));
    want.push_back(status(ConnState::Connecting));
    want.push_back(status(ConnState::Resumed));
  }
  want.push_back(SessionEvent::ConnectionFailed{"连接已断开"});
  EXPECT_EQ(gui.statuses_and_failures(), want) << describe(gui.seen);
  EXPECT_EQ(server.ws_connections(), 7);
  EXPECT_EQ(count_type(received(server), "resume"), 6u);
}

// ---- faults in the middle of a game ------------------------------------------------------------

// The user's plan for every hand of a three-seat game: call (or check in the big blind) before
// the flop, check the flop, bet 40 on the turn, check the river. The AI seats only check or call,
// so each hand asks exactly these four decisions. The k-th prompt the GUI is shown gets the k-th
// step: a prompt shown twice shifts every later step, which is what the plan is there to catch.
struct PlannedGame {
  explicit PlannedGame(Gui& g) : gui(g) {}
  Gui& gui;
  int prompts = 0;
  int hands_ended = 0;
  bool ending = false;

  static Action step(int k, const LegalSet& legal) {
    switch (k % 4) {
      case 0: return legal.can_check ? Action::check() : Action::call();
      case 2: return Action::bet_to(40);
      default: return Action::check();
    }
  }
  void on_event(const SessionEvent& e) {
    if (auto* turn = e.get_if<SessionEvent::YourTurn>()) gui.send(SessionCommand::Act{step(prompts++, turn->legal)});
    if (is_hand_end(e) && ++hands_ended < 3) gui.send(SessionCommand::StartHand{});
    if (is_hand_end(e) && hands_ended == 3 && !ending) {
      ending = true;
      gui.send(SessionCommand::EndSession{});
    }
  }
  // The user's actions as the server reports them, per hand and street.
  std::vector<std::string> hero_actions() const {
    std::vector<std::string> out;
    for (auto& e : gui.seen) {
      auto* ev = e.get_if<SessionEvent::Event>();
      if (!ev) continue;
      if (auto* a = std::get_if<ActionTaken>(&ev->event.v); a && a->seat == 0)
        out.push_back(std::to_string(a->hand_no) + " " + a->street + " " + action_wire_name(a->action.kind) +
                      (a->action.has_amount() ? " " + std::to_string(a->action.to) : ""));
    }
    return out;
  }
};

struct GameRun {
  std::vector<std::string> hero;
  std::vector<std::uint64_t> stacks;
  int prompts = 0;
  bool finished = false;
  std::string trace;
  std::size_t rejected = 0, errors = 0, resumes = 0, frames_sent = 0;
};

GameRun play_planned_game(int drop_after_frames) {
  GameRun run;
  standin::StandinServer server;
  if (!server.start()) return run;
  standin::WsFaults f;
  f.drop_after_frames = drop_after_frames;
  server.set_ws_faults(f);
  SessionSettings s = quick();
  s.retry_pause = 10ms;
  s.end_wait = 20ms;
  Gui gui{spawn_session(server.ws_url(), match(3), std::nullopt, s)};
  PlannedGame plan{gui};
  run.finished = gui.run_to_end(20s, [&](const SessionEvent& e) { plan.on_event(e); }) && plan.ending &&
                 gui.seen.back() == status(ConnState::Closed);
  run.hero = plan.hero_actions();
  run.prompts = plan.prompts;
  run.trace = describe(gui.seen);
  run.rejected = gui.count<SessionEvent::ActionRejected>();
  run.errors = gui.count<SessionEvent::ServerError>();
  for (auto& e : gui.seen) run.resumes += e == status(ConnState::Resumed);
  auto ms = std::find_if(gui.seen.begin(), gui.seen.end(), is<SessionEvent::MatchStarted>);
  if (ms != gui.seen.end()) run.stacks = server.match_stacks(ms->get_if<SessionEvent::MatchStarted>()->match_id);
  for (auto& r : server.ws_sent()) run.frames_sent += r.connection == 1;
  return run;
}

// The connection is cut after each frame of a three-hand game in turn. Whatever the user did
// while the link was dying or being restored, each decision is answered once and with the
// answer meant for it, every deal asked for comes, and the game ends where it would have ended
// without the cut.
TEST(SessionFaults, ACutAtEveryFrameOfAGameKeepsThePlan) {
  GameRun clean = play_planned_game(-1);
  ASSERT_TRUE(clean.finished) << clean.trace;
  ASSERT_EQ(clean.hero.size(), 12u) << ::testing::PrintToString(clean.hero);
  for (std::size_t i = 0; i < clean.hero.size(); ++i) {
    static const char* streets[] = {"preflop", "flop", "turn", "river"};
    EXPECT_NE(clean.hero[i].find(streets[i % 4]), std::string::npos) << clean.hero[i];
  }
  EXPECT_EQ(clean.prompts, 12);
  EXPECT_EQ(clean.rejected + clean.errors, 0u);
  ASSERT_GT(clean.frames_sent, 20u);

  // The last frame the server sends is its answer to "end_session", which the client never reads.
  // Before the second frame (match_started) the match has no id and a cut ends the session.
  for (int cut = 2; cut < static_cast<int>(clean.frames_sent); ++cut) {
    GameRun run = play_planned_game(cut);
    SCOPED_TRACE("cut after frame " + std::to_string(cut));
    ASSERT_TRUE(run.finished) << run.trace;
    // A cut after the game's last event may meet the session already ending ("end_session" sent,
    // the close under way): then there is nothing left to resume.
    if (cut < static_cast<int>(clean.frames_sent) - 2) {
      EXPECT_EQ(run.resumes, 1u) << run.trace;
    } else {
      EXPECT_LE(run.resumes, 1u) << run.trace;
    }
    EXPECT_EQ(run.hero, clean.hero);
    EXPECT_EQ(run.prompts, 12) << "each decision shown once";
    EXPECT_EQ(run.rejected, 0u) << run.trace;
    EXPECT_EQ(run.errors, 0u) << run.trace;
    EXPECT_EQ(run.stacks, clean.stacks);
  }
}

// The user acts while the session is still reconnecting: the answer waits for the new
// connection, the server's repeated prompt is not shown again, and the one answer is taken.
TEST(SessionFaults, AnAnswerGivenDuringTheReconnectGoesOnceAfterTheResume) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, quick())};
  ASSERT_TRUE(gui.run(is<SessionEvent::YourTurn>, 10s)) << describe(gui.seen);
  LegalSet legal = gui.seen.back().get_if<SessionEvent::YourTurn>()->legal;
  server.ws_drop();
  ASSERT_TRUE(gui.run([](const SessionEvent& e) { return e == status(ConnState::Reconnecting); }, 5s));
  gui.send(SessionCommand::Act{legal.can_check ? Action::check() : Action::call()});
  bool acted = false;
  ASSERT_TRUE(gui.run(
      [&](const SessionEvent& e) {
        auto* ev = e.get_if<SessionEvent::Event>();
        auto* a = ev ? std::get_if<ActionTaken>(&ev->event.v) : nullptr;
        acted = a && a->seat == 0;
        return acted;
      },
      5s))
      << describe(gui.seen);
  EXPECT_EQ(gui.count<SessionEvent::YourTurn>(), 1u) << describe(gui.seen);
  gui.send(SessionCommand::Close{});
  ASSERT_TRUE(gui.run_to_end(5s));
  EXPECT_EQ(gui.count<SessionEvent::ActionRejected>() + gui.count<SessionEvent::ServerError>(), 0u);
  auto frames = received(server);
  EXPECT_EQ(count_type(frames, "action"), 1u) << ::testing::PrintToString(types(frames));
  auto resume = std::find_if(frames.begin(), frames.end(), [](auto& f) { return f.t == "resume"; });
  auto action = std::find_if(frames.begin(), frames.end(), [](auto& f) { return f.t == "action"; });
  EXPECT_LT(resume - frames.begin(), action - frames.begin()) << "the resume goes first";
}

// The user acts while the session reconnects, but the server has meanwhile let the action time
// run out and moved on to the next decision. The late answer was made for the decision that is
// gone; it must not be taken for the one now open.
TEST(SessionFaults, AnAnswerTheServerTimedOutMeanwhileIsNotAppliedToTheNextDecision) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  server.set_action_timeout_ms(250);
  SessionSettings s = quick();
  s.retry_pause = 600ms;  // the server's action time runs out during the pause
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, s)};
  int prompts = 0;
  bool late_answer_sent = false;
  ASSERT_TRUE(gui.run(
      [&](const SessionEvent& e) {
        auto* ev = e.get_if<SessionEvent::Event>();
        return ev && std::holds_alternative<HandEnded>(ev->event.v);
      },
      10s,
      [&](const SessionEvent& e) {
        if (auto* turn = e.get_if<SessionEvent::YourTurn>()) {
          // Heads-up, first hand: the user calls before the flop; the flop prompt goes with the link.
          if (++prompts == 2) {
            server.ws_drop();
            return;
          }
          gui.send(SessionCommand::Act{turn->legal.can_check ? Action::check() : Action::call()});
        }
        if (e == status(ConnState::Reconnecting) && !late_answer_sent) {
          late_answer_sent = true;
          std::this_thread::sleep_for(400ms);
          gui.send(SessionCommand::Act{Action::bet_to(40)});
        }
      }))
      << describe(gui.seen);
  gui.send(SessionCommand::Close{});
  ASSERT_TRUE(gui.run_to_end(5s));
  ASSERT_TRUE(late_answer_sent);
  std::vector<std::string> hero;
  for (auto& e : gui.seen) {
    auto* ev = e.get_if<SessionEvent::Event>();
    if (auto* a = ev ? std::get_if<ActionTaken>(&ev->event.v) : nullptr; a && a->seat == 0)
      hero.push_back(a->street + " " + action_wire_name(a->action.kind));
  }
  EXPECT_EQ(hero, (std::vector<std::string>{"preflop Call", "flop Check", "turn Check", "river Check"}))
      << describe(gui.seen);
  for (auto& f : received(server))
    if (f.t == "action") {
      EXPECT_NE(f.env["payload"]["action"]["t"], "BetTo");
    }
  EXPECT_EQ(gui.count<SessionEvent::ActionRejected>() + gui.count<SessionEvent::ServerError>(), 0u);
}

// A second answer to a prompt that has one is never sent: it would be taken for the next decision.
TEST(SessionFaults, ASecondAnswerToOnePromptIsNotSent) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, quick())};
  ASSERT_TRUE(gui.run(is<SessionEvent::YourTurn>, 10s)) << describe(gui.seen);
  const LegalSet& legal = gui.seen.back().get_if<SessionEvent::YourTurn>()->legal;
  Action a = legal.can_check ? Action::check() : Action::call();
  gui.send(SessionCommand::Act{a});
  gui.send(SessionCommand::Act{a});
  ASSERT_TRUE(gui.run(is<SessionEvent::DecisionFeedback>, 5s)) << describe(gui.seen);
  gui.run({}, 200ms);
  gui.send(SessionCommand::Close{});
  ASSERT_TRUE(gui.run_to_end(5s));
  EXPECT_EQ(count_type(received(server), "action"), 1u);
  EXPECT_EQ(gui.count<SessionEvent::ActionRejected>() + gui.count<SessionEvent::ServerError>(), 0u);
}

// "start_hand" goes out as the link dies and never reaches the server: it is asked again once
// the resume has brought back everything the server had, and the next hand is dealt.
TEST(SessionFaults, AStartHandCutInFlightIsSentAgainAfterTheResume) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  standin::WsFaults f;
  f.drop_on_message = "start_hand";
  server.set_ws_faults(f);
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, quick())};
  int hands_started = 0;
  ASSERT_TRUE(gui.run(
      [&](const SessionEvent& e) {
        auto* ev = e.get_if<SessionEvent::Event>();
        if (ev && std::holds_alternative<HandStarted>(ev->event.v)) ++hands_started;
        return hands_started == 2;
      },
      10s,
      [&](const SessionEvent& e) {
        if (auto cmd = answer_turn(e)) gui.send(*cmd);
        if (is_hand_end(e)) gui.send(SessionCommand::StartHand{});
      }))
      << describe(gui.seen);
  gui.send(SessionCommand::Close{});
  ASSERT_TRUE(gui.run_to_end(5s));
  std::vector<SessionEvent> want = {status(ConnState::Connecting), status(ConnState::Connected),
                                    status(ConnState::Reconnecting), status(ConnState::Connecting),
                                    status(ConnState::Resumed), status(ConnState::Closed)};
  EXPECT_EQ(gui.statuses_and_failures(), want) << describe(gui.seen);
  auto frames = received(server);
  ASSERT_EQ(count_type(frames, "start_hand"), 1u) << "the lost one never reached the server";
  auto deal = std::find_if(frames.begin(), frames.end(), [](auto& fr) { return fr.t == "start_hand"; });
  EXPECT_EQ(deal->connection, 2);
  EXPECT_EQ(gui.count<SessionEvent::ServerError>(), 0u) << describe(gui.seen);
}

// A deal asked for that the server did take is not asked for again after a drop.
TEST(SessionFaults, ADealThatCameIsNotAskedForAgain) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, quick())};
  bool asked = false;
  ASSERT_TRUE(gui.run(
      [&](const SessionEvent& e) {
        auto* ev = e.get_if<SessionEvent::Event>();
        auto* h = ev ? std::get_if<HandStarted>(&ev->event.v) : nullptr;
        return h && h->hand_no == 2;
      },
      10s,
      [&](const SessionEvent& e) {
        if (auto cmd = answer_turn(e)) gui.send(*cmd);
        if (is_hand_end(e) && !asked) {
          asked = true;
          gui.send(SessionCommand::StartHand{});
        }
      }))
      << describe(gui.seen);
  server.ws_drop();
  ASSERT_TRUE(gui.run([](const SessionEvent& e) { return e == status(ConnState::Resumed); }, 5s));
  gui.run({}, 300ms);  // the replay and the answer to the first ping
  gui.send(SessionCommand::Close{});
  ASSERT_TRUE(gui.run_to_end(5s));
  EXPECT_EQ(count_type(received(server), "start_hand"), 1u);
  EXPECT_EQ(gui.count<SessionEvent::ServerError>(), 0u) << describe(gui.seen);
}

// A server that freezes with the TCP connection open answers nothing, not even the pings. After
// two ping periods of silence the session takes it as a drop and resumes; a quiet server that
// answers its pings is kept.
TEST(SessionFaults, AFrozenServerIsDroppedWithinTwoPingPeriods) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  SessionSettings s = quick();
  s.ping_period = 200ms;
  // Learn how many frames bring the first prompt, then freeze a new game four pongs after it.
  int to_prompt = 0;
  {
    Gui probe{spawn_session(server.ws_url(), match(2), std::nullopt, quick())};
    ASSERT_TRUE(probe.run(is<SessionEvent::YourTurn>, 10s));
    probe.send(SessionCommand::Close{});
    ASSERT_TRUE(probe.run_to_end(5s));
    for (auto& r : server.ws_sent()) {
      if (r.connection != 1) continue;
      ++to_prompt;
      if (r.text.find("\"your_turn\"") != std::string::npos) break;
    }
  }
  standin::WsFaults f;
  f.freeze_after_frames = to_prompt + 5;  // the pong of the opening ping, then four more
  server.set_ws_faults(f);
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, s)};
  ASSERT_TRUE(gui.run(is<SessionEvent::YourTurn>, 10s)) << describe(gui.seen);
  auto prompt_at = gui.at.back();
  ASSERT_TRUE(gui.run([](const SessionEvent& e) { return e == status(ConnState::Reconnecting); }, 10s))
      << describe(gui.seen);
  auto dropped_at = gui.at.back();
  ASSERT_TRUE(gui.run([](const SessionEvent& e) { return e == status(ConnState::Resumed); }, 5s));
  // The prompt is still open: answering it now plays on.
  const LegalSet& legal = std::find_if(gui.seen.begin(), gui.seen.end(), is<SessionEvent::YourTurn>)
                              ->get_if<SessionEvent::YourTurn>()->legal;
  gui.send(SessionCommand::Act{legal.can_check ? Action::check() : Action::call()});
  ASSERT_TRUE(gui.run(is<SessionEvent::DecisionFeedback>, 5s)) << describe(gui.seen);
  EXPECT_EQ(gui.count<SessionEvent::YourTurn>(), 1u) << "the prompt asked again is the one still shown";
  gui.send(SessionCommand::Close{});
  ASSERT_TRUE(gui.run_to_end(5s));

  auto sys_now = std::chrono::system_clock::now();
  auto steady_now = Clock::now();
  std::optional<Clock::time_point> last_heard;
  std::size_t pongs = 0;
  for (auto& r : server.ws_sent()) {
    if (r.connection != 2) continue;
    last_heard = steady_now - std::chrono::duration_cast<Clock::duration>(sys_now - r.time);
    pongs += r.text.find("\"pong\"") != std::string::npos;
  }
  ASSERT_TRUE(last_heard);
  EXPECT_EQ(pongs, 5u);
  EXPECT_GE(dropped_at - prompt_at, 4 * s.ping_period) << "answered pings keep an idle connection";
  EXPECT_GE(dropped_at - *last_heard, 2 * s.ping_period - 20ms);
  EXPECT_LE(dropped_at - *last_heard, 2 * s.ping_period + 150ms);
  auto frames = received(server);
  EXPECT_EQ(count_type(frames, "action"), 1u);
  EXPECT_EQ(frames.back().connection, 3);
}

TEST(Session, DropBeforeTheMatchHasAnIdEndsTheSession) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  standin::WsFaults f;
  f.drop_after_frames = 1;  // only "welcome"
  server.set_ws_faults(f);
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, quick())};
  ASSERT_TRUE(gui.run_to_end(10s)) << describe(gui.seen);
  std::vector<SessionEvent> want = {status(ConnState::Connecting), status(ConnState::Connected),
                                    SessionEvent::ConnectionFailed{"连接已断开"}};
  EXPECT_EQ(gui.statuses_and_failures(), want) << describe(gui.seen);
  EXPECT_EQ(gui.seen.back(), want.back());
  EXPECT_EQ(server.ws_connections(), 1);
}

// ---- ending ----------------------------------------------------------------------------------------

struct EndCase {
  const char* name;
  bool release_right_after;  // the handle's command end goes right after EndSession
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class SessionEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SessionEnd, EndSessionGoesOutThenTheSessionClosesAfterTheWait) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, quick())};
  ASSERT_TRUE(gui.run(is<SessionEvent::YourTurn>, 10s)) << describe(gui.seen);
  std::size_t before = gui.seen.size();
  auto sent_at = Clock::now();
  gui.send(SessionCommand::EndSession{});
  if (GetParam().release_right_after) {
    SessionCommandSender gone = std::move(gui.handle.commands);
  }
  ASSERT_TRUE(gui.run_to_end(5s)) << describe(gui.seen);

  ASSERT_EQ(gui.seen.size(), before + 1) << describe(gui.seen);
  EXPECT_EQ(gui.seen.back(), status(ConnState::Closed));
  auto waited = gui.at.back() - sent_at;
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 2s);
  auto frames = received(server);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().t, "end_session");
  EXPECT_GE(gui.at.back() - frames.back().at, 250ms) << "the connection stays for the wait";
}

INSTANTIATE_TEST_SUITE_P(Ends, SessionEnd,
                         ::testing::Values(EndCase{"HandleKept", false}, EndCase{"HandleReleased", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Session, ReleasingTheHandleClosesWithoutEndSession) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, quick())};
  ASSERT_TRUE(gui.run(is<SessionEvent::YourTurn>, 10s)) << describe(gui.seen);
  // A queued action still goes out before the closed channel is noticed.
  gui.send(SessionCommand::Act{Action::call()});
  { SessionCommandSender gone = std::move(gui.handle.commands); }
  ASSERT_TRUE(gui.run_to_end(5s)) << describe(gui.seen);
  EXPECT_EQ(gui.seen.back(), status(ConnState::Closed));

  // Give a late frame the chance to show up before looking.
  std::this_thread::sleep_for(100ms);
  auto frames = received(server);
  EXPECT_EQ(count_type(frames, "end_session"), 0u) << ::testing::PrintToString(types(frames));
  EXPECT_EQ(count_type(frames, "action"), 1u);
}

// While a series of attempts runs the task reads no commands: a handle released then still sees
// its connection made and its opening message sent before the session ends.
TEST(Session, ReleasedWhileConnectingStillOpensThenCloses) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, quick())};
  { SessionCommandSender gone = std::move(gui.handle.commands); }
  ASSERT_TRUE(gui.run_to_end(5s)) << describe(gui.seen);
  std::vector<SessionEvent> want = {status(ConnState::Connecting), status(ConnState::Connected),
                                    status(ConnState::Closed)};
  EXPECT_EQ(gui.statuses_and_failures(), want) << describe(gui.seen);
  ASSERT_TRUE(server.wait_ws_frames(1, 2s));
  EXPECT_EQ(received(server)[0].t, "start_match");
  EXPECT_EQ(count_type(received(server), "end_session"), 0u);
}

// The shell ends one session before it starts the next; they share nothing.
TEST(Session, TwoSessionsOneAfterTheOther) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  Gui first{spawn_session(server.ws_url(), match(2), std::nullopt, quick())};
  ASSERT_TRUE(first.run(is<SessionEvent::MatchStarted>, 10s)) << describe(first.seen);
  first.send(SessionCommand::Close{});
  Gui second{spawn_session(server.ws_url(), SessionMode::Drill{"turn", std::nullopt}, std::nullopt, quick())};
  ASSERT_TRUE(first.run_to_end(5s)) << describe(first.seen);
  EXPECT_EQ(first.seen.back(), status(ConnState::Closed));
  ASSERT_TRUE(second.run(is<SessionEvent::MatchStarted>, 10s)) << describe(second.seen);
  EXPECT_TRUE(second.seen.back().get_if<SessionEvent::MatchStarted>()->drill);
  EXPECT_EQ(first.count<SessionEvent::MatchStarted>(), 1u);
  auto first_ms = std::find_if(first.seen.begin(), first.seen.end(), is<SessionEvent::MatchStarted>);
  EXPECT_FALSE(first_ms->get_if<SessionEvent::MatchStarted>()->drill);
  second.send(SessionCommand::Close{});
  ASSERT_TRUE(second.run_to_end(5s));
  EXPECT_EQ(server.ws_connections(), 2);
}

TEST(Session, CommandsAfterTheEndAreDroppedQuietly) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, quick())};
  ASSERT_TRUE(gui.run(is<SessionEvent::MatchStarted>, 10s)) << describe(gui.seen);
  gui.send(SessionCommand::Close{});
  ASSERT_TRUE(gui.run_to_end(5s));
  EXPECT_EQ(gui.seen.back(), status(ConnState::Closed));
  EXPECT_FALSE(gui.handle.commands.send(SessionCommand::StartHand{}));
}

TEST(Session, AThreadThatCannotStartReportsTheFailure) {
  SessionSettings s = quick();
  s.start_thread = [](std::string_view name, std::function<void()>) {
    EXPECT_EQ(name, "ws-session");
    return false;
  };
  Gui gui{spawn_session("ws://127.0.0.1:9/ws", match(2), std::nullopt, s)};
  ASSERT_TRUE(gui.run_to_end(1s));
  std::vector<SessionEvent> want = {SessionEvent::ConnectionFailed{"无法启动会话线程"}};
  EXPECT_EQ(gui.seen, want);
  EXPECT_FALSE(gui.handle.commands.send(SessionCommand::Close{}));
}

// A mode that cannot be read makes building the opening message throw on the session thread.
struct Unbuildable {
  operator SessionMode::Match() const { throw std::runtime_error("mode lost"); }
};

TEST(Session, AnExceptionInTheTaskEndsTheSessionNotTheProcess) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  SessionMode broken = match(2);
  EXPECT_THROW(broken.v.emplace<SessionMode::Match>(Unbuildable{}), std::runtime_error);
  ASSERT_TRUE(broken.v.valueless_by_exception());
  Gui gui{spawn_session(server.ws_url(), broken, std::nullopt, quick())};
  ASSERT_TRUE(gui.run_to_end(5s)) << describe(gui.seen);
  ASSERT_EQ(gui.seen.size(), 3u) << describe(gui.seen);
  EXPECT_EQ(gui.seen[1], status(ConnState::Connected));
  auto* failed = gui.seen.back().get_if<SessionEvent::ConnectionFailed>();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->reason.rfind("会话异常:", 0), 0u) << failed->reason;
  EXPECT_GT(failed->reason.size(), std::string("会话异常:").size());
  EXPECT_TRUE(server.ws_frames().empty());
  // Later sessions are unaffected.
  Gui next{spawn_session(server.ws_url(), match(2), std::nullopt, quick())};
  ASSERT_TRUE(next.run(is<SessionEvent::MatchStarted>, 10s)) << describe(next.seen);
  next.send(SessionCommand::Close{});
  ASSERT_TRUE(next.run_to_end(5s));
}

// ---- keep-alive ----------------------------------------------------------------------------------

TEST(Session, PingsAtOnceThenEveryPeriod) {
  standin::StandinServer server;
  ASSERT_TRUE(server.start()) << server.error();
  SessionSettings s = quick();
  s.ping_period = 150ms;
  Gui gui{spawn_session(server.ws_url(), match(2), std::nullopt, s)};
  ASSERT_TRUE(gui.run(is<SessionEvent::MatchStarted>, 10s)) << describe(gui.seen);
  gui.run({}, 1000ms);  // the session keeps running meanwhile
  gui.send(SessionCommand::Close{});
  ASSERT_TRUE(gui.run_to_end(5s));

  auto frames = received(server);
  ASSERT_GE(frames.size(), 2u);
  EXPECT_EQ(frames[0].t, "start_match");
  EXPECT_EQ(frames[1].t, "ping");
  std::vector<Clock::time_point> pings;
  for (auto& f : frames)
    if (f.t == "ping") pings.push_back(f.at);
  EXPECT_LT(pings[0] - frames[0].at, 100ms) << "the first tick comes at once";
  ASSERT_GE(pings.size(), 6u);
  for (std::size_t i = 1; i < pings.size(); ++i) EXPECT_GE(pings[i] - pings[i - 1], 100ms) << "ping " << i;
  // The period holds over the whole run: the ticks keep their schedule instead of drifting by
  // the time each send took (a late tick delays only itself).
  auto span = pings.back() - pings.front();
  auto scheduled = s.ping_period * static_cast<int>(pings.size() - 1);
  EXPECT_GE(span, scheduled - 20ms);
  EXPECT_LE(span, scheduled + s.ping_period);
}

// ---- wss -------------------------------------------------------------------------------------------

// Another name of this machine that points at the loopback address but is not in the stand-in's
// certificate (which names localhost and 127.0.0.1).
std::optional<std::string> loopback_alias() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::nullopt;
  std::string host = name;
  if (host.empty() || host == "localhost") return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0) return std::nullopt;
  bool loopback = false;
  for (auto* p = res; p; p = p->ai_next) {
    auto* sin = reinterpret_cast<sockaddr_in*>(p->ai_addr);
    if ((ntohl(sin->sin_addr.s_addr) >> 24) == 127 && ntohl(sin->sin_addr.s_addr) == 0x7f000001) loopback = true;
  }
  freeaddrinfo(res);
  if (!loopback) return std::nullopt;
  return host;
}

struct TlsCase {
  const char* name;
  enum Host { ip, localhost, alias } host;
  bool trust_ca;
  const char* failure;  // empty when the session must start
};

void PrintTo(const TlsCase& c, std::ostream* os) { *os << c.name; }

class SessionTls : public ::testing::TestWithParam<TlsCase> {};

TEST_P(SessionTls, VerifiesThePeerAndItsName) {
  const TlsCase& c = GetParam();
  standin::StandinServer server;
  ASSERT_TRUE(server.start(0, true)) << server.error();
  ASSERT_FALSE(server.ca_file().empty());
  std::string host = "127.0.0.1";
  if (c.host == TlsCase::localhost) host = "localhost";
  if (c.host == TlsCase::alias) {
    auto alias = loopback_alias();
    if (!alias) GTEST_SKIP() << "no other name of this machine points at 127.0.0.1";
    host = *alias;
  }
  std::string url = "wss://" + host + ":" + std::to_string(server.port()) + "/ws";
  SessionSettings s = quick();
  s.retry_pause = 20ms;
  if (c.trust_ca) s.extra_ca_file = server.ca_file();
  Gui gui{spawn_session(url, match(2), std::nullopt, s)};

  if (std::string(c.failure).empty()) {
    ASSERT_TRUE(gui.run(is<SessionEvent::MatchStarted>, 10s)) << describe(gui.seen);
    EXPECT_EQ(gui.seen[0], status(ConnState::Connecting));
    EXPECT_EQ(gui.seen[1], status(ConnState::Connected));
    gui.send(SessionCommand::Close{});
    ASSERT_TRUE(gui.run_to_end(5s));
    EXPECT_EQ(gui.seen.back(), status(ConnState::Closed));
    auto frames = received(server);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].t, "start_match");
    return;
  }
  ASSERT_TRUE(gui.run_to_end(10s)) << describe(gui.seen);
  ASSERT_EQ(gui.seen.size(), 7u) << describe(gui.seen);
  auto* failed = gui.seen.back().get_if<SessionEvent::ConnectionFailed>();
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->reason.rfind("连接失败:TLS error: ", 0), 0u) << failed->reason;
  EXPECT_NE(failed->reason.find(c.failure), std::string::npos) << failed->reason;
  EXPECT_EQ(server.ws_connections(), 0);
  EXPECT_TRUE(server.ws_frames().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Wss, SessionTls,
    ::testing::Values(TlsCase{"TrustedCaByAddress", TlsCase::ip, true, ""},
                      TlsCase{"TrustedCaByName", TlsCase::localhost, true, ""},
                      TlsCase{"UnknownCa", TlsCase::ip, false, "certificate verify failed"},
                      TlsCase{"WrongHostName", TlsCase::alias, true, "certificate verify failed"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarro
