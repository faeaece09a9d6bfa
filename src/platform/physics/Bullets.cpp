// Continuous collision for bullet bodies. The engine finds contacts only between shapes that overlap after it has
// moved the bodies, so a body that travels further in one step than its own size can jump over a thin shape.
// A bullet's position step first sweeps each of its shapes along the step's motion and moves the body only up to
// the first surface it would collide with, a little into it, so that the engine meets the contact in this step
// and solves it. Everything is read as it stood at the start of the step (the engine moves positions before it
// touches velocities or the shape index), so the order in which bodies are moved does not matter.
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

// Whether the shape is swept this step, and the box in which it looks for what it may meet: its path, grown by
// the length of its step, so that two bullets of like speed heading for each other both see the other. Built
// from the start of the step only, so every bullet answers it alike for every other.
bool reach(const cpShape* shape, double dt, cpBB& box) {
  const cpBody* body = cpShapeGetBody(shape);
  const Body& owner = ownBody(body);
  if (!owner.get_isBullet() || !owner.isDynamic() || cpBodyIsSleeping(body) || !solid(ownShape(shape))) return false;
  cpVect centre;
  double radius;
  const cpVect move = cpvmult(cpBodyGetVelocity(body), dt);
  const double length = cpvlength(move);
  // A shape that moves less than half its core in a step meets every surface it reaches: the engine sees it.
  if (!coreCircle(shape, centre, radius) || !(length > radius * 0.5) || !std::isfinite(length)) return false;
  cpBB bb = cpShapeGetBB(shape);
  bb = cpBBMerge(bb, cpBBOffset(bb, move));
  box = cpBBNew(bb.l - length, bb.b - length, bb.r + length, bb.t + length);
  return true;
}

struct BulletSweep {
  const cpShape* shape;  // the bullet's shape being swept
  cpBB box;              // where it looks
  cpVect centre;         // of the circle that stands for the shape
  double radius;
  cpVect motion;  // the body's displacement over the step
  double dt;
  double fraction;  // of the motion the body may make, lowest so far
};

// Filtered as the contact would be: sensors and fluids pass, and so does whatever the filters keep apart.
void sweepAgainst(cpShape* target, void* data) {
  auto& sweep = *static_cast<BulletSweep*>(data);
  const cpBody* them = cpShapeGetBody(target);
  const Shape& other = ownShape(target);
  if (!them || them == cpShapeGetBody(sweep.shape) || !solid(other) ||
      !ownShape(sweep.shape).get_filter()->shouldCollide(*other.get_filter()))
    return;
  cpVect start = sweep.centre, move = sweep.motion;
  if (!ownBody(them).isStatic() && !cpBodyIsSleeping(them)) {
    cpVect theirs = cpvmult(cpBodyGetVelocity(them), sweep.dt);
    cpBB box;
    // Two bullets that both sweep towards each other stop at the moment they meet; anything else makes its whole
    // step, so the bullet meets it where it ends.
    if (reach(target, sweep.dt, box) && cpBBIntersects(box, cpShapeGetBB(sweep.shape)))
      move = cpvsub(move, theirs);
    else
      start = cpvsub(start, theirs);
  }
  const double length = cpvlength(move);
  cpSegmentQueryInfo hit;
  if (!(length > 0) || !cpShapeSegmentQuery(target, start, cpvadd(start, move), sweep.radius, &hit)) return;
  // What would go less than half the core into the surface keeps its centre outside: the engine solves that
  // contact as it is, and a bullet sliding along a surface is never held back by it.
  if ((1.0 - hit.alpha) * -cpvdot(move, hit.normal) <= sweep.radius * 0.5) return;
  sweep.fraction = std::min(sweep.fraction, hit.alpha + kBulletSink / length);
}

void sweepShape(cpBody* body, cpShape* shape, void* data) {
  auto& sweep = *static_cast<BulletSweep*>(data);
  if (!reach(shape, sweep.dt, sweep.box) || !coreCircle(shape, sweep.centre, sweep.radius)) return;
  sweep.shape = shape;
  cpSpaceBBQuery(cpBodyGetSpace(body), sweep.box, CP_SHAPE_FILTER_ALL, sweepAgainst, &sweep);
}

}  // namespace

namespace detail {

// The engine's position step for a bullet body.
void integrateBullet(cpBody* body, double dt) {
  const cpVect motion = cpvmult(cpvadd(body->v, body->v_bias), dt);
  BulletSweep sweep{nullptr, {}, cpvzero, 0, motion, dt, 1.0};
  if (std::isfinite(cpvlength(motion))) cpBodyEachShape(body, sweepShape, &sweep);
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
