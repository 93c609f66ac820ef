// Decoding the server's frames happens on the session thread between two socket reads; these
// measure a typical action event, a turn prompt and a drill's opening message.
#include <benchmark/benchmark.h>

#include <string>

#include "proto/envelope.hpp"
#include "proto/server_message.hpp"

namespace {

using namespace quarro;

// The adjacent raw literals join into one string without line breaks or spaces between them, so
// every piece has to end where the next continues the JSON.
const std::string kActionFrame =
    R"({"match_id":"m-5f1c","payload":{"action":{"t":"RaiseTo","to":120},"hand_no":14,"is_allin":false,)"
    R"("pot_after":190,"seat":3,"seq":57,"street":"preflop","type":"action_taken","uncalled_returned":null},)"
    R"("seq":412,"t":"event","ts":1700000000123,"v":1})";

// Unlike the action frame, which has seq 412, this one carries a null seq.
const std::string kTurnFrame =
    R"({"match_id":"m-5f1c","payload":{"call_amt":100,"can_check":false,"can_fold":true,"facing":120,)"
    R"("range":{"max_to":1980,"min_to":220}},"seq":null,"t":"your_turn","ts":1700000000124,"v":1})";

const std::string kDrillFrame =
    R"({"match_id":"d-77","payload":{"action_timeout_ms":30000,"mode":"drill","street":"turn","scene":{"hand_no":3,)"
    R"("street":"turn","button":3,"seats":6,"user_seat":0,"hole":[48,49],"board":[0,13,26,39],"pot":240,"bb":20,)"
    R"("sb":10,"players":[{"seat":0,"stack":1880},{"seat":3,"stack":1760,"bet":120}]},)"
    R"("opponents":[{"label":"Ava","seat":3}]},"seq":null,"t":"match_started","ts":1700000000125,"v":1})";

// The loop shared by the three decode benchmarks. One track lives through the whole run, so
// anything a decode records in it is still there when the same frame comes round again. Building
// the frame is not timed, since it is a constant made at start-up.
void decode(benchmark::State& state, const std::string& frame) {
  ServerTrack track;
  for (auto _ : state) {
    DecodedMessage d = decode_server_message(frame, track);
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

void BM_DecodeActionEvent(benchmark::State& state) { decode(state, kActionFrame); }
void BM_DecodeYourTurn(benchmark::State& state) { decode(state, kTurnFrame); }
void BM_DecodeDrillStart(benchmark::State& state) { decode(state, kDrillFrame); }

// Times building the message, its match id string and the envelope text together. The
// pre-increment makes the first seq 1, and the number differs on every pass, so its text grows
// longer as the run goes on.
void BM_WriteActionMessage(benchmark::State& state) {
  std::uint64_t seq = 0;
  for (auto _ : state) {
    std::string text = envelope_text(action_message(std::string("m-5f1c"), ++seq, Action::raise_to(120)));
    benchmark::DoNotOptimize(text);
  }
}

BENCHMARK(BM_DecodeActionEvent);
BENCHMARK(BM_DecodeYourTurn);
BENCHMARK(BM_DecodeDrillStart);
BENCHMARK(BM_WriteActionMessage);

}  // namespace
