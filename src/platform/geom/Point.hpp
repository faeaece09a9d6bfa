#pragma once
#include <string>

namespace platform::geom {

// A point or 2D vector.
struct Point {
  double x = 0;
  double y = 0;

  Point() = default;
  Point(double x_, double y_) : x(x_), y(y_) {}

  double get_length() const;
  Point add(const Point& v) const { return {x + v.x, y + v.y}; }
  Point subtract(const Point& v) const { return {x - v.x, y - v.y}; }
  // Scales the point to the given length; a zero vector stays zero.
  void normalize(double thickness);
  void offset(double dx, double dy) { x += dx; y += dy; }
  void setTo(double x_, double y_) { x = x_; y = y_; }
  void copyFrom(const Point& p) { *this = p; }
  bool equals(const Point& p) const { return x == p.x && y == p.y; }
  // "(x=1, y=2.5)", as traces print a point.
  std::string toString() const;
  Point clone() const { return *this; }

  static double distance(const Point& a, const Point& b);
  // f = 1 gives a, f = 0 gives b.
  static Point interpolate(const Point& a, const Point& b, double f);
  // Angle in radians.
  static Point polar(double length, double angle);

  bool operator==(const Point& p) const { return equals(p); }
};

}  // namespace platform::geom
