/*
 * Checks the easing curves in two ways: against fixed values at 0, 0.5 and 1 from a table, and by
 * relations between the modes of one family at points in between. Most curves are looked up by
 * family and mode through easingFunction, while a few checks call functions such as
 * Quad::easeInOut directly. The tests share nothing but constants, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/tween/Easing.hpp"

using namespace platform::tween;

namespace {

struct Midpoint {
  EaseFamily family;
  EaseMode mode;
  double atHalf;
};

// About 0.7071, the sine of 45 degrees, which a quarter sine wave reaches half way; the in curve
// has 1 - 0.7071 = 0.2929 there.
const double kSqrtHalf = std::numbers::sqrt2 / 2;
// Back: 0.25 * (2.70158 * 0.5 - 1.70158)
const double kBackInHalf = -0.0876975;

// Expected values at t = 0.5. A power curve gives 0.5 to its power for In, so cubic has 0.125, and
// Out is 1 minus that, 0.875. InOut is 0.5 in every family because its two halves meet there.
const Midpoint kMidpoints[] = {
    {EaseFamily::Linear, EaseMode::In, 0.5},          {EaseFamily::Linear, EaseMode::InOut, 0.5},
    {EaseFamily::Quadratic, EaseMode::In, 0.25},      {EaseFamily::Quadratic, EaseMode::Out, 0.75},
    {EaseFamily::Quadratic, EaseMode::InOut, 0.5},    {EaseFamily::Cubic, EaseMode::In, 0.125},
    {EaseFamily::Cubic, EaseMode::Out, 0.875},        {EaseFamily::Cubic, EaseMode::InOut, 0.5},
    {EaseFamily::Quartic, EaseMode::In, 0.0625},      {EaseFamily::Quartic, EaseMode::Out, 0.9375},
    {EaseFamily::Quartic, EaseMode::InOut, 0.5},      {EaseFamily::Quintic, EaseMode::In, 0.03125},
    {EaseFamily::Quintic, EaseMode::Out, 0.96875},    {EaseFamily::Quintic, EaseMode::InOut, 0.5},
    {EaseFamily::Sine, EaseMode::In, 1 - kSqrtHalf},  {EaseFamily::Sine, EaseMode::Out, kSqrtHalf},
    {EaseFamily::Sine, EaseMode::InOut, 0.5},         {EaseFamily::Exponential, EaseMode::In, 0.03125},
    {EaseFamily::Exponential, EaseMode::Out, 0.96875}, {EaseFamily::Exponential, EaseMode::InOut, 0.5},
    {EaseFamily::Back, EaseMode::In, kBackInHalf},    {EaseFamily::Back, EaseMode::Out, 1 - kBackInHalf},
    {EaseFamily::Back, EaseMode::InOut, 0.5},         {EaseFamily::Elastic, EaseMode::In, 0.0},
    {EaseFamily::Elastic, EaseMode::Out, 1.0},        {EaseFamily::Elastic, EaseMode::InOut, 0.5},
    {EaseFamily::Bounce, EaseMode::In, 0.234375},     {EaseFamily::Bounce, EaseMode::Out, 0.765625},
    {EaseFamily::Bounce, EaseMode::InOut, 0.5},
};

const EaseFamily kFamilies[] = {EaseFamily::Quadratic, EaseFamily::Cubic,       EaseFamily::Quartic,
                                EaseFamily::Quintic,   EaseFamily::Sine,        EaseFamily::Exponential,
                                EaseFamily::Back,      EaseFamily::Elastic,     EaseFamily::Bounce};

}  // namespace

TEST(Easing, EveryCurveStartsAtZeroEndsAtOneAndHitsItsMidpoint) {
  for (const auto& c : kMidpoints) {
    SCOPED_TRACE(testing::Message() << "family " << static_cast<int>(c.family) << " mode " << static_cast<int>(c.mode));
    auto f = easingFunction(c.family, c.mode);
    EXPECT_NEAR(f(0), 0, 1e-12);
    EXPECT_NEAR(f(1), 1, 1e-12);
    EXPECT_NEAR(f(0.5), c.atHalf, 1e-9);
  }
}

TEST(Easing, OutMirrorsInAndInOutIsPointSymmetric) {
  // Catches a wrong sign or offset in one branch that the midpoints alone would miss.
  for (auto family : kFamilies) {
    SCOPED_TRACE(testing::Message() << "family " << static_cast<int>(family));
    auto in = easingFunction(family, EaseMode::In);
    auto out = easingFunction(family, EaseMode::Out);
    auto inOut = easingFunction(family, EaseMode::InOut);
    // Samples run from 0.05 to 0.95 and miss 0, 0.5 and 1, which the table already covers.
    for (double t = 0.05; t < 1; t += 0.1) {
      EXPECT_NEAR(in(t), 1 - out(1 - t), 1e-9) << "t " << t;
      EXPECT_NEAR(inOut(t), 1 - inOut(1 - t), 1e-9) << "t " << t;
    }
  }
  // Where the in-out curve is the in curve at double speed.
  EXPECT_NEAR(Quad::easeInOut(0.25), 0.125, 1e-12);
  // 0.2 lies in the first half, so time doubles to 0.4 and the result is halved.
  EXPECT_NEAR(Bounce::easeInOut(0.2), Bounce::easeIn(0.4) / 2, 1e-12);
  EXPECT_NEAR(Expo::easeInOut(0.3), Expo::easeIn(0.6) / 2, 1e-12);
}

TEST(Easing, DefaultIsExponentialOut) {
  // Only points inside the range can tell curves apart, since they all agree at 0 and 1.
  for (double t : {0.1, 0.37, 0.9}) EXPECT_DOUBLE_EQ(defaultEase(t), Expo::easeOut(t));
}
