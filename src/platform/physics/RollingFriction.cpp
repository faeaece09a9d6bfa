/*
 * Walks the contacts left by the solve and writes the new spins straight into the engine's bodies.
 * Contacts are handled one after another, so a body with several of them brings the spin left by
 * one into the next.
 */
#include "platform/physics/RollingFriction.hpp"

#include <cmath>

#include "platform/physics/Engine.hpp"
#include "platform/physics/Material.hpp"

namespace platform::physics::detail {

namespace {

double circleRadius(const cpShape* shape) {
  return shape->klass->type == CP_CIRCLE_SHAPE ? cpCircleShapeGetRadius(shape) : 0.0;
}

double rollingRadius(const cpShape* a, const cpShape* b) {
  double ra = circleRadius(a), rb = circleRadius(b);
  // Radii 2 and 6 roll like one of 12 / 8 = 1.5; with a single circle the other radius is 0 and
  // drops out.
  if (ra > 0 && rb > 0) return ra * rb / (ra + rb);
  return ra > 0 ? ra : rb;
}

}  // namespace

void resistRolling(cpSpace* space) {
  const cpArray* arbiters = space->arbiters;
  for (int i = 0; i < arbiters->num; ++i) {
    auto* arb = static_cast<cpArbiter*>(arbiters->arr[i]);
    double radius = rollingRadius(arb->a, arb->b);
    if (!(radius > 0)) continue;
    const World::Contact* c = World::contactOf(arb);
    if (!c || c->kind != ArbiterType::COLLISION) continue;
    double product = c->shapeA->get_material()->get_rollingFriction() * c->shapeB->get_material()->get_rollingFriction();
    if (product == 0) continue;
    cpBody* a = arb->body_a;
    cpBody* b = arb->body_b;
    // A body that cannot turn has an inverse moment of 0; if neither can, there is nothing to
    // slow.
    double k = a->i_inv + b->i_inv;
    if (!(k > 0)) continue;
    double normalImpulse = 0;
    for (int j = 0; j < arb->count; ++j) normalImpulse += arb->contacts[j].jnAcc;
    if (!(normalImpulse > 0)) continue;
    double limit = std::sqrt(product) * normalImpulse * radius;
    // Impulse that would equalise the spins. With spins 6 and 0 and inverse moments 0.5 and 0, it
    // is 12; a limit of 4 takes 4 * 0.5 = 2 off the first, leaving 4.
    double stop = (a->w - b->w) / k;
    if (std::abs(stop) <= limit) {
      // Enough to stop the rolling: both turn at the spin they share, exactly, so rounding cannot reverse it.
      double shared = (a->w * b->i_inv + b->w * a->i_inv) / k;
      if (a->i_inv > 0) a->w = shared;
      if (b->i_inv > 0) b->w = shared;
      continue;
    }
    double impulse = stop > 0 ? limit : -limit;
    if (a->i_inv > 0) a->w -= impulse * a->i_inv;
    if (b->i_inv > 0) b->w += impulse * b->i_inv;
  }
}

}  // namespace platform::physics::detail
