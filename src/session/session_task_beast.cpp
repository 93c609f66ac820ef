// The session task: one per session, alone on its thread's io_context. It owns the connection,
// retries and resumes, and serves three sources (commands, frames, the keep-alive tick) one at
// a time. All of it runs on the one thread, so nothing here takes a lock.
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <openssl/crypto.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "proto/envelope.hpp"
#include "proto/server_message.hpp"
#include "session/session.hpp"
#include "session/ws_connection_beast.hpp"

namespace quarro {

namespace {

namespace asio = boost::asio;
using ws::error_code;
using Clock = std::chrono::steady_clock;

// Attempts in one series: the first and up to five more.
constexpr std::uint32_t kMaxAttemptIndex = 5;
// Drops in a row, each right after resuming and before any new game event, that end the session:
// a server that takes the resume and then drops again every time is not coming back.
constexpr std::uint32_t kMaxFruitlessResumes = 6;

class SessionTask : public std::enable_shared_from_this<SessionTask> {
 public:
  SessionTask(asio::io_context& ioc, std::string url, SessionMode mode, std::optional<std::string> token,
              SessionTaskEnds ends, SessionSettings settings)
      : ioc_(ioc),
        url_text_(std::move(url)),
        mode_(std::move(mode)),
        token_(std::move(token)),
        events_(std::move(ends.events)),
        commands_(std::move(ends.commands)),
        settings_(std::move(settings)),
        pause_timer_(ioc),
        ping_timer_(ioc),
        silence_timer_(ioc),
        rng_(std::random_device{}()) {}

  void run_session() {
    // A command (or the last sender going away) wakes the loop through the io_context; the
    // task never polls the channel. The channel stops calling this before the receiver goes.
    std::weak_ptr<SessionTask> weak = weak_from_this();
    asio::io_context* ioc = &ioc_;
    commands_.set_waker([weak, ioc] {
      try {
        asio::post(*ioc, [weak] {
          if (auto self = weak.lock()) self->select_session_branch();
        });
      } catch (...) {
        // Runs on the GUI's thread inside its send: nothing may escape. Without memory for the
        // wake-up the command waits for the session's next frame or tick.
      }
    });
    begin_series();
  }

  // An exception escaped a step: the session ends with a reason instead of the process.
  void abort_with(const std::string& what) {
    if (ended_) return;
    emit(SessionEvent::ConnectionFailed{"会话异常:" + what});
    finish();
  }

  // Leaves nothing behind that could call into a destroyed io_context.
  void release() { finish(); }

 private:
  // The decision the server asked for last. It is known by the last event number at the moment
  // it was asked: asked again with nothing new in between, it is the same decision, and the
  // answer given stands for it.
  struct Prompt {
    std::uint64_t key = 0;
    std::optional<Action> answer;
    std::uint32_t answered_on = 0;  // the connection the answer went out on
  };
  // A deal asked for that has not come yet.
  struct DealRequest {
    std::uint64_t key = 0;  // last event number when it was asked
    std::uint32_t sent_on = 0;
  };
  // Sent again after a resume, before any other source is served.
  struct Resend {
    bool deal = false;  // "start_hand"; otherwise the action
    Action action;
  };

  void emit(SessionEvent ev) { events_.send(std::move(ev)); }

  // ---- connecting ------------------------------------------------------------------------------

  void begin_series() {
    emit(SessionEvent::Status{attempts_ == 0 ? ConnState::Connecting : ConnState::Reconnecting});
    attempt();
  }

  void attempt() {
    auto url = parse_ws_url(url_text_);
    auto self = shared_from_this();
    if (!url) {
      asio::post(ioc_, [self, text = url.error()] {
        if (!self->ended_) self->attempt_failed("连接失败:" + text);
      });
      return;
    }
    auto done = [self](ws::ConnectResult r) {
      if (self->ended_) return;
      if (!r.conn) {
        self->attempt_failed(r.timed_out ? std::string("连接超时") : "连接失败:" + r.error);
        return;
      }
      self->connected(std::move(r.conn));
    };
    if (url->tls) {
      if (!tls_) tls_ = ws::make_tls_config(settings_.extra_ca_file);
      ws::connect_tls(ioc_, tls_, *url, settings_.connect_timeout, std::move(done));
    } else {
      ws::connect_plain(ioc_, *url, settings_.connect_timeout, std::move(done));
    }
  }

  void attempt_failed(const std::string& reason) {
    if (attempts_ >= kMaxAttemptIndex) {
      emit(SessionEvent::ConnectionFailed{reason});
      finish();
      return;
    }
    ++attempts_;
    pause(settings_.retry_pause, [this] { begin_series(); });
  }

  void connected(std::shared_ptr<ws::Connection> conn) {
    conn_ = std::move(conn);
    ++conn_no_;
    replay_pending_ = false;
    seq_at_connect_ = track_.last_seq;
    resumed_conn_ = established_;
    emit(SessionEvent::Status{established_ ? ConnState::Resumed : ConnState::Connected});
    std::optional<Envelope> opening;
    if (!established_) {
      opening = start_message(mode_, token_);
    } else if (track_.match_id) {
      opening = resume_message(*track_.match_id, track_.last_seq, token_);
    }
    if (!opening) return run_loop();
    bool resuming = established_;
    send_envelope(*opening, [this, resuming](error_code ec) {
      if (ec) {
        // Counted like a failed attempt, with the same pause: a server that accepts the
        // connection and then breaks on the first frame must not be hammered.
        drop_connection();
        attempt_failed("连接失败:" + ws::describe_ws_error(ec));
        return;
      }
      established_ = true;
      // The server answers in order: the reply to the ping that follows comes after everything
      // the resume brings back.
      replay_pending_ = resuming;
      run_loop();
    });
  }

  // ---- the main loop ---------------------------------------------------------------------------

  void run_loop() {
    attempts_ = 0;
    running_ = true;
    frame_.reset();
    start_read();
    // The first tick comes at once.
    tick_due_ = true;
    next_tick_ = Clock::now() + settings_.ping_period;
    arm_ping();
    last_heard_ = Clock::now();
    arm_silence();
    ticks_on_conn_ = 0;
    select_session_branch();
  }

  void start_read() {
    auto self = shared_from_this();
    auto conn = conn_;
    conn_->async_read([self, conn](ws::Frame f) {
      if (self->ended_ || conn != self->conn_) return;
      if (!f.ec) self->last_heard_ = Clock::now();
      self->frame_ = std::move(f);
      self->select_session_branch();
    });
  }

  void arm_ping() {
    auto self = shared_from_this();
    auto conn = conn_;
    ping_timer_.expires_at(next_tick_);
    ping_timer_.async_wait([self, conn](error_code ec) {
      if (ec || self->ended_ || conn != self->conn_ || !self->running_) return;
      self->tick_due_ = true;
      self->select_session_branch();
    });
  }

  // A server that has said nothing for two ping periods (a frozen process behind an open TCP
  // connection answers nothing, not even the pings) counts as gone: the connection is let go,
  // and the pending read ends with an error that takes the close path like any drop.
  void arm_silence() {
    auto self = shared_from_this();
    auto conn = conn_;
    auto limit = 2 * settings_.ping_period;
    silence_timer_.expires_at(last_heard_ + limit);
    silence_timer_.async_wait([self, conn, limit](error_code ec) {
      if (ec || self->ended_ || conn != self->conn_ || !self->running_) return;
      if (Clock::now() - self->last_heard_ >= limit) {
        std::fprintf(stderr, "[ws] 服务端 %lld ms 无应答,按断线处理\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(limit).count()));
        conn->drop();
        return;
      }
      self->arm_silence();
    });
  }

  // Takes one ready source, starting at a random one so that a busy source cannot starve the
  // others. Does nothing while a send or a pause is under way, or when nothing is ready: the
  // sources call back in when they become ready.
  void select_session_branch() {
    if (ended_ || !running_ || busy_) return;
    if (!resends_.empty()) {
      Resend r = resends_.front();
      resends_.pop_front();
      return send_again(r);
    }
    int first = static_cast<int>(rng_() % 3);
    for (int i = 0; i < 3; ++i) {
      switch ((first + i) % 3) {
        case 0:
          // While a resume's replay is still coming, commands wait: only after it does the
          // session know which decision is open.
          if (replay_pending_) break;
          if (!held_.empty()) {
            SessionCommand cmd = std::move(held_.front());
            held_.pop_front();
            return handle_command(std::move(cmd), true);
          }
          if (auto cmd = commands_.try_recv()) return handle_command(std::move(*cmd));
          if (commands_.disconnected()) {
            user_ended_ = true;
            return close_path();
          }
          break;
        case 1:
          if (frame_) {
            ws::Frame f = std::move(*frame_);
            frame_.reset();
            return handle_frame(std::move(f));
          }
          break;
        case 2:
          if (tick_due_) return handle_tick();
          break;
      }
    }
  }

  // Handling a source that finished without waiting: look again on a fresh stack.
  void repoll() {
    auto self = shared_from_this();
    asio::post(ioc_, [self] { self->select_session_branch(); });
  }

  // `before_replay`: the command was waiting when a resume's replay ended, so it was made for
  // what the GUI showed before the drop.
  void handle_command(SessionCommand cmd, bool before_replay = false) {
    if (std::holds_alternative<SessionCommand::StartHand>(cmd.v)) {
      deal_ = DealRequest{track_.last_seq, conn_no_};
      send_envelope(start_hand_message(track_.match_id), [this](error_code) { select_session_branch(); });
    } else if (auto* act = std::get_if<SessionCommand::Act>(&cmd.v)) {
      if (prompt_ && prompt_->answer) {
        // One answer per decision: a second one would land on the decision after it.
        std::fprintf(stderr, "[ws] 本次行动已应答,重复的行动未发送\n");
        return repoll();
      }
      if (before_replay && prompt_at_drop_ && (!prompt_ || prompt_->key != *prompt_at_drop_)) {
        // Made for the decision open at the drop, which the server settled meanwhile (the action
        // time ran out): it must not answer the decision after it.
        std::fprintf(stderr, "[ws] 断线期间的行动已被服务端处理,未发送\n");
        return repoll();
      }
      if (prompt_) {
        prompt_->answer = act->action;
        prompt_->answered_on = conn_no_;
      }
      ++client_seq_;
      send_envelope(action_message(track_.match_id, client_seq_, act->action), [this](error_code) { select_session_branch(); });
    } else if (std::holds_alternative<SessionCommand::EndSession>(cmd.v)) {
      user_ended_ = true;
      send_envelope(end_session_message(track_.match_id), [this](error_code) {
        // Nothing is read meanwhile: what the server answers is never handled.
        pause(settings_.end_wait, [this] { close_path(); });
      });
    } else {
      user_ended_ = true;
      close_path();
    }
  }

  void handle_frame(ws::Frame f) {
    if (f.ec) return close_path();  // a close frame, the end of the stream or a read error
    if (f.text) take_server_message(f.data);
    start_read();
    repoll();
  }

  void take_server_message(const std::string& text) {
    DecodedMessage d = decode_server_message(text, track_);
    if (d.log_line) std::fprintf(stderr, "%s\n", d.log_line->c_str());
    for (auto& e : d.events)
      if (passes_on(e)) emit(std::move(e));
    if (d.t == "pong" && replay_pending_) end_replay();
  }

  // The resume has brought back everything the server had (the answer to the first ping after it
  // has come, or a whole ping period has passed).
  void end_replay() {
    replay_pending_ = false;
    // Whatever went out on the lost connection and has neither been taken nor asked for again by
    // now was never seen by the server.
    if (prompt_ && prompt_->answer && prompt_->answered_on != conn_no_) answer_again();
    if (deal_ && deal_->sent_on != conn_no_) {
      deal_->sent_on = conn_no_;
      resends_.push_back(Resend{true, {}});
    }
    while (auto cmd = commands_.try_recv()) held_.push_back(std::move(*cmd));
  }

  // Keeps the answers and the deal request in step with what the server shows; false for a
  // prompt the GUI has already been given.
  bool passes_on(const SessionEvent& e) {
    if (auto* ev = e.get_if<SessionEvent::Event>()) {
      if (prompt_ && ev->seq > prompt_->key) prompt_.reset();  // the game has moved past it
      if (deal_ && ev->seq > deal_->key && std::holds_alternative<HandStarted>(ev->event.v)) deal_.reset();
      return true;
    }
    if (e.get_if<SessionEvent::YourTurn>()) {
      if (prompt_ && prompt_->key == track_.last_seq) {
        // The same decision asked again (after a resume nothing has happened since): the GUI
        // still shows it or has answered it. An answer lost with the old connection goes again.
        if (prompt_->answer && prompt_->answered_on != conn_no_) answer_again();
        return false;
      }
      prompt_ = Prompt{track_.last_seq, std::nullopt, 0};
      return true;
    }
    if (e.get_if<SessionEvent::TimeoutFired>() || e.get_if<SessionEvent::ActionRejected>()) {
      // The server has dealt with the decision, or lets the user answer it anew.
      prompt_.reset();
    } else if (e.get_if<SessionEvent::MatchStarted>()) {
      prompt_.reset();
      deal_.reset();
    } else if (e.get_if<SessionEvent::ServerError>() || e.get_if<SessionEvent::SessionEnded>()) {
      deal_.reset();  // the server has answered the request, if only to refuse it
    }
    return true;
  }

  void answer_again() {
    prompt_->answered_on = conn_no_;
    resends_.push_back(Resend{false, *prompt_->answer});
  }

  void send_again(const Resend& r) {
    if (r.deal) {
      if (deal_) deal_->key = track_.last_seq;
      send_envelope(start_hand_message(track_.match_id), [this](error_code) { select_session_branch(); });
      return;
    }
    ++client_seq_;
    send_envelope(action_message(track_.match_id, client_seq_, r.action), [this](error_code) { select_session_branch(); });
  }

  void handle_tick() {
    tick_due_ = false;
    if (replay_pending_ && ++ticks_on_conn_ > 1) end_replay();  // a server that never answers pings
    // A tick missed while busy is not made up for; the next one keeps the period.
    auto now = Clock::now();
    while (next_tick_ <= now) next_tick_ += settings_.ping_period;
    arm_ping();
    send_envelope(ping_message(), [this](error_code) { select_session_branch(); });
  }

  // ---- ending and resuming ---------------------------------------------------------------------

  void close_path() {
    running_ = false;
    tick_due_ = false;
    frame_.reset();
    ping_timer_.cancel();
    silence_timer_.cancel();
    resends_.clear();  // made again from what the next connection shows
    replay_pending_ = false;
    prompt_at_drop_.reset();
    if (prompt_ && !prompt_->answer) prompt_at_drop_ = prompt_->key;
    if (user_ended_) {
      emit(SessionEvent::Status{ConnState::Closed});
      finish();
      return;
    }
    if (!track_.match_id) {
      emit(SessionEvent::ConnectionFailed{"连接已断开"});
      finish();
      return;
    }
    if (resumed_conn_ && track_.last_seq == seq_at_connect_) {
      ++fruitless_resumes_;
    } else {
      fruitless_resumes_ = 0;
    }
    if (fruitless_resumes_ >= kMaxFruitlessResumes) {
      emit(SessionEvent::ConnectionFailed{"连接已断开"});
      finish();
      return;
    }
    emit(SessionEvent::Status{ConnState::Reconnecting});
    pause(settings_.retry_pause, [this] {
      drop_connection();
      begin_series();
    });
  }

  void drop_connection() {
    if (conn_) conn_->drop();
    conn_.reset();
  }

  void finish() {
    if (ended_) return;
    ended_ = true;
    running_ = false;
    busy_ = false;
    drop_connection();
    pause_timer_.cancel();
    ping_timer_.cancel();
    silence_timer_.cancel();
    // After this no waker runs any more, and the GUI sees the event channel end.
    commands_.close();
    events_ = SessionEventSender{};
  }

  // ---- helpers ---------------------------------------------------------------------------------

  // One frame; no source is taken until it has gone (or failed).
  template <class Then>
  void send_envelope(const Envelope& env, Then then) {
    busy_ = true;
    auto text = std::make_shared<const std::string>(envelope_text(env));
    auto self = shared_from_this();
    conn_->async_send(std::move(text), [self, then = std::move(then)](error_code ec) mutable {
      if (self->ended_) return;
      self->busy_ = false;
      then(ec);
    });
  }

  // A wait during which nothing is read.
  template <class Then>
  void pause(std::chrono::milliseconds d, Then then) {
    busy_ = true;
    auto self = shared_from_this();
    pause_timer_.expires_after(d);
    pause_timer_.async_wait([self, then = std::move(then)](error_code ec) mutable {
      if (ec || self->ended_) return;
      self->busy_ = false;
      then();
    });
  }

  asio::io_context& ioc_;
  std::string url_text_;
  SessionMode mode_;
  std::optional<std::string> token_;
  SessionEventSender events_;
  SessionCommandReceiver commands_;
  SessionSettings settings_;
  std::shared_ptr<ws::TlsConfig> tls_;

  ServerTrack track_;                 // match id and last_seq, kept by the message handler
  std::uint64_t client_seq_ = 0;      // seq of the last action sent; never reset
  std::uint32_t attempts_ = 0;        // failed attempts in the current series
  bool established_ = false;          // an opening message has gone out on some connection
  bool user_ended_ = false;
  bool ended_ = false;

  std::shared_ptr<ws::Connection> conn_;
  std::uint32_t conn_no_ = 0;  // connections made so far; the current one's number
  std::uint64_t seq_at_connect_ = 0;
  bool resumed_conn_ = false;
  std::uint32_t fruitless_resumes_ = 0;

  bool running_ = false;  // the main loop serves its sources
  bool busy_ = false;     // a send or a pause is under way
  std::optional<ws::Frame> frame_;
  bool tick_due_ = false;
  Clock::time_point next_tick_{};
  Clock::time_point last_heard_{};  // the current connection's last frame from the server

  std::optional<Prompt> prompt_;
  std::optional<DealRequest> deal_;
  std::deque<Resend> resends_;       // sent before any other source is served
  std::deque<SessionCommand> held_;  // waiting when a replay ended; served before the channel
  std::optional<std::uint64_t> prompt_at_drop_;  // the unanswered decision open at the last drop
  std::uint32_t ticks_on_conn_ = 0;
  bool replay_pending_ = false;  // a resume went out and its replay is still coming

  asio::steady_timer pause_timer_;
  asio::steady_timer ping_timer_;
  asio::steady_timer silence_timer_;
  std::minstd_rand rng_;
};

std::string exception_text(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "未知异常";
  }
}

}  // namespace

void session_thread_job(std::string ws_url, SessionMode mode, std::optional<std::string> token,
                        SessionTaskEnds ends, SessionSettings settings) {
  // Held to the very end: the GUI sees the event channel end only once this thread has let go of
  // everything, OpenSSL's per-thread state included.
  SessionEventSender report = ends.events;
  // Declared before the task so that the task (and its timers) goes first.
  std::optional<asio::io_context> ioc;
  std::shared_ptr<SessionTask> task;
  try {
    ioc.emplace(1);
    task = std::make_shared<SessionTask>(*ioc, std::move(ws_url), std::move(mode), std::move(token),
                                         std::move(ends), std::move(settings));
  } catch (...) {
    report.send(SessionEvent::ConnectionFailed{"会话异常:" + exception_text(std::current_exception())});
    task.reset();
    ioc.reset();
    OPENSSL_thread_stop();
    return;
  }
  bool started = false;
  for (;;) {
    try {
      if (!started) {
        started = true;
        task->run_session();
      }
      ioc->run();
      break;
    } catch (...) {
      // The session ends with its reason; the io_context runs on so that the operations it
      // cancelled complete before anything is destroyed.
      task->abort_with(exception_text(std::current_exception()));
      ioc->restart();
    }
  }
  task->release();
  task.reset();
  ioc.reset();
  OPENSSL_thread_stop();
}

}  // namespace quarro
