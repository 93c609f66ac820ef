#pragma once
// What the GUI and a running session say to each other. The GUI never touches the connection: it
// sends SessionCommand values down one channel and drains SessionEvent values from the other, both
// ends held in a SessionHandle. Boost-free on purpose: every page includes this.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "proto/drill.hpp"
#include "proto/game_event.hpp"
#include "proto/legal.hpp"
#include "util/channel.hpp"

namespace quarro {

namespace session_detail {
template <class T, class V>
struct is_variant_member;
template <class T, class... A>
struct is_variant_member<T, std::variant<A...>> : std::bool_constant<(std::is_same_v<T, A> || ...)> {};
}  // namespace session_detail

// The alternatives live in a namespace of their own: nested in the class, their default member
// initialisers would not count until the class is complete, leaving the variant without a
// default constructor.
namespace session_mode {
struct Match {
  std::string level;  // "novice", "skilled", "semipro", "pro", "elite" as the shell passes it
  std::uint8_t seats = 6;
  bool operator==(const Match&) const = default;
};
struct Drill {
  std::string street;
  std::optional<std::string> scenario;
  bool operator==(const Drill&) const = default;
};
}  // namespace session_mode

// What a session starts: a practice match, or one drill question.
struct SessionMode {
  using Match = session_mode::Match;
  using Drill = session_mode::Drill;
  using Variant = std::variant<Match, Drill>;
  Variant v;

  SessionMode() = default;
  template <class T>
    requires session_detail::is_variant_member<std::decay_t<T>, Variant>::value
  SessionMode(T&& x) : v(std::forward<T>(x)) {}
  bool operator==(const SessionMode&) const = default;
};

namespace session_command {
struct StartHand {
  bool operator==(const StartHand&) const = default;
};
struct Act {
  Action action;
  bool operator==(const Act&) const = default;
};
// "end_session", a short wait, then the session ends.
struct EndSession {
  bool operator==(const EndSession&) const = default;
};
// Ends at once, nothing said to the server.
struct Close {
  bool operator==(const Close&) const = default;
};
}  // namespace session_command

struct SessionCommand {
  using StartHand = session_command::StartHand;
  using Act = session_command::Act;
  using EndSession = session_command::EndSession;
  using Close = session_command::Close;
  using Variant = std::variant<StartHand, Act, EndSession, Close>;
  Variant v;

  SessionCommand() = default;
  template <class T>
    requires session_detail::is_variant_member<std::decay_t<T>, Variant>::value
  SessionCommand(T&& x) : v(std::forward<T>(x)) {}
  bool operator==(const SessionCommand&) const = default;
};

// The connection state reported through SessionEvent::Status. The numbers are part of the
// interface (the table's status line reacts to 2).
enum class ConnState : std::uint8_t {
  Connecting = 0,    // a series of connection attempts begins
  Connected = 1,     // up, the session is about to be started
  Reconnecting = 2,  // an attempt failed or the connection dropped; more attempts follow
  Resumed = 3,       // up again after a drop; the session is being resumed
  Closed = 4,        // ended because the GUI asked for it
};

// One AI opponent announced by "match_started".
struct OpponentInfo {
  std::string label;
  std::uint8_t seat = 0;
  bool operator==(const OpponentInfo&) const = default;
};

namespace session_event {
struct Welcome {
  std::uint64_t action_timeout_ms = 30000;  // time the user has for a decision
  bool operator==(const Welcome&) const = default;
};
struct MatchStarted {
  std::string match_id;  // empty when the server named none
  std::optional<std::string> street;
  std::optional<DrillScene> scene;
  std::optional<std::string> level_badge;
  std::optional<std::string> level_label;
  std::vector<OpponentInfo> opponents;
  bool drill = false;
  bool operator==(const MatchStarted&) const = default;
};
struct Event {
  GameEvent event;
  std::uint64_t seq = 0;  // the envelope's seq, 0 when it had none
  bool operator==(const Event&) const = default;
};
struct YourTurn {
  LegalSet legal;
  bool operator==(const YourTurn&) const = default;
};
struct DecisionFeedback {
  std::string verdict;
  std::optional<double> ev_loss_bb;
  std::optional<float> confidence;
  bool operator==(const DecisionFeedback&) const = default;
};
struct TimeoutFired {
  std::string auto_action;  // the action the server took for the user (the wire's "auto")
  bool operator==(const TimeoutFired&) const = default;
};
struct ActionRejected {
  std::string code;
  std::optional<LegalSet> legal;
  bool operator==(const ActionRejected&) const = default;
};
struct ServerError {
  std::string code;
  std::optional<std::string> detail;
  bool operator==(const ServerError&) const = default;
};
struct SessionEnded {
  bool operator==(const SessionEnded&) const = default;
};
struct Status {
  ConnState state = ConnState::Connecting;
  bool operator==(const Status&) const = default;
};
// The session gave up; the reason is shown to the user.
struct ConnectionFailed {
  std::string reason;
  bool operator==(const ConnectionFailed&) const = default;
};
}  // namespace session_event

struct SessionEvent {
  using Welcome = session_event::Welcome;
  using MatchStarted = session_event::MatchStarted;
  using Event = session_event::Event;
  using YourTurn = session_event::YourTurn;
  using DecisionFeedback = session_event::DecisionFeedback;
  using TimeoutFired = session_event::TimeoutFired;
  using ActionRejected = session_event::ActionRejected;
  using ServerError = session_event::ServerError;
  using SessionEnded = session_event::SessionEnded;
  using Status = session_event::Status;
  using ConnectionFailed = session_event::ConnectionFailed;
  using Variant = std::variant<Welcome, MatchStarted, Event, YourTurn, DecisionFeedback, TimeoutFired,
                               ActionRejected, ServerError, SessionEnded, Status, ConnectionFailed>;
  Variant v;

  SessionEvent() = default;
  template <class T>
    requires session_detail::is_variant_member<std::decay_t<T>, Variant>::value
  SessionEvent(T&& x) : v(std::forward<T>(x)) {}
  bool operator==(const SessionEvent&) const = default;

  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&v);
  }
  template <class T>
  T* get_if() {
    return std::get_if<T>(&v);
  }
};

using SessionEventSender = Sender<SessionEvent>;
using SessionEventReceiver = Receiver<SessionEvent>;
using SessionCommandSender = Sender<SessionCommand>;
using SessionCommandReceiver = Receiver<SessionCommand>;

// The GUI's two ends of one running session, kept by the application object. The event receiver
// is declared last so that it goes first when the handle is released; releasing the command
// sender closes the command channel, which the session task takes as Close.
struct SessionHandle {
  SessionCommandSender commands;
  SessionEventReceiver events;
};

// The session task's two ends.
struct SessionTaskEnds {
  SessionEventSender events;
  SessionCommandReceiver commands;
};

// Both channels, split between the GUI's handle and the session task.
inline std::pair<SessionHandle, SessionTaskEnds> make_session_channels() {
  auto [event_tx, event_rx] = make_channel<SessionEvent>();
  auto [command_tx, command_rx] = make_channel<SessionCommand>();
  return {SessionHandle{std::move(command_tx), std::move(event_rx)},
          SessionTaskEnds{std::move(event_tx), std::move(command_rx)}};
}

}  // namespace quarro
