/*
 * Builds the list of named page states and the seeds that put an application object into each of
 * them. Building the list touches no application: each entry holds a function that runs later,
 * when the gallery creates a fresh object for that state. The table seeds are layered, with deal
 * laying out a flop hand, hero_turn and hand_result changing it, and finished_session going on
 * from hand_result. Most entries made here go through at, which signs the guest in first and sets
 * the route last.
 */
#include "gallery_states.hpp"

#include "game/summary.hpp"
#include "game/table.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::testing {

using ui::DesktopApp;
using ui::Route;

// A signed-in guest who has accepted the statement, so the sidebar and pages show.
void signed_in(DesktopApp& app) {
  app.config.law_confirmed = true;
  app.config.nickname = "老周";
  app.me = api::MeInfo{"u-gallery-0001", std::string("老周"), std::string("some")};
}

// Needs at least one seat, because 1 % seats divides by it and the last seat is renamed. Even
// seats have bet 40 and keep 2000 - 60 - 40 = 1900; odd seats have checked and keep 1940.
void deal(DesktopApp& app, std::uint64_t seats) {
  reset_table(app.table, seats);
  TableState& t = app.table;
  t.hand_no = 4;
  t.button = 1 % seats;
  t.street = 1;
  t.pot = 120;
  t.board = {0, 13, 26};
  t.match_id = "m-0123456789abcdef";
  t.level_badge = "L2";
  t.level_label = "熟练";
  for (std::size_t i = 0; i < t.seats.size(); ++i) {
    SeatState& s = t.seats[i];
    s.hole = {static_cast<CardCode>(4 * i + 3), static_cast<CardCode>(4 * i + 6)};
    s.bet = i % 2 == 0 ? 40 : 0;
    s.act = i % 2 == 0 ? "下注 40" : "过牌";
    s.stack = 2000 - 60 - s.bet;
  }
  // Heads-up, seat 1 is the only opponent, so it stays in the hand.
  if (seats > 2) t.seats[1].folded = true;
  // A server-given name with a character outside the common set: baked on demand.
  t.seats.back().name = "莉莉";
  ui::want_glyphs(t.seats.back().name);
  StreetLog pre;
  pre.name = "翻前";
  pre.acts = {{"你", "跟注 20", true}, {"AI 1", "过牌", false}};
  StreetLog flop;
  flop.name = "翻牌";
  flop.cards = {0, 13, 26};
  flop.acts = {{"你", "下注 40", true}};
  t.streets = {pre, flop};
}

// The five-card board has to be set after deal, which writes the three flop cards. One winner
// takes 240; two take 120 each.
void hand_result(DesktopApp& app, std::uint64_t seats, int winners) {
  deal(app, seats);
  TableState& t = app.table;
  t.board = {0, 13, 26, 51, 7};
  HandResult r;
  r.board = t.board;
  r.hand_no = t.hand_no;
  r.showdown = true;
  r.result_bb = winners == 1 ? 6.0 : 1.5;
  r.rows = {{"你", "A♠ K♠", winners == 1 ? 240u : 120u, true}};
  if (winners == 2) r.rows.push_back({"AI 3", "A♥ K♦", 120, true});
  r.rows.push_back({"AI 1", "", 0, false});
  DecisionRec worst;
  worst.street_name = "转牌";
  worst.act_text = "过牌";
  worst.verdict = U'y';
  worst.ev = 0.8;
  r.worst = worst;
  t.hand_result = r;
  t.seats[0].winner = true;
  // Seat 3 exists only from four seats up, so the check keeps the index in range at a two-seat
  // table.
  if (winners == 2 && seats > 3) t.seats[3].winner = true;
}

void hero_turn(DesktopApp& app, std::uint64_t seats) {
  deal(app, seats);
  LegalSet legal;
  legal.can_fold = true;
  legal.call_amt = 40;
  legal.facing = 40;
  // The upper limit of 1940 equals the hero's 1900 stack plus the 40 already bet.
  legal.range = BetRange{80, 1940};
  app.table.legal = legal;
  app.table.acting_seat = 0;
  app.turn_started_at = app.now();
}

void finished_session(DesktopApp& app) {
  hand_result(app, 6, 1);
  HandRec h;
  h.hand_no = 4;
  h.pos = "BTN";
  h.hole = {51, 47};
  h.streets = app.table.streets;
  h.pot_bb = 12.0;
  h.result_bb = 6.0;
  h.verdict = U'y';
  h.ev = 0.8;
  app.table.hands = {h};
  DecisionRec d;
  d.hand_no = 4;
  d.street = 1;
  d.street_name = "翻牌";
  d.pos = "BTN";
  d.act_text = "下注 40";
  d.verdict = U'g';
  d.ev = 0.1;
  app.table.decisions = {d};
  app.table.ended = true;
  // The summary is computed from the table, so the hands, decisions and ended flag must be filled
  // in before this call.
  app.last_summary = build_session_summary(app.table);
  app.session_hands = app.table.hands;
}

// The seed runs after this function has returned, so route and more are captured by copy. An empty
// more is skipped, since calling an empty std::function throws.
GalleryState at(std::string name, Route route, std::function<void(DesktopApp&)> more) {
  return {std::move(name), [route, more](DesktopApp& app) {
            signed_in(app);
            if (more) more(app);
            app.route = route;
          }};
}

std::vector<GalleryState> gallery_states() {
  std::vector<GalleryState> s;
  // Added without at, which would mark the statement as accepted.
  s.push_back({"statement", [](DesktopApp&) {}});
  add_shell_states(s);
  add_record_states(s);
  add_drill_states(s);
  add_data_states(s);
  add_tool_states(s);
  return s;
}

void add_shell_states(std::vector<GalleryState>& s) {
  s.push_back(at("home-empty", Route::Home));
  s.push_back(at("home-plan", Route::Home, [](DesktopApp& app) {
    api::TodayJson today;
    today.focus = api::TodayFocus{std::string("turn_overfold"), std::string("转牌弃牌过多"),
                                  std::string("近 14 天转牌面对下注弃牌率 68%"), std::string("今天先练转牌防守"),
                                  std::nullopt};
    today.actions = {{std::string("match"), std::nullopt, 40u}, {std::string("drill"), std::string("turn"), 10u}};
    app.today = today;
  }));
  s.push_back(at("table-waiting", Route::Table, [](DesktopApp& app) {
    reset_table(app.table, 6);
    app.conn_state = ConnState::Reconnecting;
  }));
  for (std::uint64_t seats : {2u, 6u, 9u}) {
    const std::string n = std::to_string(seats);
    // seats is captured by value because the seed runs after the loop has ended. The count in the
    // name keeps the screenshot files apart, as in table-turn-6 and table-turn-9.
    s.push_back(at("table-turn-" + n, Route::Table, [seats](DesktopApp& app) { hero_turn(app, seats); }));
    s.push_back(at("table-result-one-" + n, Route::Table, [seats](DesktopApp& app) { hand_result(app, seats, 1); }));
    s.push_back(at("table-result-two-" + n, Route::Table, [seats](DesktopApp& app) { hand_result(app, seats, 2); }));
  }
}

}  // namespace quarro::testing

// Shared seed helpers.
#include <cstdio>
#include <cstdlib>

#include "json/json.hpp"

namespace quarro::testing {

// A body that does not parse aborts the whole gallery, so a mistyped seed cannot pass as a page
// without data.
void answer(DesktopApp& app, api::ApiKind kind, const std::string& body) {
  auto value = json::parse(body);
  if (!value) {
    std::fprintf(stderr, "[gallery] seed answer does not parse: %s\n", value.error().c_str());
    std::abort();
  }
  app.api_tx.send(api::ApiReply{kind, std::move(*value), std::nullopt});
}

}  // namespace quarro::testing
