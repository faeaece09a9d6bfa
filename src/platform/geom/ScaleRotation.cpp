/*
 * Converts between a matrix's linear part and a pair of scales with an angle in degrees. Writing
 * scales first and then rotates, unlike Matrix::createBox, and leaves tx and ty alone.
 */
#include "platform/geom/ScaleRotation.hpp"

#include <cmath>

namespace platform::geom {

// Folds into the range above -180 up to and including 180: 270 gives -90, and -180 gives 180.
double normaliseDegrees(double d) {
  if (!std::isfinite(d)) return 0;
  d = std::fmod(d, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

void setScaleRotation(Matrix& m, double scaleX, double scaleY, double degrees) {
  double cs = 1, sn = 0;
  if (std::isfinite(degrees)) {
    const double d = std::fmod(degrees, 360.0);  // keeps small angles exact, large ones precise
    // r serves only to recognise quarter turns, so -90 matches 270. They get exact values because
    // cos(M_PI / 2) is not quite 0. Other angles use d, since adding 360 to a tiny negative angle
    // would round it away.
    const double r = d < 0 ? d + 360.0 : d;
    if (r == 90) {
      cs = 0;
      sn = 1;
    } else if (r == 180) {
      cs = -1;
    } else if (r == 270) {
      cs = 0;
      sn = -1;
    } else if (r != 0) {
      const double rad = d * M_PI / 180.0;
      cs = std::cos(rad);
      sn = std::sin(rad);
    }
  }
  m.a = scaleX * cs;
  m.b = scaleX * sn;
  m.c = -scaleY * sn;
  m.d = scaleY * cs;
}

ScaleRotation scaleRotationOf(const Matrix& m, double previousScaleX) {
  const double sx = std::sqrt(m.a * m.a + m.b * m.b);
  const double sy = std::sqrt(m.c * m.c + m.d * m.d);
  ScaleRotation out{sx, sy, 0};
  double radians = std::atan2(m.b, m.a);
  // A negative determinant means one axis is mirrored, but not which, so the previous scaleX
  // decides. For a = -1, d = 1, a negative previous value gives scaleX -1 and rotation 0;
  // otherwise it is scaleY -1 and rotation 180.
  if (m.determinant() < 0) {
    if (previousScaleX < 0) {
      out.scaleX = -sx;
      // The flipped scaleX already accounts for the sign of the first column, so the angle is
      // taken from its negation.
      radians = std::atan2(-m.b, -m.a);
    } else {
      out.scaleY = -sy;
    }
  }
  out.rotation = normaliseDegrees(radians * 180.0 / M_PI);
  return out;
}

}  // namespace platform::geom
