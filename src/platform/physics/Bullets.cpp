// Continuous collision for bullet bodies. The engine finds contacts only between shapes that overlap after it has
// moved the bodies, so a body that travels further in one step than its own size can jump over a thin shape.
// A bullet's position step first sweeps each of its shapes along the step's motion, against what stays put and,
// in the motion relative to it, against every body that moves and is not a bullet, and moves the body only up to
// the first surface it would collide with, a little into it, and from there on along with what it met, so that
// the engine meets the contact at the end of this step and solves it. Everything is read as it stood at the
// start of the step (the engine moves positions before it touches velocities or the shape index, and no position
// step changes a velocity), so the order in which bodies are moved does not matter.
#include <algorithm>
#include <cmath>

#include "platform/physics/Body.hpp"
#include "platform/physics/Engine.hpp"
#include "platform/physics/Shape.hpp"

namespace platform::physics {

namespace detail { void integrateBullet(cpBody* body, double dt); }

namespace {

// How far a stopped bullet goes past the moment of impact into the surface: enough for the engine to see an
// overlap, far less than half the thinnest wall.
constexpr double kBulletSink = 0.25;

const Shape& ownShape(const cpShape* shape) { return *static_cast<const Shape*>(cpShapeGetUserData(shape)); }
const Body& ownBody(const cpBody* body) { return *static_cast<const Body*>(cpBodyGetUserData(body)); }

// The largest circle about the shape's centre that the shape holds: the circle itself, or a polygon's inscribed
// circle about its vertex mean (a corner may so sink a little deeper before the contact is solved).
bool coreCircle(const cpShape* shape, cpVect& centre, double& radius) {
  const cpBody* body = cpShapeGetBody(shape);
  if (ownShape(shape).isCircle()) {
    centre = cpBodyLocalToWorld(body, cpCircleShapeGetOffset(shape));
    radius = cpCircleShapeGetRadius(shape);
    return radius > 0;
  }
  const int n = cpPolyShapeGetCount(shape);
  if (n < 3) return false;
  cpVect mean = cpvzero;
  for (int i = 0; i < n; ++i) mean = cpvadd(mean, cpPolyShapeGetVert(shape, i));
  mean = cpvmult(mean, 1.0 / n);
  radius = INFINITY;
  for (int i = 0; i < n; ++i) {
    cpVect a = cpPolyShapeGetVert(shape, i), edge = cpvsub(cpPolyShapeGetVert(shape, (i + 1) % n), a);
    double len = cpvlength(edge);
    if (len > 0) radius = std::min(radius, std::abs(cpvcross(edge, cpvsub(mean, a))) / len);
  }
  radius += cpPolyShapeGetRadius(shape);
  centre = cpBodyLocalToWorld(body, mean);
  return radius > 0 && std::isfinite(radius);
}

bool solid(const Shape& s) { return !s.get_sensorEnabled() && !s.get_fluidEnabled(); }

// The circle that stands for a bullet's shape and its motion over the step, when the shape is swept at all. A
// shape that moves less than half its core in a step meets every surface it reaches: the engine sees it.
bool sweeps(const cpShape* shape, cpVect motion, cpVect& centre, double& radius) {
  const double length = cpvlength(motion);
  return solid(ownShape(shape)) && coreCircle(shape, centre, radius) && length > radius * 0.5 && std::isfinite(length);
}

struct BulletSweep {
  const cpShape* shape;  // the bullet's shape being swept
  cpVect centre;         // of the circle that stands for it
  double radius;
  cpVect motion;    // the body's displacement over the step
  double fraction;  // of the step, when it meets what it meets first (a little after), lowest so far
  cpVect carry;     // the displacement over the step of what it meets first
};

// Filtered as the contact would be: whatever the filters keep apart passes (sensors and fluids are left out
// before).
bool meets(const BulletSweep& sweep, const cpShape* target) {
  return ownShape(sweep.shape).get_filter()->shouldCollide(*ownShape(target).get_filter());
}

// The swept circle against a shape held where it stood at the start of the step while the bullet makes `move`,
// its motion relative to the shape. What would go less than half the core into the surface keeps its centre
// outside: the engine solves that contact as it is, and a bullet sliding along a surface is never held back.
void sweepAgainst(BulletSweep& sweep, const cpShape* target, cpVect move, cpVect carry) {
  cpSegmentQueryInfo hit;
  if (!cpShapeSegmentQuery(target, sweep.centre, cpvadd(sweep.centre, move), sweep.radius, &hit) ||
      (1.0 - hit.alpha) * -cpvdot(move, hit.normal) <= sweep.radius * 0.5)
    return;
  const double fraction = hit.alpha + kBulletSink / cpvlength(move);
  if (fraction < sweep.fraction) {
    sweep.fraction = fraction;
    sweep.carry = carry;
  }
}

// A static (or sleeping) shape whose box the path of the swept circle's centre crosses: one beside that path takes
// less than the circle's radius into it, which the engine sees with the centre still outside.
cpFloat onPath(void* data, void* targetShape, void*) {
  auto& sweep = *static_cast<BulletSweep*>(data);
  const cpShape* target = static_cast<const cpShape*>(targetShape);
  if (cpShapeGetBody(target) != cpShapeGetBody(sweep.shape) && solid(ownShape(target)) && meets(sweep, target))
    sweepAgainst(sweep, target, sweep.motion, cpvzero);
  return 1.0;
}

// A mover wider than this is looked at by every bullet, so that one long platform does not widen every look-up.
constexpr double kWideMover = 256;

// The solid shapes of the bodies that move and are not bullets, each with the box it sweeps over the step, sorted
// by left edge: built once in a step, when the first bullet needs it, from the shapes' boxes (still those of the
// start of the step) and the velocities the engine moves the bodies by (no position step changes a velocity).
// The engine's own index holds the bullets too, which in a spray of particles made a look-up in it cost more
// than the step itself. Other bullets are met by the engine's own contacts, as every pair of bodies is without
// the sweep.
void indexMovers(detail::World& w, const cpSpace* space, double dt) {
  auto& index = w.bulletMovers;
  index.stamp = w.timeStamp;
  index.narrow.clear();
  index.wide.clear();
  index.width = 0;
  const cpArray* bodies = space->dynamicBodies;
  for (int i = 0; i < bodies->num; ++i) {
    const cpBody* body = static_cast<const cpBody*>(bodies->arr[i]);
    if (body->position_func == detail::integrateBullet) continue;
    const cpVect carry = cpvmult(body->v, dt);
    for (const cpShape* shape = body->shapeList; shape; shape = shape->next) {
      if (!solid(ownShape(shape))) continue;
      const cpBB swept = cpBBMerge(shape->bb, cpBBOffset(shape->bb, carry));
      const double width = swept.r - swept.l;
      if (width > kWideMover) {
        index.wide.push_back({swept, shape, carry});
      } else {
        index.narrow.push_back({swept, shape, carry});
        index.width = std::max(index.width, width);
      }
    }
  }
  std::sort(index.narrow.begin(), index.narrow.end(),
            [](const detail::World::Mover& a, const detail::World::Mover& b) { return a.swept.l < b.swept.l; });
}

// The movers whose swept box meets the bullet's, each swept against in the bullet's motion relative to it (its
// turning is not swept).
void sweepMovers(BulletSweep& sweep, const detail::World::MoverIndex& index, cpBB reach) {
  using Mover = detail::World::Mover;
  const auto visit = [&](const Mover& m) {
    if (cpBBIntersects(m.swept, reach) && meets(sweep, m.shape))
      sweepAgainst(sweep, m.shape, cpvsub(sweep.motion, m.carry), m.carry);
  };
  const auto& narrow = index.narrow;
  auto from = std::lower_bound(narrow.begin(), narrow.end(), reach.l - index.width,
                               [](const Mover& m, double l) { return m.swept.l < l; });
  for (auto it = from; it != narrow.end() && it->swept.l <= reach.r; ++it) visit(*it);
  for (const Mover& m : index.wide) visit(m);
}

struct ShapeSweep {
  BulletSweep* sweep;
  double dt;
};

// Swept against the engine's index of static shapes along the path, and against the movers whose swept boxes
// meet its own, so the cost is in the shapes nearby.
void sweepShape(cpBody* body, cpShape* shape, void* data) {
  auto& [sweep, dt] = *static_cast<ShapeSweep*>(data);
  if (!sweeps(shape, sweep->motion, sweep->centre, sweep->radius)) return;
  sweep->shape = shape;
  cpSpace* space = cpBodyGetSpace(body);
  cpSpatialIndexSegmentQuery(space->staticShapes, sweep, sweep->centre, cpvadd(sweep->centre, sweep->motion), 1.0,
                             onPath, sweep);
  auto& w = *static_cast<detail::World*>(cpSpaceGetUserData(space));
  if (w.bulletMovers.stamp != w.timeStamp) indexMovers(w, space, dt);
  if (w.bulletMovers.narrow.empty() && w.bulletMovers.wide.empty()) return;
  const cpBB bb = cpShapeGetBB(shape);
  sweepMovers(*sweep, w.bulletMovers, cpBBMerge(bb, cpBBOffset(bb, sweep->motion)));
}

}  // namespace

namespace detail {

// The engine's position step for a bullet body: up to the first contact, and from there on along with what it
// met, so that the engine finds the two touching at the end of the step.
void integrateBullet(cpBody* body, double dt) {
  const cpVect motion = cpvmult(cpvadd(body->v, body->v_bias), dt);
  BulletSweep sweep{nullptr, cpvzero, 0, motion, 1.0, cpvzero};
  ShapeSweep each{&sweep, dt};
  if (ownBody(body).isDynamic()) cpBodyEachShape(body, sweepShape, &each);
  const double fraction = std::clamp(sweep.fraction, 0.0, 1.0);
  if (fraction < 1) body->p = cpvadd(body->p, cpvmult(sweep.carry, 1.0 - fraction));
  cpBodyUpdatePosition(body, dt * fraction);
}

}  // namespace detail

bool Body::set_isBullet(bool value) {
  if (value != isBullet_) {
    isBullet_ = value;
    cpBodySetPositionUpdateFunc(cp_, value ? detail::integrateBullet : cpBodyUpdatePosition);
  }
  return isBullet_;
}

}  // namespace platform::physics
