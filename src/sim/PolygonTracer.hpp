#pragma once
// Collider outlines traced from a sprite's alpha channel.
#include <memory>
#include <optional>

#include "platform/physics/MarchingSquares.hpp"
#include "platform/physics/Vec2.hpp"

namespace platform::display {
class BitmapData;
}
namespace platform::physics {
class Body;
}

namespace sim {

// The alpha channel as a smooth field: negative where pixels are more opaque than the threshold, zero on the
// outline. Pixel (i, j) is sampled at its top-left corner (i, j).
class BitmapDataIso {
 public:
  explicit BitmapDataIso(std::shared_ptr<platform::display::BitmapData> bitmap, double alphaThreshold = 128);

  double iso(double x, double y) const;
  platform::physics::MarchingSquares::IsoFunction function() const;

  std::shared_ptr<platform::display::BitmapData> bitmap;
  double alphaThreshold;
  platform::physics::AABB bounds;  // the region traced: the whole bitmap unless narrowed

 private:
  double corner(int x, int y) const;
};

class IsoBody {
 public:
  // A dynamic body at the origin with one convex polygon per piece of each outline, in the iso function's
  // coordinates. An outline whose clean-up fails is traced and skipped; errors of the trace itself reach the
  // caller.
  static std::shared_ptr<platform::physics::Body> run(const platform::physics::MarchingSquares::IsoFunction& iso,
                                                      const platform::physics::AABB& bounds,
                                                      std::optional<platform::physics::Vec2> granularity = {},
                                                      int quality = 2, double simplification = 1.5);
};

}  // namespace sim
