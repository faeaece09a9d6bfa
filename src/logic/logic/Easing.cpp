/*
 * Computes easing curves as plain functions of elapsed time t, start value b, total change c and
 * total time d, and finds them by name. Rounding aside, each curve gives b at t = 0 and b + c at t
 * = d. The curves hold no state and do not clamp t, and t and d must share a unit, with d not
 * zero. In the in-out variants built on v = t / (d / 2), v runs from 0 to 2 and the two halves
 * meet at b + c / 2 where v is 1.
 */
#include "logic/logic/Easing.hpp"

#include <cmath>
#include <numbers>
#include <utility>

namespace logic::logic::easing {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBackOvershoot = 1.70158;
constexpr double kElasticAmplitude = 0.1;
constexpr double kElasticPeriod = 0.4;

// Products are written left to right (c * u * u, not c * (u * u)), so that round figures come out exact:
// 100 over 100 frames gives 0.01 at the first, not a neighbour of it.

// The amplitude and phase of an Elastic call: a change larger than the amplitude becomes the amplitude.
std::pair<double, double> elasticShape(double c) {
  // Either phase makes the wave equal -c at w = 0, which lets the curves join their end values.
  // For c = 0.05 the phase is a twelfth of the period, and 0.1 * sin(-pi / 6) is -0.05. The test
  // also keeps the asin argument within -1 to 1.
  if (std::abs(c) > kElasticAmplitude) return {c, kElasticPeriod / 4};
  return {kElasticAmplitude, kElasticPeriod / (2 * kPi) * std::asin(c / kElasticAmplitude)};
}

double elasticWave(double amplitude, double w, double d, double phase) {
  // w * d turns the fraction back into time, so one wave lasts kElasticPeriod in the unit of t,
  // whatever the duration.
  return amplitude * std::sin((w * d - phase) * (2 * kPi) / kElasticPeriod);
}

// The rising bounce of the out curve, over x in [0, 1].
double bounce(double x) {
  // Four parabolas that meet at height 1. The first climbs from 0 to 1 at x = 4/11; the others dip
  // to 0.75, 0.9375 and 0.984375 and return to 1, so the last ends at 1 for x = 1.
  if (x < 0.36363636363636365) return 7.5625 * x * x;
  if (x < 0.7272727272727273) {
    x -= 0.5454545454545454;
    return 7.5625 * x * x + 0.75;
  }
  if (x < 0.9090909090909091) {
    x -= 0.8181818181818182;
    return 7.5625 * x * x + 0.9375;
  }
  x -= 0.9545454545454546;
  return 7.5625 * x * x + 0.984375;
}

}  // namespace

double linear(double t, double b, double c, double d) { return c * t / d + b; }

double quadIn(double t, double b, double c, double d) {
  const double u = t / d;
  return c * u * u + b;
}
double quadOut(double t, double b, double c, double d) {
  const double u = t / d;
  return -c * u * (u - 2) + b;
}
double quadInOut(double t, double b, double c, double d) {
  const double v = t / (d / 2);
  if (v < 1) return c / 2 * v * v + b;
  // At v = 1 the bracket is -1, giving c / 2; at v = 2 it is -2, giving c.
  return -c / 2 * ((v - 1) * (v - 3) - 1) + b;
}

double cubicIn(double t, double b, double c, double d) {
  const double u = t / d;
  return c * u * u * u + b;
}
double cubicOut(double t, double b, double c, double d) {
  // w runs from -1 to 0, so the cube rises from -1 to 0 and adding 1 gives the share of c:
  // halfway, 1 - 0.125 = 0.875.
  const double w = t / d - 1;
  return c * (w * w * w + 1) + b;
}
double cubicInOut(double t, double b, double c, double d) {
  const double v = t / (d / 2);
  if (v < 1) return c / 2 * v * v * v + b;
  const double w = v - 2;
  return c / 2 * (w * w * w + 2) + b;
}

double quartIn(double t, double b, double c, double d) {
  const double u = t / d;
  return c * u * u * u * u + b;
}
double quartOut(double t, double b, double c, double d) {
  const double w = t / d - 1;
  // An even power loses the sign of w, hence the negated c here, where the cubic and quintic forms
  // add 1 instead.
  return -c * (w * w * w * w - 1) + b;
}
double quartInOut(double t, double b, double c, double d) {
  const double v = t / (d / 2);
  if (v < 1) return c / 2 * v * v * v * v + b;
  const double w = v - 2;
  return -c / 2 * (w * w * w * w - 2) + b;
}

double quintIn(double t, double b, double c, double d) {
  const double u = t / d;
  return c * u * u * u * u * u + b;
}
double quintOut(double t, double b, double c, double d) {
  const double w = t / d - 1;
  return c * (w * w * w * w * w + 1) + b;
}
double quintInOut(double t, double b, double c, double d) {
  const double v = t / (d / 2);
  if (v < 1) return c / 2 * v * v * v * v * v + b;
  const double w = v - 2;
  return c / 2 * (w * w * w * w * w + 2) + b;
}

double sineIn(double t, double b, double c, double d) { return -c * std::cos(t / d * (kPi / 2)) + c + b; }
double sineOut(double t, double b, double c, double d) { return c * std::sin(t / d * (kPi / 2)) + b; }
double sineInOut(double t, double b, double c, double d) { return -c / 2 * (std::cos(kPi * t / d) - 1) + b; }

double expoIn(double t, double b, double c, double d) {
  // Without this the curve would start c / 1024 away from b, about 0.1 for a change of 100.
  if (t == 0) return b;
  return c * std::pow(2.0, 10 * (t / d - 1)) + b;
}
double expoOut(double t, double b, double c, double d) {
  // The power never reaches 0, so the formula alone would stop c / 1024 short of the end.
  if (t == d) return b + c;
  return c * (1 - std::pow(2.0, -10 * t / d)) + b;
}
double expoInOut(double t, double b, double c, double d) {
  if (t == 0) return b;
  if (t == d) return b + c;
  const double v = t / (d / 2);
  if (v < 1) return c / 2 * std::pow(2.0, 10 * (v - 1)) + b;
  return c / 2 * (2 - std::pow(2.0, -10 * (v - 1))) + b;
}

double elasticIn(double t, double b, double c, double d) {
  if (t == 0) return b;
  const double u = t / d;
  if (u == 1) return b + c;
  const auto [amplitude, phase] = elasticShape(c);
  const double w = u - 1;
  // w runs from -1 to 0, so the swings grow towards the end, up to 1024 times their initial scale.
  return -(std::pow(2.0, 10 * w) * elasticWave(amplitude, w, d, phase)) + b;
}
double elasticOut(double t, double b, double c, double d) {
  if (t == 0) return b;
  const double u = t / d;
  if (u == 1) return b + c;
  const auto [amplitude, phase] = elasticShape(c);
  return std::pow(2.0, -10 * u) * elasticWave(amplitude, u, d, phase) + c + b;
}
double elasticInOut(double t, double b, double c, double d) {
  if (t == 0) return b;
  const double v = t / (d / 2);
  // v counts half durations, so the end is 2, not 1.
  if (v == 2) return b + c;
  const auto [amplitude, phase] = elasticShape(c);
  const double w = v - 1;
  if (v < 1) return -0.5 * (std::pow(2.0, 10 * w) * elasticWave(amplitude, w, d, phase)) + b;
  return std::pow(2.0, -10 * w) * elasticWave(amplitude, w, d, phase) * 0.5 + c + b;
}

// The out curve played backwards and upside down: at t = 0 bounce(1) is 1, which cancels c and
// leaves b.
double bounceIn(double t, double b, double c, double d) { return c - c * bounce((d - t) / d) + b; }
double bounceOut(double t, double b, double c, double d) { return c * bounce(t / d) + b; }
double bounceInOut(double t, double b, double c, double d) {
  // Each half squeezes a full bounce into half the time and half the change; (d - 2 * t) / d falls
  // from 1 to 0 here, and the second half climbs from 0 to 1.
  if (t < d / 2) return (c - c * bounce((d - 2 * t) / d)) * 0.5 + b;
  return c * bounce((2 * t - d) / d) * 0.5 + c * 0.5 + b;
}

double backIn(double t, double b, double c, double d) {
  const double s = kBackOvershoot;
  const double u = t / d;
  // Negative while u is below s / (s + 1), so the value first moves away from the target: halfway
  // it is about -0.088 * c. backOut mirrors this and passes b + c before settling.
  return c * u * u * ((s + 1) * u - s) + b;
}
double backOut(double t, double b, double c, double d) {
  const double s = kBackOvershoot;
  const double w = t / d - 1;
  return c * (w * w * ((s + 1) * w + s) + 1) + b;
}
double backInOut(double t, double b, double c, double d) {
  const double s = kBackOvershoot * 1.525;
  const double v = t / (d / 2);
  if (v < 1) return c / 2 * (v * v * ((s + 1) * v - s)) + b;
  const double w = v - 2;
  return c / 2 * (w * w * ((s + 1) * w + s) + 2) + b;
}

const Variants* curveNamed(std::string_view name) {
  struct Named {
    std::string_view name;
    Variants variants;
  };
  // Each row is ordered in, out, in-out, as callers index it. Linear repeats one function, so its
  // variant makes no difference.
  static const Named curves[] = {
      {"Linear", {linear, linear, linear}},
      {"Quadratic", {quadIn, quadOut, quadInOut}},
      {"Cubic", {cubicIn, cubicOut, cubicInOut}},
      {"Quartic", {quartIn, quartOut, quartInOut}},
      {"Quintic", {quintIn, quintOut, quintInOut}},
      {"Sine", {sineIn, sineOut, sineInOut}},
      {"Exponential", {expoIn, expoOut, expoInOut}},
      {"Elastic", {elasticIn, elasticOut, elasticInOut}},
      {"Bounce", {bounceIn, bounceOut, bounceInOut}},
      {"Back", {backIn, backOut, backInOut}},
  };
  // The match is exact, including case. The returned pointer stays valid because the table is
  // static.
  for (const auto& curve : curves)
    if (curve.name == name) return &curve.variants;
  return nullptr;
}

}  // namespace logic::logic::easing
