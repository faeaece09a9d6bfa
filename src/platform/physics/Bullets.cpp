// Continuous collision for bullet bodies. The engine finds contacts only between shapes that overlap after it has
// moved the bodies, so a body that travels further in one step than its own size can jump over a thin shape.
// A bullet's position step first sweeps each of its shapes along the step's motion and moves the body only up to
// the first static surface it would collide with, a little into it, so that the engine meets the contact in this
// step and solves it. Everything is read as it stood at the start of the step
// (the engine moves positions before it touches velocities or the shape index).
#include <algorithm>
#include <cmath>

#include "platform/physics/Body.hpp"
#include "platform/physics/Engine.hpp"
#include "platform/physics/Shape.hpp"

namespace platform::physics {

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
  double fraction;  // of the motion the body may make, lowest so far
};

// A static shape whose box the path of the swept circle's centre crosses (one beside that path takes less than the
// circle's radius into it: the engine sees that contact with the centre still outside). Filtered as the contact
// would be: sensors and fluids pass, and so does whatever the filters keep apart.
cpFloat onPath(void* data, void* targetShape, void*) {
  auto& sweep = *static_cast<BulletSweep*>(data);
  const cpShape* target = static_cast<const cpShape*>(targetShape);
  const Shape& other = ownShape(target);
  cpSegmentQueryInfo hit;
  if (cpShapeGetBody(target) == cpShapeGetBody(sweep.shape) || !solid(other) ||
      !ownShape(sweep.shape).get_filter()->shouldCollide(*other.get_filter()) ||
      !cpShapeSegmentQuery(target, sweep.centre, cpvadd(sweep.centre, sweep.motion), sweep.radius, &hit))
    return 1.0;
  // What would go less than half the core into the surface keeps its centre outside: the engine solves that
  // contact as it is, and a bullet sliding along a surface is never held back by it.
  if ((1.0 - hit.alpha) * -cpvdot(sweep.motion, hit.normal) <= sweep.radius * 0.5) return 1.0;
  sweep.fraction = std::min(sweep.fraction, hit.alpha + kBulletSink / cpvlength(sweep.motion));
  return 1.0;
}

// Swept against the engine's index of static shapes only. Bodies that move are met by the engine's own contacts,
// as without the sweep: looking them up for every bullet in every step cost three times the step itself for a
// burst of particles.
void sweepShape(cpBody* body, cpShape* shape, void* data) {
  auto& sweep = *static_cast<BulletSweep*>(data);
  if (!sweeps(shape, sweep.motion, sweep.centre, sweep.radius)) return;
  sweep.shape = shape;
  cpSpatialIndexSegmentQuery(cpBodyGetSpace(body)->staticShapes, &sweep, sweep.centre,
                             cpvadd(sweep.centre, sweep.motion), 1.0, onPath, &sweep);
}

}  // namespace

namespace detail {

// The engine's position step for a bullet body.
void integrateBullet(cpBody* body, double dt) {
  const cpVect motion = cpvmult(cpvadd(body->v, body->v_bias), dt);
  BulletSweep sweep{nullptr, cpvzero, 0, motion, 1.0};
  if (ownBody(body).isDynamic()) cpBodyEachShape(body, sweepShape, &sweep);
  cpBodyUpdatePosition(body, dt * std::clamp(sweep.fraction, 0.0, 1.0));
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
