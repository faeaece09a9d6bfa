/*
 * Builds one-shape bodies that already stand in a space and advances a space by a span of time in
 * equal steps. The shape is attached before the body joins, so the space receives a complete body.
 */
#pragma once
// Small worlds shared by the physics tests.
#include <memory>
#include <ostream>

#include "platform/physics/Body.hpp"
#include "platform/physics/Circle.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/physics/Space.hpp"

namespace platform::physics {
// Readable test failures.
inline void PrintTo(const Body& b, std::ostream* os) { *os << b.toString(); }
}  // namespace platform::physics

namespace physics_test {

using namespace platform::physics;

inline std::shared_ptr<Body> makeBox(const std::shared_ptr<Space>& space, BodyType type, Vec2 pos, double w, double h,
                                     const std::shared_ptr<Material>& material = nullptr) {
  auto body = std::make_shared<Body>(type, pos);
  body->addShape(std::make_shared<Polygon>(Polygon::box(w, h), material));
  body->set_space(space);
  return body;
}

inline std::shared_ptr<Body> makeBall(const std::shared_ptr<Space>& space, BodyType type, Vec2 pos, double r,
                                      const std::shared_ptr<Material>& material = nullptr) {
  auto body = std::make_shared<Body>(type, pos);
  body->addShape(std::make_shared<Circle>(r, Vec2{}, material));
  body->set_space(space);
  return body;
}

// Rounds to the nearest whole number of steps: 0.3 s at 1/30 gives 9 + 0.5, cut to 9. Without the
// half, a quotient landing just under 9 would lose a step.
inline void stepFor(Space& space, double seconds, double dt = 1.0 / 30) {
  for (int i = 0, n = static_cast<int>(seconds / dt + 0.5); i < n; ++i) space.step(dt);
}

}  // namespace physics_test
