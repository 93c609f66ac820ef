/*
 * Checks the two linked ends that make_session_channels returns, and the fixed numbering of the
 * session's states and variants. Commands travel from handle to task and events from task to
 * handle, so the channel tests queue on one end and read on the other. To test closing, they move
 * one end into a local that dies at its brace, then look at what the surviving end reports. The
 * numbering tests need no channels and compare plain integers and variant indexes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "print.hpp"
#include "proto/session_types.hpp"

namespace quarro {
namespace {

using E = SessionEvent;
using C = SessionCommand;

TEST(SessionChannels, CommandsAndEventsKeepTheirOrder) {
  auto [handle, task] = make_session_channels();
  EXPECT_TRUE(handle.commands.send(C::StartHand{}));
  EXPECT_TRUE(handle.commands.send(C::Act{Action::bet_to(60)}));
  EXPECT_TRUE(handle.commands.send(C::EndSession{}));
  auto cmds = task.commands.drain();
  // A fatal check, because the indexing below would run past the end of a shorter vector.
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0], SessionCommand(C::StartHand{}));
  EXPECT_EQ(cmds[1], SessionCommand(C::Act{Action::bet_to(60)}));
  EXPECT_EQ(cmds[2], SessionCommand(C::EndSession{}));

  task.events.send(E::Status{ConnState::Connecting});
  task.events.send(E::Status{ConnState::Connected});
  task.events.send(E::Welcome{30000});
  auto evs = handle.events.drain();
  ASSERT_EQ(evs.size(), 3u);
  EXPECT_EQ(evs[0], SessionEvent(E::Status{ConnState::Connecting}));
  EXPECT_EQ(evs[1], SessionEvent(E::Status{ConnState::Connected}));
  EXPECT_EQ(evs[2], SessionEvent(E::Welcome{30000}));
  // The drain took all three events, so a further receive yields an empty optional.
  EXPECT_FALSE(handle.events.try_recv().has_value());
}

TEST(SessionChannels, ReleasingTheHandleClosesTheCommandChannelAfterQueuedCommands) {
  auto [handle, task] = make_session_channels();
  {
    // The move matters: the structured binding lives until the test ends, so only a local that
    // takes over both ends can release them early.
    SessionHandle gone = std::move(handle);
    gone.commands.send(C::Act{Action::call()});
  }
  // Commands sent before the release are still there, then the channel reads as closed.
  EXPECT_FALSE(task.commands.disconnected());
  auto c = task.commands.try_recv();
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(*c, SessionCommand(C::Act{Action::call()}));
  // Disconnected means closed and emptied: it was false with one command still queued and turns
  // true once that command is taken.
  EXPECT_TRUE(task.commands.disconnected());
  // The task's sends to a released handle fail quietly.
  EXPECT_FALSE(task.events.send(E::Status{ConnState::Closed}));
}

TEST(SessionChannels, CommandsAfterTheTaskEndedAreDropped) {
  auto [handle, task] = make_session_channels();
  { SessionTaskEnds ended = std::move(task); }
  EXPECT_FALSE(handle.commands.send(C::StartHand{}));
  // The GUI sees the event channel disconnected once the task is gone.
  EXPECT_TRUE(handle.events.disconnected());
}

// The describe helper in session_test.cpp prints a state as this number, so Status(3) in a failure
// trace means Resumed.
TEST(SessionTypes, ConnStateNumbersAreFixed) {
  EXPECT_EQ(static_cast<int>(ConnState::Connecting), 0);
  EXPECT_EQ(static_cast<int>(ConnState::Connected), 1);
  EXPECT_EQ(static_cast<int>(ConnState::Reconnecting), 2);
  EXPECT_EQ(static_cast<int>(ConnState::Resumed), 3);
  EXPECT_EQ(static_cast<int>(ConnState::Closed), 4);
}

// The same helper looks up event names by variant index, so index 3 must stay YourTurn or its
// traces would name the wrong event.
TEST(SessionTypes, VariantOrderFollowsTheDeclaredOrder) {
  EXPECT_EQ(SessionEvent(E::Welcome{}).v.index(), 0u);
  EXPECT_EQ(SessionEvent(E::MatchStarted{}).v.index(), 1u);
  EXPECT_EQ(SessionEvent(E::Event{}).v.index(), 2u);
  EXPECT_EQ(SessionEvent(E::YourTurn{}).v.index(), 3u);
  EXPECT_EQ(SessionEvent(E::DecisionFeedback{}).v.index(), 4u);
  EXPECT_EQ(SessionEvent(E::TimeoutFired{}).v.index(), 5u);
  EXPECT_EQ(SessionEvent(E::ActionRejected{}).v.index(), 6u);
  EXPECT_EQ(SessionEvent(E::ServerError{}).v.index(), 7u);
  EXPECT_EQ(SessionEvent(E::SessionEnded{}).v.index(), 8u);
  EXPECT_EQ(SessionEvent(E::Status{}).v.index(), 9u);
  EXPECT_EQ(SessionEvent(E::ConnectionFailed{}).v.index(), 10u);
  EXPECT_EQ(SessionCommand(C::StartHand{}).v.index(), 0u);
  EXPECT_EQ(SessionCommand(C::Act{}).v.index(), 1u);
  EXPECT_EQ(SessionCommand(C::EndSession{}).v.index(), 2u);
  EXPECT_EQ(SessionCommand(C::Close{}).v.index(), 3u);
  EXPECT_EQ(SessionMode(SessionMode::Match{"pro", 6}).v.index(), 0u);
  EXPECT_EQ(SessionMode(SessionMode::Drill{"flop", std::nullopt}).v.index(), 1u);
}

}  // namespace
}  // namespace quarro
