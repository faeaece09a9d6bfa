#include "core/NapePhysics.hpp"

#include <cmath>

#include "platform/physics/Body.hpp"
#include "platform/physics/Space.hpp"

namespace core {

namespace {
constexpr double kNapePi = 3.14159265358979323846;
}

NapePhysics::NapePhysics(std::int32_t x, std::int32_t y)
    : body(std::make_shared<platform::physics::Body>(platform::physics::BodyType::STATIC,
                                                     platform::physics::Vec2{static_cast<double>(x),
                                                                             static_cast<double>(y)})) {}

NapePhysics::~NapePhysics() = default;

math::Vector2D NapePhysics::get_pos() const {
  if (!body) return math::Vector2D();
  const auto p = body->get_position();
  return math::Vector2D(p.x, p.y);
}

math::Vector2D NapePhysics::get_fastPos() const { return get_pos(); }

double NapePhysics::get_rot() const { return body ? body->get_rotation() * 180.0 / kNapePi : 0; }

double NapePhysics::set_rot(double degrees) {
  if (body && std::isfinite(degrees)) body->set_rotation(degrees * kNapePi / 180.0);
  return degrees;
}

void NapePhysics::moveTo(double x, double y, bool immediate) {
  (void)immediate;  // bodies are always placed at once here
  if (!body || !std::isfinite(x) || !std::isfinite(y)) return;
  body->set_position({x, y});
}

bool NapePhysics::hasNetworkError() const { return networkError.x != 0 || networkError.y != 0; }

void NapePhysics::updateNetworkError() {
  const double dx = networkError.x * kNetworkErrorShare;
  const double dy = networkError.y * kNetworkErrorShare;
  networkError = math::Vector2D(networkError.x - dx, networkError.y - dy);
}

void NapePhysics::scale(double sx, double sy) {
  // Shapes are scaled relative to their built size: undo the scale in force, then apply the new one.
  if (!body || sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy)) return;
  if (body->get_shapes().empty()) {
    scaleX_ = sx;
    scaleY_ = sy;
    return;
  }
  body->scaleShapes(sx / scaleX_, sy / scaleY_);
  scaleX_ = sx;
  scaleY_ = sy;
}

void NapePhysics::cleanup() {
  if (body && body->get_space()) body->set_space(nullptr);
  body = nullptr;
}

}  // namespace core
