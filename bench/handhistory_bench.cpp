// Parsing a large paste: 1,000 hands of cash-game text in one import.
#include <benchmark/benchmark.h>

#include <string>

#include "handhistory/hand_history.hpp"

namespace {

// Only the hand number varies between calls, so all hands take the same text and cost about the
// same to parse. The amounts must stay consistent when edited: two players put in $0.30, $0.40 and
// $1.25 each, which makes the $3.90 pot, and $0.16 rake leaves the $3.74 collected. The trailing
// newlines put two blank lines between joined hands.
std::string one_hand(int id) {
  const std::string n = std::to_string(id);
  return "PokerStars Hand #" + n +
         ": Hold'em No Limit ($0.05/$0.10 USD) - 2026/03/14 20:15:02 ET\n"
         "Table 'Aludra IV' 6-max Seat #1 is the button\n"
         "Seat 1: Mira ($10.00 in chips)\n"
         "Seat 2: Hero ($10.45 in chips)\n"
         "Seat 3: Dunk ($7.20 in chips)\n"
         "Seat 4: Tovo ($12.10 in chips)\n"
         "Seat 5: Quill ($9.95 in chips)\n"
         "Seat 6: Ardent ($15.00 in chips)\n"
         "Hero: posts small blind $0.05\n"
         "Dunk: posts big blind $0.10\n"
         "*** HOLE CARDS ***\n"
         "Dealt to Hero [Ah Kd]\n"
         "Tovo: folds\n"
         "Quill: folds\n"
         "Ardent: folds\n"
         "Mira: folds\n"
         "Hero: raises $0.20 to $0.30\n"
         "Dunk: calls $0.20\n"
         "*** FLOP *** [Kh 7c 2d]\n"
         "Hero: bets $0.40\n"
         "Dunk: calls $0.40\n"
         "*** TURN *** [Kh 7c 2d] [9s]\n"
         "Hero: checks\n"
         "Dunk: checks\n"
         "*** RIVER *** [Kh 7c 2d 9s] [3h]\n"
         "Hero: bets $1.25\n"
         "Dunk: calls $1.25\n"
         "*** SHOW DOWN ***\n"
         "Hero: shows [Ah Kd] (a pair of Kings)\n"
         "Dunk: shows [Qs Qc] (a pair of Queens)\n"
         "Hero collected $3.74 from pot\n"
         "*** SUMMARY ***\n"
         "Total pot $3.90 | Rake $0.16\n"
         "Board [Kh 7c 2d 9s 3h]\n"
         "Seat 1: Mira (button) folded before Flop (didn't bet)\n"
         "Seat 2: Hero (small blind) showed [Ah Kd] and won ($3.74) with a pair of Kings\n"
         "Seat 3: Dunk (big blind) showed [Qs Qc] and lost with a pair of Queens\n"
         "Seat 4: Tovo folded before Flop (didn't bet)\n"
         "Seat 5: Quill folded before Flop (didn't bet)\n"
         "Seat 6: Ardent folded before Flop (didn't bet)\n"
         "\n\n";
}

void BM_HandHistoryThousandHands(benchmark::State& state) {
  std::string text;
  // Ids run from 240001 to 241000, so no two hands share a number. Building the text before the
  // timed loop keeps its cost out of the measurement.
  for (int i = 0; i < 1000; ++i) text += one_hand(240001 + i);
  for (auto _ : state) {
    auto r = quarro::import_hand_history(text);
    // The ok test comes first so that a failed result is never dereferenced; the count catches an
    // import that succeeds but drops or splits hands.
    if (!r.ok() || r->hands.size() != 1000) state.SkipWithError("import failed");
    benchmark::DoNotOptimize(r);
  }
  // Bytes are totalled over all iterations, as the library divides by the whole run's time to get
  // throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_HandHistoryThousandHands)->Unit(benchmark::kMillisecond);

}  // namespace
