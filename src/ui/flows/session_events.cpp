/*
 * Sorts the session's events into two paths on the GUI thread. Grades, time-outs, rejections,
 * errors and connection changes act as soon as they are drained, so they can overtake game events
 * that arrived earlier. Game events and turn prompts go through enqueue into app.delayed_events,
 * and apply_delayed_events takes them out in order once their time has come. While app.drill is
 * set, grades and prompts go to the drill and the game events are dropped; otherwise they change
 * app.table.
 */
#include "ui/flows/session_events.hpp"

#include <algorithm>
#include <cstdio>
#include <variant>
#include <fmt/format.h>

#include "game/decisions.hpp"
#include "game/table.hpp"
#include "ui/state/app.hpp"
#include "ui/flows/game_actions.hpp"
#include "api/server_errors.hpp"
#include "ui/kit/theme.hpp"
#include "util/format.hpp"

namespace quarro::ui {

using namespace std::chrono_literals;

std::chrono::milliseconds event_pause(const SessionEvent& event) {
  if (const auto* e = event.get_if<SessionEvent::Event>()) {
    // There is no catch-all overload: std::visit compiles only if every kind of game event has a
    // pause here.
    struct Pause {
      std::chrono::milliseconds operator()(const HandStarted&) const { return 450ms; }
      std::chrono::milliseconds operator()(const CardsDealt&) const { return 350ms; }
      std::chrono::milliseconds operator()(const StreetDealt&) const { return 550ms; }
      std::chrono::milliseconds operator()(const ActionTaken&) const { return 560ms; }
      std::chrono::milliseconds operator()(const HandEnded&) const { return 950ms; }
    };
    return std::visit(Pause{}, e->event.v);
  }
  return 0ms;  // a turn prompt has no pause of its own
}

std::uint64_t default_raise_target(const LegalSet& legal) {
  // Multiplied before the division to keep the half: facing 15 gives 75 / 2 = 37. Facing 100 gives
  // 250, which a range of 60 to 200 cuts to 200.
  std::uint64_t target = (legal.facing && *legal.facing != 0) ? *legal.facing * 5 / 2 : 40;
  if (legal.range) {
    std::uint64_t lo = legal.range->min_to;
    // std::clamp is undefined when the upper bound is below the lower one, so a range with its
    // maximum under its minimum collapses to the minimum.
    std::uint64_t hi = std::max(legal.range->min_to, legal.range->max_to);
    target = std::clamp(target, lo, hi);
  }
  return target;
}

GradeMessage grade_message(const std::string& verdict, std::optional<double> ev, std::optional<float> confidence) {
  GradeMessage m;
  m.letter = verdict_letter(verdict, confidence);
  std::string base;
  switch (m.letter) {
    case U'g':
      m.grade = "A";
      base = "决策评价:A · 符合基线";
      m.colour = colour::green;
      break;
    case U'r':
      m.grade = "C";
      base = "决策评价:C · 显著偏离";
      m.colour = colour::red;
      break;
    case U'y':
      m.grade = "B";
      base = "决策评价:B · 可优化";
      m.colour = colour::amber;
      break;
    default:
      m.grade = "—(未评分)";
      m.message = "决策评价:基准未覆盖 · 本题暂不评分";
      m.colour = colour::grey;
      // Returns before the EV text is added: an ungraded decision shows no loss, even when one was
      // sent.
      return m;
  }
  m.message = ev ? base + " · EV 损失 " + shortest_decimal(*ev) + "bb" : base;
  return m;
}

namespace {

bool allows_check(const LegalSet& legal) { return legal.can_check; }

void on_match_started(DesktopApp& app, SessionEvent::MatchStarted& m) {
  // A drill leaves by this branch before anything of the table is written, so a finished game
  // stays as it was.
  if (m.drill) {
    navigate(app, Route::Drills, PageEntry::Quiet);
    if (app.drill) {
      if (m.street) app.drill->street = *m.street;
      app.drill->question_started = app.now();
      app.drill->scene = std::move(m.scene);
    }
    return;
  }
  app.table.match_id = m.match_id;
  navigate(app, Route::Table, PageEntry::Quiet);
  app.table.status = "已连接,等待发牌…";
  app.table.level_badge = m.level_badge.value_or("");
  app.table.level_label = m.level_label.value_or("");
  for (const auto& o : m.opponents) {
    want_glyphs(o.label);
    // The seat number comes from the server, so it is checked against the table's size, and the
    // hero's own name is never overwritten.
    if (o.seat < app.table.seats.size() && !app.table.seats[o.seat].is_hero) app.table.seats[o.seat].name = o.label;
  }
}

void on_feedback(DesktopApp& app, const SessionEvent::DecisionFeedback& f) {
  GradeMessage g = grade_message(f.verdict, f.ev_loss_bb, f.confidence);
  if (!app.drill) {
    record_decision_feedback(app.table, g.letter, f.ev_loss_bb, f.confidence);
  } else if (!app.drill->answered) {
    // While a drill runs its grades are its own, also when a finished game is still on the table.
    app.drill->answered = true;
    // An ungraded answer still counts as answered, but leaves the verdict as it was.
    if (g.letter != U'n') app.drill->verdict = g.letter;
    app.drill->ev_loss = f.ev_loss_bb;
  }
  // The setting silences only the toast; the grade has already been recorded above.
  if (!app.config.feedback_toasts) return;
  // Taking the note out means one time-out colours one grade at most. A grade 1.4 s after the
  // time-out is worded as its result; one 1.5 s or more after it gets the plain text, and the note
  // is gone all the same.
  auto note = std::exchange(app.timeout_action, std::nullopt);
  if (note && app.now() - note->first < 1500ms) {
    std::string ev = f.ev_loss_bb ? " · EV 损失 " + shortest_decimal(*f.ev_loss_bb) + "bb" : "";
    push_toast(app, "超时自动" + note->second + " · 评价 " + g.grade + ev, g.colour);
  } else {
    push_toast(app, g.message, g.colour);
  }
}

void on_server_error(DesktopApp& app, const SessionEvent::ServerError& e) {
  if (app.smoke) {
    std::fprintf(stderr, "[smoke] ERROR:%s\n", e.code.c_str());
    if (!app.smoke_phase_since) app.smoke_phase_since = app.now();
  }
  push_toast(app, "服务端:" + server_error_text(e.code, e.detail), colour::red);
  bool fatal = e.code == "banned" || e.code == "maintenance" || e.code == "version_mismatch";
  // These codes send the user home only while the hand number is still 0. Later on the table
  // stays, so that the game can still be finished with its summary.
  if (fatal && app.table.hand_no == 0) {
    end_session(app);
    app.drill.reset();
    navigate(app, Route::Home, PageEntry::Quiet);
  }
}

// Pacing is for the eye: a queue that has fallen further behind than this is applied at once, so
// that a flood costs neither memory nor hours of lag. The order, and so the table, stays the same.
constexpr std::chrono::seconds kMaxPacedLag{5};

void enqueue(DesktopApp& app, SessionEvent event) {
  Instant base = app.now();
  // With the last entry due in 6 s, every entry becomes due now and is applied in order, which
  // empties the queue; the new event then waits only its own pause. A lag of exactly 5 s is still
  // paced.
  if (!app.delayed_events.empty() && app.delayed_events.back().due - base > kMaxPacedLag) {
    for (auto& entry : app.delayed_events) entry.due = base;
    apply_delayed_events(app);
  }
  // Counting from the last entry keeps the due times in ascending order. From an empty queue at 0
  // ms, HandStarted is due at 450 ms and CardsDealt at 800 ms; a turn prompt behind them adds
  // nothing and is also due at 800 ms, so it never shows before the cards.
  if (!app.delayed_events.empty()) base = std::max(base, app.delayed_events.back().due);
  Instant due = base + event_pause(event);
  app.delayed_events.push_back(DelayedEvent{due, std::move(event)});
}

void send_act(DesktopApp& app, const Action& action) {
  if (app.session) app.session->commands.send(SessionCommand{SessionCommand::Act{action}});
}

void apply_turn(DesktopApp& app, const LegalSet& legal) {
  if (app.drill) {
    // Once the question is graded, a later prompt no longer changes its options or the raise
    // amount.
    if (!app.drill->answered) {
      app.drill->legal = legal;
      app.raise_to = default_raise_target(legal);
    }
    return;
  }
  app.table.legal = legal;
  app.table.acting_seat = 0;
  app.table.status.clear();
  app.turn_started_at = app.now();
  app.raise_to = default_raise_target(legal);
  if (app.smoke) {
    std::fprintf(stderr, "[smoke] hero act hand=%u street=%llu\n", app.table.hand_no,
                 static_cast<unsigned long long>(app.table.street));
    // The unattended run never folds or raises: it checks when that is legal and calls otherwise.
    bool check = allows_check(legal);
    record_hero_action(app.table, legal, check ? HeroMove::Check : HeroMove::Call, 0);
    app.turn_started_at.reset();
    send_act(app, Action{check ? ActionKind::Check : ActionKind::Call, 0});
  }
}

}  // namespace

void handle_session_event(DesktopApp& app, SessionEvent event) {
  auto& v = event.v;
  if (auto* w = std::get_if<SessionEvent::Welcome>(&v)) {
    app.action_timeout_ms = w->action_timeout_ms;
  } else if (auto* m = std::get_if<SessionEvent::MatchStarted>(&v)) {
    on_match_started(app, *m);
  } else if (std::holds_alternative<SessionEvent::Event>(v) || std::holds_alternative<SessionEvent::YourTurn>(v)) {
    enqueue(app, std::move(event));
  } else if (auto* f = std::get_if<SessionEvent::DecisionFeedback>(&v)) {
    on_feedback(app, *f);
  } else if (auto* t = std::get_if<SessionEvent::TimeoutFired>(&v)) {
    // Any text containing "Check" is shown as a check, everything else as a fold.
    std::string label = t->auto_action.find("Check") != std::string::npos ? "过牌" : "弃牌";
    app.timeout_action = std::make_pair(app.now(), label);
    push_toast(app, "行动超时:服务端已自动" + label, colour::amber);
    // The server has already acted, so the prompt is withdrawn at once and no second action can be
    // taken from it.
    app.table.legal.reset();
    app.turn_started_at.reset();
  } else if (auto* r = std::get_if<SessionEvent::ActionRejected>(&v)) {
    if (app.drill) {
      // The refused answer is not the question's answer: the bar comes back for another try.
      if (!app.drill->answered) app.drill->chosen.reset();
      push_toast(app, "动作被拒:" + r->code, colour::red);
    } else if (r->code == "not_your_turn") {
      app.table.legal.reset();
      app.turn_started_at.reset();
      app.table.status = "等待其他玩家行动…";
      push_toast(app, "动作未生效:当前不在你的行动回合", colour::amber);
    } else {
      push_toast(app, "动作被拒:" + log_safe(r->code), colour::red);
      if (r->legal) app.table.legal = r->legal;
    }
  } else if (auto* e = std::get_if<SessionEvent::ServerError>(&v)) {
    on_server_error(app, *e);
  } else if (auto* s = std::get_if<SessionEvent::Status>(&v)) {
    if (s->state == ConnState::Resumed) push_toast(app, "已重连,会话已恢复 √", colour::green);
    // Stored for each status, while only a resumed connection gets a toast.
    app.conn_state = s->state;
  } else if (auto* c = std::get_if<SessionEvent::ConnectionFailed>(&v)) {
    push_toast(app, "连接断开:" + c->reason, colour::red);
    app.conn_state = ConnState::Closed;
    // No action can reach the server any more: the bar and the hotkeys go; the table page then
    // offers only to end the game.
    if (!app.drill) {
      app.table.legal.reset();
      app.table.acting_seat.reset();
      app.turn_started_at.reset();
      app.table.status = "连接已断开";
    }
  }
  // SessionEnded: nothing to do; the summary comes from finishing the session ourselves.
}

bool drain_session_events(DesktopApp& app) {
  if (!app.session) return false;
  // The batch is taken into a local before any event is handled: a fatal server error calls
  // end_session, which destroys the receiver the events came from.
  std::vector<SessionEvent> batch = app.session->events.drain();
  for (auto& e : batch) handle_session_event(app, std::move(e));
  return !batch.empty();
}

void apply_delayed_events(DesktopApp& app) {
  Instant now = app.now();
  // Looking at the front alone is enough because enqueue keeps the due times ascending. A frame
  // that comes late applies all the entries that fell due in the meantime.
  while (!app.delayed_events.empty() && app.delayed_events.front().due <= now) {
    DelayedEvent entry = std::move(app.delayed_events.front());
    app.delayed_events.pop_front();
    if (auto* e = entry.event.get_if<SessionEvent::Event>()) {
      // The entry has already left the queue, so skipping it discards it for good.
      if (app.drill) continue;  // a drill's game events are not the table's
      if (auto check = apply_game_event(app.table, e->event)) {
        if (auto line = pot_check_text(app.table, *check)) std::fprintf(stderr, "%s\n", line->c_str());
      }
    } else if (auto* t = entry.event.get_if<SessionEvent::YourTurn>()) {
      apply_turn(app, t->legal);
    }
  }
}

}  // namespace quarro::ui
