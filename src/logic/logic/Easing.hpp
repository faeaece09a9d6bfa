#pragma once
// The easing curves both Ease blocks use: plain functions of (t elapsed, b start, c change, d duration). The
// constants are fixed (Back's overshoot, Elastic's amplitude and period), so a curve gives the same values on
// every run and carries nothing from one call to the next.
#include <array>
#include <string_view>

namespace logic::logic::easing {

using Function = double (*)(double t, double b, double c, double d);

double linear(double t, double b, double c, double d);
double quadIn(double t, double b, double c, double d);
double quadOut(double t, double b, double c, double d);
double quadInOut(double t, double b, double c, double d);
double cubicIn(double t, double b, double c, double d);
double cubicOut(double t, double b, double c, double d);
double cubicInOut(double t, double b, double c, double d);
double quartIn(double t, double b, double c, double d);
double quartOut(double t, double b, double c, double d);
double quartInOut(double t, double b, double c, double d);
double quintIn(double t, double b, double c, double d);
double quintOut(double t, double b, double c, double d);
double quintInOut(double t, double b, double c, double d);
double sineIn(double t, double b, double c, double d);
double sineOut(double t, double b, double c, double d);
double sineInOut(double t, double b, double c, double d);
double expoIn(double t, double b, double c, double d);
double expoOut(double t, double b, double c, double d);
double expoInOut(double t, double b, double c, double d);
double elasticIn(double t, double b, double c, double d);
double elasticOut(double t, double b, double c, double d);
double elasticInOut(double t, double b, double c, double d);
double bounceIn(double t, double b, double c, double d);
double bounceOut(double t, double b, double c, double d);
double bounceInOut(double t, double b, double c, double d);
double backIn(double t, double b, double c, double d);
double backOut(double t, double b, double c, double d);
double backInOut(double t, double b, double c, double d);

// The variants of one curve by variant code: 0 in, 1 out, 2 in-out. Linear has the same function in all three.
using Variants = std::array<Function, 3>;

// The curve of that name ("Linear", "Quadratic", "Cubic", "Quartic", "Quintic", "Sine", "Exponential",
// "Elastic", "Bounce", "Back"); null for any other name.
const Variants* curveNamed(std::string_view name);

}  // namespace logic::logic::easing
