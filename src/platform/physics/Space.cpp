/*
 * Forwards settings and steps to the World it owns and answers ray, circle and box queries. A
 * query checks its arguments, refuses to run during a step, lets the engine gather candidates and
 * then judges these more exactly. Ray hits are collected by a callback and sorted by distance;
 * area queries go through collectBodies, which turns shapes into distinct bodies in a fixed order.
 * The overloads with an output argument append to it and leave earlier entries alone.
 */
#include "platform/physics/Space.hpp"

#include <algorithm>
#include <cmath>

#include "platform/physics/Engine.hpp"
#include "platform/physics/PhysicsError.hpp"

namespace platform::physics {

using detail::fromCp;
using detail::toCp;

namespace {

constexpr double kFarRay = 1.0e9;  // longest segment handed to the engine for an unbounded ray

// Queries leave no state in the engine, so their points and sizes may go as far as any magnitude.
void checkPoint(Vec2 p, const char* what) { guard::vec(p, limits::kMaxMagnitude, {}, what); }

// No filter lets every shape through.
bool passes(const InteractionFilter* filter, const Shape& shape) {
  return !filter || filter->shouldCollide(*shape.get_filter());
}

// Carries one cast through the engine's void pointer. a and b are the ends of the segment and dir
// its unit direction; the engine reports hits as a fraction of the segment, and length turns that
// into a distance.
struct RayContext {
  const InteractionFilter* filter;
  RayResultList* out;
  double length;
  bool inner;
  cpVect a, b, dir;
};

// The pieces of a concave polygon meet inside it: a piece's hit counts only where the ray crosses the outline of
// the whole, and a ray that starts inside the whole skips it, or with inner casts finds where it leaves it.
void collectPieceRay(RayContext& ctx, Shape& s, cpShape* piece, cpVect normal, cpFloat alpha) {
  // A small step along the ray, used to test the points just before and just after a crossing.
  const cpVect step = cpvmult(ctx.dir, 1e-6);
  if (s.contains(fromCp(ctx.a))) {
    cpPointQueryInfo point;
    cpSegmentQueryInfo exit;
    // Casting backwards from b makes the exit the first surface met, so b must lie outside the
    // piece. The fraction counts from b: 0.7 on a ray of length 100 is an exit at distance 30. If
    // the point just past the exit is still inside the whole, this is a seam and is passed over.
    if (ctx.inner && cpShapePointQuery(piece, ctx.b, &point) >= 0 && cpShapeSegmentQuery(piece, ctx.b, ctx.a, 0.0, &exit) &&
        !s.contains(fromCp(cpvadd(exit.point, step))))
      ctx.out->push_back({s.shared_from_this(), (1.0 - exit.alpha) * ctx.length, fromCp(exit.normal), true});
    return;
  }
  const cpVect hit = cpvlerp(ctx.a, ctx.b, alpha);
  // A true entry has the outside just before it and the inside just after it; a seam has the
  // inside on both sides.
  if (s.contains(fromCp(cpvsub(hit, step))) || !s.contains(fromCp(cpvadd(hit, step)))) return;
  ctx.out->push_back({s.shared_from_this(), alpha * ctx.length, fromCp(normal), false});
}

// The engine reports a shape that holds the ray's start as a hit at distance 0; such a shape is skipped, or with
// inner casts reported where the ray leaves it.
void collectRay(cpShape* shape, cpVect, cpVect normal, cpFloat alpha, void* data) {
  auto& ctx = *static_cast<RayContext*>(data);
  Shape* s = static_cast<Shape*>(cpShapeGetUserData(shape));
  if (!passes(ctx.filter, *s)) return;
  if (s->pieceCount() > 1) return collectPieceRay(ctx, *s, shape, normal, alpha);
  cpPointQueryInfo point;
  // The start lies strictly inside. The exit is found with the same backward cast as for pieces,
  // but without a seam test, as a single piece has none.
  if (cpShapePointQuery(shape, ctx.a, &point) < 0) {
    cpSegmentQueryInfo exit;
    if (ctx.inner && cpShapePointQuery(shape, ctx.b, &point) >= 0 && cpShapeSegmentQuery(shape, ctx.b, ctx.a, 0.0, &exit))
      ctx.out->push_back({s->shared_from_this(), (1.0 - exit.alpha) * ctx.length, fromCp(exit.normal), true});
    return;
  }
  if (alpha <= 0) {
    // Starting on the surface: a hit only when the ray goes in.
    if (cpShapePointQuery(shape, cpvadd(ctx.a, cpvmult(ctx.dir, 1e-6)), &point) >= 0) return;
  }
  ctx.out->push_back({s->shared_from_this(), alpha * ctx.length, fromCp(normal), false});
}

void collectShape(cpShape* shape, void* data) { static_cast<std::vector<cpShape*>*>(data)->push_back(shape); }

}  // namespace

Space::Space(Vec2 gravity) : world_(std::make_unique<detail::World>(*this)), listeners_(*this) {
  set_gravity(gravity);
}

// The world is emptied while the space is still whole. Listeners can outlive it, so their back
// pointers are cleared.
Space::~Space() {
  world_->clearAll();
  for (auto& l : listeners_.listeners_) l->space_ = nullptr;
}

Vec2 Space::get_gravity() const { return fromCp(cpSpaceGetGravity(world_->cp)); }

Vec2 Space::set_gravity(Vec2 value) {
  guard::vec(value, limits::kMaxMagnitude, {}, "Space::gravity");
  cpSpaceSetGravity(world_->cp, toCp(value));
  // Bodies resting under the old gravity must feel the new one.
  for (auto& b : bodies_)
    if (b->isDynamic()) cpBodyActivate(b->cp_);
  return value;
}

double Space::get_worldLinearDrag() const { return world_->linearDrag; }

double Space::set_worldLinearDrag(double value) {
  guard::notNegative(value, "Space::worldLinearDrag", limits::kMaxMagnitude);
  return world_->linearDrag = value;
}

double Space::get_worldAngularDrag() const { return world_->angularDrag; }

double Space::set_worldAngularDrag(double value) {
  guard::notNegative(value, "Space::worldAngularDrag", limits::kMaxMagnitude);
  return world_->angularDrag = value;
}

// The position iteration count is accepted but has no effect.
void Space::step(double deltaTime, int velocityIterations, int /*positionIterations*/) {
  world_->step(deltaTime, velocityIterations);
}

std::uint64_t Space::get_timeStamp() const { return world_->timeStamp; }
double Space::get_elapsedTime() const { return world_->elapsed; }
bool Space::isStepping() const { return world_->stepping; }

// Refused during a step, when the engine is still walking the bodies and contacts this would
// remove.
void Space::clear() {
  if (world_->locked()) throw PhysicsError("Error: Space::clear cannot be called during a space step");
  world_->clearAll();
}

std::optional<RayResult> Space::rayCast(const Ray& ray, bool inner, const InteractionFilter* filter) {
  RayResultList hits;
  rayMultiCast(ray, inner, filter, hits);
  if (hits.empty()) return std::nullopt;
  // The list is sorted, so its front is the nearest hit. The cast still gathers all hits along the
  // ray first.
  return std::move(hits.front());
}

RayResultList Space::rayMultiCast(const Ray& ray, bool inner, const InteractionFilter* filter) {
  RayResultList out;
  rayMultiCast(ray, inner, filter, out);
  return out;
}

RayResultList& Space::rayMultiCast(const Ray& ray, bool inner, const InteractionFilter* filter,
                                   RayResultList& output) {
  checkPoint(ray.origin, "Ray::origin");
  if (std::isnan(ray.maxDistance)) throw PhysicsError("Error: maxDistance cannot be NaN");
  Vec2 dir = ray.direction;
  // Besides zero and non-finite directions, this catches one that is not zero but whose normalised
  // form is.
  if (!dir.isFinite() || dir.get_lengthSq() == 0 || dir.normalised().get_lengthSq() == 0)
    throw PhysicsError("Error: Ray::direction is degenerate");
  if (world_->locked()) throw PhysicsError("Error: Space queries cannot run during a space step");
  // Zero or a negative reach finds nothing, but the arguments have been checked by then.
  if (!(ray.maxDistance > 0)) return output;
  dir = dir.normalised();
  // Keeps b finite when maxDistance is infinite.
  double length = std::min(ray.maxDistance, kFarRay);
  cpVect a = toCp(ray.origin);
  cpVect b = toCp(ray.origin + dir * length);
  // Marks where this cast's hits begin; sorting and removal below stay behind it.
  std::size_t first = output.size();
  RayContext ctx{filter, &output, length, inner, a, b, toCp(dir)};
  cpSpaceSegmentQuery(world_->cp, a, b, 0.0, CP_SHAPE_FILTER_ALL, collectRay, &ctx);
  std::sort(output.begin() + static_cast<std::ptrdiff_t>(first), output.end(), [](const RayResult& x, const RayResult& y) {
    // Equal distances are ordered by shape id, so the result does not depend on the order in which
    // the engine visits shapes.
    if (x.distance != y.distance) return x.distance < y.distance;
    return x.shape->get_id() < y.shape->get_id();
  });
  // A concave polygon is one shape: its nearest entry (or exit) only.
  for (std::size_t i = first; i < output.size();) {
    bool again = false;
    // Entries and exits are compared separately. As the hits are sorted, the one kept is the
    // nearest; erasing moves the next hit into place i, so i stays put.
    if (output[i].shape->pieceCount() > 1)
      for (std::size_t j = first; j < i && !again; ++j)
        again = output[j].shape == output[i].shape && output[j].inner == output[i].inner;
    if (again) output.erase(output.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
  return output;
}

// Gives each matching body once. Without containment one hit is enough, and a body is stamped on
// its first hit, so a miss leaves its other shapes a chance. With containment the first candidate
// settles the body: its shapes that pass the filter are all tested, including those the engine did
// not list, and one outside rules it out.
template <class Hit, class Inside>
void detail::World::collectBodies(const std::vector<cpShape*>& candidates, const InteractionFilter* filter,
                                  bool containment, Hit&& hit, Inside&& inside, BodyList& output) {
  // A new number per query makes the marks of earlier queries stale without having to reset them
  // on the bodies.
  const std::uint64_t stamp = ++queryStamp;
  auto& found = scratchBodies;
  found.clear();
  for (cpShape* shape : candidates) {
    Shape* s = static_cast<Shape*>(cpShapeGetUserData(shape));
    Body* body = s->body_;
    if (body->queryStamp_ == stamp || !passes(filter, *s)) continue;
    if (!containment) {
      if (hit(shape)) {
        body->queryStamp_ = stamp;
        found.push_back(body);
      }
      continue;
    }
    body->queryStamp_ = stamp;
    bool all = true;
    for (const auto& other : body->shapes_)
      if (passes(filter, *other) && !inside(*other)) {
        all = false;
        break;
      }
    if (all) found.push_back(body);
  }
  // The engine lists candidates in the order of its spatial index; sorting by spaceOrder_ makes
  // the result independent of that.
  std::sort(found.begin(), found.end(), [](Body* x, Body* y) { return x->spaceOrder_ < y->spaceOrder_; });
  for (Body* b : found) output.push_back(b->shared_from_this());
}

BodyList Space::bodiesInCircle(Vec2 position, double radius, bool containment, const InteractionFilter* filter) {
  BodyList out;
  bodiesInCircle(position, radius, containment, filter, out);
  return out;
}

BodyList& Space::bodiesInCircle(Vec2 position, double radius, bool containment, const InteractionFilter* filter,
                                BodyList& output) {
  checkPoint(position, "bodiesInCircle position");
  guard::notNegative(radius, "bodiesInCircle radius", limits::kMaxMagnitude);
  auto& w = *world_;
  if (w.locked()) throw PhysicsError("Error: Space queries cannot run during a space step");
  cpVect centre = toCp(position);
  // This buffer is shared by the area queries, so its contents last until the next one.
  auto& candidates = w.scratchShapes;
  candidates.clear();
  cpSpaceBBQuery(w.cp, cpBBNewForCircle(centre, radius), CP_SHAPE_FILTER_ALL, collectShape, &candidates);
  auto inside = [&](const Shape& s) {
    if (s.isCircle()) {
      const cpShape* shape = s.cp_;
      cpVect c = cpBodyLocalToWorld(cpShapeGetBody(shape), cpCircleShapeGetOffset(shape));
      // The far side of the circle must be within reach: centres 3 apart and a shape of radius 2
      // just fit a query radius of 5.
      return cpvdist(c, centre) + cpCircleShapeGetRadius(shape) <= radius;
    }
    bool all = true;
    s.forEachPiece([&](const cpShape* shape) {
      // A piece is convex, so it lies inside the circle when its vertices do.
      for (int i = 0, n = cpPolyShapeGetCount(shape); all && i < n; ++i)
        all = cpvdist(cpBodyLocalToWorld(cpShapeGetBody(shape), cpPolyShapeGetVert(shape, i)), centre) <= radius;
    });
    return all;
  };

  w.collectBodies(
      candidates, filter, containment,
      [&](cpShape* shape) {
        cpPointQueryInfo info;
        // Negative inside the shape, so a centre within it counts at any radius, even 0. A shape
        // that merely touches the circle from outside does not.
        return cpShapePointQuery(shape, centre, &info) < radius;
      },
      inside, output);
  return output;
}

BodyList Space::bodiesInAABB(const AABB& aabb, bool containment, bool strict, const InteractionFilter* filter) {
  BodyList out;
  bodiesInAABB(aabb, containment, strict, filter, out);
  return out;
}

BodyList& Space::bodiesInAABB(const AABB& aabb, bool containment, bool strict, const InteractionFilter* filter,
                              BodyList& output) {
  checkPoint({aabb.x, aabb.y}, "AABB position");
  checkPoint({aabb.width, aabb.height}, "AABB size");
  auto& w = *world_;
  if (w.locked()) throw PhysicsError("Error: Space queries cannot run during a space step");
  // A box of negative size matches nothing; one of zero size is still looked up.
  if (aabb.width < 0 || aabb.height < 0) return output;
  cpBB box = cpBBNew(aabb.x, aabb.y, aabb.x + aabb.width, aabb.y + aabb.height);
  auto& candidates = w.scratchShapes;
  candidates.clear();
  cpSpaceBBQuery(w.cp, box, CP_SHAPE_FILTER_ALL, collectShape, &candidates);
  // Strict matters for overlap alone: a box that holds a shape's bounds holds the shape too.
  if (strict && !containment) {
    // Corners in positive winding, as the raw setter takes them without building a hull. They are
    // world coordinates already, hence the identity transform below.
    cpVect corners[4] = {cpv(box.l, box.b), cpv(box.r, box.b), cpv(box.r, box.t), cpv(box.l, box.t)};
    cpPolyShapeSetVertsRaw(w.queryBox, 4, corners);
    cpShapeUpdate(w.queryBox, cpTransformIdentity);
  }
  w.collectBodies(
      candidates, filter, containment,
      [&](cpShape* shape) {
        // Without strict the bounds decide, so a thin diagonal polygon can match a box in an empty
        // corner of its bounds; strict tests the real outlines.
        return strict ? cpShapesCollide(shape, w.queryBox).count > 0 : cpBBIntersects(cpShapeGetBB(shape), box);
      },
      [&](const Shape& other) {
        bool all = true;
        // Bounds are worked out afresh from the body's current position before they are compared.
        other.forEachPiece([&](cpShape* piece) { all = all && cpBBContainsBB(box, cpShapeCacheBB(piece)); });
        return all;
      },
      output);
  return output;
}

}  // namespace platform::physics
