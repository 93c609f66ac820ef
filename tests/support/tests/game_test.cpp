// The stand-in's game over a plain WebSocket client: chip arithmetic checked against a ledger of
// the test's own, drills, resumption and the protocol's small messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "standin.hpp"
#include "test_util.hpp"

using namespace standin_test;
using namespace std::chrono_literals;

namespace {

// What the test believes about the table, built only from the events it receives.
struct Ledger {
  // stack holds the chips still behind, bet those put in on this street, and invested those put in
  // during the whole hand, bet included. After a blind of 20 a seat has 1980, 20 and 20; on the
  // next street bet falls to 0 and invested stays 20.
  struct Seat {
    std::uint64_t stack = 2000, bet = 0, invested = 0;
    bool folded = false, allin = false;
  };
  std::vector<Seat> seats;
  // Highest bet on the current street, the amount the other seats have to match.
  std::uint64_t max_bet = 0;
  std::string street = "preflop";

  explicit Ledger(std::vector<std::uint64_t> stacks) {
    // The braces set only the stack; the other members keep their defaults.
    for (auto s : stacks) seats.push_back({s});
  }
  std::uint64_t total() const {
    std::uint64_t t = 0;
    // bet is left out because invested already contains it.
    for (auto& s : seats) t += s.stack + s.invested;
    return t;
  }
  std::uint64_t pot() const {
    std::uint64_t p = 0;
    for (auto& s : seats) p += s.invested;
    return p;
  }
  // No seat has more in front of it than some other seat could have matched.
  bool no_uncalled_excess() const {
    std::vector<std::uint64_t> bets;
    for (auto& s : seats) bets.push_back(s.bet);
    // Sorted from high to low, the two largest bets must be equal: 100, 100, 20 passes, while 100,
    // 40, 0 fails because 60 was never called.
    std::sort(bets.rbegin(), bets.rend());
    return bets.size() < 2 || bets[0] == bets[1];
  }
  // Folded and all-in seats are exempt, since neither can add chips to reach the highest bet.
  bool bets_settled() const {
    for (auto& s : seats)
      if (!s.folded && !s.allin && s.bet != max_bet) return false;
    return true;
  }
};

// Connects one client to a fresh server and keeps the counters that tie messages together. A test
// sets match_id from start_match and chips from its ledger's total before it reads events, because
// apply() compares against both.
class Game : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_TRUE(ws.connect(server.ws_url())) << ws.error();
    Json w = next_json(ws);
    ASSERT_EQ(w["t"], "welcome");
    EXPECT_EQ(w["payload"]["action_timeout_ms"], 30000);
  }

  // Starts a match and returns its id.
  std::string start_match(int seats) {
    Json table = {{"ante", 0}, {"bb", 20}, {"sb", 10}, {"seats", seats}, {"starting_stack", 2000}};
    ws.send(client_env("start_match", {{"level", "some"}, {"mode", "free_play"}, {"table", table}, {"user_seat", 0}}));
    Json ms = next_json(ws);
    EXPECT_EQ(ms["t"], "match_started");
    // The user takes one of the seats, so a table of 3 has 2 opponents.
    EXPECT_EQ(ms["payload"]["opponents"].size(), static_cast<std::size_t>(seats - 1));
    // An empty id tells the caller that no match started, without throwing on a missing string.
    return ms["match_id"].is_string() ? ms["match_id"].get<std::string>() : "";
  }

  // The counter rises before use, so the first action carries 1, and a rejected action uses up a
  // number too. Without an amount the "to" field is left out entirely, which lets a test send an
  // incomplete raise.
  bool act(const std::string& t, std::optional<std::uint64_t> to = std::nullopt) {
    Json a = {{"t", t}};
    if (to) a["to"] = *to;
    return ws.send(client_env("action", {{"action", a}}, match_id, ++client_seq));
  }

  // Applies one server message to the ledger and checks it; returns the message type.
  std::string apply(const Json& m, Ledger& l) {
    std::string t = m.value("t", "");
    EXPECT_EQ(m["v"], 1);
    EXPECT_TRUE(m["ts"].is_number_unsigned());
    // Other messages move no chips and are not checked against the event numbering, so they stop
    // here.
    if (t != "event") return t;
    EXPECT_EQ(m["match_id"], match_id);
    // last_seq starts at 0, so the first event must carry 1. It is not reset between hands, and
    // the numbering therefore runs through the whole match.
    EXPECT_EQ(m["seq"], last_seq + 1) << "event numbers run without gaps";
    last_seq = m["seq"].get<std::uint64_t>();
    const Json& e = m["payload"];
    std::string type = e["type"];
    if (type == "hand_started") {
      // Only the stacks carry over from the previous hand.
      for (auto& s : l.seats) s.bet = s.invested = 0, s.folded = s.allin = false;
      l.max_bet = 0;
      l.street = "preflop";
      // Each entry is a seat and an amount. Blinds arrive with this event and not as actions, so
      // they are booked here and set the first bet to match.
      for (auto& b : e["blinds_posted"]) {
        auto& s = l.seats.at(b[0].get<std::size_t>());
        std::uint64_t a = b[1];
        EXPECT_LE(a, s.stack);
        s.stack -= a, s.bet = a, s.invested = a;
        l.max_bet = std::max(l.max_bet, a);
      }
    } else if (type == "street_dealt") {
      // The flop arrives as three events with the same street. Only the first differs from the
      // ledger's street, so the betting round is closed once and the next two just add a card.
      if (e["street"] != l.street) {
        EXPECT_TRUE(l.bets_settled()) << "street closed with bets open";
        EXPECT_TRUE(l.no_uncalled_excess()) << "uncalled chips were kept in the pot";
        for (auto& s : l.seats) s.bet = 0;
        l.max_bet = 0;
        l.street = e["street"];
      }
      board.push_back(e["card"]);
    } else if (type == "action_taken") {
      EXPECT_EQ(e["street"], l.street);
      auto& s = l.seats.at(e["seat"].get<std::size_t>());
      std::string a = e["action"]["t"];
      if (e["seat"] != 0) {
        EXPECT_TRUE(a == "Check" || a == "Call") << "AI seats only check or call: " << a;
      }
      if (a == "Fold") {
        s.folded = true;
      } else if (a == "Check") {
        EXPECT_EQ(s.bet, l.max_bet) << "check while facing a bet";
      } else if (a == "Call") {
        EXPECT_GT(l.max_bet, s.bet) << "call with nothing to call";
        // A call is capped by the stack: with 20 in, 480 behind and 2000 to match, the seat adds
        // 480 and not 1980.
        std::uint64_t c = std::min(l.max_bet - s.bet, s.stack);
        s.stack -= c, s.bet += c, s.invested += c;
      } else {
        // The amount is the seat's total bet on this street, not what it adds: raising to 80 with
        // 20 already in costs 60.
        std::uint64_t to = e["action"]["to"];
        // The subtraction is unsigned, so a target below the current bet wraps to a huge number
        // and fails this check as well.
        EXPECT_LE(to - s.bet, s.stack);
        // bet changes last because both other updates still need its old value.
        s.stack -= to - s.bet, s.invested += to - s.bet, s.bet = to;
        l.max_bet = std::max(l.max_bet, to);
      }
      if (s.stack == 0 && !s.folded) s.allin = true;
      // Compared before any refund is booked, so the flag describes the seat right after its
      // action.
      EXPECT_EQ(e["is_allin"], s.allin);
      if (!e["uncalled_returned"].is_null()) {
        // The refunded seat need not be the one that acted: a fold or a short call can return
        // chips to an earlier bettor.
        auto& u = l.seats.at(e["uncalled_returned"][0].get<std::size_t>());
        std::uint64_t back = e["uncalled_returned"][1];
        EXPECT_GT(back, 0u);
        u.stack += back, u.bet -= back, u.invested -= back;
        // A refund gives the seat chips again: a raise to 2000 called for 500 returns 1500, and
        // the raiser is no longer all-in.
        if (u.stack > 0) u.allin = false;
        // The highest bet has to be found again, since the refund lowered the one that set it,
        // from 2000 to 500 in that example.
        l.max_bet = 0;
        for (auto& x : l.seats) l.max_bet = std::max(l.max_bet, x.bet);
        EXPECT_TRUE(l.no_uncalled_excess()) << "returned too little";
        returned.push_back(e["uncalled_returned"]);
      }
      // The reported pot already excludes the refund, so the comparison has to wait until the
      // refund is booked.
      EXPECT_EQ(e["pot_after"], l.pot()) << m.dump();
    } else if (type == "hand_ended") {
      EXPECT_TRUE(l.no_uncalled_excess());
      std::uint64_t paid = 0;
      for (auto& a : e["awards"]) {
        auto& s = l.seats.at(a[0].get<std::size_t>());
        EXPECT_FALSE(s.folded) << "a folded seat was paid";
        s.stack += a[1].get<std::uint64_t>();
        paid += a[1].get<std::uint64_t>();
      }
      // Must run before invested is cleared below, because the pot is the sum of those amounts.
      EXPECT_EQ(paid, l.pot()) << "awards must pay out the pot exactly";
      if (!e["showdown"].is_null()) {
        // A showdown needs the full board, even when the betting ended earlier with players
        // all-in.
        EXPECT_EQ(board.size(), 5u);
        for (auto& sd : e["showdown"]) EXPECT_FALSE(l.seats.at(sd[0].get<std::size_t>()).folded);
      }
      // The awards have put these chips back into stacks; leaving them in invested would count
      // them twice in the total.
      for (auto& s : l.seats) s.bet = s.invested = 0;
      board.clear();
      ++hands_ended;
    }
    // Holds after each kind of event, because chips only move between stack and invested.
    EXPECT_EQ(l.total(), chips) << "chips appeared or vanished: " << m.dump();
    return t;
  }

  // Reads and applies messages until the user must act (returns the legal set) or the hand ends.
  Json play_until_turn(Ledger& l, std::vector<Json>* seen = nullptr) {
    // The limit keeps a server that never ends the hand from hanging the test. There are three
    // results: the legal set at the user's turn, an empty object at the end of the hand, and null
    // when messages stop or the limit is reached. Null also counts as empty(), so is_null() has to
    // be tested first where the difference matters.
    for (int i = 0; i < 200; ++i) {
      Json m = next_json(ws);
      if (!m.is_object()) return Json();
      if (seen) seen->push_back(m);
      std::string t = apply(m, l);
      if (t == "your_turn") {
        const Json& p = m["payload"];
        // The legal set is derived independently from the ledger: with nothing owed the user may
        // check and not fold, otherwise fold and not check.
        std::uint64_t to_call = l.max_bet - l.seats[0].bet;
        EXPECT_EQ(p["can_check"], to_call == 0);
        EXPECT_EQ(p["can_fold"], to_call > 0);
        if (to_call > 0) {
          // A stack smaller than the bet can only call for what it has.
          EXPECT_EQ(p["call_amt"], std::min(to_call, l.seats[0].stack));
        }
        if (p.contains("range")) {
          // The upper limit is a street total too, so chips already bet count: 1990 behind plus a
          // blind of 10 gives 2000.
          EXPECT_EQ(p["range"]["max_to"], l.seats[0].stack + l.seats[0].bet);
        }
        return p;
      }
      if (t == "decision_feedback") {
        std::string v = m["payload"]["verdict"];
        EXPECT_TRUE(v == "green" || v == "yellow" || v == "red");
        EXPECT_TRUE(m["payload"]["ev_loss_bb"].is_number());
        ++feedbacks;
      }
      if (m["t"] == "event" && m["payload"]["type"] == "hand_ended") return Json::object();
    }
    return Json();
  }

  standin::StandinServer server;
  WsClient ws;
  std::string match_id;
  // client_seq numbers the actions sent, last_seq is the last event received, and chips is the
  // total that must stay constant.
  std::uint64_t client_seq = 0, last_seq = 0, chips = 0;
  // Cards seen in the current hand; emptied when the hand ends.
  std::vector<int> board;
  // Refunds in the order they arrived, each as a seat and an amount.
  std::vector<Json> returned;
  int hands_ended = 0, feedbacks = 0;
};

TEST_F(Game, ThreeHandsBalanceAgainstTheLedger) {
  match_id = start_match(3);
  ASSERT_FALSE(match_id.empty());
  // One ledger serves all three hands, so an error in one hand's stacks would carry into the next.
  Ledger l({2000, 2000, 2000});
  chips = l.total();
  int decisions = 0;
  // Hand 1 checks and calls down; hand 2 raises before the flop; hand 3 moves all-in on the flop.
  for (int hand = 1; hand <= 3; ++hand) {
    // The first hand begins with the match itself; later ones must be requested.
    if (hand > 1) {
      ASSERT_TRUE(ws.send(client_env("start_hand", Json::object(), match_id)));
    }
    for (;;) {
      Json legal = play_until_turn(l);
      ASSERT_FALSE(legal.is_null()) << "stream ended in hand " << hand;
      if (legal.empty()) break;  // hand over
      ++decisions;
      // The condition on the highest bet allows a single raise: once it is above 20 the user only
      // checks or calls. With a minimum of 40 the raise goes to 80.
      if (hand == 2 && l.street == "preflop" && legal.contains("range") && l.max_bet == 20) {
        ASSERT_TRUE(legal.contains("facing"));
        act("RaiseTo", legal["range"]["min_to"].get<std::uint64_t>() + 40);
      } else if (hand == 3 && l.street == "flop" && legal.contains("range")) {
        // The message depends on the situation: BetTo opens the betting, RaiseTo answers a bet.
        // The maximum puts the whole stack in.
        act(legal.contains("facing") ? "RaiseTo" : "BetTo", legal["range"]["max_to"].get<std::uint64_t>());
      } else {
        act(legal["can_check"] ? "Check" : "Call");
      }
    }
  }
  EXPECT_EQ(hands_ended, 3);
  // Every user decision is graded once; a grade that trailed the hand's end is read here.
  ws.send(client_env("ping", Json::object()));
  std::vector<Json> tail;
  read_until(ws, "pong", &tail);
  for (auto& t : tail)
    if (t["t"] == "decision_feedback") ++feedbacks;
  EXPECT_EQ(feedbacks, decisions);
  std::vector<std::uint64_t> stacks;
  for (auto& s : l.seats) stacks.push_back(s.stack);
  // Compares the ledger, built from events alone, with the server's own stacks.
  EXPECT_EQ(server.match_stacks(match_id), stacks);
  EXPECT_EQ(std::accumulate(stacks.begin(), stacks.end(), std::uint64_t{0}), 6000u);
}

TEST_F(Game, ShortStackCallGetsTheUncalledPartBack) {
  // Set before the match starts, because the first hand is dealt straight away.
  server.set_next_match_stacks({2000, 500});
  match_id = start_match(2);
  Ledger l({2000, 500});
  chips = l.total();
  Json legal = play_until_turn(l);
  ASSERT_TRUE(legal.contains("range"));
  // The user has posted 10 and has 1990 behind, so 2000 is the most; the least is the blind of 20
  // plus a raise of 20.
  EXPECT_EQ(legal["range"]["max_to"], 2000);
  EXPECT_EQ(legal["range"]["min_to"], 40);
  act("RaiseTo", 2000);
  // After the call the opponent is all-in, so the hand runs to its end without another turn for
  // the user.
  ASSERT_TRUE(play_until_turn(l).empty());
  ASSERT_EQ(returned.size(), 1u);
  // The opponent can match only 500 of the 2000.
  EXPECT_EQ(returned[0], Json::array({0, 1500}));
  EXPECT_EQ(l.seats[0].stack + l.seats[1].stack, 2500u);
}

TEST_F(Game, HeadsUpFoldReturnsTheBigBlindsUncalledPart) {
  match_id = start_match(2);
  Ledger l({2000, 2000});
  chips = l.total();
  std::vector<Json> seen;
  Json legal = play_until_turn(l, &seen);
  ASSERT_EQ(legal["call_amt"], 10) << "the button posts the small blind heads-up";
  act("Fold");
  ASSERT_TRUE(play_until_turn(l, &seen).empty());
  ASSERT_EQ(returned.size(), 1u);
  // The fold leaves 10 against 20, so 10 of the big blind was never called and goes back. The pot
  // is then 10 from each seat, the 20 awarded below, and the user ends at 1990.
  EXPECT_EQ(returned[0], Json::array({1, 10}));
  EXPECT_EQ(seen.back()["payload"]["awards"], Json::parse("[[1,20]]"));
  EXPECT_TRUE(seen.back()["payload"]["showdown"].is_null());
  EXPECT_EQ(l.seats[0].stack, 1990u);
}

// Card code of a rank (2..14) and a suit (0..3).
int card(int rank, int suit) { return (rank - 2) * 4 + suit; }

TEST_F(Game, SidePotsGoToTheBestHandEachPotIsOpenTo) {
  // The short stack holds aces, the middle stack kings, the user queens; the board pairs nobody.
  server.set_next_match_stacks({2000, 300, 1000});
  // The list gives two cards to each seat in seat order, then the five board cards.
  server.set_next_match_cards({card(12, 0), card(12, 1), card(14, 0), card(14, 1), card(13, 0), card(13, 1),
                               card(2, 0), card(7, 1), card(9, 2), card(11, 3), card(3, 1)});
  match_id = start_match(3);
  Ledger l({2000, 300, 1000});
  chips = l.total();
  std::vector<Json> seen;
  Json legal = play_until_turn(l, &seen);
  // All-in for 2000; the opponents, who only check or call, put in 300 and 1000.
  act("RaiseTo", legal["range"]["max_to"].get<std::uint64_t>());
  ASSERT_TRUE(play_until_turn(l, &seen).empty());
  ASSERT_EQ(returned.size(), 1u);
  EXPECT_EQ(returned[0], Json::array({0, 1000})) << "the part that the middle stack could not call";
  const Json& end = seen.back()["payload"];
  // The main pot is 300 from each of three seats, 900 for the aces. The side pot is 700 from each
  // of the two larger stacks, 1400 for the kings. The user keeps only the refund of 1000.
  EXPECT_EQ(end["awards"], Json::parse("[[1,900],[2,1400]]"));
  ASSERT_EQ(end["showdown"].size(), 3u);
  // A showdown entry holds the seat, its hole cards and the hand's value.
  EXPECT_EQ(end["showdown"][1][1], Json::array({card(14, 0), card(14, 1)}));
  EXPECT_EQ(server.match_stacks(match_id), (std::vector<std::uint64_t>{1000, 900, 1400}));
}

// The ten-to-ace board is of mixed suits, so neither hand holding a two and a three can improve on
// it. Each seat has put in only the 20 of the big blind, and the pot of 40 is halved.
TEST_F(Game, TiedHandsSplitThePot) {
  // Both play the straight on the board.
  server.set_next_match_cards({card(2, 1), card(3, 1), card(2, 2), card(3, 2), card(10, 0), card(11, 1),
                               card(12, 2), card(13, 3), card(14, 0)});
  match_id = start_match(2);
  Ledger l({2000, 2000});
  chips = l.total();
  std::vector<Json> seen;
  for (Json legal = play_until_turn(l, &seen); !legal.empty(); legal = play_until_turn(l, &seen)) {
    ASSERT_FALSE(legal.is_null());
    act(legal["can_check"] ? "Check" : "Call");
  }
  const Json& end = seen.back()["payload"];
  EXPECT_EQ(end["awards"], Json::parse("[[0,20],[1,20]]"));
  EXPECT_EQ(end["showdown"][0][2], end["showdown"][1][2]) << "equal hands, equal values";
}

TEST_F(Game, IllegalActionsAreRejectedWithTheLegalSet) {
  match_id = start_match(3);
  Ledger l({2000, 2000, 2000});
  chips = l.total();
  Json legal = play_until_turn(l);
  // An action name with an optional amount; left empty, the message carries no amount at all.
  struct Case {
    const char* t;
    std::optional<std::uint64_t> to;
  };
  // The user faces the big blind, so each case breaks one rule: checking a bet, betting where a
  // bet exists, raising too little, raising beyond the stack, raising without an amount, and using
  // an unknown name.
  for (Case c : {Case{"Check", {}}, Case{"BetTo", 100}, Case{"RaiseTo", 30}, Case{"RaiseTo", 2001},
                 Case{"RaiseTo", {}}, Case{"Raise", 100}}) {
    act(c.t, c.to);
    Json r = next_json(ws);
    EXPECT_EQ(r["t"], "action_rejected") << c.t;
    EXPECT_EQ(r["payload"]["code"], "illegal_action");
    // The rejection repeats the same legal set, which shows that the turn is still open and
    // unchanged.
    EXPECT_EQ(r["payload"]["legal"], legal);
  }
  // A repeated client sequence number is an error, and the action is not taken.
  ws.send(client_env("action", {{"action", {{"t", "Call"}}}}, match_id, client_seq));
  Json r = next_json(ws);
  EXPECT_EQ(r["t"], "error");
  // The six rejected actions used numbers 1 to 6, and this call repeats 6.
  EXPECT_EQ(r["payload"]["code"], "seq_gap");
  // The seq may jump forward (a send that failed on the client's side still counted).
  client_seq += 5;
  // Sent as number 12: 6, plus the jump of 5, plus the usual step.
  act("Call");
  std::vector<Json> seen;
  play_until_turn(l, &seen);
  // The first event is the user's own call, so none of the refused messages had changed the game.
  EXPECT_EQ(seen.at(0)["payload"]["type"], "action_taken");
  EXPECT_EQ(seen.at(0)["payload"]["seat"], 0);
}

TEST_F(Game, SmallMessages) {
  // A raw message with the reply type and error code expected for it; an empty code means there is
  // none to check.
  struct Case {
    std::string sent;
    std::string t;
    std::string code;
  };
  const Case cases[] = {
      {client_env("ping", Json::object()), "pong", ""},
      {"{not json", "error", "bad_message"},
      {client_env("fly_away", Json::object()), "error", "bad_message"},
      {client_env("start_hand", Json::object()), "error", "bad_message"},  // no match yet
      {client_env("resume", {{"last_seq", 3}, {"match_id", "m-9999"}}, "m-9999"), "error", "session_expired"},
      {client_env("start_drill", {{"street", "showdown"}, {"user_seat", 0}}), "error", "scene_unavailable"},
  };
  // Each message is answered by one reply before the next is sent, so replies and cases stay in
  // step.
  for (auto& c : cases) {
    ASSERT_TRUE(ws.send(c.sent));
    Json r = next_json(ws);
    EXPECT_EQ(r["t"], c.t) << c.sent;
    if (!c.code.empty()) {
      EXPECT_EQ(r["payload"]["code"], c.code) << c.sent;
    }
    // These replies stand outside the event numbering, so they cannot open a gap in it.
    EXPECT_TRUE(r["seq"].is_null());
  }
  auto frames = server.ws_frames();
  // The server records incoming text even when it does not parse, in order of arrival; connections
  // count from 1.
  ASSERT_EQ(frames.size(), std::size(cases));
  EXPECT_EQ(frames[1].text, "{not json");
  EXPECT_EQ(frames[0].connection, 1);
}

TEST_F(Game, EndSessionIsAnsweredWithSessionEnded) {
  match_id = start_match(2);
  Ledger l({2000, 2000});
  chips = l.total();
  play_until_turn(l);
  ws.send(client_env("end_session", Json::object(), match_id));
  Json r = next_json(ws);
  EXPECT_EQ(r["t"], "session_ended");
  // The user's turn was open when the session ended, and it must not survive that.
  act("Call");
  EXPECT_EQ(next_json(ws)["payload"]["code"], "not_your_turn");
  ws.send(client_env("start_hand", Json::object(), match_id));
  EXPECT_EQ(next_json(ws)["t"], "error");
}

TEST_F(Game, TheServerActsWhenTheActionTimeRunsOut) {
  // Must be short, since the test waits the time out twice without acting.
  server.set_action_timeout_ms(100);
  match_id = start_match(2);
  Ledger l({2000, 2000});
  chips = l.total();
  std::vector<Json> seen;
  ASSERT_FALSE(play_until_turn(l).empty());
  // Facing the big blind: the server folds for the user.
  Json fired = next_json(ws);
  EXPECT_EQ(fired["t"], "timeout_fired");
  EXPECT_EQ(fired["payload"]["auto"], "Fold");
  ASSERT_TRUE(play_until_turn(l, &seen).empty());
  EXPECT_EQ(seen.at(0)["payload"]["action"]["t"], "Fold");
  EXPECT_EQ(seen.at(0)["payload"]["seat"], 0);
  // In the big blind with the option: the server checks.
  ws.send(client_env("start_hand", Json::object(), match_id));
  Json legal = play_until_turn(l);
  ASSERT_EQ(legal["can_check"], true);
  fired = next_json(ws);
  EXPECT_EQ(fired["payload"]["auto"], "Check");
  // Cleared so that the first entry is the event that follows the timeout.
  seen.clear();
  play_until_turn(l, &seen);
  EXPECT_EQ(seen.at(0)["payload"]["action"]["t"], "Check");
  EXPECT_EQ(seen.at(0)["payload"]["street"], "preflop");
  EXPECT_EQ(feedbacks, 0) << "no grade for a decision the user did not make";
}

TEST_F(Game, ExpiredTokenIsRefusedOnTheSocket) {
  std::string token = server.issue_token();
  // The token was issued by this server, so its expiry is what the refusal is about.
  server.expire_token(token);
  ws.send(client_env("start_match", {{"level", "new"}, {"mode", "free_play"}, {"token", token}, {"user_seat", 0}}));
  Json r = next_json(ws);
  EXPECT_EQ(r["t"], "error");
  EXPECT_EQ(r["payload"]["code"], "unauthorized");
}

// Reuses the Game fixture and its connection. Each parameter pairs a street with the number of
// board cards its scene must show.
class Drill : public Game, public ::testing::WithParamInterface<std::pair<const char*, std::size_t>> {};

TEST_P(Drill, OneQuestionWithASceneAndOneGrade) {
  auto [street, board_size] = GetParam();
  std::string token = server.issue_token();
  ws.send(client_env("start_drill", {{"street", street}, {"token", token}, {"user_seat", 0}}));
  Json ms = next_json(ws);
  ASSERT_EQ(ms["t"], "match_started");
  EXPECT_TRUE(ms["match_id"].is_string());
  const Json& p = ms["payload"];
  EXPECT_EQ(p["mode"], "drill");
  EXPECT_EQ(p["street"], street);
  const Json& sc = p["scene"];
  EXPECT_EQ(sc["street"], street);
  EXPECT_EQ(sc["seats"], 6) << "seats is the count";
  EXPECT_EQ(sc["players"].size(), 6u) << "players is the list";
  EXPECT_EQ(sc["user_seat"], 0);
  EXPECT_EQ(sc["board"].size(), board_size);
  EXPECT_EQ(sc["bb"], 20);
  EXPECT_EQ(sc["sb"], 10);
  // Hole cards and board go into one list, up to seven cards, so that sorting puts any duplicates
  // side by side.
  std::vector<int> cards = {sc["hole"][0], sc["hole"][1]};
  for (auto& c : sc["board"]) cards.push_back(c);
  for (int c : cards) EXPECT_TRUE(c >= 0 && c < 52);
  std::sort(cards.begin(), cards.end());
  EXPECT_EQ(std::adjacent_find(cards.begin(), cards.end()), cards.end()) << "a card dealt twice";
  // Every seat started with 2000: stacks, bets and the pot account for all of it.
  std::uint64_t chips = sc["pot"];
  // The bets are added separately because the scene's pot does not include them, unlike the
  // ledger's pot().
  for (auto& s : sc["players"]) chips += s["stack"].get<std::uint64_t>() + s["bet"].get<std::uint64_t>();
  EXPECT_EQ(chips, 6u * 2000);

  Json turn = next_json(ws);
  ASSERT_EQ(turn["t"], "your_turn");
  const Json& legal = turn["payload"];
  // act() addresses the match named here, so it must be set before the answer is sent.
  match_id = ms["match_id"];
  act(legal["can_check"] ? "Check" : "Call");
  Json fb = next_json(ws);
  EXPECT_EQ(fb["t"], "decision_feedback");
  EXPECT_TRUE(fb["payload"]["verdict"].is_string());
  // A drill takes a single decision, so a second action finds no open turn.
  act("Fold");
  EXPECT_EQ(next_json(ws)["payload"]["code"], "not_your_turn");

  // The next question on the same street is a new drill with other cards.
  ws.send(client_env("start_drill", {{"street", street}, {"user_seat", 0}}));
  Json next = next_json(ws);
  ASSERT_EQ(next["t"], "match_started");
  EXPECT_NE(next["match_id"], ms["match_id"]);
  EXPECT_NE(next["payload"]["scene"]["hole"], sc["hole"]);
}

TEST_F(Game, DrillWithoutASceneDealsTheLegalSetOnly) {
  // The drill still starts and grades without a scene; only the description of the table is
  // missing.
  server.set_drill_scenes(false);
  ws.send(client_env("start_drill", {{"street", "flop"}, {"user_seat", 0}}));
  Json ms = next_json(ws);
  ASSERT_EQ(ms["t"], "match_started");
  EXPECT_EQ(ms["payload"]["mode"], "drill");
  EXPECT_FALSE(ms["payload"].contains("scene"));
  Json turn = next_json(ws);
  ASSERT_EQ(turn["t"], "your_turn");
  // The flop question faces the button's bet.
  EXPECT_EQ(turn["payload"]["facing"], 90);
  EXPECT_EQ(turn["payload"]["call_amt"], 90);
  match_id = ms["match_id"];
  act("Call");
  EXPECT_EQ(next_json(ws)["t"], "decision_feedback");

  server.set_drill_scenes(true);
  ws.send(client_env("start_drill", {{"street", "turn"}, {"user_seat", 0}}));
  EXPECT_TRUE(next_json(ws)["payload"].contains("scene")) << "the default comes back";
}

// The board sizes follow the deal: none, three, four and five cards. Test names are taken from the
// street.
INSTANTIATE_TEST_SUITE_P(Streets, Drill,
                         ::testing::Values(std::pair{"preflop", std::size_t{0}}, std::pair{"flop", std::size_t{3}},
                                           std::pair{"turn", std::size_t{4}}, std::pair{"river", std::size_t{5}}),
                         [](const auto& info) { return std::string(info.param.first); });

// The dealer is deterministic: a run with a drop and a resume must see the same events as a run
// without one, and the resume must replay exactly the events that the drop swallowed.
struct Player {
  WsClient c;
  std::string id;
  // seen is the number of the last event received and cseq the last action number sent. Both
  // outlive a reconnect, so numbering continues where it stopped.
  std::uint64_t seen = 0, cseq = 0;
  int actions = 0;
  // True from resume_ok to the next your_turn; events in that span are counted as replayed.
  bool replaying = false;
  std::vector<Json> events;
  std::vector<std::uint64_t> replayed;

  void handle(const Json& m) {
    std::string t = m["t"];
    if (t == "event") {
      // seen is not reset by a drop, so this also proves that the replay joins on without a gap or
      // an overlap.
      EXPECT_EQ(m["seq"], seen + 1) << "no event may be skipped or repeated";
      seen = m["seq"];
      events.push_back(m["payload"]);
      if (replaying) replayed.push_back(seen);
      // Asks for the next hand at once, so that play goes on until enough actions have been taken.
      if (m["payload"]["type"] == "hand_ended") c.send(client_env("start_hand", Json::object(), id));
    } else if (t == "your_turn") {
      replaying = false;
      c.send(client_env("action", {{"action", {{"t", m["payload"]["can_check"] ? "Check" : "Call"}}}}, id, ++cseq));
      ++actions;
    } else if (t == "error" || t == "action_rejected") {
      ADD_FAILURE() << m.dump();
    }
  }
};

std::vector<Json> play_with_resume(const std::string& url, bool expect_drop, std::vector<std::uint64_t>& replayed) {
  Player p;
  EXPECT_TRUE(p.c.connect(url));
  EXPECT_EQ(next_json(p.c)["t"], "welcome");
  Json table = {{"ante", 0}, {"bb", 20}, {"sb", 10}, {"seats", 4}, {"starting_stack", 2000}};
  p.c.send(client_env("start_match", {{"level", "some"}, {"mode", "free_play"}, {"table", table}, {"user_seat", 0}}));
  Json ms = next_json(p.c);
  p.id = ms["match_id"];
  bool dropped = false;
  // Counting the user's actions ends both runs at the same point in the game, with or without a
  // drop.
  while (p.actions < 12) {
    WsFrame f = p.c.next();
    if (f.kind == WsFrame::Kind::text) {
      p.handle(Json::parse(f.data));
      continue;
    }
    EXPECT_EQ(f.kind, WsFrame::Kind::error) << "a drop is no close frame";
    // A cut is accepted once, and only in the run that expects it; leaving the loop avoids reading
    // a dead connection for ever.
    if (!expect_drop || dropped) {
      ADD_FAILURE() << "stream ended: " << f.data;
      break;
    }
    dropped = true;
    EXPECT_TRUE(p.c.connect(url));
    EXPECT_EQ(next_json(p.c)["t"], "welcome");
    // The server learns the last event that arrived and has to continue with the one after it.
    p.c.send(client_env("resume", {{"last_seq", p.seen}, {"match_id", p.id}}, p.id));
    Json ok = next_json(p.c);
    EXPECT_EQ(ok["t"], "resume_ok");
    p.replaying = true;
  }
  // Also fails when the expected cut never came, since the comparison would then prove nothing
  // about resuming.
  EXPECT_EQ(dropped, expect_drop);
  replayed = p.replayed;
  return p.events;
}

TEST_F(Game, ResumeAfterADropReplaysExactlyTheMissedEvents) {
  std::vector<std::uint64_t> none, replayed;
  // Played before the fault is set, as the undisturbed sequence to compare with.
  std::vector<Json> reference = play_with_resume(server.ws_url(), false, none);
  // Four seats, the user on the button: welcome, match_started, hand_started, cards_dealt, the
  // first AI call, your_turn, the user's call, its grade, the small blind's call; then the cut,
  // before the big blind checks and the flop comes.
  standin::WsFaults f;
  // Five of these nine frames are numbered events: hand_started, cards_dealt and three calls. The
  // client therefore resumes from 5, and the replay must begin with 6.
  f.drop_after_frames = 9;
  server.set_ws_faults(f);
  std::vector<Json> resumed = play_with_resume(server.ws_url(), true, replayed);
  // Guards against two runs that agree only because both ended early.
  ASSERT_GE(reference.size(), 20u);
  EXPECT_EQ(resumed, reference);
  // The big blind's check, three flop cards and three checks were missed.
  EXPECT_EQ(replayed, (std::vector<std::uint64_t>{6, 7, 8, 9, 10, 11, 12}));
}

}  // namespace
