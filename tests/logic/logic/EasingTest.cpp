// The easing curves: every variant's end points with an offset start, a falling change and a duration other
// than 1, then values inside the ease worked out by hand.
#include <gtest/gtest.h>

#include <string>

#include "logic/logic/Easing.hpp"

namespace {

namespace easing = logic::logic::easing;

const char* const kCurves[] = {"Linear", "Quadratic", "Cubic",   "Quartic", "Quintic",
                               "Sine",   "Exponential", "Elastic", "Bounce",  "Back"};

TEST(EasingTest, EveryVariantStartsAtTheStartAndEndsAtTheEnd) {
  for (const char* name : kCurves) {
    const easing::Variants* curve = easing::curveNamed(name);
    ASSERT_NE(curve, nullptr) << name;
    for (std::size_t variant = 0; variant < 3; ++variant) {
      SCOPED_TRACE(std::string(name) + " variant " + std::to_string(variant));
      EXPECT_NEAR((*curve)[variant](0, 10, -40, 2), 10, 1e-9);
      EXPECT_NEAR((*curve)[variant](2, 10, -40, 2), -30, 1e-9);
    }
  }
  EXPECT_EQ(easing::curveNamed("Smooth"), nullptr);
  EXPECT_EQ(easing::curveNamed("linear"), nullptr);
}

TEST(EasingTest, ValuesInsideTheEase) {
  struct Case {
    const char* name;
    easing::Function fn;
    double t;
    double value;  // from 0, change 100, over 1
  };
  const Case cases[] = {
      {"linear", easing::linear, 0.25, 25},
      {"quadIn", easing::quadIn, 0.5, 25},
      {"quadOut", easing::quadOut, 0.5, 75},
      {"quadInOut first half", easing::quadInOut, 0.25, 12.5},
      {"quadInOut second half", easing::quadInOut, 0.75, 87.5},
      {"cubicIn", easing::cubicIn, 0.5, 12.5},
      {"cubicOut", easing::cubicOut, 0.5, 87.5},
      {"cubicInOut", easing::cubicInOut, 0.25, 6.25},
      {"cubicInOut", easing::cubicInOut, 0.75, 93.75},
      {"quartIn", easing::quartIn, 0.5, 6.25},
      {"quartOut", easing::quartOut, 0.5, 93.75},
      {"quartInOut", easing::quartInOut, 0.25, 3.125},
      {"quartInOut", easing::quartInOut, 0.75, 96.875},
      {"quintIn", easing::quintIn, 0.5, 3.125},
      {"quintOut", easing::quintOut, 0.5, 96.875},
      {"quintInOut", easing::quintInOut, 0.25, 1.5625},
      {"quintInOut", easing::quintInOut, 0.75, 98.4375},
      {"sineIn", easing::sineIn, 0.5, 29.289321881345245},
      {"sineOut", easing::sineOut, 0.5, 70.71067811865476},
      {"sineInOut", easing::sineInOut, 0.5, 50},
      {"expoIn", easing::expoIn, 0.5, 3.125},
      {"expoOut", easing::expoOut, 0.5, 96.875},
      {"expoInOut", easing::expoInOut, 0.25, 1.5625},
      {"expoInOut", easing::expoInOut, 0.75, 98.4375},
      {"bounceOut", easing::bounceOut, 0.5, 76.5625},
      {"bounceOut first arc", easing::bounceOut, 0.2, 30.25},
      {"bounceIn", easing::bounceIn, 0.5, 23.4375},
      {"bounceInOut", easing::bounceInOut, 0.25, 11.71875},
      {"bounceInOut", easing::bounceInOut, 0.75, 88.28125},
      {"backIn", easing::backIn, 0.5, -8.76975},
      {"backOut", easing::backOut, 0.5, 108.76975},
      {"backInOut", easing::backInOut, 0.25, -9.968184375},
      {"backInOut", easing::backInOut, 0.75, 109.968184375},
      // A change above the amplitude 0.1 becomes the amplitude, with the phase 0.1.
      {"elasticOut", easing::elasticOut, 0.25, 112.5},
      {"elasticIn", easing::elasticIn, 0.75, -12.5},
      {"elasticInOut", easing::elasticInOut, 0.375, -6.25},
      {"elasticInOut", easing::elasticInOut, 0.625, 106.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.t));
    EXPECT_NEAR(c.fn(c.t, 0, 100, 1), c.value, 1e-9);
    // Nothing is carried from one call to the next.
    EXPECT_EQ(c.fn(c.t, 0, 100, 1), c.fn(c.t, 0, 100, 1));
  }
}

TEST(EasingTest, ElasticKeepsItsPeriodInTheUnitOfTimeAndASmallChangeKeepsTheAmplitude) {
  // Over 2 seconds at 0.6 s the wave is at its crest; with the period scaled to the duration it would not be.
  EXPECT_NEAR(easing::elasticOut(0.6, 0, 100, 2), 112.5, 1e-9);
  // A change of 0.05 keeps amplitude 0.1, with the phase that starts the wave at the change: 0.4 / 12.
  EXPECT_NEAR(easing::elasticOut(0.25, 0, 0.05, 1), 0.05 - 0.1 * 0.17677669529663687 * 0.25881904510252074, 1e-12);
}

}  // namespace
