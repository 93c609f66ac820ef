// Number texts: rounding halves away from zero, the way the pages' texts round.
#include <gtest/gtest.h>

#include <limits>

#include "util/format.hpp"

namespace quarro {
namespace {

TEST(RoundedFixed, HalvesAwayFromZeroAndNoNegativeZero) {
  struct Case {
    double value;
    int decimals;
    const char* want;
  };
  const Case cases[] = {
      {2.5, 0, "3"},       {-2.5, 0, "-3"},     {0.5, 0, "1"},       {1.5, 0, "2"},     {1523.5, 0, "1524"},
      {0.25, 1, "0.3"},    {-0.25, 1, "-0.3"},  {4.56, 1, "4.6"},    {1.125, 2, "1.13"}, {0.125, 2, "0.13"},
      {-0.4, 0, "0"},      {-0.04, 1, "0.0"},   {-0.0, 2, "0.00"},   {12.0, 1, "12.0"}, {79.6, 0, "80"},
      {1e20, 0, "100000000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(rounded_fixed(c.value, c.decimals), c.want) << c.value << " " << c.decimals;
  // libfmt alone rounds the exact tie to even: the reason for the helper.
  EXPECT_EQ(fixed(2.5, 0), "2");
}

}  // namespace
}  // namespace quarro
