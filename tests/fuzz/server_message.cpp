// Feeds arbitrary frames to the server-message decoder. Besides not crashing, every record it
// accepts must survive being written and read again unchanged, and no log line may carry a line
// break or run long.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "proto/drill.hpp"
#include "proto/game_event.hpp"
#include "proto/legal.hpp"
#include "proto/server_message.hpp"

namespace {

using namespace quarro;

template <class T>
void check_round_trip(const T& value) {
  const std::string text = json::write(value);
  auto from_text = json::read<T>(text);
  if (!from_text.ok() || !(*from_text == value)) std::abort();
  auto from_value = json::from_value<T>(json::to_value(value));
  if (!from_value.ok() || !(*from_value == value)) std::abort();
}

void check_log_line(const std::string& line) {
  if (line.size() > 512) std::abort();
  for (unsigned char c : line)
    if (c < 0x20 || c == 0x7F) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  ServerTrack track;
  track.last_seq = 3;
  const DecodedMessage d = decode_server_message(text, track);
  if (track.last_seq < 3) std::abort();  // last_seq never goes down
  if (d.events.size() > 2) std::abort();
  if (d.log_line) check_log_line(*d.log_line);
  for (const SessionEvent& e : d.events) {
    if (const auto* ev = e.get_if<SessionEvent::Event>()) {
      check_round_trip(ev->event);
      if (ev->seq > track.last_seq) std::abort();
    } else if (const auto* turn = e.get_if<SessionEvent::YourTurn>()) {
      check_round_trip(turn->legal);
    } else if (const auto* rej = e.get_if<SessionEvent::ActionRejected>()) {
      if (rej->legal) check_round_trip(*rej->legal);
    } else if (const auto* m = e.get_if<SessionEvent::MatchStarted>()) {
      if (m->scene) {
        check_round_trip(*m->scene);
        for (std::uint8_t seat : {m->scene->user_seat, m->scene->button, std::uint8_t{255}})
          if (seat_position_name(*m->scene, seat).empty()) std::abort();
      }
    }
  }

  // The same bytes as a bare payload, for the readers on their own (positional forms included).
  auto v = json::parse(text, server_frame_read_options());
  if (v.ok()) {
    if (auto ev = parse_game_event(*v); ev.ok()) check_round_trip(*ev);
    if (auto legal = visit_legal_set(*v); legal.ok()) check_round_trip(*legal);
    if (auto scene = visit_drill_scene(*v); scene.ok()) {
      check_round_trip(*scene);
      if (seat_position_name(*scene, scene->user_seat).empty()) std::abort();
    }
    if (auto a = parse_action(*v); a.ok()) {
      auto back = parse_action(action_to_json(*a));
      if (!back.ok() || !(*back == *a)) std::abort();
    }
  }
  return 0;
}
