#pragma once
// Starting a practice match or drill on a thread of its own. The GUI keeps the returned handle;
// everything else (connecting, retrying, keep-alive, resuming after a drop) happens on the
// "ws-session" thread. Boost-free: the WebSocket code lives in the *_beast.cpp files.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "proto/session_types.hpp"

namespace quarro {

// The defaults are the product's timings; tests shorten them.
struct SessionSettings {
  std::chrono::milliseconds connect_timeout{5000};  // name lookup, TCP, TLS and upgrade together
  std::chrono::milliseconds retry_pause{900};       // after a failed attempt, and before resuming
  std::chrono::milliseconds ping_period{20000};     // keep-alive; the first one goes at once
  std::chrono::milliseconds end_wait{300};          // after "end_session", before letting go
  // A PEM file of certificates trusted besides the system store (the stand-in server's CA).
  std::string extra_ca_file;
  // How the session thread is started; empty means spawn_named. Lets a test see what happens
  // when no thread can be had.
  std::function<bool(std::string_view name, std::function<void()> job)> start_thread;
};

// Returns at once; the first event on the handle is Status(Connecting). `token` is the saved
// login's token (absent when signed out); it travels only inside the opening messages.
SessionHandle spawn_session(const std::string& ws_url, const SessionMode& mode,
                            const std::optional<std::string>& token, const SessionSettings& settings = {});

// The session thread's body: runs the session to its end on the calling thread.
void session_thread_job(std::string ws_url, SessionMode mode, std::optional<std::string> token,
                        SessionTaskEnds ends, SessionSettings settings);

}  // namespace quarro
