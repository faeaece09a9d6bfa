#pragma once
// Easing curves over the tween's progress: each maps k in [0, 1] to the share of the change done
// (0 at the start, 1 at the end; back and elastic overshoot in between).
#include <functional>

namespace platform::tween {

using Easing = std::function<double(double)>;

namespace Linear {
double easeNone(double k);
double easeIn(double k);
double easeOut(double k);
double easeInOut(double k);
}  // namespace Linear

#define PLATFORM_TWEEN_EASING_FAMILY(Family) \
  namespace Family {                         \
  double easeIn(double k);                   \
  double easeOut(double k);                  \
  double easeInOut(double k);                \
  }

PLATFORM_TWEEN_EASING_FAMILY(Quad)
PLATFORM_TWEEN_EASING_FAMILY(Cubic)
PLATFORM_TWEEN_EASING_FAMILY(Quart)
PLATFORM_TWEEN_EASING_FAMILY(Quint)
PLATFORM_TWEEN_EASING_FAMILY(Sine)
PLATFORM_TWEEN_EASING_FAMILY(Expo)
PLATFORM_TWEEN_EASING_FAMILY(Back)     // overshoot 1.70158 (2.5949095 in in-out)
PLATFORM_TWEEN_EASING_FAMILY(Elastic)  // amplitude 1, period 0.4 of the tween
PLATFORM_TWEEN_EASING_FAMILY(Bounce)

#undef PLATFORM_TWEEN_EASING_FAMILY

enum class EaseFamily { Linear, Quadratic, Cubic, Quartic, Quintic, Sine, Exponential, Back, Elastic, Bounce };
enum class EaseMode { In, Out, InOut };

// The curve of a family and mode as a plain function (Linear ignores the mode).
double (*easingFunction(EaseFamily family, EaseMode mode))(double);

// Exponential ease-out, the curve of a tween that names none.
double defaultEase(double k);

}  // namespace platform::tween
