// The numbers blocks compute with: missing and NaN count as 0, conversion to an Int truncates toward zero.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "logic/Signal.hpp"

namespace {

TEST(SignalValues, MissingAndNaNCountAsZeroAndIntsTruncateTowardZero) {
  struct Case {
    logic::SignalNum num;
    double number;
    std::int32_t integer;
  };
  const Case cases[] = {
      {std::nullopt, 0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
      {-2.7, -2.7, -2},
      {2.9, 2.9, 2},
      {-0.5, -0.5, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logic::numberOf(c.num), c.number);
    EXPECT_EQ(logic::intOf(c.num), c.integer);
  }
}

}  // namespace
