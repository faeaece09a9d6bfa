#include "core/NapePhysics.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Callbacks.hpp"
#include "platform/physics/CbType.hpp"
#include "platform/physics/Limits.hpp"
#include "platform/physics/Listener.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "sim/NapeSim.hpp"

namespace core {

namespace physics = platform::physics;
using platform::system::num::numberToString;

namespace {

constexpr double kNapePi = 3.14159265358979323846;
namespace bodyLimits = physics::limits;

// Within the range the physics layer takes (NaN never is).
bool inRange(double v, double limit) { return std::abs(v) <= limit; }

double inCoordinates(double v) { return std::clamp(v, -bodyLimits::kMaxCoordinate, bodyLimits::kMaxCoordinate); }

// A change of the body; one the physics layer refuses is traced (its text names the body's owner) and changes
// nothing, so no script, block or peer can end the frame with a bad number.
template <class Change>
bool change(const char* what, Change&& apply) {
  try {
    apply();
    return true;
  } catch (const physics::PhysicsError& error) {
    TRACE(std::string("ERROR - ") + what + " refused: " + error.what());
    return false;
  }
}

// The physics space of the current level's simulator, if there is one.
std::shared_ptr<physics::Space> currentLevelSpace() {
  const auto& world = game::World::_instance;
  const auto& level = world ? world->get_level() : nullptr;
  auto simulator = level ? std::dynamic_pointer_cast<sim::NapeSim>(level->simulator) : nullptr;
  return simulator ? simulator->space : nullptr;
}

void makeKinematicIfStatic(physics::Body& body) {
  if (body.isStatic()) body.set_type(physics::BodyType::KINEMATIC);
}

}  // namespace

NapePhysics::NapePhysics(std::int32_t x, std::int32_t y)
    : _pos(x, y),
      _origin(x, y),
      initialPosition(math::Vector2D((static_cast<double>(x) + RunState::halfCellSize) / PHYS_SCALE,
                                     (static_cast<double>(y) + RunState::halfCellSize) / PHYS_SCALE)),
      // The body builder gives this body its type, place and shapes; until then a place out of range is clamped
      // (the builder refuses it, with a trace).
      body(std::make_shared<physics::Body>(physics::BodyType::STATIC,
                                           physics::Vec2{inCoordinates(x), inCoordinates(y)})) {}

NapePhysics::~NapePhysics() = default;

void NapePhysics::updateImageContainer(platform::display::DisplayObject& container) {
  if (!body) return;
  const auto p = body->get_position();
  container.set_x(p.x);
  container.set_y(p.y);
}

double NapePhysics::get_rot() {
  if (compoundShape || !body) return _rot;
  return body->get_rotation() * 180 / kNapePi;
}

double NapePhysics::set_rot(double degrees) {
  if (!std::isfinite(degrees)) {
    TRACE("ERROR - refusing to rotate body to:" + numberToString(degrees) + ownerText());
    return degrees;
  }
  _rot = degrees;
  if (!body || body->isStatic()) return degrees;  // a static body keeps its rotation
  change("rotation", [&] { body->set_rotation(kNapePi / 180 * degrees); });
  return degrees;
}

void NapePhysics::moveTo(double x, double y, bool stop) {
  if (!body) return;
  // Before the test: even a refused move leaves a static body kinematic.
  makeKinematicIfStatic(*body);
  if (!inRange(x, bodyLimits::kMaxCoordinate) || !inRange(y, bodyLimits::kMaxCoordinate)) {
    TRACE("ERROR - refusing to move body to x:" + numberToString(x) + " y:" + numberToString(y) + ownerText());
    return;
  }
  change("move", [&] {
    body->set_position({x, y});
    if (stop) body->set_velocity({0, 0});
  });
}

void NapePhysics::updateNetworkError() {
  double x = networkError.x * NETWORK_ERROR_SCALE;
  double y = networkError.y * NETWORK_ERROR_SCALE;
  const double limit = NETWORK_ERROR_LIMIT;
  if (x > limit) x = limit;
  if (y > limit) y = limit;
  if (x < -limit) x = -limit;
  if (y < -limit) y = -limit;
  if (x > -NETWORK_ERROR_EPSILON && x < NETWORK_ERROR_EPSILON) x = 0;
  if (y > -NETWORK_ERROR_EPSILON && y < NETWORK_ERROR_EPSILON) y = 0;
  networkError.x = x;
  networkError.y = y;
}

bool NapePhysics::hasNetworkError() const { return networkError.x != 0 || networkError.y != 0; }

void NapePhysics::applyState(double x, double y, std::int32_t, double, double, double angularVel, bool attached) {
  lastNetFrame = game::World::frame;
  if (!attached) {
    if (!body) return;
    const math::Vector2D p = get_fastPos();
    if (p.x == x && p.y == y) return;
    lastNetPos = math::Vector2D(x, y);
    networkError.x = x - p.x;
    networkError.y = y - p.y;
    moveTo(x, y);
  }
  setAngularVelocity(angularVel);
}

void NapePhysics::registerCallbacks() {
  if (!body) {
    TRACE("ERROR - cannot register callbacks on null body");
    return;
  }
  unregisterCallbacks();
  auto space = body->get_space();
  if (!space) {
    TRACE("ERROR - cannot register callbacks on a body outside a space");
    return;
  }
  // Held weakly: the space may outlive this object.
  std::weak_ptr<NapePhysics> self = weak_from_this();
  sleepListener = std::make_shared<physics::BodyListener>(
      physics::CbEvent::SLEEP, physics::CbType::ANY_BODY(),
      [self](physics::BodyCallback& callback) {
        if (auto me = self.lock()) me->onSleep(callback);
      },
      0);
  space->get_listeners().add(sleepListener);
}

void NapePhysics::onSleep(physics::BodyCallback& callback) {
  // The host owns the truth and never corrects itself. A desktop build has no peer session, so no world here
  // is the host; this stays a client's check.
  if (!body || callback.get_body() != body) return;
  if (!lastNetPos) return;
  auto entity = body->get_userData().get<Entity>("entity");
  if (entity && entity->get_isPawn() && entity->isMine) return;
  const math::Vector2D p = get_fastPos();
  if (std::abs(p.x - lastNetPos->x) > NETWORK_DESYNCH_EPSILON ||
      std::abs(p.y - lastNetPos->y) > NETWORK_DESYNCH_EPSILON) {
    const std::string bang(29, '!');
    TRACE(bang);
    TRACE((entity ? entity->toString() : std::string("null")) + " DESYNCHRONIZATION:");
    TRACE("net x:" + numberToString(lastNetPos->x) + " y:" + numberToString(lastNetPos->y));
    TRACE("our x:" + numberToString(p.x) + " y:" + numberToString(p.y));
    TRACE(bang);
    moveTo(lastNetPos->x, lastNetPos->y, true);
  }
}

void NapePhysics::unregisterCallbacks() {
  if (!sleepListener) return;
  // From the space that holds it, which need not be the current level's (or there may be no level at all).
  if (auto space = sleepListener->get_space()) space->get_listeners().remove(sleepListener);
  sleepListener = nullptr;
}

math::Vector2D NapePhysics::get_pos() {
  if (!body) {
    TRACE("Warning - attempt to fetch position from null body");
    return _origin;
  }
  const auto p = body->get_position();
  _pos.x = p.x;
  _pos.y = p.y;
  // Sub-pixel jitter is not a move.
  if (std::abs(_pos.x - _origin.x) >= 1) _origin.x = _pos.x;
  if (std::abs(_pos.y - _origin.y) >= 1) _origin.y = _pos.y;
  return _origin;
}

math::Vector2D NapePhysics::get_fastPos() {
  if (body) {
    const auto p = body->get_position();
    _pos.x = p.x;
    _pos.y = p.y;
  }
  return _pos;
}

bool NapePhysics::scale(double sx, double sy) {
  if (!body) return false;
  makeKinematicIfStatic(*body);
  sx = std::max(sx, 0.01);
  sy = std::max(sy, 0.01);
  if (!std::isfinite(sx) || !std::isfinite(sy)) {
    TRACE("ERROR - refusing to scale body by x:" + numberToString(sx) + " y:" + numberToString(sy) + ownerText());
    return false;
  }
  if (sx == lastScaleX && sy == lastScaleY) return false;
  // Only the ratio reaches the engine, so successive scales compound back to the built size. A refused scale
  // (shapes beyond the coordinate range) leaves the shapes and the last scale as they were.
  const double fx = sx / lastScaleX;
  const double fy = sy / lastScaleY;
  if (!change("scale", [&] { body->scaleShapes(fx, fy); })) return false;
  lastScaleX = sx;
  lastScaleY = sy;
  return true;
}

bool NapePhysics::get_sleeping() {
  if (!get_active()) return true;
  return body->isSleeping();
}

void NapePhysics::applyForce(double fx, double fy) { applyScaledImpulse(fx, fy, MOTOR_SCALE, "force"); }

double NapePhysics::applyAngularForce(double torque) {
  if (!body) return 0;
  if (!inRange(torque, bodyLimits::kMaxMagnitude)) {
    TRACE("ERROR - refusing to apply angular force:" + numberToString(torque) + ownerText());
    return body->get_angularVel();
  }
  change("angular force", [&] { body->applyAngularImpulse(torque, false); });
  return body->get_angularVel();
}

void NapePhysics::applyImpulse(double ix, double iy) { applyScaledImpulse(ix, iy, FORCE_SCALE, "impulse"); }

void NapePhysics::applyScaledImpulse(double ix, double iy, double unit, const char* what) {
  if (!body) return;
  const double x = ix * unit;
  const double y = iy * unit;
  if (!inRange(x, bodyLimits::kMaxMagnitude) || !inRange(y, bodyLimits::kMaxMagnitude)) {
    TRACE(std::string("ERROR - refusing to apply ") + what + " x:" + numberToString(ix) + " y:" + numberToString(iy) +
          ownerText());
    return;
  }
  // Through the centre of mass, waking the body.
  change(what, [&] { body->applyImpulse({x, y}, std::nullopt, false); });
}

bool NapePhysics::set_bullet(bool value) {
  if (body) body->set_isBullet(value);
  return value;
}

double NapePhysics::getRPS() { return body ? body->get_angularVel() * RPS_FACTOR : 0; }

double NapePhysics::setRPS(double rps) {
  setAngularVelocity(rps / RPS_FACTOR);
  return rps;
}

void NapePhysics::getLinearVelocity(math::Vector2D& out) {
  if (!body) return;
  const auto v = body->get_velocity();
  out.x = v.x / FORCE_SCALE;
  out.y = v.y / FORCE_SCALE;
}

double NapePhysics::getAngularVelocity() { return body ? body->get_angularVel() : 0; }

void NapePhysics::setAngularVelocity(double v) {
  if (std::isnan(v) || !body) return;
  if (!inRange(v, bodyLimits::kMaxMagnitude)) {
    TRACE("ERROR - tried to set angular velocity to " + numberToString(v) + ownerText());
    return;
  }
  makeKinematicIfStatic(*body);
  change("angular velocity", [&] { body->set_angularVel(v); });
}

double NapePhysics::set_velocityX(double v) { return setVelocityComponent(v, true); }

double NapePhysics::set_velocityY(double v) { return setVelocityComponent(v, false); }

double NapePhysics::setVelocityComponent(double v, bool isX) {
  if (std::isnan(v)) {
    TRACE("ERROR - tried to set Velocity to NaN!" + ownerText());
    return 0;
  }
  if (!body) return v;
  makeKinematicIfStatic(*body);
  auto velocity = body->get_velocity();
  (isX ? velocity.x : velocity.y) = v * FORCE_SCALE;
  // The engine never holds NaN, but a huge v leaves its range (or overflows): the body is stopped instead.
  if (!inRange(velocity.x, bodyLimits::kMaxMagnitude) || !inRange(velocity.y, bodyLimits::kMaxMagnitude)) {
    TRACE(std::string("tried to set ") + (isX ? "x" : "y") + " velocity to NaN! val:" + numberToString(v) +
          " vel:" + numberToString(velocity.x) + "," + numberToString(velocity.y) + ownerText());
    velocity = {0, 0};
  }
  change("velocity", [&] { body->set_velocity(velocity); });
  return v;
}

void NapePhysics::reset() {
  if (!body || body->isStatic()) return;
  change("reset", [&] {
    if (initialPosition) body->set_position({initialPosition->x, initialPosition->y});
    body->set_rotation(0);
    body->set_velocity({0, 0});
    body->set_angularVel(0);
  });
  set_active(true);
  destroyed = false;
}

bool NapePhysics::set_active(bool value) {
  if (!body || value == get_active()) return value;
  if (value) {
    auto space = currentLevelSpace();
    if (!space) {
      TRACE("ERROR - no level simulator to put the body in");
      return value;
    }
    body->set_space(space);
  } else {
    body->set_space(nullptr);
  }
  return value;
}

std::string NapePhysics::ownerText() const {
  return body && !body->get_owner().empty() ? " (" + body->get_owner() + ")" : std::string();
}

bool NapePhysics::get_active() { return body && body->get_space() != nullptr; }

void NapePhysics::cleanup() {
  // The owner normally has the simulator take the body out first; one left behind would stay in the space
  // with no object to answer for it.
  if (body && body->get_space()) body->set_space(nullptr);
  body = nullptr;
  initialPosition.reset();
  unregisterCallbacks();
}

}  // namespace core
