/*
 * Supplies the vector arithmetic that needs square roots or trigonometry, and the text form of a
 * point.
 */
#include "platform/geom/Point.hpp"

#include <cmath>

#include "platform/system/Num.hpp"

namespace platform::geom {

double Point::get_length() const { return std::sqrt(x * x + y * y); }

std::string Point::toString() const {
  return "(x=" + system::num::numberToString(x) + ", y=" + system::num::numberToString(y) + ")";
}

void Point::normalize(double thickness) {
  double len = get_length();
  // A zero vector has no direction, and dividing by its length would give NaN.
  if (len == 0) return;
  // (3, 4) with thickness 10 has length 5 and becomes (6, 8); a negative thickness reverses the
  // direction.
  x = x / len * thickness;
  y = y / len * thickness;
}

double Point::distance(const Point& a, const Point& b) { return a.subtract(b).get_length(); }

Point Point::interpolate(const Point& a, const Point& b, double f) {
  // f is not clamped, so values outside 0 to 1 extrapolate along the line.
  return {b.x + f * (a.x - b.x), b.y + f * (a.y - b.y)};
}

Point Point::polar(double length, double angle) { return {length * std::cos(angle), length * std::sin(angle)}; }

}  // namespace platform::geom
