#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/geom/Point.hpp"

namespace platform::dynamic {
template <class T>
class PropertyTable;
}
namespace platform::physics {
struct Vec2;
}

namespace math {

// A mutable 2D vector, shared by reference: the arithmetic changes it in place and returns it, so chains make
// no new objects.
class Vector2D {
 public:
  // The degree-to-radian factor the entity rotation uses; deliberately this value, not pi/180.
  static constexpr double PI_OVER_180 = 0.01745327778;
  // (0, 0), shared; nothing changes it.
  static const std::shared_ptr<const Vector2D> ORIGIN;

  explicit Vector2D(double x = 0, double y = 0) : x(x), y(y) {}

  // Replaces a NaN component by 0 (traced); true when neither was NaN.
  bool validate();
  void fromPoint(const std::optional<platform::geom::Point>& p);
  void fromRadians(double r);
  double get_mag() const;
  // Unit length; the zero vector stays as it is.
  void normalize();
  // Negates both components.
  void flip();
  Vector2D& add(const Vector2D& v);
  Vector2D& addXY(double dx, double dy);
  Vector2D& subtract(const Vector2D& v);
  Vector2D& scalarDivide(double s);
  Vector2D& scale(double s);
  // out = this × s; this stays.
  Vector2D& scaleInto(double s, Vector2D& out) const;
  double dot(const Vector2D& v) const;
  // atan2(y, x), -pi … pi.
  double get_angle() const;
  // Turns by r radians (from +x toward +y).
  void rotate(double r);
  bool equals(const Vector2D& v) const { return x == v.x && y == v.y; }
  void reset(double nx = 0, double ny = 0);
  void copy(const Vector2D& v);
  // A missing vector is traced and changes nothing.
  void copy(const std::shared_ptr<const Vector2D>& v);
  void initFromNape(const platform::physics::Vec2& v);
  // Distance minus `less`; 0 to a missing vector.
  double distanceTo(const Vector2D& v, std::int32_t less = 0) const;
  double distanceTo(const std::shared_ptr<const Vector2D>& v, std::int32_t less = 0) const;
  double distanceToPair(double px, double py) const;
  std::string toString() const;

  // x, y, mag and angle by name.
  static const platform::dynamic::PropertyTable<Vector2D>& properties();

  double x;
  double y;
};

using Vector2DPtr = std::shared_ptr<Vector2D>;

}  // namespace math
