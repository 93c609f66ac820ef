// The table page at the end of a hand, in a real window of a given size: the application's own
// frame (sidebar, page, layout) over a table state built here. For the screenshot test and for a
// person to look at. Usage: table-gallery SEATS WINNER_ROWS WIDTH HEIGHT [turn]
// With "turn" the table shows the hero's turn on the flop instead, with bets before every seat;
// with "lost" that turn after the connection was given up.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/table.hpp"
#include "ui/state/app.hpp"
#include "ui/kit/gui.hpp"
#include "ui/kit/theme.hpp"

namespace {

void finished_hand(quarro::ui::DesktopApp& app, std::uint64_t seats, int winner_rows) {
  using namespace quarro;
  reset_table(app.table, seats);
  TableState& t = app.table;
  t.hand_no = 7;
  t.button = 1;
  t.street = 3;
  t.pot = 0;
  t.board = {48, 37, 22, 9, 3};
  t.match_id = "m-7f3a9c01d2e4b5";
  t.level_badge = "L3";
  t.level_label = "进阶";
  for (std::size_t i = 0; i < t.seats.size(); ++i) {
    SeatState& s = t.seats[i];
    s.hole = {static_cast<CardCode>(51 - 2 * i), static_cast<CardCode>(50 - 2 * i)};
    s.stack = 1800 + 40 * static_cast<std::uint64_t>(i);
    s.folded = i >= 3;
    s.act = s.folded ? "弃牌" : "跟注 80";
    s.act_street = 3;
  }
  HandResult r;
  r.board = t.board;
  r.hand_no = 7;
  r.showdown = true;
  r.result_bb = winner_rows > 1 ? 3.5 : 12.0;
  t.seats[0].winner = true;
  r.rows.push_back({"你", "A♠ K♠", winner_rows > 1 ? 170u : 340u, true});
  if (winner_rows > 1 && t.seats.size() > 1) {
    t.seats[1].winner = true;
    t.seats[1].shown = true;
    r.rows.push_back({t.seats[1].name, "A♦ K♦", 170, true});
  }
  DecisionRec d;
  d.street_name = "河牌";
  d.act_text = "跟注 80";
  d.verdict = U'y';
  r.worst = d;
  t.hand_result = r;
  HandRec rec;
  rec.hand_no = 7;
  t.hands.push_back(rec);
  t.status = "摊牌…";
}

void hero_turn(quarro::ui::DesktopApp& app, std::uint64_t seats) {
  using namespace quarro;
  finished_hand(app, seats, 1);
  TableState& t = app.table;
  t.hand_result.reset();
  t.street = 1;
  t.board = {48, 37, 22};
  t.pot = 240;
  for (std::size_t i = 0; i < t.seats.size(); ++i) {
    SeatState& s = t.seats[i];
    s.winner = s.shown = false;
    s.folded = i >= 4;
    s.act_street = 1;
    s.bet = s.folded ? 0 : (i == 0 ? 40 : 120);
    s.act = s.folded ? "弃牌" : (i == 0 ? "下注 40" : (i == 1 ? "加注至 120" : "跟注 120"));
  }
  LegalSet legal;
  legal.can_fold = true;
  legal.call_amt = 80;
  legal.facing = 120;
  legal.range = BetRange{200, 1800};
  t.legal = legal;
  t.acting_seat = 0;
  t.status.clear();
  app.turn_started_at = app.now();
  app.raise_to = 300;
}

class TableGallery : public quarro::ui::GuiApp {
 public:
  TableGallery(std::uint64_t seats, int rows, const std::string& mode) : app_(false, {}, false) {
    bool turn = mode == "turn" || mode == "lost";
    app_.config.law_confirmed = true;
    app_.config.auto_continue = false;
    app_.route = quarro::ui::Route::Table;
    if (turn) {
      hero_turn(app_, seats);
      if (mode == "lost") {
        app_.conn_state = quarro::ConnState::Closed;
        app_.table.legal.reset();
        app_.table.acting_seat.reset();
        app_.turn_started_at.reset();
      }
    } else {
      finished_hand(app_, seats, rows);
    }
  }
  void update(quarro::ui::Gui& gui) override { app_.update(gui); }

 private:
  quarro::ui::DesktopApp app_;
};

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGTERM, [](int) { quarro::ui::request_close_from_signal(); });
  std::uint64_t seats = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 6;
  int rows = argc > 2 ? std::atoi(argv[2]) : 1;
  std::string mode = argc > 5 ? argv[5] : "result";
  quarro::ui::WindowOptions options = quarro::ui::main_window_options();
  options.title = "table-gallery";
  options.app_name = "table-gallery";
  if (argc > 4) {
    options.width = std::atoi(argv[3]);
    options.height = std::atoi(argv[4]);
  }
  return quarro::ui::run_gui(options, [&](quarro::ui::Gui&) {
    quarro::ui::load_fonts();
    quarro::ui::apply_theme();
    return std::make_unique<TableGallery>(seats, rows, mode);
  });
}
