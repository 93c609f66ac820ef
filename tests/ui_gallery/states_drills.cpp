/*
 * Fills the gallery's drills page: the course catalogue, the drill table with a dealt scene, and
 * the question panel without one. drill_state() builds a complete question around scene() and
 * facing_bet(), lets the caller's callback alter it, and only then moves it into the app. Simpler
 * states set the app's fields directly. The callbacks hold copies of what they need, because they
 * run after the registering function has moved on.
 */
#include <chrono>

#include "gallery_states.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::testing {

using ui::DesktopApp;
using ui::DrillState;
using ui::Route;

namespace {

// The values fill ScenarioJson by position, so the parameter order here has to follow that type's
// fields.
api::ScenarioJson scenario(std::string id, std::string label, std::string note, std::string street, float difficulty) {
  return {std::move(id), std::move(label), std::move(note), std::move(street), difficulty};
}

// The catalogue as the courses answer gives it: three courses, so the last row holds one card.
void courses(DesktopApp& app) {
  // The courses cover three sizes: four scenarios, one, and none at all. Difficulties in the first
  // run from 0.2 to 0.95.
  app.courses = std::vector<api::CourseJson>{
      {"c-btn", "按钮位偷盲", "后位加注范围与尺度",
       {scenario("s-btn-open", "BTN 开局加注", "前面全部弃牌,你在按钮位:选择加注范围与尺度", "preflop", 0.2f),
        scenario("s-btn-3bet", "BTN 面对 3bet",
                 "你在按钮位开局 2.5bb,大盲位 3bet 到 11bb:判断继续的范围,哪些牌适合 4bet,哪些牌跟注,哪些直接弃牌",
                 "preflop", 0.6f),
        scenario("s-btn-cbet", "单加注底池持续下注", "干燥牌面 K72 彩虹,你在按钮位持续下注", "flop", 0.45f),
        scenario("s-btn-river", "河牌薄价值", "对手过牌,你持第二对:下注还是过牌摊牌", "river", 0.95f)}},
      {"c-bb", "大盲防守", "面对偷盲的防守与过牌加注", {scenario("s-bb-def", "BB 防守 BTN", "按钮位开局 2.5bb", "preflop", 0.4f)}},
      {"c-turn", "转牌双管", "第二枪的牌面选择与尺度", {}},
  };
  // The answer's texts pass through the atlas on arrival, as every server answer does.
  for (const api::CourseJson& c : *app.courses) {
    ui::want_glyphs(c.title);
    ui::want_glyphs(c.subtitle);
    for (const api::ScenarioJson& sc : c.scenarios) {
      ui::want_glyphs(sc.label);
      ui::want_glyphs(sc.note);
    }
  }
}

// Builds a table where a player's index in `players` equals its seat number. user_seat must be
// below `seats`.
DrillScene scene(std::string street, std::vector<CardCode> board, std::uint8_t seats, std::uint8_t user_seat) {
  DrillScene sc;
  sc.hand_no = 17;
  sc.street = std::move(street);
  sc.button = 0;
  sc.seats = seats;
  sc.user_seat = user_seat;
  sc.hole = {51, 46};
  sc.board = std::move(board);
  sc.pot = 150;
  sc.bb = 20;
  sc.sb = 10;
  for (std::uint8_t i = 0; i < seats; ++i) {
    DrillSeat seat;
    seat.seat = i;
    // Stacks repeat every three seats: 2000, 1930, 1860, then 2000 again.
    seat.stack = 2000 - (i % 3) * 70;
    seat.folded = i == 2 || i == 4;
    // One seat has a bet, the one after the user. The remainder wraps past the last seat: heads-up
    // with the user in seat 0 it is seat 1, and from the last seat it would be seat 0.
    seat.bet = i == (user_seat + 1) % seats ? 60 : 0;
    sc.players.push_back(seat);
  }
  return sc;
}

// The amount to call matches the 60 that scene() puts in front of one seat, and raises start at
// twice that. Change the two functions together.
LegalSet facing_bet() {
  LegalSet legal;
  legal.can_fold = true;
  legal.call_amt = 60;
  legal.facing = 60;
  legal.range = BetRange{120, 1940};
  return legal;
}

// A drill whose scene the server has dealt; the question started `ms` before the frozen clock.
GalleryState drill_state(std::string name, const char* street, std::vector<CardCode> board, std::uint8_t seats,
                         std::function<void(DesktopApp&, DrillState&)> more = {}, std::optional<int> dealt_ms = {}) {
  // The callback copies its captures because it runs after this function has returned. `street` is
  // copied only as a pointer, so callers must pass a literal or other text that lives as long as
  // the state.
  GalleryState g = at(std::move(name), Route::Drills, [=](DesktopApp& app) {
    DrillState d;
    d.street = street;
    d.scenario = "s-btn-cbet";
    d.label = "单加注底池持续下注";
    // Six or nine seats put the user in seat 3; with three or fewer the user takes seat 0, which
    // exists at any table size.
    d.scene = scene(street, board, seats, seats > 3 ? 3 : 0);
    d.legal = facing_bet();
    if (dealt_ms) d.question_started = app.now() - std::chrono::milliseconds(*dealt_ms);
    // Lies inside the 120 to 1940 range of facing_bet().
    app.raise_to = 150;
    // Runs after the defaults are in place, so a caller may clear or replace any of them, and
    // before the move, after which `d` no longer holds the drill. The test is needed because
    // calling an empty std::function throws.
    if (more) more(app, d);
    app.drill = std::move(d);
  });
  if (dealt_ms) {
    // The instant is read once and captured by value, so each call of the clock returns the same
    // time. With 800 the question stays 0.8 seconds old, and the deal is caught at the same point
    // however many frames are drawn.
    const ui::Instant frozen = ui::Clock::now();
    g.clock = [frozen] { return frozen; };
  }
  return g;
}

// Both grade values are optional so that an answer can be marked as given without a verdict or a
// loss.
void graded(DrillState& d, std::optional<char32_t> verdict, std::optional<double> ev) {
  d.chosen = "跟注 60";
  d.answered = true;
  d.verdict = verdict;
  d.ev_loss = ev;
}

}  // namespace

void add_drill_states(std::vector<GalleryState>& s) {
  s.push_back(at("drills", Route::Drills));
  s.push_back(at("drills-loading", Route::Drills, [](DesktopApp& app) { app.pending_kinds.insert(api::ApiKind::Courses); }));
  // An empty list means the courses answer came and held nothing; the "drills" state above sets no
  // list at all.
  s.push_back(at("drills-empty", Route::Drills, [](DesktopApp& app) { app.courses = std::vector<api::CourseJson>{}; }));
  s.push_back(at("drills-courses", Route::Drills, courses));
  s.push_back(at("drills-course-open", Route::Drills, [](DesktopApp& app) {
    courses(app);
    // Must be the id of a course that courses() creates.
    app.selected_course = "c-btn";
  }));

  // The drill table: waiting for the deal, dealing, asked, answered and graded.
  s.push_back(at("drill-waiting", Route::Drills, [](DesktopApp& app) {
    DrillState d;
    d.street = "flop";
    app.drill = d;
  }));
  s.push_back(drill_state("drill-dealing-flop", "flop", {0, 17, 34}, 6, {}, 800));
  s.push_back(drill_state("drill-dealt-flop-waiting-legal", "flop", {0, 17, 34}, 6,
                          [](DesktopApp&, DrillState& d) { d.legal.reset(); }));
  s.push_back(drill_state("drill-preflop", "preflop", {}, 6, [](DesktopApp&, DrillState& d) {
    d.label.reset();
    d.scenario.reset();
  }));
  s.push_back(drill_state("drill-flop", "flop", {0, 17, 34}, 6));
  s.push_back(drill_state("drill-river", "river", {0, 17, 34, 9, 28}, 6));
  s.push_back(drill_state("drill-river-nine", "river", {0, 17, 34, 9, 28}, 9));
  // Removes the bet that drill_state() set up: nothing to call, no fold and no raise range. The
  // arrow access relies on `legal` having been filled before this callback runs.
  s.push_back(drill_state("drill-heads-up-no-raise", "turn", {0, 17, 34, 9}, 2, [](DesktopApp&, DrillState& d) {
    d.legal->range.reset();
    d.legal->can_fold = false;
    d.legal->call_amt = 0;
    d.legal->facing = 0;
  }));
  // Records only the choice. The answered flag, verdict and loss that graded() would write are
  // left alone.
  s.push_back(drill_state("drill-answered", "flop", {0, 17, 34}, 6,
                          [](DesktopApp&, DrillState& d) { d.chosen = "跟注 60"; }));
  s.push_back(drill_state("drill-graded-g", "flop", {0, 17, 34}, 6,
                          [](DesktopApp&, DrillState& d) { graded(d, U'g', 0.0); }));
  s.push_back(drill_state("drill-graded-y", "flop", {0, 17, 34}, 6,
                          [](DesktopApp&, DrillState& d) { graded(d, U'y', 0.35); }));
  s.push_back(drill_state("drill-graded-r", "river", {0, 17, 34, 9, 28}, 6,
                          [](DesktopApp&, DrillState& d) { graded(d, U'r', 2.4); }));
  s.push_back(drill_state("drill-graded-unscored", "flop", {0, 17, 34}, 6, [](DesktopApp&, DrillState& d) {
    graded(d, std::nullopt, std::nullopt);
    // Has to follow graded(), which writes a choice of its own.
    d.chosen.reset();
  }));

  // The question panel of a drill dealt without a scene.
  s.push_back(at("drill-panel", Route::Drills, [](DesktopApp& app) {
    DrillState d;
    d.street = "turn";
    d.legal = facing_bet();
    app.drill = d;
  }));
  s.push_back(at("drill-panel-first-to-act", Route::Drills, [](DesktopApp& app) {
    DrillState d;
    d.street = "river";
    d.label = "河牌薄价值";
    // Filled by position, so it depends on the field order of LegalSet. The zeros stand where
    // facing_bet() has 60: there is no bet to answer, and betting starts at 40.
    d.legal = LegalSet{false, true, 0, BetRange{40, 2000}, 0};
    app.drill = d;
  }));
  s.push_back(at("drill-panel-graded", Route::Drills, [](DesktopApp& app) {
    DrillState d;
    d.street = "turn";
    d.legal = facing_bet();
    graded(d, U'y', 0.35);
    app.drill = d;
  }));
}

}  // namespace quarro::testing
