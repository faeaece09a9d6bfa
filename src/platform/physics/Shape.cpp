/*
 * Keeps a shape in step with the engine shapes that stand for it: cp_ and, for a concave polygon,
 * those in extra_. Each engine shape carries a pointer back to this object, through which queries
 * find it. Materials and filters keep raw pointers to the shapes that use them, so the
 * constructor, setters and destructor must keep those lists exact. Changes are stored here first,
 * then copied to the pieces and passed on to the body or space where they matter.
 */
#include "platform/physics/Shape.hpp"

#include <algorithm>
#include <cmath>

#include "platform/physics/Engine.hpp"
#include "platform/physics/PhysicsError.hpp"

namespace platform::physics {

namespace {

template <class T>
void unregisterFrom(std::vector<Shape*>& users, T* shape) {
  users.erase(std::remove(users.begin(), users.end(), shape), users.end());
}

}  // namespace

// Takes over engineShape, which the destructor frees. Without a material or filter the shape gets
// a fresh one of its own, not a shared default.
Shape::Shape(ShapeType type, cpShape* engineShape, const std::shared_ptr<Material>& material,
             const std::shared_ptr<InteractionFilter>& filter)
    : type_(type),
      id_(detail::nextId()),
      cp_(engineShape),
      material_(material ? material : std::make_shared<Material>()),
      filter_(filter ? filter : std::make_shared<InteractionFilter>()) {
  cpShapeSetUserData(cp_, this);
  material_->users_.push_back(this);
  filter_->users_.push_back(this);
  materialChanged(false);
}

// Leaves the users' lists first, since the material and filter may outlive the shape. Freeing does
// not take a piece out of a space, so the shape must have left its space by now.
Shape::~Shape() {
  unregisterFrom(material_->users_, this);
  unregisterFrom(filter_->users_, this);
  for (cpShape* piece : extra_) cpShapeFree(piece);
  cpShapeFree(cp_);
}

std::shared_ptr<Body> Shape::get_body() const { return body_ ? body_->shared_from_this() : nullptr; }

void Shape::set_body(const std::shared_ptr<Body>& body) {
  // Also covers null on a shape without a body, so body_ is set whenever removeShape is reached
  // below.
  if (body.get() == body_) return;
  if (body) {
    body->addShape(shared_from_this());
  } else {
    body_->removeShape(shared_from_this());
  }
}

void Shape::set_material(const std::shared_ptr<Material>& material) {
  if (!material) throw PhysicsError("Error: Shape::material cannot be null");
  if (material == material_) return;
  checkUnlocked("Shape::material");
  // Compared before material_ is replaced; without a change of density the body's mass need not be
  // worked out again.
  bool massChanged = material->get_density() != material_->get_density();
  unregisterFrom(material_->users_, this);
  material_ = material;
  material_->users_.push_back(this);
  materialChanged(massChanged);
}

void Shape::set_filter(const std::shared_ptr<InteractionFilter>& filter) {
  if (!filter) throw PhysicsError("Error: Shape::filter cannot be null");
  if (filter == filter_) return;
  checkUnlocked("Shape::filter");
  unregisterFrom(filter_->users_, this);
  filter_ = filter;
  filter_->users_.push_back(this);
  filterChanged();
}

bool Shape::set_sensorEnabled(bool value) {
  if (value != sensor_) {
    checkUnlocked("Shape::sensorEnabled");
    sensor_ = value;
    // The engine has one sensor flag for both settings: switching sensor off on a fluid shape
    // leaves the pieces as sensors.
    forEachPiece([&](cpShape* piece) { cpShapeSetSensor(piece, sensor_ || fluid_); });
    filterChanged();
  }
  return sensor_;
}

bool Shape::set_fluidEnabled(bool value) {
  if (value != fluid_) {
    checkUnlocked("Shape::fluidEnabled");
    fluid_ = value;
    forEachPiece([&](cpShape* piece) { cpShapeSetSensor(piece, sensor_ || fluid_); });
    filterChanged();
  }
  return fluid_;
}

Vec2 Shape::get_worldCOM() const { return body_ ? body_->localPointToWorld(localCOM_) : localCOM_; }

AABB Shape::get_bounds() const {
  // Starts as an inverted box, so the first merge yields the first piece's own bounds.
  cpBB bb = cpBBNew(INFINITY, INFINITY, -INFINITY, -INFINITY);
  forEachPiece([&](cpShape* piece) {
    bb = cpBBMerge(bb, body_ ? cpShapeCacheBB(piece) : cpShapeUpdate(piece, cpTransformIdentity));
  });
  return {bb.l, bb.b, bb.r - bb.l, bb.t - bb.b};
}

bool Shape::contains(Vec2 point) const {
  if (!point.isFinite()) return false;
  get_bounds();  // refreshes the engine's cached world geometry
  cpPointQueryInfo info;
  bool inside = false;
  // The distance is negative inside and 0 on the outline, so a point exactly on the edge is not
  // contained.
  forEachPiece([&](cpShape* piece) { inside = inside || cpShapePointQuery(piece, detail::toCp(point), &info) < 0; });
  return inside;
}

std::string_view Shape::owner() const { return body_ ? std::string_view(body_->get_owner()) : std::string_view(); }

std::string Shape::toString() const { return "Shape#" + std::to_string(id_); }

// The values are stored before the body is told, because it is handed this shape to read them
// from.
void Shape::geometryChanged(double area, Vec2 centroid, double unitInertia) {
  area_ = area;
  localCOM_ = centroid;
  unitInertia_ = unitInertia;
  if (body_) body_->shapeGeometryChanged(*this);
}

void Shape::checkUnlocked(const char* what) const {
  if (body_) body_->checkUnlocked(what);
}

void Shape::materialChanged(bool massChanged) {
  ++detail::materialEpoch;  // contacts recompute their mixed values
  // The product of two roots is the root of the product: frictions 0.25 and 0.16 give 0.5 * 0.4 =
  // 0.2 = sqrt(0.04).
  frictionRoot_ = std::sqrt(material_->get_dynamicFriction());
  elasticity_ = material_->get_elasticity();
  forEachPiece([&](cpShape* piece) { copySurface(piece); });
  if (massChanged && body_) body_->updateMass();
}

void Shape::filterChanged() {
  // Contacts are judged when they begin, so a shape in a space starts its contacts afresh.
  if (body_ && body_->space_) {
    body_->checkUnlocked("Shape::filter");
    cpSpace* space = body_->space_->world_->cp;
    // Taking the pieces out makes the engine drop their contacts; putting them back lets the new
    // filter or sensor state decide from the start.
    leaveSpace(space);
    enterSpace(space);
  }
}

void Shape::copySurface(cpShape* piece) const {
  cpShapeSetFriction(piece, frictionRoot_);
  // The engine refuses (aborts on) a negative elasticity, which a material accepts; contacts of such a shape
  // always take the mixed value from us (see World::tag), so the engine's copy only needs to be valid.
  cpShapeSetElasticity(piece, std::max(0.0, elasticity_));
}

void Shape::enterSpace(cpSpace* space) const {
  forEachPiece([&](cpShape* piece) { cpSpaceAddShape(space, piece); });
}

void Shape::leaveSpace(cpSpace* space) const {
  forEachPiece([&](cpShape* piece) { cpSpaceRemoveShape(space, piece); });
}

void Shape::bindBody(cpBody* body) const {
  forEachPiece([&](cpShape* piece) { cpShapeSetBody(piece, body); });
}

// Piece 0 goes into cp_ and piece i into extra_[i - 1]. Existing engine shapes are refilled rather
// than replaced, which keeps their contacts. Going from 3 pieces to 2 refills cp_ and extra_[0]
// and frees extra_[1].
void Shape::setPieces(const std::vector<std::vector<Vec2>>& pieces) {
  std::vector<cpVect> verts;
  const auto load = [&](const std::vector<Vec2>& piece) {
    verts.clear();
    for (Vec2 v : piece) verts.push_back(detail::toCp(v));
  };
  cpSpace* space = body_ && body_->space_ ? body_->space_->world_->cp : nullptr;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    load(pieces[i]);
    const int n = static_cast<int>(verts.size());
    if (i == 0) {
      cpPolyShapeSetVertsRaw(cp_, n, verts.data());
    } else if (i <= extra_.size()) {
      cpPolyShapeSetVertsRaw(extra_[i - 1], n, verts.data());
    } else {
      // A new piece gets its back pointer, sensor flag and surface before it enters the space, so
      // it behaves like its siblings from its first contact.
      cpShape* piece = cpPolyShapeNewRaw(body_ ? body_->cp_ : nullptr, n, verts.data(), 0.0);
      cpShapeSetUserData(piece, this);
      cpShapeSetSensor(piece, sensor_ || fluid_);
      copySurface(piece);
      if (space) cpSpaceAddShape(space, piece);
      extra_.push_back(piece);
    }
  }
  // Counting at least one piece keeps cp_ alive and stops the loop on an empty extra_ even if
  // pieces is empty. A surplus piece leaves the space before it is freed.
  while (extra_.size() + 1 > std::max<std::size_t>(pieces.size(), 1)) {
    if (space) cpSpaceRemoveShape(space, extra_.back());
    cpShapeFree(extra_.back());
    extra_.pop_back();
  }
}

}  // namespace platform::physics
