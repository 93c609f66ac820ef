// The dealer's hand evaluator, which decides every showdown of the stand-in.
#include <gtest/gtest.h>

#include <string>

#include "standin_core.hpp"

namespace {

// "As Kh ..." -> card codes; ranks 2-9, T, J, Q, K, A and suits s, h, d, c.
std::vector<int> cards(const std::string& text) {
  std::vector<int> out;
  const std::string ranks = "23456789TJQKA", suits = "shdc";
  for (std::size_t i = 0; i + 1 < text.size(); i += 3)
    out.push_back(static_cast<int>(ranks.find(text[i]) * 4 + suits.find(text[i + 1])));
  return out;
}

std::uint32_t value(const std::string& seven) {
  auto c = cards(seven);
  EXPECT_EQ(c.size(), 7u) << seven;
  return standin::detail::eval7(c.data());
}

struct Pair {
  const char* better;
  const char* worse;
};

void PrintTo(const Pair& p, std::ostream* os) { *os << p.better << " > " << p.worse; }

class Ranking : public ::testing::TestWithParam<Pair> {};

TEST_P(Ranking, BetterHandHasTheHigherValue) {
  EXPECT_GT(value(GetParam().better), value(GetParam().worse));
}

INSTANTIATE_TEST_SUITE_P(
    Hands, Ranking,
    ::testing::Values(
        Pair{"9h Th Jh Qh Kh 2c 3d", "As Ad Ah Ac Kd 2c 3d"},   // straight flush over quads
        Pair{"As Ad Ah Ac 2d 3c 5h", "Ks Kd Kh Qc Qd 2c 3h"},   // quads over a full house
        Pair{"Ks Kd Kh 2c 2d 7h 8s", "Ah Qh 9h 5h 3h Kc Qd"},   // full house over a flush
        Pair{"2h 5h 7h 9h Jh Ac Kd", "Ts Jd Qh Kc Ad 2c 3h"},   // flush over a straight
        Pair{"2s 3d 4h 5c 6d Kc Kh", "As 2d 3h 4c 5d 9s 9c"},   // six-high straight over the wheel
        Pair{"As 2d 3h 4c 5d Kh Kc", "Qs Qd Qh 9c 7d 2c 3h"},   // the wheel over trips
        Pair{"Qs Qd Qh 9c 7d 2c 3h", "As Ad Kh Kc Qd Qc 2h"},   // trips over two pair
        Pair{"As Ad Kh Kc 3d 4c 8h", "As Ad Qh Qc Jd Jc 9h"},   // aces and kings over aces and queens
        Pair{"As Ad Kh Kc Qd 4c 3h", "As Ad Kh Kc Jd 4c 3h"},   // the fifth card decides
        Pair{"2s 2d 4h 6c 8d Tc Qh", "As Kd Qh Jc 9d 7c 5h"},   // a pair over ace high
        Pair{"As Kd Qh Jc 9d 3c 2h", "As Kd Qh Jc 8d 7c 6h"}),  // high cards compare in order
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Evaluator, OnlyTheBestFiveCardsCount) {
  // The sixth and seventh cards are not kickers.
  EXPECT_EQ(value("As Ad Kh Qc Jd 3c 2h"), value("As Ad Kh Qc Jd 5c 4h"));
  // Board plays: both hole pairs below the board's straight give equal values.
  EXPECT_EQ(value("2h 3h Ts Jh Qd Kc As"), value("2d 4d Ts Jh Qd Kc As"));
  // Two flushes compare card by card.
  EXPECT_GT(value("Ah 9h 7h 5h 3h 2c 2d"), value("Kh Qh Jh 9h 7h 2c 2d"));
}

}  // namespace
