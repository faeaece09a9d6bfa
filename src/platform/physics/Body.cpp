/*
 * Wraps one Chipmunk body and keeps beside it what the engine does not hold in the same form: the
 * real mass, the exact origin, the gravity mode, and the lasting force and torque. Setters for
 * numbers and vectors check the value before they write it. Changes of shapes, type or rotation
 * lock go through updateMass(), which rebuilds mass, centre and moment from the shapes and ends in
 * updateGravity(). Changes that would upset a running step are refused while the space's world is
 * locked.
 */
#include "platform/physics/Body.hpp"

#include <algorithm>
#include <cmath>

#include "platform/physics/Engine.hpp"
#include "platform/physics/Limits.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Space.hpp"

namespace platform::physics {

using detail::fromCp;
using detail::toCp;

namespace {

cpBodyType engineType(BodyType t) {
  switch (t) {
    case BodyType::STATIC: return CP_BODY_TYPE_STATIC;
    case BodyType::KINEMATIC: return CP_BODY_TYPE_KINEMATIC;
    case BodyType::DYNAMIC: break;
  }
  return CP_BODY_TYPE_DYNAMIC;
}

const char* typeName(BodyType t) {
  switch (t) {
    case BodyType::STATIC: return "static";
    case BodyType::KINEMATIC: return "kinematic";
    case BodyType::DYNAMIC: break;
  }
  return "dynamic";
}

// NaN is caught first because std::clamp would hand it back; infinities end at the limit.
double clampAbs(double v, double limit) { return std::isnan(v) ? 0.0 : std::clamp(v, -limit, limit); }

}  // namespace

Body::Body(BodyType type, Vec2 position) : id_(detail::nextId()), type_(type) {
  // Checked before the engine body exists: a constructor that throws runs no destructor, so
  // nothing would free cp_.
  guard::point(position);
  // A dynamic body starts with a placeholder mass of 1 and a moment that forbids turning, until
  // updateMass() puts in the shapes' values.
  cp_ = type == BodyType::STATIC      ? cpBodyNewStatic()
        : type == BodyType::KINEMATIC ? cpBodyNewKinematic()
                                      : cpBodyNew(1.0, INFINITY);
  cpBodySetUserData(cp_, this);
  cpBodySetVelocityUpdateFunc(cp_, detail::World::integrateVelocity);
  cpBodySetPosition(cp_, toCp(position));
  posCache_ = position;
  posCacheValid_ = true;
}

Body::~Body() {
  // Shapes are shared and may outlive the body, so they are unbound before the engine body they
  // point to is freed.
  for (auto& s : shapes_) {
    s->bindBody(nullptr);
    s->body_ = nullptr;
  }
  cpBodyFree(cp_);
}

void Body::checkUnlocked(const char* what) const {
  if (space_ && space_->world_->locked())
    throw PhysicsError(std::string("Error: ") + what + " cannot be changed during a space step");
}

// Pairs the position cache with the world's time; 0 stands for being outside a space.
std::uint64_t Body::stamp() const { return space_ ? space_->world_->timeStamp : 0; }

BodyType Body::set_type(BodyType type) {
  if (type == type_) return type_;
  checkUnlocked("Body::type");
  // The engine zeroes both velocities when a body stops being dynamic, so they are saved here and
  // put back for a change to kinematic.
  cpVect v = cp_->v;
  cpFloat w = cp_->w;
  bool fromStatic = type_ == BodyType::STATIC;
  // Must run while the engine still sees the body as static, since cpBodyActivateStatic accepts no
  // other type. It wakes the bodies that sleep against it.
  if (space_ && fromStatic) cpBodyActivateStatic(cp_, nullptr);
  cpBodySetType(cp_, engineType(type));
  type_ = type;
  if (type == BodyType::KINEMATIC && !fromStatic) {
    cp_->v = v;
    cp_->w = w;
  }
  // Needs the new type_ already in place: only a dynamic body is given a mass and moment, and the
  // engine has dropped the old ones.
  updateMass();
  if (space_) {
    cpBodyActivate(cp_);
    cpSpaceReindexShapesForBody(space_->world_->cp, cp_);
  }
  return type_;
}

std::shared_ptr<Space> Body::get_space() const { return space_ ? space_->weak_from_this().lock() : nullptr; }

void Body::set_space(const std::shared_ptr<Space>& space) {
  if (space.get() == space_) return;
  checkUnlocked("Body::space");
  if (space && space->world_->locked()) throw PhysicsError("Error: Body::space cannot be changed during a space step");
  // Taken before the old space lets go: a body not held by a shared_ptr is refused with nothing
  // changed, and `self` keeps the body alive between the two spaces.
  auto self = weak_from_this().lock();
  if (!self) throw PhysicsError("Error: a Body must be made with std::make_shared to join a space");
  if (space_) space_->world_->removeBody(*this);
  if (space) space->world_->addBody(self);
}

Vec2 Body::get_position() const {
  // Steps do not move a static body, so its cached origin needs no time check; for the others the
  // cache holds only at the time it was written.
  if (posCacheValid_ && (type_ == BodyType::STATIC || posCacheStamp_ == stamp())) return posCache_;
  return fromCp(cpBodyGetPosition(cp_));
}

Vec2 Body::set_position(Vec2 value) {
  // Where the engine already moved the body is accepted, even past the range a caller may give.
  if (value == get_position()) return value;
  guard::point(value, owner_);
  checkUnlocked("Body::position");
  cpBodySetPosition(cp_, toCp(value));
  posCache_ = value;
  posCacheValid_ = true;
  posCacheStamp_ = stamp();
  reindex();
  return value;
}

double Body::get_rotation() const { return cpBodyGetAngle(cp_); }

double Body::set_rotation(double value) {
  guard::number(value, "Body::rotation", limits::kMaxAngle, owner_);
  if (value == get_rotation()) return value;
  checkUnlocked("Body::rotation");
  // The engine turns a body about its centre of mass, which moves the origin. With the centre at
  // (10, 0) and the origin at (0, 0), a quarter turn would put the origin at (10, -10), so it is
  // read first and written back.
  Vec2 pos = get_position();
  cpBodySetAngle(cp_, value);
  cpBodySetPosition(cp_, toCp(pos));  // turn about the origin, not the centre of mass
  posCache_ = pos;
  posCacheValid_ = true;
  posCacheStamp_ = stamp();
  reindex();
  return value;
}

Vec2 Body::get_velocity() const { return fromCp(cpBodyGetVelocity(cp_)); }

// The comparison comes before the static check, so giving a static body its present zero velocity
// is accepted. Components beyond kMaxSpeed are capped, but the value asked for is what is
// returned.
Vec2 Body::set_velocity(Vec2 value) {
  guard::vec(value, limits::kMaxMagnitude, owner_);
  if (value == get_velocity()) return value;
  if (type_ == BodyType::STATIC) throw PhysicsError("Error: a static Body cannot be given a velocity");
  cpBodySetVelocity(cp_, cpv(clampAbs(value.x, detail::kMaxSpeed), clampAbs(value.y, detail::kMaxSpeed)));
  return value;
}

double Body::get_angularVel() const { return cpBodyGetAngularVelocity(cp_); }

double Body::set_angularVel(double value) {
  guard::number(value, "Body::angularVel", limits::kMaxMagnitude, owner_);
  if (value == get_angularVel()) return value;
  if (type_ == BodyType::STATIC) throw PhysicsError("Error: a static Body cannot be given an angular velocity");
  cpBodySetAngularVelocity(cp_, clampAbs(value, detail::kMaxAngularSpeed));
  return value;
}

// The force is stored for any body type and is not passed to the engine body here; only a dynamic
// body is woken by the change.
Vec2 Body::set_force(Vec2 value) {
  guard::vec(value, limits::kMaxMagnitude, owner_);
  if (value != force_) {
    force_ = value;
    if (type_ == BodyType::DYNAMIC) cpBodyActivate(cp_);  // also ends the no-sleep mark of a former force
  }
  return force_;
}

double Body::set_torque(double value) {
  guard::number(value, "Body::torque", limits::kMaxMagnitude, owner_);
  if (value != torque_) {
    torque_ = value;
    if (type_ == BodyType::DYNAMIC) cpBodyActivate(cp_);
  }
  return torque_;
}

void Body::applyImpulse(Vec2 impulse, std::optional<Vec2> worldPoint, bool sleepable) {
  guard::vec(impulse, limits::kMaxMagnitude, owner_);
  if (worldPoint) guard::point(*worldPoint, owner_);
  if (type_ != BodyType::DYNAMIC) return;
  Vec2 r = worldPoint ? *worldPoint - get_worldCOM() : Vec2{};
  // Written straight to the fields because the engine's velocity setter would wake the body and
  // defeat `sleepable`. With an inverse mass of 0.5, an impulse of (4, 0) adds 2 to v.x.
  cp_->v.x = clampAbs(cp_->v.x + impulse.x * cp_->m_inv, detail::kMaxSpeed);
  cp_->v.y = clampAbs(cp_->v.y + impulse.y * cp_->m_inv, detail::kMaxSpeed);
  // The spin comes from the lever arm `r` about the centre of mass. Where rotation is not allowed
  // the moment is infinite and i_inv is 0, so nothing is added.
  if (worldPoint) cp_->w = clampAbs(cp_->w + cp_->i_inv * r.cross(impulse), detail::kMaxAngularSpeed);
  if (!sleepable) cpBodyActivate(cp_);
}

void Body::applyAngularImpulse(double impulse, bool sleepable) {
  guard::number(impulse, "angular impulse", limits::kMaxMagnitude, owner_);
  if (type_ != BodyType::DYNAMIC) return;
  cp_->w = clampAbs(cp_->w + impulse * cp_->i_inv, detail::kMaxAngularSpeed);
  if (!sleepable) cpBodyActivate(cp_);
}

double Body::get_mass() const {
  if (shapes_.empty()) throw PhysicsError("Error: Body has no shapes, so it has no mass");
  return mass_;
}

double Body::get_inertia() const {
  if (shapes_.empty()) throw PhysicsError("Error: Body has no shapes, so it has no inertia");
  // inertia_ stays up to date while rotation is off, so allowing it again brings the real moment
  // back.
  return allowRotation_ ? inertia_ : INFINITY;
}

Vec2 Body::get_worldCOM() const { return localPointToWorld(localCOM_); }

// With a mass of 4, a scale of 0.5 gives 2, and gives 3 once the mass grows to 6; a fixed value of
// 2 stays 2 throughout.
double Body::get_gravMass() const {
  switch (gravMode_) {
    case GravMode::FIXED: return gravValue_;
    case GravMode::SCALED: return gravValue_ * mass_;
    case GravMode::FOLLOW: break;
  }
  return mass_;
}

double Body::set_gravMass(double value) {
  guard::number(value, "Body::gravMass", limits::kMaxMagnitude, owner_);
  gravMode_ = GravMode::FIXED;
  gravValue_ = value;
  updateGravity();
  return value;
}

double Body::get_gravMassScale() const {
  switch (gravMode_) {
    // A massless body has no meaningful ratio, so it reports 0 rather than dividing by zero.
    case GravMode::FIXED: return mass_ > 0 ? gravValue_ / mass_ : 0.0;
    case GravMode::SCALED: return gravValue_;
    case GravMode::FOLLOW: break;
  }
  return 1.0;
}

double Body::set_gravMassScale(double value) {
  guard::number(value, "Body::gravMassScale", limits::kMaxMagnitude, owner_);
  gravMode_ = GravMode::SCALED;
  gravValue_ = value;
  updateGravity();
  return value;
}

bool Body::set_allowRotation(bool value) {
  if (value != allowRotation_) {
    checkUnlocked("Body::allowRotation");
    allowRotation_ = value;
    updateMass();
  }
  return allowRotation_;
}

bool Body::isSleeping() const { return space_ && cpBodyIsSleeping(cp_); }

void Body::addShape(const std::shared_ptr<Shape>& shape) {
  if (!shape) throw PhysicsError("Error: Cannot add null to Body::shapes");
  if (shape->body_ == this) return;
  checkUnlocked("Body::shapes");
  // The former body may refuse because its own space is in a step; this body's list is still
  // untouched then.
  if (shape->body_) shape->body_->removeShape(shape);
  shapes_.push_back(shape);
  attach(*shape);
  updateMass();
}

bool Body::removeShape(const std::shared_ptr<Shape>& shape) {
  if (!shape || shape->body_ != this) return false;
  checkUnlocked("Body::shapes");
  // The list may hold the last other reference, so this copy keeps the shape alive until the
  // method is done.
  auto keep = shape;
  detach(*shape);
  shapes_.erase(std::find(shapes_.begin(), shapes_.end(), shape));
  updateMass();
  return true;
}

// The engine shape is bound to its body before it enters the space, and detach() goes the opposite
// way, because Chipmunk does not let a shape change body while it is in a space.
void Body::attach(Shape& shape) {
  shape.body_ = this;
  shape.bindBody(cp_);
  if (space_) shape.enterSpace(space_->world_->cp);
}

void Body::detach(Shape& shape) {
  if (space_) shape.leaveSpace(space_->world_->cp);
  shape.bindBody(nullptr);
  shape.body_ = nullptr;
}

AABB Body::get_bounds() const {
  if (shapes_.empty()) {
    Vec2 p = get_position();
    return {p.x, p.y, 0, 0};
  }
  // Starting inside out lets the first shape set both corners. Boxes spanning (0, 0) to (10, 10)
  // and (5, -5) to (15, 5) give (0, -5) to (15, 10).
  Vec2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
  for (const auto& s : shapes_) {
    AABB b = s->get_bounds();
    lo = {std::min(lo.x, b.x), std::min(lo.y, b.y)};
    hi = {std::max(hi.x, b.x + b.width), std::max(hi.y, b.y + b.height)};
  }
  return AABB::fromMinMax(lo, hi);
}

void Body::translateShapes(Vec2 displacement) {
  for (auto& s : shapes_) s->translate(displacement);
}

void Body::rotateShapes(double angle) {
  for (auto& s : shapes_) s->rotate(angle);
}

void Body::scaleShapes(double sx, double sy) {
  // All shapes or none: a refusal part way scales the earlier ones back.
  std::size_t done = 0;
  try {
    for (; done < shapes_.size(); ++done) shapes_[done]->scale(sx, sy);
  } catch (const PhysicsError&) {
    // `done` does not advance when a scale throws: a refusal by the third shape leaves it at 2,
    // and only the first two are scaled back.
    for (std::size_t i = 0; i < done; ++i) shapes_[i]->scale(1 / sx, 1 / sy);
    throw;
  }
}

void Body::setShapeMaterials(const std::shared_ptr<Material>& material) {
  for (auto& s : shapes_) s->set_material(material);
}

void Body::setShapeFilters(const std::shared_ptr<InteractionFilter>& filter) {
  for (auto& s : shapes_) s->set_filter(filter);
}

Vec2 Body::localPointToWorld(Vec2 point) const { return fromCp(cpBodyLocalToWorld(cp_, toCp(point))); }
Vec2 Body::worldPointToLocal(Vec2 point) const { return fromCp(cpBodyWorldToLocal(cp_, toCp(point))); }

std::string Body::toString() const { return "Body#" + std::to_string(id_) + "(" + typeName(type_) + ")"; }

// Rebuilds everything from the shapes, so no running totals can drift. The first pass finds the
// mass and the weighted centre, which the second needs for the moment.
void Body::updateMass() {
  double m = 0;
  Vec2 com;
  for (const auto& s : shapes_) {
    double mi = s->area_ * s->material_->get_density() / 1000.0;
    m += mi;
    com += s->localCOM_ * mi;
  }
  com = m > 0 ? com / m : Vec2{};
  if (!com.isFinite()) com = {};  // the limits rule this out; the engine must never see it either way
  double inertia = 0;
  for (const auto& s : shapes_) {
    double mi = s->area_ * s->material_->get_density() / 1000.0;
    // Parallel axis theorem: two shapes of mass 1 centred at x = 0 and x = 10 have their common
    // centre at 5, so each adds 25 to its own moment.
    inertia += mi * (s->unitInertia_ + (s->localCOM_ - com).get_lengthSq());
  }
  mass_ = m;
  inertia_ = inertia;
  localCOM_ = com;

  // Moving the centre of gravity leaves the engine's stored centre where it was and so shifts the
  // origin; the origin is saved here and set again below.
  Vec2 pos = get_position();
  bool cached = posCacheValid_;
  cpBodySetCenterOfGravity(cp_, toCp(com));
  // The engine needs a finite mass with a finite inverse. A body without shapes has mass_ 0 but
  // runs as 1.
  double engineMass = (m > 0 && std::isfinite(1.0 / m) && std::isfinite(m)) ? m : 1.0;
  if (type_ == BodyType::DYNAMIC) {
    cpBodySetMass(cp_, engineMass);
    bool spins = allowRotation_ && inertia > 0 && std::isfinite(inertia) && std::isfinite(1.0 / inertia);
    cpBodySetMoment(cp_, spins ? inertia : INFINITY);
  }
  cpBodySetPosition(cp_, toCp(pos));
  posCache_ = pos;
  posCacheValid_ = cached;
  posCacheStamp_ = stamp();

  updateGravity();
  if (space_) {
    cpSpaceReindexShapesForBody(space_->world_->cp, cp_);
    if (type_ == BodyType::STATIC) cpBodyActivateStatic(cp_, nullptr);
  }
}

void Body::updateGravity() {
  double engineMass = (mass_ > 0 && std::isfinite(1.0 / mass_) && std::isfinite(mass_)) ? mass_ : 1.0;
  switch (gravMode_) {
    case GravMode::FOLLOW: gravFactor_ = 1.0; break;
    case GravMode::SCALED: gravFactor_ = gravValue_; break;
    case GravMode::FIXED: gravFactor_ = gravValue_ / engineMass; break;
  }
  if (type_ == BodyType::DYNAMIC) cpBodyActivate(cp_);
}

// Which shape changed does not matter, as the totals are rebuilt from the whole list.
void Body::shapeGeometryChanged(Shape&) { updateMass(); }

// Brings the engine's shape index up to date after a direct move. Bodies asleep against a static
// one are woken too, or they would stay at rest on a surface that has moved away.
void Body::reindex() {
  if (!space_) return;
  cpSpaceReindexShapesForBody(space_->world_->cp, cp_);
  if (type_ == BodyType::STATIC) cpBodyActivateStatic(cp_, nullptr);
}

}  // namespace platform::physics
