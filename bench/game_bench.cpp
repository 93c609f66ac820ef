// The game model's per-event and per-session costs. Every event is applied to a copy of the table
// (so a refused event leaves it untouched); this measures what that costs late in a session, when
// the table holds a full game of hands and decisions.
#include <benchmark/benchmark.h>

#include <vector>

#include "game/decisions.hpp"
#include "game/record_json.hpp"
#include "game/summary.hpp"
#include "game/table.hpp"

namespace {

using namespace quarro;

std::vector<GameEvent> one_hand(std::uint32_t no) {
  std::vector<GameEvent> ev;
  ev.push_back(GameEvent{HandStarted{no, 4, {{5, 10}, {0, 20}}}});
  ev.push_back(GameEvent{CardsDealt{no, {{0, {48, 45}}}}});
  auto act = [&](std::uint8_t seat, const char* street, Action a, std::uint64_t pot) {
    ActionTaken t;
    t.hand_no = no;
    t.seat = seat;
    t.street = street;
    t.action = a;
    t.pot_after = pot;
    ev.push_back(GameEvent{t});
  };
  act(1, "preflop", Action::raise_to(60), 90);
  for (std::uint8_t s : {2, 3, 4}) act(s, "preflop", Action::fold(), 90);
  act(5, "preflop", Action::call(), 140);
  act(0, "preflop", Action::call(), 180);
  for (CardCode c : {33, 38, 3}) ev.push_back(GameEvent{StreetDealt{no, "flop", c}});
  act(5, "flop", Action::check(), 180);
  act(0, "flop", Action::bet_to(120), 300);
  act(1, "flop", Action::call(), 420);
  act(5, "flop", Action::fold(), 420);
  ev.push_back(GameEvent{StreetDealt{no, "turn", 51}});
  act(0, "turn", Action::check(), 420);
  act(1, "turn", Action::check(), 420);
  ev.push_back(GameEvent{StreetDealt{no, "river", 23}});
  act(0, "river", Action::check(), 420);
  act(1, "river", Action::check(), 420);
  ev.push_back(GameEvent{HandEnded{no, std::vector<ShownHand>{{0, {48, 45}, 1}, {1, {12, 13}, 2}}, {{0, 420}}}});
  return ev;
}

// A table after `hands` hands with three graded decisions each.
TableState played_table(std::uint32_t hands) {
  TableState t;
  reset_table(t, 6);
  LegalSet legal;
  legal.call_amt = 40;
  for (std::uint32_t h = 1; h <= hands; ++h) {
    for (const auto& e : one_hand(h)) {
      apply_game_event(t, e);
      if (e.kind() == 3 && std::get<ActionTaken>(e.v).seat == 0) {
        record_hero_action(t, legal, HeroMove::Call, 0);
        record_decision_feedback(t, U'y', 0.4, 0.8f);
      }
    }
  }
  return t;
}

void BM_ApplyHandLateInSession(benchmark::State& state) {
  TableState t = played_table(static_cast<std::uint32_t>(state.range(0)));
  const auto events = one_hand(t.hand_no + 1);
  for (auto _ : state) {
    for (const auto& e : events) benchmark::DoNotOptimize(apply_game_event(t, e));
    // Keep the session at its size: the same hand is played again and again.
    t.hands.pop_back();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(events.size()));
}
BENCHMARK(BM_ApplyHandLateInSession)->Arg(0)->Arg(20)->Arg(200);

void BM_BuildSessionSummary(benchmark::State& state) {
  const TableState t = played_table(20);
  for (auto _ : state) benchmark::DoNotOptimize(build_session_summary(t));
}
BENCHMARK(BM_BuildSessionSummary);

SavedSession saved(std::uint32_t hands) {
  const TableState t = played_table(hands);
  return SavedSession{1766700000, build_session_summary(t), t.hands};
}

void BM_WriteSavedSession(benchmark::State& state) {
  const SavedSession s = saved(20);
  for (auto _ : state) benchmark::DoNotOptimize(write_saved_session(s));
}
BENCHMARK(BM_WriteSavedSession);

void BM_ReadSavedSession(benchmark::State& state) {
  const std::string text = write_saved_session(saved(20));
  for (auto _ : state) benchmark::DoNotOptimize(parse_saved_session(text));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadSavedSession);

}  // namespace
