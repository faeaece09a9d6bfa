/*
 * Turns a bitmap's alpha channel into convex collider polygons. BitmapDataIso offers the alpha as
 * a continuous field that crosses zero at the threshold, and IsoBody follows the zero lines with
 * marching squares, simplifies each outline and splits it into convex pieces on a single body. The
 * field function refers back to its BitmapDataIso, which must therefore outlive the trace.
 */
#include "sim/PolygonTracer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/display/BitmapData.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/GeomPoly.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/system/Trace.hpp"

namespace sim {

namespace physics = platform::physics;

BitmapDataIso::BitmapDataIso(std::shared_ptr<platform::display::BitmapData> bitmap_, double alphaThreshold_)
    : bitmap(std::move(bitmap_)), alphaThreshold(std::isnan(alphaThreshold_) ? 128 : alphaThreshold_) {
  // A null bitmap is allowed: the bounds keep their default and the field reads as transparent.
  if (bitmap) bounds = physics::AABB(0, 0, bitmap->get_width(), bitmap->get_height());
}

double BitmapDataIso::corner(int x, int y) const {
  // Outside the bitmap (the +1 neighbours of the last column and row) counts as transparent.
  std::uint32_t pixel = 0;
  if (bitmap && x >= 0 && y >= 0 && x < bitmap->get_width() && y < bitmap->get_height())
    pixel = bitmap->getPixel32(x, y);
  // Alpha is the top byte. With threshold 128, an opaque pixel gives 128 - 255 = -127 and a
  // transparent one 128.
  return alphaThreshold - static_cast<double>(pixel >> 24);
}

double BitmapDataIso::iso(double x, double y) const {
  // NaN and infinity cannot be converted to int, so they answer the value of a transparent pixel.
  if (!std::isfinite(x) || !std::isfinite(y)) return alphaThreshold;
  const int w = bitmap ? bitmap->get_width() : 0;
  const int h = bitmap ? bitmap->get_height() : 0;
  // Clamped while still a double, because converting an out-of-range double to int is undefined.
  int ix = static_cast<int>(std::clamp(std::trunc(x), -1.0, static_cast<double>(w)));
  int iy = static_cast<int>(std::clamp(std::trunc(y), -1.0, static_cast<double>(h)));
  if (ix < 0) ix = 0;
  if (iy < 0) iy = 0;
  if (ix >= w) ix = w - 1;
  if (iy >= h) iy = h - 1;
  // Past the bitmap the nearest cell is extended linearly.
  const double fx = x - ix;
  const double fy = y - iy;
  const double c00 = corner(ix, iy), c10 = corner(ix + 1, iy);
  const double c01 = corner(ix, iy + 1), c11 = corner(ix + 1, iy + 1);
  // Bilinear blend of the four corners: halfway between -127 and 128 along the top edge gives 0.5,
  // just outside the outline.
  return c00 * (1 - fx) * (1 - fy) + c10 * fx * (1 - fy) + c01 * (1 - fx) * fy + c11 * fx * fy;
}

physics::MarchingSquares::IsoFunction BitmapDataIso::function() const {
  // Captures a bare this, so the function must not be called after this object is gone.
  return [this](double x, double y) { return iso(x, y); };
}

std::shared_ptr<physics::Body> IsoBody::run(const physics::MarchingSquares::IsoFunction& iso,
                                            const physics::AABB& bounds, std::optional<physics::Vec2> granularity,
                                            int quality, double simplification) {
  auto body = std::make_shared<physics::Body>();
  const auto outlines = physics::MarchingSquares::run(iso, bounds, granularity.value_or(physics::Vec2{4, 4}), quality);
  for (const auto& outline : outlines) {
    // Caught per outline, so one that cannot be cleaned up does not cost the body the others.
    try {
      for (const auto& piece : outline.simplify(simplification).convexDecomposition(true))
        body->addShape(std::make_shared<physics::Polygon>(piece));
    } catch (const physics::PhysicsError& error) {
      TRACE(std::string("Error in simplification!:") + error.what());
    }
  }
  return body;
}

}  // namespace sim
