#pragma once
// What listeners receive: events, interaction kinds, arbiters and callback objects.
#include <memory>
#include <vector>

#include "platform/physics/Vec2.hpp"

namespace platform::physics {

class Body;
class Shape;
class Listener;
class InteractionListener;
class PreListener;
class BodyListener;
namespace detail { struct World; }

enum class CbEvent { BEGIN, ONGOING, END, SLEEP, WAKE, PRE };
enum class InteractionType { COLLISION, SENSOR, FLUID, ANY };
// ACCEPT and IGNORE hold for the contact until it ends (the handler is not asked again); the _ONCE kinds hold for
// one step and the handler is asked again at the next.
enum class PreFlag { ACCEPT, IGNORE, ACCEPT_ONCE, IGNORE_ONCE };
enum class ArbiterType { COLLISION, SENSOR, FLUID };

// One touching pair of shapes. Arbiters handed to a listener are turned to the listener's order: shape1 belongs
// to the callback's int1, and the normal points from shape1 towards shape2.
class Arbiter {
 public:
  ArbiterType get_type() const { return type_; }
  bool isCollisionArbiter() const { return type_ == ArbiterType::COLLISION; }
  bool isSensorArbiter() const { return type_ == ArbiterType::SENSOR; }
  bool isFluidArbiter() const { return type_ == ArbiterType::FLUID; }
  // The collision view of this arbiter, or null for a sensor or fluid arbiter.
  Arbiter* get_collisionArbiter() { return isCollisionArbiter() ? this : nullptr; }
  const Arbiter* get_collisionArbiter() const { return isCollisionArbiter() ? this : nullptr; }

  const std::shared_ptr<Shape>& get_shape1() const { return shape1_; }
  const std::shared_ptr<Shape>& get_shape2() const { return shape2_; }
  const std::shared_ptr<Body>& get_body1() const { return body1_; }
  const std::shared_ptr<Body>& get_body2() const { return body2_; }
  // Unit contact normal of a collision arbiter; (0, 0) for the other kinds.
  Vec2 get_normal() const { return normal_; }

  // The mixed values of the two materials. Only a pre-handler may change them (PhysicsError elsewhere); the
  // change lasts as long as the handler's answer does.
  double get_dynamicFriction() const { return dynamicFriction_; }
  double set_dynamicFriction(double value);
  double get_staticFriction() const { return staticFriction_; }
  double get_rollingFriction() const { return rollingFriction_; }
  double get_elasticity() const { return elasticity_; }
  double set_elasticity(double value);

 private:
  friend struct detail::World;
  ArbiterType type_ = ArbiterType::COLLISION;
  std::shared_ptr<Shape> shape1_, shape2_;
  std::shared_ptr<Body> body1_, body2_;
  Vec2 normal_;
  double dynamicFriction_ = 0, staticFriction_ = 0, rollingFriction_ = 0, elasticity_ = 0;
  bool writable_ = false;
  bool changed_ = false;
};

class InteractionCallback {
 public:
  CbEvent get_event() const { return event_; }
  const std::shared_ptr<InteractionListener>& get_listener() const { return listener_; }
  // int1 matches the listener's options1, int2 its options2.
  const std::shared_ptr<Body>& get_int1() const { return int1_; }
  const std::shared_ptr<Body>& get_int2() const { return int2_; }
  // The arbiters between the two bodies of the listener's kind, the one that changed the interaction first.
  const std::vector<Arbiter>& get_arbiters() const { return arbiters_; }

 private:
  friend struct detail::World;
  CbEvent event_ = CbEvent::BEGIN;
  std::shared_ptr<InteractionListener> listener_;
  std::shared_ptr<Body> int1_, int2_;
  std::vector<Arbiter> arbiters_;
};

class PreCallback {
 public:
  const std::shared_ptr<PreListener>& get_listener() const { return listener_; }
  Arbiter& get_arbiter() { return arbiter_; }
  const std::shared_ptr<Body>& get_int1() const { return int1_; }
  const std::shared_ptr<Body>& get_int2() const { return int2_; }
  // Whether the arbiter's shape1 belongs to int2. The arbiter is always turned to the listener, so this is false.
  bool get_swapped() const { return false; }

 private:
  friend struct detail::World;
  std::shared_ptr<PreListener> listener_;
  Arbiter arbiter_;
  std::shared_ptr<Body> int1_, int2_;
};

class BodyCallback {
 public:
  CbEvent get_event() const { return event_; }
  const std::shared_ptr<BodyListener>& get_listener() const { return listener_; }
  const std::shared_ptr<Body>& get_body() const { return body_; }

 private:
  friend struct detail::World;
  CbEvent event_ = CbEvent::SLEEP;
  std::shared_ptr<BodyListener> listener_;
  std::shared_ptr<Body> body_;
};

}  // namespace platform::physics
