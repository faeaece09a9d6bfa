/*
 * Small value types for positions, directions and boxes: the arithmetic operators return new
 * vectors, += and -= change one in place, and a box holds a corner plus a size, converted to and
 * from corner pairs.
 */
#pragma once
// Plain 2D vector and axis-aligned box of the physics layer (pixels, y down).
#include <cmath>

namespace platform::physics {

struct Vec2 {
  double x = 0;
  double y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(double x_, double y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(double s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(double s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  // Exact comparison per component: rounding differences count, and a vector holding NaN is
  // unequal even to itself.
  constexpr bool operator==(const Vec2&) const = default;

  constexpr double dot(Vec2 o) const { return x * o.x + y * o.y; }
  // Positive when o lies clockwise on screen from this vector: (1, 0) with (0, 1) gives 1.
  constexpr double cross(Vec2 o) const { return x * o.y - y * o.x; }
  constexpr double get_lengthSq() const { return x * x + y * y; }
  // hypot keeps large components from overflowing when squared, as they can in get_lengthSq.
  double get_length() const { return std::hypot(x, y); }
  // Unit vector in the same direction; the zero vector stays zero.
  Vec2 normalised() const {
    // A NaN length fails the test below too and gives the zero vector.
    double l = get_length();
    return l > 0 ? Vec2{x / l, y / l} : Vec2{};
  }
  // Turned by angle radians (clockwise on screen, since y grows downward).
  Vec2 rotated(double angle) const {
    double c = std::cos(angle), s = std::sin(angle);
    // (1, 0) turned by π/2 gives about (0, 1), pointing down.
    return {x * c - y * s, x * s + y * c};
  }
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y); }
};

inline constexpr Vec2 operator*(double s, Vec2 v) { return v * s; }

struct AABB {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  constexpr AABB() = default;
  constexpr AABB(double x_, double y_, double width_, double height_) : x(x_), y(y_), width(width_), height(height_) {}
  // The corners are not sorted: (2, 3) and (5, 7) give size 3 × 4, swapped ones a negative size.
  static constexpr AABB fromMinMax(Vec2 min, Vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

  constexpr Vec2 get_min() const { return {x, y}; }
  constexpr Vec2 get_max() const { return {x + width, y + height}; }
  constexpr bool operator==(const AABB&) const = default;
};

}  // namespace platform::physics
