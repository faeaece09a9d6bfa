/*
 * Shapes a tween's progress: each curve takes k from 0 to 1 and returns an eased value that starts
 * at 0 and ends at 1, up to rounding. The functions keep no state and do not clamp k. In-out forms
 * run the ease-in shape over the first half and its mirror image over the second, meeting at 0.5.
 * easingFunction turns a family and mode into a plain pointer to one of them.
 */
#include "platform/tween/Easing.hpp"

#include <cmath>
#include <numbers>

namespace platform::tween {

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158;
// About 2.595, a stronger pull than kBack, used where the curve is squeezed into half the range.
constexpr double kBackInOut = kBack * 1.525;
constexpr double kElasticPeriod = 0.4;
// With a change of 1 the amplitude is 1 and the phase a quarter period.
constexpr double kElasticPhase = kElasticPeriod / 4;
// Turns progress into radians, one period of 0.4 being a full turn. The phase of 0.1 is then a
// quarter turn, where the sine is -1, which makes easeOut start at 1 - 1 = 0.
constexpr double kElasticScale = 2 * kPi / kElasticPeriod;

// Four parabolas of equal steepness that meet at height 1. After the first, they dip to 0.75,
// 0.9375 and 0.984375, so each rebound is a quarter as deep as the one before.
double bounce(double x) {
  if (x < 1 / 2.75) return 7.5625 * x * x;
  if (x < 2 / 2.75) {
    x -= 1.5 / 2.75;
    return 7.5625 * x * x + 0.75;
  }
  if (x < 2.5 / 2.75) {
    x -= 2.25 / 2.75;
    return 7.5625 * x * x + 0.9375;
  }
  x -= 2.625 / 2.75;
  return 7.5625 * x * x + 0.984375;
}
}  // namespace

namespace Linear {
double easeNone(double k) { return k; }
double easeIn(double k) { return k; }
double easeOut(double k) { return k; }
double easeInOut(double k) { return k; }
}  // namespace Linear

namespace Quad {
double easeIn(double k) { return k * k; }
double easeOut(double k) { return -k * (k - 2); }
double easeInOut(double k) {
  const double v = k * 2;
  if (v < 1) return 0.5 * v * v;
  // At k = 0.75, v is 1.5 and the result is -0.5 × (0.5 × -1.5 - 1) = 0.875.
  return -0.5 * ((v - 1) * (v - 3) - 1);
}
}  // namespace Quad

namespace Cubic {
double easeIn(double k) { return k * k * k; }
double easeOut(double k) {
  // w runs from -1 to 0, so the ease-in power is played backwards and lifted by 1: k = 0.5 gives
  // -0.125 + 1 = 0.875.
  const double w = k - 1;
  return w * w * w + 1;
}
double easeInOut(double k) {
  const double v = k * 2;
  if (v < 1) return 0.5 * v * v * v;
  // At the midpoint w is -1, giving 0.5 × (-1 + 2) = 0.5, where the first half ends.
  const double w = v - 2;
  return 0.5 * (w * w * w + 2);
}
}  // namespace Cubic

namespace Quart {
double easeIn(double k) { return k * k * k * k; }
double easeOut(double k) {
  const double w = k - 1;
  // An even power loses the sign of w, so the result is negated here, unlike in the cubic and
  // quintic forms.
  return -(w * w * w * w - 1);
}
double easeInOut(double k) {
  const double v = k * 2;
  if (v < 1) return 0.5 * v * v * v * v;
  const double w = v - 2;
  return -0.5 * (w * w * w * w - 2);
}
}  // namespace Quart

namespace Quint {
double easeIn(double k) { return k * k * k * k * k; }
double easeOut(double k) {
  const double w = k - 1;
  return w * w * w * w * w + 1;
}
double easeInOut(double k) {
  const double v = k * 2;
  if (v < 1) return 0.5 * v * v * v * v * v;
  const double w = v - 2;
  return 0.5 * (w * w * w * w * w + 2);
}
}  // namespace Quint

namespace Sine {
// Uses the first quarter of a cosine wave; easeInOut below uses a half wave.
double easeIn(double k) { return 1 - std::cos(k * kPi / 2); }
double easeOut(double k) { return std::sin(k * kPi / 2); }
double easeInOut(double k) { return -0.5 * (std::cos(kPi * k) - 1); }
}  // namespace Sine

namespace Expo {
// The power is still about 0.001 at k = 0, so the end is returned exactly instead of leaving a
// small jump.
double easeIn(double k) { return k == 0 ? 0 : std::exp2(10 * (k - 1)); }
double easeOut(double k) { return k == 1 ? 1 : 1 - std::exp2(-10 * k); }
double easeInOut(double k) {
  if (k == 0) return 0;
  if (k == 1) return 1;
  const double v = k * 2;
  if (v < 1) return 0.5 * std::exp2(10 * (v - 1));
  return 0.5 * (2 - std::exp2(-10 * (v - 1)));
}
}  // namespace Expo

namespace Back {
// Goes below 0 before rising: k = 0.5 gives about -0.088. easeOut mirrors this and passes 1,
// reaching about 1.088 there, so callers must accept values outside 0 to 1.
double easeIn(double k) { return k * k * ((kBack + 1) * k - kBack); }
double easeOut(double k) {
  const double w = k - 1;
  return w * w * ((kBack + 1) * w + kBack) + 1;
}
double easeInOut(double k) {
  const double v = k * 2;
  if (v < 1) return 0.5 * v * v * ((kBackInOut + 1) * v - kBackInOut);
  const double w = v - 2;
  return 0.5 * (w * w * ((kBackInOut + 1) * w + kBackInOut) + 2);
}
}  // namespace Back

namespace Elastic {
// The oscillation grows towards the end and swings below 0 on the way. The exact checks remove the
// small remainder the formula leaves at k = 0.
double easeIn(double k) {
  if (k == 0) return 0;
  if (k == 1) return 1;
  const double w = k - 1;
  return -std::exp2(10 * w) * std::sin((w - kElasticPhase) * kElasticScale);
}
double easeOut(double k) {
  if (k == 0) return 0;
  if (k == 1) return 1;
  return std::exp2(-10 * k) * std::sin((k - kElasticPhase) * kElasticScale) + 1;
}
double easeInOut(double k) {
  if (k == 0) return 0;
  if (k == 1) return 1;
  // w runs from -1 to 1; at 0 the second branch gives 0.5 × -1 + 1 = 0.5, so the halves join.
  const double w = k * 2 - 1;
  if (w < 0) return -0.5 * std::exp2(10 * w) * std::sin((w - kElasticPhase) * kElasticScale);
  return 0.5 * std::exp2(-10 * w) * std::sin((w - kElasticPhase) * kElasticScale) + 1;
}
}  // namespace Elastic

namespace Bounce {
double easeIn(double k) { return 1 - bounce(1 - k); }
double easeOut(double k) { return bounce(k); }
double easeInOut(double k) {
  // k = 0.25 gives (1 - bounce(0.5)) / 2 = (1 - 0.765625) / 2, about 0.117.
  if (k < 0.5) return (1 - bounce(1 - k * 2)) * 0.5;
  return bounce(k * 2 - 1) * 0.5 + 0.5;
}
}  // namespace Bounce

// Linear ignores the mode, having one shape. A family value outside the enum falls through to
// linear as well, so the pointer is never null.
double (*easingFunction(EaseFamily family, EaseMode mode))(double) {
  using Fn = double (*)(double);
  auto pick = [mode](Fn in, Fn out, Fn inOut) { return mode == EaseMode::In ? in : mode == EaseMode::Out ? out : inOut; };
  switch (family) {
    case EaseFamily::Linear: return Linear::easeNone;
    case EaseFamily::Quadratic: return pick(Quad::easeIn, Quad::easeOut, Quad::easeInOut);
    case EaseFamily::Cubic: return pick(Cubic::easeIn, Cubic::easeOut, Cubic::easeInOut);
    case EaseFamily::Quartic: return pick(Quart::easeIn, Quart::easeOut, Quart::easeInOut);
    case EaseFamily::Quintic: return pick(Quint::easeIn, Quint::easeOut, Quint::easeInOut);
    case EaseFamily::Sine: return pick(Sine::easeIn, Sine::easeOut, Sine::easeInOut);
    case EaseFamily::Exponential: return pick(Expo::easeIn, Expo::easeOut, Expo::easeInOut);
    case EaseFamily::Back: return pick(Back::easeIn, Back::easeOut, Back::easeInOut);
    case EaseFamily::Elastic: return pick(Elastic::easeIn, Elastic::easeOut, Elastic::easeInOut);
    case EaseFamily::Bounce: return pick(Bounce::easeIn, Bounce::easeOut, Bounce::easeInOut);
  }
  return Linear::easeNone;
}

// Fast at first, then slow: k = 0.5 already gives 1 - 1/32 = 0.96875.
double defaultEase(double k) { return Expo::easeOut(k); }

}  // namespace platform::tween
