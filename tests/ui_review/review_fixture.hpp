#pragma once
// Stored sessions for the review tests: a small session with recognisable figures, written the way
// the archive writes them.
#include <filesystem>
#include <fstream>
#include <string>

#include "game/record_json.hpp"
#include "game/records.hpp"

namespace quarro::testing {

// A session of `hands` hands numbered from `first_no`; hand i loses i bb of EV on the flop.
inline SavedSession review_session(std::uint64_t saved_at, std::uint32_t hands, std::uint32_t first_no = 1) {
  SavedSession s;
  s.saved_at = saved_at;
  s.summary.hands = hands;
  s.summary.bb100 = -12.5;
  s.summary.cnt_g = 1;
  s.summary.cnt_y = 1;
  s.summary.cnt_r = hands;
  s.summary.ev_total = 3.5;
  s.summary.range = {{"BTN", 3, 40, 20}, {"BB", 2, 62, 10}, {"UTG", 1, 10, 0}};
  s.summary.street_ev = {{"翻前", 0.0}, {"翻牌", 2.5}, {"转牌", 1.0}};
  s.summary.leaks = {{U'r', "翻牌跟注过多", "翻牌面对下注的跟注率偏高"}};
  for (std::uint32_t i = 0; i < hands; ++i) {
    HandRec h;
    h.hand_no = first_no + i;
    h.pos = "BTN";
    h.hole = {48, 45};
    h.pot_bb = 6.0 + i;
    h.result_bb = i % 2 ? -2.0 : 1.5;
    h.verdict = U'r';
    h.ev = static_cast<double>(i);
    StreetLog pre{"翻前", {}, {{"你·BTN", "加注至 50", true}, {"小林·BB", "跟注 30", false}}};
    StreetLog flop{"翻牌", {0, 17, 34}, {{"小林·BB", "过牌", false}, {"你·BTN", "下注 60", true}}};
    h.streets = {pre, flop};
    DecisionRec d;
    d.hand_no = h.hand_no;
    d.street = 1;
    d.street_name = "翻牌";
    d.pos = "BTN";
    d.act_text = "下注 60";
    d.hole_str = "A♠ K♥";
    d.board_str = "2♠ 6♥ 10♦";
    d.verdict = U'r';
    d.ev = h.ev;
    d.confidence = 0.8f;
    h.worst = d;
    s.hand_log.push_back(h);
    s.summary.top.push_back(d);
  }
  return s;
}

inline void write_text(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline void write_session(const std::filesystem::path& path, const SavedSession& s) {
  write_text(path, write_saved_session(s));
}

}  // namespace quarro::testing
