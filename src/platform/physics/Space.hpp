#pragma once
// The physics world: bodies, listeners, the step, and queries. Pixels, y down, radians, seconds.
//
// Where this layer, on Chipmunk2D, behaves differently from the engine the game was first made with (each point
// is pinned by a test under tests/physics, most of them in DifferencesTest.cpp):
// - Friction: the solver has one Coulomb coefficient per contact, the geometric mean sqrt(a × b) of the two
//   shapes' dynamic frictions. Static friction is stored and reported (materials, arbiters) but does not hold a
//   resting body any harder than the dynamic friction does.
// - Rolling friction acts on contacts that involve a circle, after the solver: the relative spin of the two
//   bodies loses at most sqrt(a × b) × normal impulse × rolling radius per step (RollingFriction.hpp), so the
//   contact's friction turns it into lost speed one step later.
// - Elasticity of a contact is the mean (a + b) / 2 of the two shapes' elasticities; above 1 adds energy.
// - Bullets: a bullet that moves further in a step than half its size is swept against the shapes of static
//   bodies, and in its motion relative to them against those of moving bodies that are not bullets (held at their
//   start-of-step turn), as a circle (a polygon as its inscribed circle, its turning not swept); it is stopped
//   just inside the first and carried on with it to the end of the step. Two bullets meet only in the contacts
//   the engine finds after the step, as every body that is not a bullet does: one can pass through the other.
// - Sleeping: a body that touches something sleeps once it and everything it touches have stayed for 0.5 s below
//   the speed gravity adds in one step (10 px/s for gravity 300 at 1/30 s); a body touching nothing sleeps only
//   below 0.2 px/s and 0.05 rad/s, and one under a standing force or torque never does. A body that falls asleep
//   is stopped (velocities 0). SLEEP and WAKE events are found by polling after each step and arrive at its end.
// - Listeners run at the end of the step, not during it (pre-listeners excepted). Arbiters are turned to the
//   listener: shape1 belongs to int1 and the normal points from int1 towards int2, so PreCallback::swapped is
//   always false.
// - Drag: every step multiplies linear velocities by exp(−worldLinearDrag × dt) and angular ones by
//   exp(−worldAngularDrag × dt), which stays stable for any drag (60 at 1/30 s leaves 13.5 % per step).
// - Iterations: the engine has one solver iteration count (the velocity iterations); position iterations are
//   accepted and ignored.
// - Static bodies may be moved and turned inside a space (their shapes are re-indexed, bodies resting on them
//   wake) instead of refusing.
// - A dynamic body without shapes is simulated as a point of mass 1 that does not turn (reading its mass is still
//   an error).
// - A circle scaled unequally stays a circle whose radius is scaled by sqrt(|sx × sy|).
// - Marching squares returns outer outlines only: a hole in a traced region is filled.
// - A speed above 1e7 px/s (or spin above 1e5 rad/s) is clamped, so a runaway body never turns the engine's
//   numbers into infinities; coordinates beyond ±1e15 px are refused like NaN.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/physics/Body.hpp"
#include "platform/physics/InteractionFilter.hpp"
#include "platform/physics/Listener.hpp"
#include "platform/physics/Vec2.hpp"

namespace platform::physics {

namespace detail { struct World; }

// A ray from origin along direction (any length but 0), hitting up to maxDistance pixels away.
struct Ray {
  Vec2 origin;
  Vec2 direction;
  double maxDistance = 1.0e300;

  Ray() = default;
  Ray(Vec2 origin_, Vec2 direction_, double maxDistance_ = 1.0e300)
      : origin(origin_), direction(direction_), maxDistance(maxDistance_) {}
};

struct RayResult {
  std::shared_ptr<Shape> shape;
  double distance = 0;  // pixels from the ray's origin
  Vec2 normal;          // surface normal at the hit, pointing out of the shape
  bool inner = false;   // the ray started inside the shape and this is where it leaves it
};

using RayResultList = std::vector<RayResult>;
using BodyList = std::vector<std::shared_ptr<Body>>;

class Space : public std::enable_shared_from_this<Space> {
 public:
  explicit Space(Vec2 gravity = {});
  ~Space();
  Space(const Space&) = delete;
  Space& operator=(const Space&) = delete;

  // Pixels per second squared; bodies fall at this rate whatever their mass (scaled by their gravMass).
  Vec2 get_gravity() const;
  Vec2 set_gravity(Vec2 value);
  // Per-second drag on every dynamic body from the next step on (see above); NaN and negative values are
  // refused (PhysicsError).
  double get_worldLinearDrag() const;
  double set_worldLinearDrag(double value);
  double get_worldAngularDrag() const;
  double set_worldAngularDrag(double value);

  // One step of deltaTime seconds. A deltaTime that is not strictly positive, or a step from inside a step, is an
  // engine error (PhysicsError). Listeners run at the end of the step; an exception from a handler leaves the
  // step after the engine has finished it.
  void step(double deltaTime, int velocityIterations = 10, int positionIterations = 10);
  std::uint64_t get_timeStamp() const;  // steps taken
  double get_elapsedTime() const;       // seconds stepped
  bool isStepping() const;

  // Bodies in the order they joined the space.
  const BodyList& get_bodies() const { return bodies_; }
  ListenerList& get_listeners() { return listeners_; }
  const ListenerList& get_listeners() const { return listeners_; }
  // Takes every body out of the space, without END events; listeners stay.
  void clear();

  // Ray casts. With inner false a shape the ray starts inside is skipped; with inner true the point where the ray
  // leaves it is reported. A filter keeps the shapes whose collision group and mask pass against it; without a
  // filter every shape counts, ghosts and sensors too. Bad rays are engine errors (PhysicsError).
  std::optional<RayResult> rayCast(const Ray& ray, bool inner = false, const InteractionFilter* filter = nullptr);
  // Every shape crossed, one result each, nearest first (equal distances by shape creation order); results are
  // appended to output.
  RayResultList& rayMultiCast(const Ray& ray, bool inner, const InteractionFilter* filter, RayResultList& output);
  RayResultList rayMultiCast(const Ray& ray, bool inner = false, const InteractionFilter* filter = nullptr);

  // Body queries; each body once, in the order the bodies joined the space; appended to output. Without
  // containment a body counts when one of its shapes overlaps the area; with it, when all of them lie inside.
  BodyList& bodiesInCircle(Vec2 position, double radius, bool containment, const InteractionFilter* filter,
                           BodyList& output);
  BodyList bodiesInCircle(Vec2 position, double radius, bool containment = false,
                          const InteractionFilter* filter = nullptr);
  // strict: exact shape tests; otherwise the shapes' bounding boxes stand in for them.
  BodyList& bodiesInAABB(const AABB& aabb, bool containment, bool strict, const InteractionFilter* filter,
                         BodyList& output);
  BodyList bodiesInAABB(const AABB& aabb, bool containment = false, bool strict = true,
                        const InteractionFilter* filter = nullptr);

 private:
  friend class Body;
  friend class Shape;
  friend class ListenerList;
  friend struct detail::World;

  std::unique_ptr<detail::World> world_;
  BodyList bodies_;
  ListenerList listeners_;
};

}  // namespace platform::physics
