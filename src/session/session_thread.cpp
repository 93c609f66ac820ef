#include <cstdio>
#include <memory>
#include <utility>

#include "session/session.hpp"
#include "util/thread.hpp"

namespace quarro {

SessionHandle spawn_session(const std::string& ws_url, const SessionMode& mode,
                            const std::optional<std::string>& token, const SessionSettings& settings) {
  auto [handle, ends] = make_session_channels();
  // Kept only to report a thread that could not be started.
  SessionEventSender fallback = ends.events;
  // std::function wants a copyable job; the ends move in once, on the session thread.
  auto shared_ends = std::make_shared<SessionTaskEnds>(std::move(ends));
  std::function<void()> job = [ws_url, mode, token, shared_ends, settings]() mutable {
    SessionTaskEnds own = std::move(*shared_ends);
    shared_ends.reset();
    session_thread_job(std::move(ws_url), std::move(mode), std::move(token), std::move(own),
                       std::move(settings));
  };
  bool started = false;
  if (settings.start_thread) {
    started = settings.start_thread("ws-session", std::move(job));
  } else {
    started = spawn_named("ws-session", std::move(job), [](const std::string& what) {
      std::fprintf(stderr, "[ws] 会话线程异常:%s\n", what.c_str());
    });
  }
  if (!started) {
    std::fprintf(stderr, "spawn ws thread\n");
    // The job never ran: its ends are still here. Close the command side so that later sends
    // are dropped, and tell the GUI why nothing will happen.
    if (shared_ends) shared_ends->commands.close();
    shared_ends.reset();
    fallback.send(SessionEvent::ConnectionFailed{"无法启动会话线程"});
  }
  return std::move(handle);
}

}  // namespace quarro
