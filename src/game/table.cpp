/*
 * Keeps the local picture of a practice table in step with the server's game events.
 * apply_game_event lets Applier change a working copy and then either takes it over or discards
 * it. Within a hand, HandStarted resets the seats, actions move chips from stack to bet,
 * close_street sweeps the bets into the pot, and HandEnded pays the awards and appends a HandRec.
 * A seat's invested total runs through the whole hand, which gives both the pot figure compared
 * with the server and the user's net result. Seat 0 is the user throughout.
 */
#include "game/table.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <variant>

#include "game/labels.hpp"
#include "game/text_forms.hpp"
#include "proto/drill.hpp"

namespace quarro {

namespace {

constexpr std::array<std::string_view, 8> kNicknames = {"老周", "K仔", "石头姐", "鱼哥",
                                                        "阿豹", "铁山", "小跟", "阿肥"};

// Round to the nearest integer, halves away from zero (std::round does exactly that).
double round_tenth_of_bb(double chips) { return std::round(chips * 0.5) / 10.0; }

std::string actor_label(const SeatState& s) {
  if (s.is_hero) return fmt::format("你·{}", s.pos);
  return fmt::format("{}·{}", s.name, s.pos);
}

// Stops at 0 where plain unsigned subtraction would wrap to a huge number: 50 less 30 is 20, 30
// less 50 is 0.
std::uint64_t sat_sub(std::uint64_t a, std::uint64_t b) { return a >= b ? a - b : 0; }

// Applies one event to a working copy of the table. Every check that can refuse the event comes
// before the first change that cannot be thrown away with the copy (the hand list), so a refusal
// never leaves half an event behind.
class Applier {
 public:
  explicit Applier(TableState& t) : t_(t) {}

  // Filled in only by ActionTaken; the other events leave it empty.
  std::optional<PotCheck> check;
  std::string error;  // why the event was refused; empty when it was applied

  bool operator()(const HandStarted& e) {
    if (t_.seats.empty()) return fail("桌上没有座位");
    if (!seat_ok(e.button, "按钮位")) return false;
    for (const auto& b : e.blinds_posted) {
      if (!seat_ok(b.seat, "座位") || !amount_ok(b.amount)) return false;
    }

    t_.hand_no = e.hand_no;
    t_.button = e.button;
    for (auto& s : t_.seats) {
      s.hole = {};
      s.act.clear();
      s.bet = 0;
      s.invested = 0;
      s.folded = s.all_in = s.shown = s.winner = false;
    }
    t_.board.clear();
    t_.pot = 0;
    t_.street = 0;
    t_.max_bet = 0;
    t_.legal.reset();
    t_.hand_result.reset();
    t_.acting_seat.reset();
    // Needs the new button, and must run before the blinds are logged because actor_label copies
    // the position into each entry.
    assign_positions(t_);

    StreetLog log{std::string(street_display_name(0)), {}, {}};
    std::uint64_t smallest = 0;
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i < e.blinds_posted.size(); ++i) {
      const auto a = e.blinds_posted[i].amount;
      // The first blind seeds the minimum, which would otherwise stay at 0. Blinds of 10 and 20
      // give smallest 10 and largest 20, so the 10 is named small, the 20 big, and max_bet becomes
      // 20.
      smallest = i == 0 ? a : std::min(smallest, a);
      largest = std::max(largest, a);
    }
    for (const auto& b : e.blinds_posted) {
      SeatState& s = t_.seats[b.seat];
      // Blinds count as bets of the open street; they reach t_.pot only when close_street runs.
      s.bet = b.amount;
      s.invested = b.amount;
      s.stack = sat_sub(s.stack, b.amount);
      // The blind's name comes from its size: a lone blind is the small one.
      const char* word = b.amount == smallest ? "小盲" : "大盲";
      log.acts.push_back({actor_label(s), fmt::format("{} {}", word, b.amount), s.is_hero});
    }
    t_.max_bet = largest;
    t_.streets.clear();
    t_.streets.push_back(std::move(log));
    t_.status = "发牌中…";
    return true;
  }

  bool operator()(const CardsDealt& e) {
    for (const auto& h : e.holes) {
      if (!seat_ok(h.seat, "座位") || !card_ok(h.cards[0]) || !card_ok(h.cards[1])) return false;
    }
    for (const auto& h : e.holes) {
      t_.seats[h.seat].hole = {h.cards[0], h.cards[1]};
    }
    t_.status = "发牌中…";
    return true;
  }

  bool operator()(const StreetDealt& e) {
    if (!card_ok(e.card)) return false;
    const std::uint64_t idx = street_index(e.street);
    // Cards arrive one per event, so a flop takes three. The first closes the preflop betting and
    // opens a log entry; the next two find the street already current and only refresh the board
    // in that entry.
    if (idx != t_.street) {
      if (!close_street()) return false;
      t_.street = idx;
    }
    t_.board.push_back(e.card);
    if (!t_.streets.empty()) {
      const std::string_view name = street_display_name(idx);
      StreetLog& last = t_.streets.back();
      if (last.name != name) {
        t_.streets.push_back({std::string(name), t_.board, {}});
      } else {
        last.cards = t_.board;
      }
    }
    t_.status = "发牌…";
    return true;
  }

  bool operator()(const ActionTaken& e) {
    if (!seat_ok(e.seat, "座位")) return false;
    if (e.uncalled_returned && (!seat_ok(e.uncalled_returned->seat, "座位") || !amount_ok(e.uncalled_returned->amount)))
      return false;
    if (e.action.has_amount() && !amount_ok(e.action.to)) return false;

    const std::uint64_t idx = street_index(e.street);
    // An action may name a later street before its card has arrived. The bets are swept here, and
    // the StreetDealt that follows sees an equal index and does not sweep again. An earlier index
    // never moves the street back.
    if (idx > t_.street) {
      if (!close_street()) return false;
      t_.street = idx;
    }
    SeatState& s = t_.seats[e.seat];
    std::string text;
    switch (e.action.kind) {
      case ActionKind::Fold:
        s.folded = true;
        text = "弃牌";
        break;
      case ActionKind::Check:
        text = "过牌";
        break;
      case ActionKind::Call: {
        // A call is capped by the stack. With 20 already bet against a max_bet of 80, a stack of
        // 200 pays 60 and logs a call of 60; a stack of 50 pays all of it, goes all-in and logs
        // the total bet of 70.
        const std::uint64_t amount = std::min(s.stack, sat_sub(t_.max_bet, s.bet));
        s.stack -= amount;
        if (!add(s.bet, amount) || !add(s.invested, amount)) return false;
        if (s.stack == 0) s.all_in = true;
        text = s.all_in ? fmt::format("全下 {}", s.bet) : fmt::format("跟注 {}", amount);
        break;
      }
      case ActionKind::BetTo:
      case ActionKind::RaiseTo: {
        // The action carries the seat's total bet for the street, not the chips added: raising to
        // 60 with 20 already in takes 40 from the stack.
        const std::uint64_t target = e.action.to;
        const std::uint64_t d = sat_sub(target, s.bet);
        if (s.stack <= d) s.all_in = true;
        s.stack = sat_sub(s.stack, d);
        if (!add(s.invested, d)) return false;
        s.bet = target;
        if (target > t_.max_bet) t_.max_bet = target;
        if (s.all_in) {
          text = fmt::format("全下 {}", target);
        } else if (e.action.kind == ActionKind::BetTo) {
          text = fmt::format("下注 {}", target);
        } else {
          text = fmt::format("加注至 {}", target);
        }
        break;
      }
    }
    // The server's all-in flag comes after the wording, which follows our own arithmetic.
    if (e.is_allin) s.all_in = true;
    s.act = text;
    s.act_street = t_.street;

    // Chips nobody matched go back to the stack and leave both bet and invested. The highest bet
    // may have been the one reduced, so max_bet is searched again: bets of 100 and 60 with 40
    // returned leave 60.
    if (e.uncalled_returned) {
      SeatState& u = t_.seats[e.uncalled_returned->seat];
      const std::uint64_t back = e.uncalled_returned->amount;
      if (!add(u.stack, back)) return false;
      u.bet = sat_sub(u.bet, back);
      u.invested = sat_sub(u.invested, back);
      t_.max_bet = 0;
      for (const auto& seat : t_.seats) t_.max_bet = std::max(t_.max_bet, seat.bet);
    }

    if (!t_.streets.empty()) t_.streets.back().acts.push_back({actor_label(s), text, s.is_hero});

    // Sums what every seat has put in during the hand, which covers swept streets and open bets
    // alike. It comes after the uncalled return, so returned chips are not counted.
    std::uint64_t local = 0;
    for (const auto& seat : t_.seats) {
      if (!add(local, seat.invested)) return false;
    }
    check = PotCheck{local, e.pot_after};

    if (pot_trace_enabled()) {
      std::vector<std::pair<std::string_view, std::uint64_t>> inv;
      for (const auto& seat : t_.seats) inv.emplace_back(seat.pos, seat.invested);
      const std::string line = fmt::format("[pot] h{} s{} seat{} {} to={} pot_after={} local={} inv={}\n", t_.hand_no,
                                           t_.street, e.seat, fmt_action_debug(e.action), debug_quoted(text),
                                           e.pot_after, local, debug_pair_list(inv));
      std::fputs(line.c_str(), stderr);
    }

    t_.legal.reset();
    t_.acting_seat.reset();
    t_.status = s.is_hero ? std::string() : fmt::format("等待 {} 行动", s.name);
    return true;
  }

  bool operator()(const HandEnded& e) {
    if (t_.seats.empty()) return fail("桌上没有座位");
    if (e.showdown) {
      for (const auto& sh : *e.showdown) {
        if (!seat_ok(sh.seat, "座位") || !card_ok(sh.cards[0]) || !card_ok(sh.cards[1])) return false;
      }
    }
    for (const auto& a : e.awards) {
      if (!seat_ok(a.seat, "座位") || !amount_ok(a.amount)) return false;
    }

    if (e.showdown) {
      for (const auto& sh : *e.showdown) {
        SeatState& s = t_.seats[sh.seat];
        s.hole = {sh.cards[0], sh.cards[1]};
        s.shown = true;
      }
    }
    // Sweeps the last bets so that t_.pot is complete when pot_bb is taken from it below. If the
    // street is already closed, the bets are 0 and the pot stays the same.
    if (!close_street()) return false;

    std::uint64_t top = 0;
    for (const auto& a : e.awards) top = std::max(top, a.amount);
    for (const auto& a : e.awards) {
      SeatState& s = t_.seats[a.seat];
      if (!add(s.stack, a.amount)) return false;
      // Every award is paid, but only the largest amount earns the winner mark: of 300 and 80 just
      // the first is marked, while two equal shares are both marked. An award of 0 marks nobody.
      if (a.amount != 0 && a.amount == top) s.winner = true;
    }
    // Everything awarded to the user counts, so that a main and a side pot won by the user both
    // enter the result just as both enter the stack.
    std::uint64_t won = 0;
    for (const auto& a : e.awards) {
      if (a.seat == 0 && !add(won, a.amount)) return false;
    }

    // From here on nothing can refuse the event.
    const SeatState& hero = t_.seats[0];
    // Signed, because a lost hand is negative: 0 won after investing 45 gives -45 chips, which
    // rounds to -2.3 bb.
    const auto net = static_cast<std::int64_t>(won) - static_cast<std::int64_t>(hero.invested);
    const double result_bb = round_tenth_of_bb(static_cast<double>(net));
    const double pot_bb = round_tenth_of_bb(static_cast<double>(t_.pot));

    std::optional<DecisionRec> worst;
    for (const auto& d : t_.decisions) {
      // Decisions of the whole game are in this list, so other hands are passed over. One without
      // an EV competes as a loss of 0.
      if (d.hand_no != t_.hand_no) continue;
      // ">=": of equal losses the later decision is the one kept.
      if (!worst || d.ev.value_or(0.0) >= worst->ev.value_or(0.0)) worst = d;
    }

    HandRec rec;
    rec.hand_no = t_.hand_no;
    rec.pos = hero.pos;
    for (const auto& c : hero.hole) {
      if (c) rec.hole.push_back(*c);
    }
    // Copied, not moved: the table keeps its street log until the next HandStarted clears it.
    rec.streets = t_.streets;
    rec.pot_bb = pot_bb;
    rec.result_bb = result_bb;
    rec.worst = worst;
    // A hand without a decision, or whose worst one is still ungraded, counts as green.
    rec.verdict = worst && worst->verdict ? *worst->verdict : U'g';
    rec.ev = worst ? worst->ev.value_or(0.0) : 0.0;
    t_.hands.push_back(std::move(rec));

    HandResult res;
    // The hand record above has already taken its copy of `worst`, so it may be moved from here.
    res.worst = std::move(worst);
    res.board = t_.board;
    for (const auto& a : e.awards) {
      const SeatState& s = t_.seats[a.seat];
      res.rows.push_back({a.seat == 0 ? std::string("你") : s.name, seat_cards_text(s), a.amount, s.winner});
    }
    res.result_bb = result_bb;
    res.hand_no = t_.hand_no;
    // The awards are already in the stack, so 0 here means the user has nothing left for another
    // hand.
    res.busted = hero.stack == 0;
    res.session_over = t_.hand_no >= t_.hands_target || res.busted;
    res.showdown = e.showdown && e.showdown->size() >= 2;
    t_.hand_result = std::move(res);

    t_.status = "摊牌…";
    t_.legal.reset();
    t_.acting_seat.reset();
    return true;
  }

 private:
  // Returns false so that a check can record its reason and refuse the event in one return
  // statement.
  bool fail(std::string reason) {
    error = std::move(reason);
    return false;
  }
  bool seat_ok(std::uint64_t seat, const char* what) {
    if (seat < t_.seats.size()) return true;
    return fail(fmt::format("{} {} 不在桌上(共 {} 座)", what, seat, t_.seats.size()));
  }
  bool card_ok(CardCode c) {
    if (c <= 51) return true;
    return fail(fmt::format("牌码 {} 超出 0–51", c));
  }
  bool amount_ok(std::uint64_t a) {
    if (a <= kChipLimit) return true;
    return fail(fmt::format("筹码数额 {} 超出上限", a));
  }
  // acc += v, refused when the sum would pass the chip limit.
  bool add(std::uint64_t& acc, std::uint64_t v) {
    // Testing `v` first keeps `kChipLimit - v` from wrapping, and the second test is made before
    // adding, so `acc` is unchanged on refusal.
    if (v > kChipLimit || acc > kChipLimit - v) return fail("筹码合计超出上限");
    acc += v;
    return true;
  }
  // Adds up all bets before storing anything, then clears them together with max_bet. Bets must be
  // zeroed in the same step as the pot grows, or the next sweep would count them twice. The
  // invested totals stay as they are.
  bool close_street() {
    std::uint64_t collected = t_.pot;
    for (const auto& s : t_.seats) {
      if (!add(collected, s.bet)) return false;
    }
    t_.pot = collected;
    for (auto& s : t_.seats) s.bet = 0;
    t_.max_bet = 0;
    return true;
  }

  static bool pot_trace_enabled() {
    const char* v = std::getenv("QUARRO_POT_TRACE");
    return v != nullptr && is_valid_utf8(v);
  }

  TableState& t_;
};

}  // namespace

// Seat 0 becomes the user. The others take nicknames in order, starting again after the eighth, so
// seats 1 and 9 share a name.
std::vector<SeatState> build_seats(std::uint64_t seat_count) {
  std::vector<SeatState> seats(seat_count);
  for (std::uint64_t i = 0; i < seat_count; ++i) {
    if (i == 0) {
      seats[i].name = "你";
      seats[i].is_hero = true;
    } else {
      seats[i].name = std::string(kNicknames[(i - 1) % kNicknames.size()]);
    }
  }
  return seats;
}

// Replaces the seats and sets the size, target and button, but leaves the lists, board and pot
// alone. Six seats put the button at 4 (4.2 cut down); zero seats need their own case because of
// the modulo.
void reset_table(TableState& table, std::uint64_t seat_count) {
  table.size = seat_count;
  table.hands_target = kHandsPerGame;
  table.seats = build_seats(seat_count);
  // A first guess at the button, shown nowhere until the server's first hand sets the real one.
  table.button = seat_count == 0 ? 0
                                 : static_cast<std::uint64_t>(static_cast<double>(seat_count) * 0.7) % seat_count;
}

// Position names are stored in the seats, so this has to run again whenever the button or the
// seats change. The modulo keeps the button on the table, and the seat count is capped at 255 to
// fit the 8-bit field.
void assign_positions(TableState& table) {
  const std::size_t n = table.seats.size();
  if (n == 0) return;
  DrillScene scene;
  scene.seats = static_cast<std::uint8_t>(std::min<std::size_t>(n, 255));
  scene.button = static_cast<std::uint8_t>(table.button % n);
  for (std::size_t i = 0; i < n; ++i) {
    table.seats[i].pos = seat_position_name(scene, static_cast<std::uint8_t>(i));
  }
}

std::string seat_cards_text(const SeatState& seat) {
  std::string out;
  for (const auto& t : cards_to_texts(seat.hole)) {
    if (!out.empty()) out += ' ';
    out += t;
  }
  return out;
}

// An empty result has two meanings: the event was refused, or it was applied but was not an action
// and so had no pot figure to compare. A refusal also writes a line to stderr.
std::optional<PotCheck> apply_game_event(TableState& table, const GameEvent& event) {
  // Work on a copy so that a refused event leaves the table exactly as it was. The two lists that
  // grow over the whole game are moved across instead of copied; a refusal always comes before
  // either of them changes.
  std::vector<DecisionRec> decisions = std::move(table.decisions);
  std::vector<HandRec> hands = std::move(table.hands);
  // Comes after the two moves, so this copy finds those lists empty and its cost does not grow
  // with the length of the game.
  TableState work = table;
  work.decisions = std::move(decisions);
  work.hands = std::move(hands);

  Applier apply(work);
  const bool ok = std::visit([&](const auto& e) { return apply(e); }, event.v);
  if (!ok) {
    // `table` itself was not changed apart from giving up its lists, so handing them back restores
    // it completely.
    table.decisions = std::move(work.decisions);
    table.hands = std::move(work.hands);
    const std::string line =
        fmt::format("[table] 跳过事件 {}:{}\n", kGameEventTags[event.v.index()], apply.error);
    std::fputs(line.c_str(), stderr);
    return std::nullopt;
  }
  table = std::move(work);
  return apply.check;
}

// Gives no text when the figures agree. The seats are read as they stand now, so call it before
// the next event is applied for the bets to match the check.
std::optional<std::string> pot_check_text(const TableState& table, const PotCheck& check) {
  if (check.local == check.server) return std::nullopt;
  std::vector<std::pair<std::string_view, std::uint64_t>> bets;
  std::vector<std::pair<std::string_view, std::uint64_t>> inv;
  for (const auto& s : table.seats) {
    bets.emplace_back(s.pos, s.bet);
    inv.emplace_back(s.pos, s.invested);
  }
  return fmt::format("[联调] pot 不一致:本地 {} vs 服务端 {} (hand={} street={} board={} bets={} inv={})", check.local,
                     check.server, table.hand_no, table.street, table.board.size(), debug_pair_list(bets),
                     debug_pair_list(inv));
}

}  // namespace quarro
