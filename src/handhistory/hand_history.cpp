#include "handhistory/hand_history.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

#include "cards.hpp"
#include "handhistory/amount.hpp"
#include "handhistory/text_scan.hpp"
#include "json/json.hpp"

namespace quarro {

namespace {

using hh::first_word;
using hh::last_word;
using hh::trim;
using hh::trim_end;
using hh::trim_start;

constexpr std::string_view kNoHeaderText =
    "未识别到 PokerStars 手牌记录:文本需以「PokerStars Hand #…」开头。请在 PokerStars 客户端「请求历史记录」后复制粘贴到此处。";
constexpr std::string_view kNoHandIdText = "手牌头缺少局号(PokerStars Hand #…:)";
constexpr std::string_view kNoStakesText = "手牌头缺少盲注级别(如 ($0.05/$0.10 USD))";
constexpr std::string_view kNoHoleLineText =
    "未找到你的底牌行(需含「Dealt to 玩家名 [两张牌]」);请确认粘贴的是你本人参战的手牌";
constexpr std::string_view kNoHeroText = "未识别到「你」的玩家名";
constexpr std::string_view kDuplicateCardText = "牌面存在重复牌,请检查文本";
// A hand that starts with another site's header, or a kind of PokerStars header this reader does
// not know, is reported with this text instead of being read into the hand above it.
constexpr std::string_view kUnknownHeaderText =
    "无法识别的手牌头(仅支持「PokerStars Hand #…」与「PokerStars Zoom Hand #…」)";

constexpr std::string_view kPreflop = "翻前";
constexpr std::string_view kFlop = "翻牌";
constexpr std::string_view kTurn = "转牌";
constexpr std::string_view kRiver = "河牌";

constexpr std::string_view kCollected = " collected ";

// ---------------------------------------------------------------------------------------------
// Player names
// ---------------------------------------------------------------------------------------------

// The names of a hand's players, from its seat lines. Screen names may hold ":" or "(" or begin
// with "Seat" or "Table", so a line is attributed to the longest known name it begins with before
// any of the generic line forms are tried. A byte trie keeps that lookup linear in the name length
// whatever the number of players.
class NameTrie {
 public:
  NameTrie() : nodes_(1) {}

  // Real screen names are a few dozen bytes at most; a "name" longer than this comes from a
  // mangled line and would only cost memory, so it is left to the generic line forms.
  static constexpr std::size_t kMaxName = 256;

  void insert(std::string_view name) {
    if (name.empty() || name.size() > kMaxName) return;
    std::size_t at = 0;
    for (char ch : name) {
      const auto c = static_cast<unsigned char>(ch);
      std::size_t next = child(at, c);
      if (next == 0) {
        next = nodes_.size();
        nodes_[at].kids.emplace_back(c, next);
        nodes_.emplace_back();
      }
      at = next;
    }
    nodes_[at].terminal = true;
  }

  bool empty() const { return nodes_.size() == 1; }

  // Calls visit(length) for every known name that is a prefix of `text`, shortest first.
  template <class F>
  void for_each_prefix(std::string_view text, F&& visit) const {
    std::size_t at = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      at = child(at, static_cast<unsigned char>(text[i]));
      if (at == 0) return;
      if (nodes_[at].terminal) visit(i + 1);
    }
  }

  // The length of the longest known name that begins `text` and is followed by something that
  // `boundary` accepts (given the rest of the text after the name), or 0.
  template <class B>
  std::size_t longest(std::string_view text, B&& boundary) const {
    std::size_t best = 0;
    for_each_prefix(text, [&](std::size_t len) {
      if (boundary(text.substr(len))) best = len;
    });
    return best;
  }

 private:
  struct Node {
    std::vector<std::pair<unsigned char, std::size_t>> kids;
    bool terminal = false;
  };
  std::size_t child(std::size_t at, unsigned char c) const {
    for (const auto& [k, n] : nodes_[at].kids)
      if (k == c) return n;
    return 0;
  }
  std::vector<Node> nodes_;
};

bool at_name_end(std::string_view rest, bool allow_open_paren, bool allow_bracket) {
  if (rest.empty()) return true;
  if (allow_open_paren && rest.front() == '(') return true;
  if (allow_bracket && rest.front() == '[') return true;
  return hh::space_at(rest, 0) > 0;
}

// ---------------------------------------------------------------------------------------------
// Small readers
// ---------------------------------------------------------------------------------------------

std::vector<std::string_view> group_views(std::string_view text, char open, char close) {
  std::vector<std::string_view> out;
  std::size_t start = std::string_view::npos;  // first byte of the open group's text
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == open) {
      start = i + 1;
    } else if (c == close && start != std::string_view::npos) {
      out.push_back(trim(text.substr(start, i - start)));
      start = std::string_view::npos;
    }
  }
  return out;
}

std::optional<std::string_view> first_group(std::string_view text, char open, char close) {
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == open) {
      start = i + 1;
    } else if (c == close && start != std::string_view::npos) {
      return trim(text.substr(start, i - start));
    }
  }
  return std::nullopt;
}

// An unsigned 32-bit decimal with an optional leading "+"; anything else (overflow too) is 0.
std::uint32_t read_seat_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return 0;
  }
  return static_cast<std::uint32_t>(v);
}

double round_to(double value, double scale) { return std::round(value * scale) / scale; }

// The "(" of the stack group of a seat line's text after the colon, as in "Bob (1500 in chips)" or
// "Bob ($10 in chips, $1 bounty) is sitting out". Taking the last such group, not the first "(",
// keeps names such as "foo(bar)" whole.
std::size_t chips_group_at(std::string_view rest) {
  const std::size_t in_chips = rest.rfind("in chips");
  if (in_chips == std::string_view::npos) return std::string_view::npos;
  const std::size_t open = rest.rfind('(', in_chips);
  if (open == std::string_view::npos) return std::string_view::npos;
  const std::size_t close = rest.find(')', open);
  if (close != std::string_view::npos && close < in_chips) return std::string_view::npos;
  return open;
}

double chips_of_part(std::string_view part_from_paren) {
  return hh::read_amount(first_word(hh::trim_chars(part_from_paren, {"(", ")"})));
}

struct SeatText {
  std::string_view name;
  double chips = 0;
};

SeatText read_seat_text(std::string_view rest, const NameTrie& names) {
  if (const std::size_t open = chips_group_at(rest); open != std::string_view::npos)
    return {trim(rest.substr(0, open)), chips_of_part(rest.substr(open))};
  if (const std::size_t len = names.longest(rest, [](std::string_view r) { return at_name_end(r, true, false); });
      len > 0) {
    const std::string_view after = rest.substr(len);
    const std::size_t open = after.find('(');
    return {rest.substr(0, len), open == std::string_view::npos ? 0.0 : chips_of_part(after.substr(open))};
  }
  const std::size_t open = rest.find('(');
  if (open == std::string_view::npos) return {trim(rest), 0.0};
  return {trim(rest.substr(0, open)), chips_of_part(rest.substr(open))};
}

// The player named by the text after "Dealt to ", and the text that holds the cards.
std::pair<std::string_view, std::string_view> read_dealt_to(std::string_view after, const NameTrie& names) {
  after = trim_start(after);
  if (const std::size_t len = names.longest(after, [](std::string_view r) { return at_name_end(r, false, true); });
      len > 0)
    return {after.substr(0, len), after.substr(len)};
  const std::size_t bracket = after.find('[');
  return {trim(after.substr(0, bracket)), after};
}

// The text after " collected " names a pot: "130 from pot", "$5 from main pot", "20 from side pot"
// or "20 from side pot-2".
bool names_a_pot(std::string_view tail) {
  const std::string_view last = last_word(tail);
  if (last == "pot") return true;
  if (!last.starts_with("pot-") || last.size() == 4) return false;
  return std::all_of(last.begin() + 4, last.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The amount of a blind or ante post: its last word, with a trailing "and is all-in" set aside;
// `units` gets it exactly.
double post_amount(std::string_view action, hh::AmountUnits& units) {
  constexpr std::string_view kAllIn = "and is all-in";
  if (action.ends_with(kAllIn)) action = trim_end(action.substr(0, action.size() - kAllIn.size()));
  units = hh::read_amount_units(last_word(action));
  return hh::read_amount(last_word(action));
}

std::string with_amount(std::string_view label, double amount) {
  std::string s(label);
  s += ' ';
  s += hh::shortest_decimal(amount);
  return s;
}

// ---------------------------------------------------------------------------------------------
// One hand
// ---------------------------------------------------------------------------------------------

struct HandState {
  ImportedHand hand;
  bool found_hole = false;
  // What the hero put in, in exact units, so that the result rounds as the decimal amounts say.
  hh::AmountUnits street_commitment = 0;
  hh::AmountUnits earlier_commitment = 0;
  // Antes are dead money: they count toward what the hero put in, but not toward the street's
  // commitment, which a blind post or a bet replaces ("ante 5, big blind 20" commits 20 to the
  // street while the hand has cost 25).
  // A dead small blind ("posts small & big blinds") is dead money the same way: only its big-blind
  // part counts toward the street.
  hh::AmountUnits antes = 0;
  hh::AmountUnits big_blind = 0;
  std::vector<hh::AmountUnits> collected_units;  // beside hand.collected, entry for entry
  // The table line belongs to the lines above the seats; once a seat, a street or the table line
  // itself has been read, a line beginning with "Table" is a player's.
  bool table_line_due = true;
  bool in_summary = false;
};

ImportStreet& current_street(HandState& st) {
  st.table_line_due = false;
  if (st.hand.streets.empty()) st.hand.streets.push_back(ImportStreet{std::string(kPreflop), {}, {}});
  return st.hand.streets.back();
}

void apply_action(HandState& st, std::string_view name, std::string_view action) {
  const bool is_hero = !name.empty() && name == st.hand.hero;
  std::string text;
  double amount = 0;
  hh::AmountUnits units = 0;
  enum class Effect { none, at_least, add, set, ante, dead_and_live } effect = Effect::none;

  if (action.starts_with("posts small blind")) {
    amount = post_amount(action, units);
    text = with_amount("小盲", amount);
    effect = Effect::at_least;
  } else if (action.starts_with("posts big blind")) {
    amount = post_amount(action, units);
    text = with_amount("大盲", amount);
    effect = Effect::at_least;
  } else if (action.starts_with("posts")) {
    amount = post_amount(action, units);
    text = with_amount("前注", amount);
    effect = action.starts_with("posts the ante") || action.starts_with("posts ante") ? Effect::ante
             : action.starts_with("posts small & big blinds")                         ? Effect::dead_and_live
                                                                                      : Effect::add;
  } else if (action == "folds") {
    text = "弃牌";
  } else if (action == "checks") {
    text = "过牌";
  } else if (action.starts_with("calls ")) {
    amount = hh::read_amount(first_word(action.substr(6)));
    units = hh::read_amount_units(first_word(action.substr(6)));
    text = with_amount("跟注", amount);
    effect = Effect::add;
  } else if (action.starts_with("bets ")) {
    amount = hh::read_amount(first_word(action.substr(5)));
    units = hh::read_amount_units(first_word(action.substr(5)));
    text = with_amount("下注", amount);
    effect = Effect::set;
  } else if (action.starts_with("raises ")) {
    std::optional<double> to;
    std::optional<hh::AmountUnits> to_units;
    if (const std::size_t at = action.find(" to "); at != std::string_view::npos) {
      to = hh::read_decimal(hh::strip_currency(first_word(action.substr(at + 4))));
      to_units = hh::read_decimal_units(hh::strip_currency(first_word(action.substr(at + 4))));
    }
    amount = to ? *to : hh::read_amount(first_word(action.substr(7)));
    units = to_units ? *to_units : hh::read_amount_units(first_word(action.substr(7)));
    text = with_amount("加注至", amount);
    effect = Effect::set;
  } else if (action == "is all-in") {
    text = "全下";
  } else if (action.starts_with("shows")) {
    const auto cards_text = first_group(action, '[', ']');
    if (!cards_text) return;
    auto cards = parse_history_cards(*cards_text);
    if (!cards.ok() || cards->size() != 2) return;
    const auto description = first_group(action, '(', ')');
    st.hand.showdown.emplace_back(std::string(name), std::array<std::uint8_t, 2>{(*cards)[0], (*cards)[1]},
                                  std::string(description.value_or(std::string_view{})));
    return;
  } else {
    return;
  }

  current_street(st).acts.emplace_back(std::string(name), std::move(text));
  if (!is_hero) return;
  switch (effect) {
    case Effect::at_least: st.street_commitment = std::max(st.street_commitment, units); break;
    case Effect::add: st.street_commitment += units; break;
    case Effect::set: st.street_commitment = units; break;
    case Effect::ante: st.antes += units; break;
    case Effect::dead_and_live: {
      // The big blind is live and a later raise replaces it; the rest is the dead small blind.
      const hh::AmountUnits live = std::min(units, st.big_blind);
      st.street_commitment += live;
      st.antes += units - live;
      break;
    }
    case Effect::none: break;
  }
}

// Reads the header: hand id and big blind.
Status read_header(std::string_view header, ImportedHand& hand, hh::AmountUnits& big_blind_units) {
  header = trim(header);
  const std::size_t hash = header.find('#');
  if (hash == std::string_view::npos) return make_error(std::string(kNoHandIdText));
  std::string_view id = header.substr(hash + 1);
  id = id.substr(0, id.find('#'));
  id = trim(id.substr(0, id.find(':')));
  if (id.empty()) return make_error(std::string(kNoHandIdText));
  hand.hand_id = std::string(id);

  const std::size_t open = header.find('(');
  if (open == std::string_view::npos) return make_error(std::string(kNoStakesText));
  const std::size_t close = header.find(')', open + 1);
  if (close == std::string_view::npos) return make_error(std::string(kNoStakesText));
  const std::string_view word = first_word(header.substr(open + 1, close - open - 1));
  const std::size_t slash = word.find('/');
  if (word.empty() || slash == std::string_view::npos) return make_error(std::string(kNoStakesText));
  const auto big_blind = hh::read_decimal(hh::strip_currency(word.substr(slash + 1)));
  if (!big_blind || !(*big_blind > 0)) return make_error(std::string(kNoStakesText));
  hand.bb = round_to(*big_blind, 100);
  big_blind_units = hh::read_decimal_units(hh::strip_currency(word.substr(slash + 1))).value_or(0);
  return {};
}

// The seat lines outside the summary, and the player names they give. Lines of a player whose name
// begins with "Seat " are told apart from seat lines by the names of the seat lines above them.
std::vector<bool> find_seat_lines(std::span<const std::string_view> lines, NameTrie& names) {
  std::vector<bool> is_seat(lines.size(), false);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view t = trim(lines[i]);
    if (t.starts_with("*** SUMMARY ***")) break;
    if (!t.starts_with("Seat ")) continue;
    const std::size_t colon = t.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view rest = trim(t.substr(colon + 1));
    if (chips_group_at(rest) == std::string_view::npos &&
        names.longest(t, [](std::string_view r) { return r.starts_with(':'); }) > 0)
      continue;
    is_seat[i] = true;
    names.insert(read_seat_text(rest, names).name);
  }
  return is_seat;
}

Result<ImportedHand> parse_lines(std::span<const std::string_view> lines) {
  HandState st;
  if (lines.empty()) return make_error(std::string(kNoHandIdText));
  if (auto s = read_header(lines[0], st.hand, st.big_blind); !s.ok()) return make_error(s.error());

  NameTrie names;
  const std::vector<bool> is_seat = find_seat_lines(lines, names);

  // Blinds are posted above the hole-card line, so the hero is known before the pass.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view t = trim(lines[i]);
    if (t.starts_with("Dealt to ")) {
      st.hand.hero = std::string(read_dealt_to(t.substr(9), names).first);
      break;
    }
  }

  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view t = trim(lines[i]);
    if (t.empty()) continue;

    if (t.starts_with("*** SUMMARY ***")) {
      st.in_summary = true;
      st.table_line_due = false;
    }

    if (is_seat[i] || (st.in_summary && t.starts_with("Seat ") && t.find(':') != std::string_view::npos)) {
      const std::size_t colon = t.find(':');
      const SeatText seat = read_seat_text(trim(t.substr(colon + 1)), names);
      st.hand.seats.push_back(ImportSeat{read_seat_number(trim(t.substr(5, colon - 5))), std::string(seat.name),
                                         seat.chips});
      st.table_line_due = false;
      continue;
    }

    if (t.starts_with("Table ") && st.table_line_due) {
      const std::string_view rest = trim_start(t.substr(6));
      std::string_view table;
      if (rest.starts_with('\'') && rest.find('\'', 1) != std::string_view::npos)
        table = rest.substr(1, rest.rfind('\'') - 1);  // a name may hold an apostrophe: "'O'Neil II'"
      else
        table = hh::trim_chars(first_word(rest), {"'"});
      st.hand.table = std::string(table);
      st.table_line_due = false;
      continue;
    }

    // A line of a known player.
    if (!names.empty()) {
      std::size_t said = 0;
      std::size_t collected = 0;
      names.for_each_prefix(t, [&](std::size_t len) {
        const std::string_view r = t.substr(len);
        if (r.starts_with(':')) said = len;
        if (r.starts_with(kCollected)) collected = len;
      });
      if (collected > 0) {
        const std::string_view tail = t.substr(collected + kCollected.size());
        if (names_a_pot(tail)) {
          st.hand.collected.emplace_back(std::string(t.substr(0, collected)), hh::read_amount(first_word(tail)));
          st.collected_units.push_back(hh::read_amount_units(first_word(tail)));
          continue;
        }
      }
      if (said > 0) {
        apply_action(st, t.substr(0, said), trim(t.substr(said + 1)));
        continue;
      }
    }

    if (t.starts_with("Dealt to ")) {
      const auto [name, cards_text] = read_dealt_to(t.substr(9), names);
      const auto group = first_group(cards_text, '[', ']');
      auto cards = parse_history_cards(group.value_or(std::string_view{}));
      if (!cards.ok()) return make_error(cards.error());
      if (cards->size() != 2) return make_error(fmt::format("底牌行应有 2 张牌,得到 {} 张", cards->size()));
      st.hand.hero = std::string(name);
      st.hand.hole = {(*cards)[0], (*cards)[1]};
      current_street(st);
      st.found_hole = true;
      continue;
    }
    if (t.starts_with("*** HOLE CARDS ***")) {
      current_street(st);
      continue;
    }
    if (t.starts_with("*** FLOP ***") || t.starts_with("*** TURN ***") || t.starts_with("*** RIVER ***")) {
      std::vector<std::uint8_t> board;
      for (std::string_view group : group_views(t, '[', ']')) {
        auto cards = parse_history_cards(group);
        if (!cards.ok()) return make_error(cards.error());
        board.insert(board.end(), cards->begin(), cards->end());
      }
      st.hand.board = std::move(board);
      std::string_view street = t.find("FLOP") != std::string_view::npos   ? kFlop
                                : t.find("TURN") != std::string_view::npos ? kTurn
                                                                           : kRiver;
      st.hand.streets.push_back(ImportStreet{std::string(street), st.hand.board, {}});
      st.table_line_due = false;
      st.earlier_commitment += st.street_commitment;
      st.street_commitment = 0;
      continue;
    }
    if (t.starts_with("***")) continue;
    if (t.starts_with("Uncalled bet (")) {
      std::string_view amount_text = t.substr(14);
      amount_text = trim(amount_text.substr(0, amount_text.find(')')));
      const hh::AmountUnits amount = hh::read_decimal_units(hh::strip_currency(amount_text)).value_or(0);
      std::string_view receiver;
      if (const std::size_t at = t.find("returned to"); at != std::string_view::npos) {
        receiver = t.substr(at + 11);
        receiver = trim(receiver.substr(0, receiver.find("returned to")));
      }
      if (!receiver.empty() && receiver == st.hand.hero) st.street_commitment = std::max<hh::AmountUnits>(st.street_commitment - amount, 0);
      continue;
    }
    if (t.starts_with("Board [")) {
      if (const auto group = first_group(t, '[', ']')) {
        auto cards = parse_history_cards(*group);
        if (!cards.ok()) return make_error(cards.error());
        st.hand.board = std::move(*cards);
      }
      continue;
    }
    if (const std::size_t at = t.find(kCollected); at != std::string_view::npos) {
      const std::string_view tail = t.substr(at + kCollected.size());
      if (names_a_pot(tail)) {
        std::string_view name = t.substr(0, at);
        while (!name.empty()) {
          const std::string_view before = name;
          name = trim_end(name);
          while (name.ends_with(':')) name.remove_suffix(1);
          if (name == before) break;
        }
        st.hand.collected.emplace_back(std::string(name), hh::read_amount(first_word(tail)));
        st.collected_units.push_back(hh::read_amount_units(first_word(tail)));
        continue;
      }
    }
    if (const std::size_t colon = t.find(':'); colon != std::string_view::npos) {
      apply_action(st, trim(t.substr(0, colon)), trim(t.substr(colon + 1)));
      continue;
    }
  }

  if (!st.found_hole) return make_error(std::string(kNoHoleLineText));
  if (st.hand.hero.empty()) return make_error(std::string(kNoHeroText));
  const hh::AmountUnits invested = st.earlier_commitment + st.street_commitment + st.antes;
  hh::AmountUnits won = 0;
  for (std::size_t i = 0; i < st.hand.collected.size(); ++i)
    if (st.hand.collected[i].first == st.hand.hero) won += st.collected_units[i];
  st.hand.hero_net = hh::units_to_tenths(won - invested);
  if (st.hand.hero_net == 0) st.hand.hero_net = 0;  // no "-0" in the stored record
  st.hand.saved_at = 0;
  return std::move(st.hand);
}

// ---------------------------------------------------------------------------------------------
// Splitting a paste into hands
// ---------------------------------------------------------------------------------------------

bool is_hand_header(std::string_view line) {
  const std::string_view t = trim_start(line);
  return t.starts_with("PokerStars Hand #") || t.starts_with("PokerStars Zoom Hand #");
}

// A header line of a kind this reader does not know: another PokerStars product ("PokerStars Home
// Game Hand #", the older "PokerStars Game #") or another site ("Full Tilt Poker Game #"). Such a
// line must end the hand above it, or that hand would take the other hand's seats and cards.
bool is_other_header(std::string_view line, const NameTrie& seat_names) {
  const std::string_view t = trim_start(line);
  if (t.empty() || !((t[0] >= 'A' && t[0] <= 'Z'))) return false;
  // Seat, table and hole-card lines name players, whose names may read like a header.
  if (t.starts_with("Seat ") || t.starts_with("Table ") || t.starts_with("Dealt to ")) return false;
  const std::string_view head = t.substr(0, 64);
  std::size_t at = std::min(head.find("Hand #"), head.find("Game #"));
  if (at == std::string_view::npos || at == 0 || head[at - 1] != ' ') return false;
  for (char c : t.substr(0, at)) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
                    c == '.' || c == '&' || c == '-';
    if (!ok) return false;
  }
  // A player of this hand whose name reads like a header ("Big Hand #1: folds").
  if (seat_names.longest(t, [](std::string_view r) { return r.empty() || r.front() == ':' || r.front() == ' '; }) >
      0)
    return false;
  return true;
}

struct HandSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool known_header = false;
};

std::vector<HandSpan> split_hands(const std::vector<std::string_view>& lines) {
  std::vector<HandSpan> spans;
  NameTrie seat_names;  // of the hand being split
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool known = is_hand_header(lines[i]);
    if (known || is_other_header(lines[i], seat_names)) {
      if (!spans.empty()) spans.back().end = i;
      spans.push_back(HandSpan{i, lines.size(), known});
      seat_names = NameTrie();
      continue;
    }
    if (spans.empty()) continue;
    const std::string_view t = trim(lines[i]);
    if (t.starts_with("Seat ")) {
      const std::size_t colon = t.find(':');
      if (colon == std::string_view::npos) continue;
      const std::string_view rest = trim(t.substr(colon + 1));
      const std::size_t open = chips_group_at(rest);
      if (open != std::string_view::npos) seat_names.insert(trim(rest.substr(0, open)));
    }
  }
  return spans;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public entry points
// ---------------------------------------------------------------------------------------------

Result<std::vector<std::uint8_t>> parse_history_cards(std::string_view text) {
  std::vector<std::uint8_t> codes;
  for (std::string_view word : hh::words(text)) {
    char32_t rank_cp = 0;
    const std::size_t rank_len = hh::decode_at(word, 0, rank_cp);
    if (rank_len >= word.size()) return make_error(fmt::format("牌面「{}」不完整(应为如 Ah/Kd/Qs)", word));
    char32_t suit_cp = 0;
    hh::decode_at(word, rank_len, suit_cp);
    const auto rank = rank_cp < 0x80 ? solve::rank_index_from_char(static_cast<char>(rank_cp)) : std::nullopt;
    if (!rank) return make_error(fmt::format("牌面「{}」的点数无法识别(支持 2-9/T/J/Q/K/A)", word));
    const auto suit = suit_cp < 0x80 ? solve::suit_from_char(static_cast<char>(suit_cp)) : std::nullopt;
    if (!suit) return make_error(fmt::format("牌面「{}」的花色无法识别(支持 s/h/d/c)", word));
    codes.push_back(solve::make_card(*rank, *suit));
  }
  std::uint64_t seen = 0;
  for (std::uint8_t c : codes) {
    const std::uint64_t bit = std::uint64_t{1} << c;
    if (seen & bit) return make_error(std::string(kDuplicateCardText));
    seen |= bit;
  }
  return codes;
}

std::vector<std::string> delimited_groups(std::string_view text, char open, char close) {
  std::vector<std::string> out;
  for (std::string_view g : group_views(text, open, close)) out.emplace_back(g);
  return out;
}

Result<ImportedHand> parse_one_hand(std::span<const std::string_view> lines) {
  // Names and texts end up in stored records: keep them valid UTF-8 so that they read back as
  // they were written.
  const bool all_valid =
      std::all_of(lines.begin(), lines.end(), [](std::string_view l) { return json::is_valid_utf8(l); });
  if (all_valid) return parse_lines(lines);
  std::vector<std::string> owned;
  owned.reserve(lines.size());
  for (std::string_view l : lines) owned.push_back(json::valid_utf8(l));
  std::vector<std::string_view> views(owned.begin(), owned.end());
  return parse_lines(views);
}

Result<HandHistoryImport> import_hand_history(std::string_view text) {
  // Editors that save UTF-8 with a byte-order mark put it before the first header.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  std::string clean;
  if (!json::is_valid_utf8(text)) {
    clean = json::valid_utf8(text);
    text = clean;
  }
  const std::vector<std::string_view> lines = split_lines(text);
  const std::vector<HandSpan> spans = split_hands(lines);
  if (std::none_of(spans.begin(), spans.end(), [](const HandSpan& s) { return s.known_header; }))
    return make_error(std::string(kNoHeaderText));

  HandHistoryImport result;
  std::optional<std::string> first_error;
  for (const HandSpan& span : spans) {
    if (!span.known_header) {
      result.failures.emplace_back(kUnknownHeaderText);
      continue;
    }
    auto hand = parse_lines(std::span<const std::string_view>(lines).subspan(span.begin, span.end - span.begin));
    if (hand.ok()) {
      result.hands.push_back(std::move(*hand));
    } else {
      if (!first_error) first_error = hand.error();
      result.failures.push_back(hand.error());
    }
  }
  if (result.hands.empty()) return make_error(first_error.value_or(std::string(kNoHeaderText)));
  return result;
}

std::string handhistory_failure_line(const std::vector<std::string>& failures) {
  return fmt::format("[handhistory] {} 手解析失败:{}", failures.size(), fmt::join(failures, "; "));
}

Result<std::vector<ImportedHand>> parse_hand_history(std::string_view text) {
  auto result = import_hand_history(text);
  if (!result.ok()) return make_error(result.error());
  if (!result->failures.empty()) {
    std::string line = handhistory_failure_line(result->failures);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return std::move(result->hands);
}

}  // namespace quarro
