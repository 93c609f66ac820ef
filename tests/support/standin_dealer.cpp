// The stand-in's deterministic dealer: no-limit hold'em with AI seats that only check or call.
#include <algorithm>
#include <array>

#include "standin_core.hpp"

namespace standin::detail {

namespace {

// Plays one match: either a free hold'em game or a single drill question with a fixed setup. In
// free play, open() deals a hand and run() moves it on until seat 0, the user, has to act or the
// hand ends; on_action() and on_timeout() then apply the decision and enter run() again. Each
// entry point collects its outgoing messages in a vector and returns it, so nothing here touches
// the network. State changes reach the client as numbered events kept in log_ for replay, while
// prompts, errors and feedback go out unnumbered. The same seed and the same actions give the same
// match.
const char* const kStreets[] = {"preflop", "flop", "turn", "river"};
const char* const kNames[] = {"你", "老周", "小林", "阿杰", "莉莉", "大伟", "阿强", "小美", "老王"};

// Advances the caller's state by reference, so repeated calls walk one fixed sequence.
// std::shuffle would not do here, because its order may differ between standard libraries.
std::uint64_t splitmix(std::uint64_t& s) {
  std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Fisher-Yates shuffle from the top down. The seed is taken by value, so the caller's seed stays
// as it was.
std::vector<int> shuffled_deck(std::uint64_t seed) {
  std::vector<int> d(52);
  for (int i = 0; i < 52; ++i) d[i] = i;
  for (int i = 51; i > 0; --i) {
    // j lies in 0..i, so a card may also stay where it is.
    int j = static_cast<int>(splitmix(seed) % static_cast<std::uint64_t>(i + 1));
    std::swap(d[i], d[j]);
  }
  return d;
}

// Packs a five-card hand into one number that compares like the hands do: the category from bit 20
// up, then up to five ranks of four bits each, most important first. A pair of aces with K, Q, J
// gives 1, 14, 13, 12, 11, which is 0x1EDCB0.
std::uint32_t eval5(const int* c) {
  std::array<int, 5> r{};
  bool flush = true;
  for (int i = 0; i < 5; ++i) {
    // A card is 0..51: the quotient by 4 is the rank and the remainder the suit. Cards 0..3 are
    // the twos, and 48..51 are the aces with rank 14.
    r[i] = c[i] / 4 + 2;
    if (c[i] % 4 != c[0] % 4) flush = false;
  }
  std::array<int, 15> cnt{};
  for (int x : r) ++cnt[x];
  // Ranks ordered by (count, rank), both descending.
  std::vector<std::pair<int, int>> groups;
  for (int k = 14; k >= 2; --k)
    if (cnt[k]) groups.push_back({cnt[k], k});
  // The loop above left the ranks descending, and a stable sort keeps that order among equal
  // counts. 9 9 9 K K becomes (3,9), (2,13), so the triple is compared before the higher pair.
  std::stable_sort(groups.begin(), groups.end(), [](auto a, auto b) { return a.first > b.first; });
  bool straight = false;
  int high = 0;
  // Five groups mean five different ranks, so a distance of 4 between highest and lowest leaves no
  // gap.
  if (groups.size() == 5) {
    if (groups[0].second - groups[4].second == 4) {
      straight = true;
      high = groups[0].second;
    } else if (groups[0].second == 14 && groups[1].second == 5) {
      // Ace and five on top of five different ranks leave just 4, 3, 2 for the rest. The ace plays
      // low here, so the high card is 5 and the hand loses to a six-high straight.
      straight = true;
      high = 5;
    }
  }
  int cat;
  // Tested from the strongest category down; a straight flush would otherwise be taken as a flush.
  // groups[1] exists in every hand, since at most four of the five cards share a rank.
  if (straight && flush) cat = 8;
  else if (groups[0].first == 4) cat = 7;
  else if (groups[0].first == 3 && groups[1].first == 2) cat = 6;
  else if (flush) cat = 5;
  else if (straight) cat = 4;
  else if (groups[0].first == 3) cat = 3;
  else if (groups[0].first == 2 && groups[1].first == 2) cat = 2;
  else if (groups[0].first == 2) cat = 1;
  else cat = 0;
  std::uint32_t v = static_cast<std::uint32_t>(cat) << 20;
  // The top card alone decides between straights. Going on to the loop below would put the ace
  // first in A-5-4-3-2 and rank it above K-high.
  if (straight) return v | static_cast<std::uint32_t>(high) << 16;
  int shift = 16;
  // Five groups at most use the shifts 16, 12, 8, 4 and 0. Unused places stay zero, which is
  // harmless because hands of one category have the same number of groups.
  for (auto& g : groups) {
    v |= static_cast<std::uint32_t>(g.second) << shift;
    shift -= 4;
  }
  return v;
}

}  // namespace

// Leaves out each pair of cards in turn, which gives 21 five-card hands, and keeps the highest
// value. The array must hold seven different cards.
std::uint32_t eval7(const int* cards) {
  std::uint32_t best = 0;
  int pick[5];
  for (int a = 0; a < 7; ++a)
    for (int b = a + 1; b < 7; ++b) {
      int k = 0;
      for (int i = 0; i < 7; ++i)
        if (i != a && i != b) pick[k++] = cards[i];
      best = std::max(best, eval5(pick));
    }
  return best;
}

// The seat count is forced into 2..9, and kNames has a name for each of those nine seats.
Match::Match(std::string id, int seats, std::vector<std::uint64_t> stacks, std::uint64_t seed,
             std::uint64_t timeout_ms, std::vector<int> first_cards)
    : id_(std::move(id)), n_(std::clamp(seats, 2, 9)), seed_(seed), timeout_ms_(timeout_ms),
      first_cards_(std::move(first_cards)) {
  seats_.resize(static_cast<std::size_t>(n_));
  // Surplus stacks are ignored, and seats without an entry keep their default stack.
  for (std::size_t i = 0; i < seats_.size() && i < stacks.size(); ++i) seats_[i].stack = stacks[i];
}

// A drill is described by literals in open(), so seats_ here merely gives stacks() six entries to
// report.
Match::Match(std::string id, const std::string& street, std::uint64_t seed, std::uint64_t timeout_ms,
             bool with_scene)
    : id_(std::move(id)), drill_(true), drill_street_(street), drill_scene_(with_scene), n_(6), seed_(seed),
      timeout_ms_(timeout_ms) {
  seats_.resize(6);
}

std::vector<std::uint64_t> Match::stacks() const {
  std::vector<std::uint64_t> s;
  for (auto& x : seats_) s.push_back(x.stack);
  return s;
}

// Numbers the event before wrapping it and logs the finished text, so that a replay sends exactly
// the same bytes. The copy into log_ has to come before the move into out.
void Match::event(std::vector<std::string>& out, Json payload) {
  ++event_seq_;
  std::string text = envelope("event", payload, id_, event_seq_);
  log_.emplace_back(event_seq_, text);
  out.push_back(std::move(text));
}

// Carries no sequence number and is not logged. Whatever a reconnecting client still needs of
// these messages has to be rebuilt in replay_after().
void Match::msg(std::vector<std::string>& out, const std::string& t, Json payload) {
  out.push_back(envelope(t, payload, id_, std::nullopt));
}

// Has no end check: the deck must be filled and deck_pos_ reset first. The largest hand takes 9 *
// 2 + 5 = 23 of the 52 cards.
int Match::draw() { return deck_[deck_pos_++]; }

// Counts chips from all streets, including the current bets and what folded seats left behind.
std::uint64_t Match::pot() const {
  std::uint64_t p = 0;
  for (auto& s : seats_) p += s.invested;
  return p;
}

std::vector<std::string> Match::open() {
  std::vector<std::string> out;
  if (drill_) {
    deck_ = shuffled_deck(seed_);
    deck_pos_ = 0;
    int si = 0;
    // A street name that matches none of the four leaves si at 0 and gives a preflop question.
    for (int i = 0; i < 4; ++i)
      if (drill_street_ == kStreets[i]) si = i;
    // Flop, turn and river are 1, 2 and 3, so the board gets 3, 4 or 5 cards.
    int nb = si == 0 ? 0 : si + 2;
    int h1 = draw(), h2 = draw();
    Json board = Json::array();
    for (int i = 0; i < nb; ++i) board.push_back(draw());
    // Preflop: the user is UTG facing the blinds. Later streets: heads-up against the button; on
    // the flop the user has checked and faces the button's bet of 90, on the turn and river the
    // user acts first.
    Json players = Json::array();
    std::uint64_t pot = 0;
    for (int s = 0; s < 6; ++s) {
      Json p = {{"seat", s}, {"stack", 2000}, {"bet", 0}, {"folded", false}, {"allin", false}};
      if (si == 0) {
        if (s == 4) p["bet"] = 10, p["stack"] = 1990;
        if (s == 5) p["bet"] = 20, p["stack"] = 1980;
      } else {
        if (s != 0 && s != 3) p["folded"] = true;
        // Both players have put in 2000 - 1880 = 120. With the folded blinds of 10 and 20 that
        // makes the pot of 270 set below, so these numbers must be changed together.
        if (s == 0 || s == 3) p["stack"] = 1880;
        if (s == 3 && si == 1) p["bet"] = 90, p["stack"] = 1790;
        if (s == 4) p["stack"] = 1990;
        if (s == 5) p["stack"] = 1980;
      }
      players.push_back(p);
    }
    // The pot holds what earlier streets collected; bets of the current street lie in front.
    pot = si == 0 ? 0 : 270;
    // Amounts ending in _to are the total bet on this street, not the chips added. The smallest
    // raise is the bet faced plus its own size: 20 + 20 = 40 preflop, 90 + 90 = 180 on the flop.
    if (si == 0) {
      drill_legal_ = {{"can_fold", true}, {"can_check", false}, {"call_amt", 20},
                      {"range", {{"min_to", 40}, {"max_to", 2000}}}, {"facing", 20}};
    } else if (si == 1) {
      drill_legal_ = {{"can_fold", true}, {"can_check", false}, {"call_amt", 90},
                      {"range", {{"min_to", 180}, {"max_to", 1880}}}, {"facing", 90}};
    } else {
      // The missing "facing" matters: on_action() takes it to mean that a wager must be called
      // BetTo and not RaiseTo.
      drill_legal_ = {{"can_fold", false}, {"can_check", true}, {"range", {{"min_to", 20}, {"max_to", 1880}}}};
    }
    Json scene = {{"hand_no", 1}, {"street", kStreets[si]}, {"button", 3}, {"seats", 6}, {"user_seat", 0},
                  {"hole", {h1, h2}}, {"board", board}, {"pot", pot}, {"bb", 20}, {"sb", 10},
                  {"players", players}};
    Json started = {{"mode", "drill"}, {"street", kStreets[si]}, {"action_timeout_ms", timeout_ms_},
                    {"opponents", Json::array({{{"label", kNames[3]}, {"seat", 3}}})}};
    if (drill_scene_) started["scene"] = scene;
    msg(out, "match_started", started);
    // The drill leaves hand_live_ and to_act_ alone; drill_answered_ decides whether an answer is
    // still accepted.
    msg(out, "your_turn", drill_legal_);
    return out;
  }
  Json opp = Json::array();
  // Names are indexed by seat. Seat 0 is the client's own, so the opponents start at 1.
  for (int s = 1; s < n_; ++s) opp.push_back({{"label", kNames[s]}, {"seat", s}});
  msg(out, "match_started",
      {{"mode", "free_play"}, {"action_timeout_ms", timeout_ms_}, {"opponents", opp},
       {"level_badge", "L2"}, {"level_label", "常规对手"}});
  // Comes after match_started, so the client knows the match before its first event arrives.
  deal_hand(out);
  return out;
}

// Starts the next hand, or ends the session when the user is broke or fewer than two seats have
// chips. Otherwise it resets the seats, posts blinds, deals hole cards and hands over to run(),
// which may play the hand to its end before returning.
void Match::deal_hand(std::vector<std::string>& out) {
  std::vector<int> live;
  for (int s = 0; s < n_; ++s)
    if (seats_[s].stack > 0) live.push_back(s);
  if (seats_[0].stack == 0 || live.size() < 2) {
    ended_ = true;
    msg(out, "session_ended", Json::object());
    return;
  }
  ++hand_no_;
  // Mixing in the hand number gives each hand its own deck, and that deck does not depend on how
  // earlier hands were played.
  deck_ = shuffled_deck(seed_ ^ (0xA24BAED4963EE407ull * hand_no_));
  deck_pos_ = 0;
  if (!first_cards_.empty()) {
    // Scripted cards go first; the shuffled rest follows without them.
    std::vector<int> d;
    // Cards out of range and repeats are dropped, so the deck still holds each of the 52 cards
    // once. With three seats in the hand, the first six scripted cards are the hole cards of seats
    // 0, 1 and 2, two each, and the next three are the flop.
    for (int c : first_cards_)
      if (c >= 0 && c < 52 && std::find(d.begin(), d.end(), c) == d.end()) d.push_back(c);
    for (int c : deck_)
      if (std::find(d.begin(), d.end(), c) == d.end()) d.push_back(c);
    deck_ = std::move(d);
    // The script covers one hand; later hands use the plain shuffle.
    first_cards_.clear();
  }
  board_.clear();
  street_ = 0;
  for (auto& s : seats_) {
    s.bet = s.invested = 0;
    // A seat without chips sits the hand out, and later loops skip it through this flag.
    s.in_hand = s.stack > 0;
    s.folded = s.allin = s.acted = false;
    s.c1 = s.c2 = -1;
  }
  // Looks clockwise for a seat in the hand and comes back to the start itself last. It reads
  // in_hand, so it works only after the reset loop above.
  auto next_live = [&](int from) {
    for (int k = 1; k <= n_; ++k) {
      int s = (from + k) % n_;
      if (seats_[s].in_hand) return s;
    }
    return from;
  };
  button_ = button_ < 0 ? 0 : next_live(button_);
  if (!seats_[button_].in_hand) button_ = next_live(button_);
  // With two players the button posts the small blind. It then acts first preflop, and the other
  // seat acts first on later streets.
  int sb_seat = live.size() == 2 ? button_ : next_live(button_);
  int bb_seat = next_live(sb_seat);
  Json blinds = Json::array();
  for (auto [seat, amt] : {std::pair{sb_seat, sb_}, std::pair{bb_seat, bb_}}) {
    auto& s = seats_[seat];
    // A short stack posts what it has and is all in: 15 chips against a blind of 20 post 15.
    // Posting does not set acted, so the big blind still gets a turn when everyone just calls.
    std::uint64_t a = std::min(amt, s.stack);
    s.stack -= a;
    s.bet = s.invested = a;
    if (s.stack == 0) s.allin = true;
    blinds.push_back({seat, a});
  }
  max_bet_ = std::max(seats_[sb_seat].bet, seats_[bb_seat].bet);
  // Makes the first raise at least one big blind on top of the bet.
  last_raise_ = bb_;
  for (int s = 0; s < n_; ++s)
    if (seats_[s].in_hand) {
      seats_[s].c1 = draw();
      seats_[s].c2 = draw();
    }
  hand_live_ = true;
  event(out, {{"type", "hand_started"}, {"hand_no", hand_no_}, {"button", button_}, {"blinds_posted", blinds}});
  // Reveals the user's cards alone; the other hands appear at a showdown.
  event(out, {{"type", "cards_dealt"}, {"hand_no", hand_no_},
              {"holes", Json::array({Json::array({0, Json::array({seats_[0].c1, seats_[0].c2})})})}});
  to_act_ = next_to_act(bb_seat);
  run(out);
}

// Finds the next seat that could still bet, with the starting seat tried last, or -1 if there is
// none. It does not check whether the betting round is over; run() asks round_complete() before
// using the result.
int Match::next_to_act(int from) const {
  for (int k = 1; k <= n_; ++k) {
    int s = (from + k) % n_;
    auto& x = seats_[s];
    if (x.in_hand && !x.folded && !x.allin) return s;
  }
  return -1;
}

// With false it counts the seats that can still win the pot, with true those that also have chips
// left to bet.
int Match::count(bool need_can_act) const {
  int c = 0;
  for (auto& x : seats_)
    if (x.in_hand && !x.folded && (!need_can_act || !x.allin)) ++c;
  return c;
}

// Equal bets are not enough: at the start of a street all bets are 0, so each seat must also have
// acted. All-in seats are passed over, because they can neither match a bet nor act.
bool Match::round_complete() const {
  if (count(false) <= 1) return true;
  for (auto& x : seats_) {
    if (!x.in_hand || x.folded || x.allin) continue;
    if (!x.acted || x.bet != max_bet_) return false;
  }
  return true;
}

// Gives back the part of the highest bet that nobody matched. With bets of 500, 300 and 20 the top
// seat gets 200 back and its bet becomes 300. If all fold to a big blind of 20 over a small blind
// of 10, then 10 goes back.
void Match::return_uncalled(Json& ev) {
  int top = -1;
  std::uint64_t second = 0;
  for (int s = 0; s < n_; ++s) {
    if (top < 0 || seats_[s].bet > seats_[top].bet) {
      // The former leader becomes a candidate for second place; without this, 300 followed by 500
      // would lose the 300.
      if (top >= 0) second = std::max(second, seats_[top].bet);
      top = s;
    } else {
      second = std::max(second, seats_[s].bet);
    }
  }
  // A tie at the top, or no bets at all, leaves nothing to return.
  if (top < 0 || seats_[top].bet <= second) return;
  std::uint64_t extra = seats_[top].bet - second;
  auto& t = seats_[top];
  t.bet -= extra;
  t.invested -= extra;
  t.stack += extra;
  // Someone who bet everything and was called for less has chips again and can go on acting.
  if (t.stack > 0) t.allin = false;
  max_bet_ = 0;
  for (auto& x : seats_) max_bet_ = std::max(max_bet_, x.bet);
  ev["uncalled_returned"] = {top, extra};
}

// Carries out one decision and reports it, without checking that it is legal: on_action() tests
// the user's choice first, and run() picks a fitting one for the other seats. A "Check" moves no
// chips and just marks the seat as having acted.
void Match::apply(std::vector<std::string>& out, int seat, const std::string& t, std::uint64_t to) {
  auto& s = seats_[seat];
  Json action = {{"t", t}};
  if (t == "Fold") {
    s.folded = true;
  } else if (t == "Call") {
    // A stack too small for the full call goes in whole.
    std::uint64_t a = std::min(max_bet_ - s.bet, s.stack);
    s.stack -= a;
    s.bet += a;
    s.invested += a;
  } else if (t == "BetTo" || t == "RaiseTo") {
    // The target is the total for the street, so going to 180 with 20 already in costs 160. It
    // must not be below the current bet, since the subtraction is unsigned.
    std::uint64_t d = to - s.bet;
    s.stack -= d;
    s.invested += d;
    s.bet = to;
    if (to > max_bet_) {
      // A short all-in does not shrink the raise step. At a bet of 100 and a step of 80, an all-in
      // to 150 keeps the step, and the next raise must reach 230.
      if (to - max_bet_ >= last_raise_) last_raise_ = to - max_bet_;
      max_bet_ = to;
      // A higher bet has to be answered by everyone else, even those who had already acted.
      for (int k = 0; k < n_; ++k)
        if (k != seat) seats_[k].acted = false;
    }
    action["to"] = to;
  }
  if (s.stack == 0 && !s.folded) s.allin = true;
  s.acted = true;
  ++action_no_;
  Json ev = {{"type", "action_taken"}, {"hand_no", hand_no_}, {"seq", action_no_}, {"seat", seat},
             {"street", kStreets[street_]}, {"action", action}, {"is_allin", s.allin},
             {"uncalled_returned", nullptr}};
  // Done before pot() is read, so pot_after leaves out chips that went back to the bettor.
  if (round_complete()) return_uncalled(ev);
  ev["pot_after"] = pot();
  event(out, std::move(ev));
}

// Clears the street's bets but keeps invested, from which the pot and side pots are computed. Each
// card gets its own event, so a flop sends three. run() calls this before the river alone, as
// there is no street after index 3.
void Match::next_street(std::vector<std::string>& out) {
  ++street_;
  for (auto& x : seats_) {
    x.bet = 0;
    x.acted = false;
  }
  max_bet_ = 0;
  last_raise_ = bb_;
  int cards = street_ == 1 ? 3 : 1;
  for (int i = 0; i < cards; ++i) {
    int c = draw();
    board_.push_back(c);
    event(out, {{"type", "street_dealt"}, {"hand_no", hand_no_}, {"street", kStreets[street_]}, {"card", c}});
  }
  to_act_ = next_to_act(button_);
}

// Pays out the pot and closes the hand. The next hand is not dealt here but waits for
// on_start_hand().
void Match::finish_hand(std::vector<std::string>& out, bool showdown) {
  std::vector<std::uint64_t> award(static_cast<std::size_t>(n_), 0);
  Json shown = nullptr;
  if (!showdown) {
    for (int s = 0; s < n_; ++s)
      if (seats_[s].in_hand && !seats_[s].folded) award[s] = pot();
  } else {
    shown = Json::array();
    std::vector<std::uint32_t> value(static_cast<std::size_t>(n_), 0);
    for (int s = 0; s < n_; ++s) {
      auto& x = seats_[s];
      if (!x.in_hand || x.folded) continue;
      // Needs a full board, which run() ensures by asking for a showdown only on the river.
      int cards[7] = {x.c1, x.c2, board_[0], board_[1], board_[2], board_[3], board_[4]};
      value[s] = eval7(cards);
      shown.push_back({s, {x.c1, x.c2}, value[s]});
    }
    // Side pots, level by level of what the remaining players put in.
    std::vector<std::uint64_t> levels;
    for (auto& x : seats_)
      if (x.in_hand && !x.folded) levels.push_back(x.invested);
    // unique() removes neighbouring repeats only, so the sort has to come first.
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    std::uint64_t prev = 0;
    for (std::uint64_t level : levels) {
      std::uint64_t slice = 0;
      // Folded seats pay into the slices too, though they cannot win them. If the remaining
      // players put in 100, 300 and 300, the first slice is 3 * 100 = 300 and the second 2 * 200 =
      // 400, and the short stack competes for the first alone.
      for (auto& x : seats_) slice += std::min(x.invested, level) - std::min(x.invested, prev);
      std::vector<int> winners;
      std::uint32_t best = 0;
      for (int k = 1; k <= n_; ++k) {  // from the seat after the button, for the odd chip
        int s = (button_ + k) % n_;
        auto& x = seats_[s];
        // Each level is some remaining player's total, so at least one seat passes here and the
        // division below has a non-zero divisor.
        if (!x.in_hand || x.folded || x.invested < level) continue;
        if (winners.empty() || value[s] > best) {
          winners = {s};
          best = value[s];
        } else if (value[s] == best) {
          winners.push_back(s);
        }
      }
      // A slice of 101 between two winners pays 51 to the first one after the button and 50 to the
      // other.
      std::uint64_t share = slice / winners.size(), odd = slice % winners.size();
      for (std::size_t i = 0; i < winners.size(); ++i) award[winners[i]] += share + (i < odd ? 1 : 0);
      prev = level;
    }
  }
  Json awards = Json::array();
  for (int s = 0; s < n_; ++s)
    if (award[s] > 0) {
      seats_[s].stack += award[s];
      awards.push_back({s, award[s]});
    }
  for (auto& x : seats_) x.bet = x.invested = 0;
  hand_live_ = false;
  to_act_ = -1;
  event(out, {{"type", "hand_ended"}, {"hand_no", hand_no_}, {"showdown", shown}, {"awards", awards}});
}

// Drives the hand until it ends or the user must decide. The check for a single remaining player
// comes first, so a hand won by folds skips both showdown and further cards.
void Match::run(std::vector<std::string>& out) {
  while (hand_live_) {
    if (count(false) <= 1) {
      finish_hand(out, false);
      return;
    }
    if (round_complete() || to_act_ < 0) {
      if (street_ == 3) {
        finish_hand(out, true);
        return;
      }
      next_street(out);
      if (count(true) <= 1) {
        // Nobody left to bet against: deal the rest without actions.
        for (auto& x : seats_) x.acted = true;
      }
      continue;
    }
    if (to_act_ == 0) {
      // Each wait gets a new number, so a timer set for an earlier turn can be told apart in
      // on_timeout().
      ++turn_id_;
      msg(out, "your_turn", legal());
      return;
    }
    int s = to_act_;
    apply(out, s, seats_[s].bet < max_bet_ ? "Call" : "Check", 0);
    to_act_ = next_to_act(s);
  }
}

// Lists what the user may do; a missing key means the option does not exist. With a bet of 90, a
// raise step of 70, 20 already in and 100 behind, the minimum 160 is cut to 120, leaving all-in as
// the one raise.
Json Match::legal() const {
  auto& u = seats_[0];
  std::uint64_t to_call = max_bet_ - u.bet;
  Json l = {{"can_fold", to_call > 0}, {"can_check", to_call == 0}};
  if (to_call > 0) l["call_amt"] = std::min(to_call, u.stack);
  if (u.stack > to_call) {
    std::uint64_t all = u.bet + u.stack;
    std::uint64_t min_to = max_bet_ == 0 ? bb_ : max_bet_ + last_raise_;
    l["range"] = {{"min_to", std::min(min_to, all)}, {"max_to", all}};
  }
  // This is the highest bet, not the amount to call. A big blind nobody raised may check and still
  // sees it.
  if (max_bet_ > 0) l["facing"] = max_bet_;
  return l;
}

// Feedback does not look at the decision: four fixed answers repeat in turn. It is called for
// accepted actions alone, so rejected ones and timeouts do not move the cycle.
Json Match::feedback() {
  static const struct { const char* verdict; double ev; double conf; } kCycle[] = {
      {"green", 0.05, 0.92}, {"yellow", 0.8, 0.71}, {"red", 2.6, 0.85}, {"green", 0.0, 0.2}};
  auto& f = kCycle[decisions_++ % 4];
  return {{"verdict", f.verdict}, {"ev_loss_bb", f.ev}, {"confidence", f.conf}};
}

std::vector<std::string> Match::on_action(const Json& env) {
  std::vector<std::string> out;
  // On a const Json, operator[] needs an existing key, hence the contains() test before each
  // access.
  const Json* seq = env.contains("seq") ? &env["seq"] : nullptr;
  if (!seq || !seq->is_number_unsigned()) {
    msg(out, "error", {{"code", "bad_message"}, {"detail", "action without seq"}});
    return out;
  }
  std::uint64_t cs = seq->get<std::uint64_t>();
  // Repeated and older numbers are refused, while jumps forward are accepted.
  if (cs <= last_client_seq_) {
    msg(out, "error", {{"code", "seq_gap"}, {"detail", "seq " + std::to_string(cs) + " after " +
                                                          std::to_string(last_client_seq_)}});
    return out;
  }
  // The number is used up before the action itself is checked, so a retry after a rejection needs
  // a higher one.
  last_client_seq_ = cs;
  // The conditional yields a temporary copy, which this reference keeps alive to the end of the
  // function; the pointer a points into it.
  const Json& p = env.contains("payload") ? env["payload"] : Json();
  const Json* a = p.is_object() && p.contains("action") ? &p["action"] : nullptr;
  if (!a || !a->is_object() || !a->contains("t") || !(*a)["t"].is_string()) {
    msg(out, "error", {{"code", "bad_message"}, {"detail", "action without t"}});
    return out;
  }
  std::string t = (*a)["t"].get<std::string>();
  bool amount = t == "BetTo" || t == "RaiseTo";
  if (t != "Fold" && t != "Check" && t != "Call" && !amount) {
    msg(out, "action_rejected", {{"code", "illegal_action"}, {"legal", drill_ ? drill_legal_ : legal()}});
    return out;
  }
  std::uint64_t to = 0;
  if (amount) {
    if (!a->contains("to") || !(*a)["to"].is_number_unsigned()) {
      msg(out, "action_rejected", {{"code", "illegal_action"}, {"legal", drill_ ? drill_legal_ : legal()}});
      return out;
    }
    to = (*a)["to"].get<std::uint64_t>();
  }
  if (drill_) {
    if (drill_answered_) {
      msg(out, "action_rejected", {{"code", "not_your_turn"}});
      return out;
    }
    const Json& l = drill_legal_;
    // The wager's name must fit the situation: RaiseTo when there is a bet to face, BetTo when
    // there is none. The flop drill takes RaiseTo from 180 to 1880, the river drill BetTo from 20
    // to 1880.
    bool ok = (t == "Fold" && l["can_fold"]) || (t == "Check" && l["can_check"]) ||
              (t == "Call" && l.contains("call_amt")) ||
              (amount && l.contains("range") && (t == "RaiseTo") == l.contains("facing") &&
               to >= l["range"]["min_to"].get<std::uint64_t>() && to <= l["range"]["max_to"].get<std::uint64_t>());
    if (!ok) {
      msg(out, "action_rejected", {{"code", "illegal_action"}, {"legal", l}});
      return out;
    }
    drill_answered_ = true;
    msg(out, "decision_feedback", feedback());
    return out;
  }
  if (!hand_live_ || to_act_ != 0) {
    msg(out, "action_rejected", {{"code", "not_your_turn"}});
    return out;
  }
  auto& u = seats_[0];
  std::uint64_t to_call = max_bet_ - u.bet;
  bool ok = false;
  // Folding is refused when checking costs nothing, as in legal().
  if (t == "Fold") ok = to_call > 0;
  else if (t == "Check") ok = to_call == 0;
  else if (t == "Call") ok = to_call > 0;
  else {
    // The same limits as in legal(); both must change together, or the client would be offered
    // amounts that are refused here.
    std::uint64_t all = u.bet + u.stack;
    std::uint64_t min_to = std::min(max_bet_ == 0 ? bb_ : max_bet_ + last_raise_, all);
    ok = u.stack > to_call && to >= min_to && to <= all && (t == "RaiseTo") == (max_bet_ > 0);
  }
  if (!ok) {
    msg(out, "action_rejected", {{"code", "illegal_action"}, {"legal", legal()}});
    return out;
  }
  // The order sets what the client sees: its own action, then the feedback, then the other seats'
  // moves up to its next turn.
  apply(out, 0, t, to);
  msg(out, "decision_feedback", feedback());
  to_act_ = next_to_act(0);
  run(out);
  return out;
}

// Gives the number of the user turn now open, or nothing. A drill has no turn number, so
// on_timeout() does nothing there.
std::optional<std::uint64_t> Match::waiting_turn() const {
  if (drill_ || !hand_live_ || to_act_ != 0 || turn_id_ == 0) return std::nullopt;
  return turn_id_;
}

std::vector<std::string> Match::on_timeout(std::uint64_t turn) {
  std::vector<std::string> out;
  if (waiting_turn() != turn) return out;  // the user acted in time, or the hand moved on
  // Checks when that is free and folds otherwise.
  const char* automatic = max_bet_ == seats_[0].bet ? "Check" : "Fold";
  msg(out, "timeout_fired", {{"auto", automatic}});
  apply(out, 0, automatic, 0);
  to_act_ = next_to_act(0);
  run(out);
  return out;
}

std::vector<std::string> Match::on_start_hand() {
  std::vector<std::string> out;
  if (drill_ || ended_) {
    msg(out, "error", {{"code", "bad_message"}, {"detail", "no game to deal"}});
  } else if (hand_live_) {
    msg(out, "error", {{"code", "bad_message"}, {"detail", "hand in progress"}});
  } else {
    deal_hand(out);
  }
  return out;
}

// Abandons a running hand without awarding its pot. Clearing to_act_ and hand_live_ makes later
// free-play actions fail as not_your_turn.
std::vector<std::string> Match::on_end_session() {
  std::vector<std::string> out;
  ended_ = true;
  hand_live_ = false;
  to_act_ = -1;
  msg(out, "session_ended", Json::object());
  return out;
}

// Sends the logged events numbered above last_seq, after a resume_ok that names the newest one.
std::vector<std::string> Match::replay_after(std::uint64_t last_seq) {
  std::vector<std::string> out;
  msg(out, "resume_ok", {{"match_id", id_}, {"last_seq", event_seq_}});
  for (auto& [seq, text] : log_)
    if (seq > last_seq) out.push_back(text);
  // Prompts are not in the log, so an open question is asked again from current state. turn_id_
  // stays the same, so a timer already running for that turn remains valid.
  if (drill_ && !drill_answered_) msg(out, "your_turn", drill_legal_);
  if (!drill_ && hand_live_ && to_act_ == 0) msg(out, "your_turn", legal());
  return out;
}

}  // namespace standin::detail
