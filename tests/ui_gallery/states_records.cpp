/*
 * Fills the gallery's summary, review and hand review pages. mixed_session() turns the game left
 * by finished_session() into six hands with varied grades, while imported() sends pasted text
 * through the real hand history parser. The review page also reads the sessions folder on disk, so
 * some states clear it and review-stored writes one session into it. Several states select a hand
 * by its index or id, which ties them to the order and numbers used in these helpers.
 */
#include <filesystem>
#include <system_error>

#include "game/hand_files.hpp"
#include "game/session_files.hpp"
#include "game/summary.hpp"
#include "gallery_states.hpp"
#include "handhistory/hand_history.hpp"
#include "ui/kit/theme.hpp"

namespace quarro::testing {

using ui::DesktopApp;
using ui::Route;

namespace {

// Three pasted hands: a river showdown, a hand folded on the turn and a walk. One opponent's name
// holds characters outside the common set, as real histories do.
constexpr const char* kPastedHands = R"(PokerStars Hand #281234567890: Hold'em No Limit ($0.05/$0.10 USD) - 2026/03/15 10:00:00 ET
Table 'Vega II' 6-max Seat #1 is the button
Seat 1: 鑫淼 ($10.00 in chips)
Seat 2: Hero ($10.00 in chips)
Seat 3: Villain ($10.00 in chips)
Hero: posts small blind $0.05
Villain: posts big blind $0.10
*** HOLE CARDS ***
Dealt to Hero [Ah Kd]
鑫淼: raises $0.20 to $0.30
Hero: calls $0.25
Villain: folds
*** FLOP *** [Ac 7d 2s]
Hero: checks
鑫淼: bets $0.40
Hero: calls $0.40
*** TURN *** [Ac 7d 2s] [9h]
Hero: checks
鑫淼: checks
*** RIVER *** [Ac 7d 2s 9h] [Kc]
Hero: bets $1.00
鑫淼: calls $1.00
*** SHOW DOWN ***
Hero: shows [Ah Kd] (two pair, Aces and Kings)
鑫淼: shows [As Qs] (a pair of Aces)
Hero collected $3.50 from pot
*** SUMMARY ***
Total pot $3.50 | Rake $0.00
Board [Ac 7d 2s 9h Kc]
Seat 1: 鑫淼 (button) showed [As Qs] and lost with a pair of Aces
Seat 2: Hero (small blind) showed [Ah Kd] and won ($3.50) with two pair, Aces and Kings
Seat 3: Villain (big blind) folded before Flop

PokerStars Hand #281234567891: Hold'em No Limit ($0.05/$0.10 USD) - 2026/03/15 10:02:00 ET
Table 'Vega II' 6-max Seat #2 is the button
Seat 1: 鑫淼 ($11.80 in chips)
Seat 2: Hero ($11.80 in chips)
Seat 3: Villain ($9.90 in chips)
Villain: posts small blind $0.05
鑫淼: posts big blind $0.10
*** HOLE CARDS ***
Dealt to Hero [7s 7c]
Hero: raises $0.15 to $0.25
Villain: folds
鑫淼: calls $0.15
*** FLOP *** [Qd 8h 3c]
鑫淼: checks
Hero: bets $0.30
鑫淼: calls $0.30
*** TURN *** [Qd 8h 3c] [Jd]
鑫淼: bets $1.20
Hero: folds
Uncalled bet ($1.20) returned to 鑫淼
鑫淼 collected $1.15 from pot
*** SUMMARY ***
Total pot $1.15 | Rake $0.00
Board [Qd 8h 3c Jd]
Seat 1: 鑫淼 (big blind) collected ($1.15)
Seat 2: Hero (button) folded on the Turn
Seat 3: Villain (small blind) folded before Flop

PokerStars Hand #281234567892: Hold'em No Limit ($0.05/$0.10 USD) - 2026/03/15 10:03:00 ET
Table 'Vega II' 6-max Seat #3 is the button
Seat 1: 鑫淼 ($10.65 in chips)
Seat 2: Hero ($11.25 in chips)
Seat 3: Villain ($9.85 in chips)
鑫淼: posts small blind $0.05
Hero: posts big blind $0.10
*** HOLE CARDS ***
Dealt to Hero [Td 9d]
Villain: folds
鑫淼: folds
Uncalled bet ($0.05) returned to Hero
Hero collected $0.10 from pot
*** SUMMARY ***
Total pot $0.10 | Rake $0.00
Seat 1: 鑫淼 (small blind) folded before Flop
Seat 2: Hero (big blind) collected ($0.10)
Seat 3: Villain (button) folded before Flop
)";

// `street` is also the index into kNames, so it must be 0 to 3; a larger value would read past the
// array. Confidence starts at 0.82, and callers that need another value change it afterwards.
DecisionRec decision(std::uint32_t hand_no, std::uint64_t street, std::string pos, std::string act, char32_t verdict,
                     double ev, std::string hole, std::string board) {
  static const char* const kNames[] = {"翻前", "翻牌", "转牌", "河牌"};
  DecisionRec d;
  d.hand_no = hand_no;
  d.street = street;
  d.street_name = kNames[street];
  d.pos = std::move(pos);
  d.act_text = std::move(act);
  d.verdict = verdict;
  d.ev = ev;
  d.hole_str = std::move(hole);
  d.board_str = std::move(board);
  d.confidence = 0.82f;
  return d;
}

// A hand played to the river, its key decision on `worst_street`.
HandRec river_hand(std::uint32_t no, std::string pos, const DecisionRec& worst, double result) {
  // Cards, boards and actions are the same for each hand; only number, position, result and key
  // decision come from the caller.
  HandRec h;
  h.hand_no = no;
  h.pos = std::move(pos);
  h.hole = {51, 46};
  // Reads h.pos because `pos` was moved from two lines above and no longer holds the name.
  StreetLog pre{"翻前", {}, {{"你·" + h.pos, "加注至 50", true}, {"莉莉·BB", "跟注 30", false}}};
  StreetLog flop{"翻牌", {0, 17, 34}, {{"莉莉·BB", "过牌", false}, {"你·" + h.pos, "下注 60", true},
                                       {"莉莉·BB", "加注至 180", false}, {"你·" + h.pos, "跟注 120", true}}};
  StreetLog turn{"转牌", {0, 17, 34, 9}, {{"莉莉·BB", "下注 300", false}, {"你·" + h.pos, "跟注 300", true}}};
  // The river has its full board but no actions, so one street shows an empty list.
  StreetLog river{"河牌", {0, 17, 34, 9, 28}, {}};
  h.streets = {pre, flop, turn, river};
  h.pot_bb = 24.5;
  h.result_bb = result;
  h.worst = worst;
  // Both optionals are read without a check, so `worst` must hold a verdict and a loss. decision()
  // fills both.
  h.verdict = *worst.verdict;
  h.ev = *worst.ev;
  return h;
}

// A finished six-hand game with grades of every colour and key decisions on three streets.
void mixed_session(DesktopApp& app) {
  // Comes first because it prepares the whole table; the lines below replace only the hand number,
  // the decisions and the hands.
  finished_session(app);
  TableState& t = app.table;
  t.hand_no = 6;
  // Row i belongs to hand i + 1. The grades are two green, two yellow and two red, and the four
  // streets each appear at least once.
  t.decisions = {
      decision(1, 0, "UTG", "跟注 20", U'y', 0.6, "K♣ J♦", ""),
      decision(2, 1, "BTN", "下注 60", U'g', 0.0, "A♠ K♥", "2♠ 6♥ 10♦"),
      decision(3, 3, "BB", "跟注 300", U'r', 3.4, "Q♥ Q♦", "2♠ 6♥ 10♦ 4♣ 8♠"),
      decision(4, 1, "CO", "加注至 180", U'r', 2.25, "9♠ 8♠", "2♠ 6♥ 10♦"),
      decision(5, 2, "SB", "跟注 120", U'y', 1.1, "A♦ 5♦", "2♠ 6♥ 10♦ J♣"),
      decision(6, 0, "BTN", "弃牌", U'g', 0.0, "7♣ 2♦", ""),
  };
  // This row is hand 5 and the next line marks hand 3 as automatic. Both edits must come before
  // the hands are built, since river_hand() copies the decision into the hand. The hand review
  // states pick these two hands by index 4 and 2.
  t.decisions[4].confidence = 0.25f;
  t.decisions[2].is_auto = true;
  // Without this the hands from finished_session() would stay in front and shift the indexes other
  // states use.
  t.hands.clear();
  const double results[] = {-1.0, 3.5, -24.5, -9.0, 2.0, 0.0};
  // Repeats the positions of the decisions above, row by row; a change there is needed here as
  // well.
  const char* const positions[] = {"UTG", "BTN", "BB", "CO", "SB", "BTN"};
  for (std::uint32_t i = 0; i < 6; ++i) t.hands.push_back(river_hand(i + 1, positions[i], t.decisions[i], results[i]));
  // Hand 6 becomes one that ended before the flop with no key decision, so its verdict and loss
  // stand on their own and only the first street is kept.
  t.hands[5].worst.reset();
  t.hands[5].verdict = U'g';
  t.hands[5].ev = 0.0;
  t.hands[5].streets.resize(1);
  // Has to follow the edits above: a summary built earlier would describe the game before they
  // were made.
  app.last_summary = build_session_summary(t);
  app.session_hands = t.hands;
}

// Three streets are marked true and the river false, so both cases appear in one table.
void baseline(DesktopApp& app) {
  api::BaselineInfo b;
  b.method = "GTO 近似解 · 6-max 100bb · 翻前至河牌";
  b.baseline_version = "2026.03";
  b.a_max = 0.5;
  b.b_max = 1.5;
  b.streets = {{"preflop", "翻前", "charts", true},
               {"flop", "翻牌", "solver", true},
               {"turn", "转牌", "solver", true},
               {"river", "河牌", "", false}};
  app.baseline = b;
}

// Only the kind differs between the guest and the hosted summary.
void login(DesktopApp& app, const char* kind) {
  app.config.token = api::TokenSave{"gallery-token", kind, "u-gallery-0001", std::nullopt};
}

// The review centre reads whatever the sessions folder holds; the states that show none clear it.
void clear_sessions() {
  // Does nothing when there is no sessions folder to name. The error code keeps remove_all from
  // throwing, and a folder that does not exist counts as nothing to remove. The folder itself goes
  // too, so whoever writes next must create it again.
  if (auto dir = sessions_dir()) {
    std::error_code ec;
    std::filesystem::remove_all(*dir, ec);
  }
}

// The list after the paste was imported: what the import job hands back, merged as the section
// does. The paste itself reached the window through the clipboard, which notes its characters.
void imported(DesktopApp& app) {
  ui::want_glyphs(kPastedHands);
  auto parsed = parse_hand_history(kPastedHands);
  // If the text does not parse, the list stays as it was.
  if (!parsed) return;
  ui::RealHandsState& st = app.real_hands;
  st.imported_loaded = true;
  std::uint64_t saved_at = 1773568800;
  // Gives the hands stamps one second apart in the parser's order, so no two are equal.
  for (ImportedHand& h : *parsed) h.saved_at = saved_at++;
  // Inserting each hand at the front reverses that order: the hand with the latest stamp ends up
  // first, ahead of hands already in the list.
  for (const ImportedHand& h : *parsed) st.imported_hands.insert(st.imported_hands.begin(), h);
}

// An empty review centre: no session in memory, none stored, the hands folder read.
void no_session(DesktopApp& app) {
  clear_sessions();
  // Marks the hands folder as read, so the empty list counts as the answer.
  // review-empty-loading-hands leaves this out and shows the page before that.
  app.real_hands.imported_loaded = true;
}

}  // namespace

void add_record_states(std::vector<GalleryState>& s) {
  s.push_back(at("summary", Route::Summary, finished_session));
  s.push_back(at("summary-mixed-guest", Route::Summary, [](DesktopApp& app) {
    mixed_session(app);
    login(app, "guest");
    baseline(app);
  }));
  s.push_back(at("summary-mixed-hosted", Route::Summary, [](DesktopApp& app) {
    mixed_session(app);
    login(app, "supabase");
    baseline(app);
  }));
  s.push_back(at("summary-no-login", Route::Summary, [](DesktopApp& app) {
    mixed_session(app);
    // The baseline is still being asked for, where the two states above already have it.
    app.pending_kinds.insert(api::ApiKind::Baseline);
  }));

  s.push_back(at("review-empty", Route::Review, no_session));
  s.push_back(at("review-empty-loading-hands", Route::Review, [](DesktopApp&) { clear_sessions(); }));
  s.push_back(at("review", Route::Review, finished_session));
  s.push_back(at("review-mixed", Route::Review, mixed_session));
  s.push_back(at("review-stored", Route::Review, [](DesktopApp& app) {
    // A session stored by an earlier run of the program, read back when the page opens.
    DesktopApp earlier(false, {}, false);
    // This second app exists only to produce the session data and is destroyed when the callback
    // ends. The shown app gets nothing from it except through the file.
    mixed_session(earlier);
    SavedSession saved{1773568800, *earlier.last_summary, earlier.session_hands};
    // Cleared before storing, so the folder holds this one session. The folder is then created
    // again because clearing removed it.
    clear_sessions();
    if (auto dir = sessions_dir()) {
      std::filesystem::create_directories(*dir);
      store_saved_session(*dir, saved);
    }
    app.real_hands.imported_loaded = true;
  }));
  s.push_back(at("real-hands-rows", Route::Review, [](DesktopApp& app) {
    no_session(app);
    imported(app);
  }));
  s.push_back(at("real-hands-error", Route::Review, [](DesktopApp& app) {
    no_session(app);
    imported(app);
    app.real_hands.import_text = "Hand #1 copied from another site\nSeat 1: Hero (100 in chips)";
    // The error shown is the parser's own text, so the page displays what a user would see after
    // such a paste.
    auto parsed = parse_hand_history(app.real_hands.import_text);
    if (!parsed) app.real_hands.import_error = parsed.error();
    ui::want_glyphs(app.real_hands.import_error.value_or(""));
  }));
  // The street is captured by value because the loop variable has changed, and is gone, when the
  // callbacks run.
  for (std::uint64_t street = 0; street < 4; ++street) {
    s.push_back(at("real-hands-open-" + std::to_string(street), Route::Review, [street](DesktopApp& app) {
      mixed_session(app);
      imported(app);
      // The number of the first hand in kPastedHands, the one that reaches a showdown and so has
      // cards on all four streets.
      app.real_hands.selected_import = "281234567890";
      app.real_hands.import_street = street;
    }));
  }
  s.push_back(at("real-hands-open-turn-hand", Route::Review, [](DesktopApp& app) {
    no_session(app);
    imported(app);
    app.real_hands.selected_import = "281234567891";
    // That hand ended on the turn, index 2, so this asks for a street it never reached.
    app.real_hands.import_street = 3;
  }));
  s.push_back(at("real-hands-open-walk", Route::Review, [](DesktopApp& app) {
    no_session(app);
    imported(app);
    app.real_hands.selected_import = "281234567892";
  }));

  s.push_back(at("hand-review", Route::HandReview, finished_session));
  for (std::uint64_t street = 0; street < 4; ++street) {
    s.push_back(at("hand-review-" + std::to_string(street), Route::HandReview, [street](DesktopApp& app) {
      mixed_session(app);
      // An index into the hands, counted from 0: 2 is hand 3.
      app.route_param = 2;  // the river call, graded red, played automatically
      app.review_street = street;
    }));
  }
  s.push_back(at("hand-review-low-confidence", Route::HandReview, [](DesktopApp& app) {
    mixed_session(app);
    // Index 4 is hand 5, whose confidence mixed_session() lowers to 0.25; street 2 is the turn,
    // where its key decision lies.
    app.route_param = 4;
    app.review_street = 2;
  }));
  s.push_back(at("hand-review-no-decision", Route::HandReview, [](DesktopApp& app) {
    mixed_session(app);
    // Index 5 is the last hand, whose key decision mixed_session() removes.
    app.route_param = 5;
  }));
}

}  // namespace quarro::testing
