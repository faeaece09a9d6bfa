// Sprite pictures into traced polygon colliders: the alpha channel of a packaged image is traced, cleaned and
// split into convex pieces. Input: width and height (1 to 64), then one alpha byte per pixel (missing ones are
// transparent). Nothing may crash or hang; a refused outline is the engine's error, which the caller catches.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "FuzzSupport.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Shape.hpp"
#include "sim/PolygonTracer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietTrace quiet;
  if (size < 2) return 0;
  const int width = 1 + data[0] % 64;
  const int height = 1 + data[1] % 64;
  auto bitmap = std::make_shared<platform::display::BitmapData>(width, height, true, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = 2 + static_cast<std::size_t>(y * width + x);
      const std::uint32_t alpha = at < size ? data[at] : 0;
      bitmap->setPixel32(x, y, (alpha << 24) | 0x336699u);
    }
  }
  try {
    sim::BitmapDataIso field(bitmap);
    auto body = sim::IsoBody::run(field.function(), field.bounds);
    if (!body) std::abort();
    for (const auto& shape : body->get_shapes())
      if (!std::isfinite(shape->get_area())) std::abort();
  } catch (const platform::physics::PhysicsError&) {
    // Refused outlines reach the body builder, which falls back to a circle.
  }
  quiet.drop();
  return 0;
}
