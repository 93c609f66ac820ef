#pragma once
// Helpers shared by the hand-history tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "handhistory/hand_history.hpp"
#include "handhistory/imported_hand.hpp"

namespace quarro {
// Failures print the record as its file text rather than as raw bytes.
inline void PrintTo(const ImportedHand& h, std::ostream* os) { *os << imported_hand_file_text(h); }
inline void PrintTo(const ImportStreet& s, std::ostream* os) { *os << json::write(s); }
inline void PrintTo(const ImportSeat& s, std::ostream* os) { *os << json::write(s); }
}  // namespace quarro

namespace hh_test {

inline std::string read_fixture(const std::string& name) {
  const std::string path = std::string(QUARRO_SOURCE_DIR) + "/tests/data/handhistory/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Card code written out independently of the code under test: (rank - 2) * 4 + suit, with suits
// s h d c = 0 1 2 3.
inline std::uint8_t card(std::string_view text) {
  const std::string ranks = "23456789TJQKA";
  const std::string suits = "shdc";
  return static_cast<std::uint8_t>(ranks.find(text[0]) * 4 + suits.find(text[1]));
}

inline std::vector<std::uint8_t> cards(std::initializer_list<std::string_view> texts) {
  std::vector<std::uint8_t> out;
  for (auto t : texts) out.push_back(card(t));
  return out;
}

inline quarro::ImportedHand only_hand(const std::string& text) {
  auto r = quarro::import_hand_history(text);
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  if (!r.ok()) return {};
  EXPECT_EQ(r->hands.size(), 1u);
  EXPECT_TRUE(r->failures.empty());
  return r->hands.empty() ? quarro::ImportedHand{} : r->hands.front();
}

// Lines joined with "\n".
inline std::string lines(std::initializer_list<std::string_view> ls) {
  std::string out;
  for (auto l : ls) {
    out += l;
    out += '\n';
  }
  return out;
}

}  // namespace hh_test
