/*
 * Builds an entity's physics body from its class's picture and settings. The entry point checks
 * the entity, then a helper picks shapes by collider kind, puts them on a body and links that body
 * to the entity before it may join the space. Shapes are laid out around the body's origin and the
 * body is then placed at the picture's visible centre, so the two steps depend on each other. The
 * traced kind replaces the body itself, so owner, position and flags are set only after the shapes
 * are chosen.
 */
#include "sim/BodyBuilder.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/CbType.hpp"
#include "platform/physics/Circle.hpp"
#include "platform/physics/InteractionFilter.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Trace.hpp"
#include "sim/PolygonTracer.hpp"

namespace sim {

namespace physics = platform::physics;
using physics::Vec2;
using ShapeList = std::vector<std::shared_ptr<physics::Shape>>;

namespace {

// What the shapes are sized from: the visible pixels of the class's picture.
struct Extent {
  double width = 0, height = 0;
  double radius = 0;  // the picture's bound radius, 0 when never measured
};

// Without a picture all sizes are 0; the circle, rectangle, capsule and player helpers raise them
// to a usable minimum.
Extent extentOf(const core::EntityClass& cls) {
  const auto& image = cls.get_image();
  if (!image) return {};
  return {image->bounds.width, image->bounds.height, static_cast<double>(image->boundRadius)};
}

std::shared_ptr<physics::Shape> circleOf(const Extent& e, const std::shared_ptr<physics::Material>& material) {
  return std::make_shared<physics::Circle>(std::max(1.0, e.radius), Vec2{}, material);
}

std::shared_ptr<physics::Shape> rectangleOf(const Extent& e, const std::shared_ptr<physics::Material>& material) {
  // The corner comes from the unclamped size, so an empty picture gives the unit square at the origin.
  return std::make_shared<physics::Polygon>(
      physics::Polygon::rect(-e.width / 2, -e.height / 2, std::max(1.0, e.width), std::max(1.0, e.height)),
      material);
}

void addCapsule(const Extent& e, const std::shared_ptr<physics::Material>& material,
                const std::shared_ptr<physics::Material>& slick, ShapeList& shapes) {
  // For a 20 x 40 picture big is 10, small 9, top 10 and bottom 11: the head circle spans -20 to
  // 0, the foot circle 2 to 20, and the trapezoid joins their centres. The foot is one pixel
  // narrower in radius, so the slick sides meet a wall before the gripping foot does. A picture
  // wider than tall hits the minimum of 1 for top and bottom, and the capsule then outgrows its
  // height.
  const double big = std::max(1.0, std::trunc(e.width / 2));
  const double small = std::max(1.0, std::trunc(big - 0.5));
  const double top = std::max(1.0, e.height / 2 - big);
  const double bottom = std::max(1.0, e.height / 2 - small);
  // Only the foot grips; the head and the sides slide along walls.
  shapes.push_back(std::make_shared<physics::Circle>(small, Vec2{0, bottom}, material));
  shapes.push_back(std::make_shared<physics::Polygon>(
      std::vector<Vec2>{{-big, -top}, {big, -top}, {small, bottom}, {-small, bottom}}, slick));
  shapes.push_back(std::make_shared<physics::Circle>(big, Vec2{0, -top}, slick));
}

std::shared_ptr<physics::Shape> playerBoxOf(const Extent& e, const std::shared_ptr<physics::Material>& material) {
  const double w = std::max(e.width, 5.0) / 2;
  const double h = std::max(e.height, 5.0) / 2;
  // The 5 pixel minimum keeps each half side at 2.5 or more, above the bevel, so the cut corners
  // never cross: the shortest flat edge runs from -0.5 to 0.5.
  constexpr double bevel = 2;
  return std::make_shared<physics::Polygon>(
      std::vector<Vec2>{{-w + bevel, -h},
                        {w - bevel, -h},
                        {w, -h + bevel},
                        {w, h - bevel},
                        {w - bevel, h},
                        {-w + bevel, h},
                        {-w, h - bevel},
                        {-w, -h + bevel}},
      material);
}

// Replaces body by the body traced from the class's sprite; on failure body stays what it was when the error
// came and the fall-back circle goes into shapes.
void tracePolygon(const core::EntityClass& cls, const Extent& e, const std::shared_ptr<physics::Material>& material,
                  bool solid, std::shared_ptr<physics::Body>& body, ShapeList& shapes) {
  try {
    const auto& image = cls.get_image();
    BitmapDataIso field(image ? image->get_bitmapData() : nullptr);
    if (image) field.bounds = physics::AABB(image->bounds.x, image->bounds.y, e.width, e.height);
    body = IsoBody::run(field.function(), field.bounds);
    // This body replaces the caller's, so its type is chosen again. Attachments take another
    // branch in buildBody, which leaves two cases here.
    body->set_type(cls.get_moves() ? physics::BodyType::DYNAMIC : physics::BodyType::STATIC);
    const auto box = body->get_bounds();
    // Centres a box of the picture's size, placed at the traced corner, on the body's origin: a
    // corner at (3, 5) with a 20 x 10 extent shifts by (-13, -10).
    const Vec2 shift{-(box.x + e.width / 2), -(box.y + e.height / 2)};
    if (!body->get_shapes().empty() && (shift.x != 0 || shift.y != 0)) body->translateShapes(shift);
    body->setShapeMaterials(material);
    // The traced shapes already sit on the body and not in the list, so the caller's sensor loop
    // doesn't reach them.
    if (!solid)
      for (const auto& shape : body->get_shapes()) shape->set_sensorEnabled(true);
    if (body->get_shapes().empty()) {
      TRACE("Exception - unable to create poly collider: no opaque pixels in the sprite of " + cls.get_name());
      shapes.push_back(circleOf(e, material));
    }
  } catch (const physics::PhysicsError& error) {
    TRACE(std::string("Exception - unable to create poly collider: ") + error.what());
    shapes.push_back(circleOf(e, material));
  }
}

}  // namespace

const std::shared_ptr<physics::CbType>& BodyBuilder::collisionAny() {
  // One shared instance for all callers: entity bodies and merged boxes must carry the same type
  // object for one listener to match both.
  static const auto type = std::make_shared<physics::CbType>();
  return type;
}

std::shared_ptr<physics::InteractionFilter> BodyBuilder::newGhostFilter() {
  return std::make_shared<physics::InteractionFilter>(0, 0, 0, 0, 0, 0);
}

std::shared_ptr<physics::Material> BodyBuilder::newFrictionless() {
  return std::make_shared<physics::Material>(0, 0, 0, 0.2, 0);
}

std::shared_ptr<physics::Material> BodyBuilder::classMaterial(const core::EntityClass& cls) {
  // A restitution of 0.4 becomes 0.82; a friction of 0.5 gives 0.5, 1.0 and 0.0005. Density is
  // raised to at least 0.1, but a negative friction passes through unchanged.
  return std::make_shared<physics::Material>(cls.restitution * BOUNCE_FACTOR, cls.friction, cls.friction * 2.0,
                                             std::max(0.1, cls.density), cls.friction * 0.001);
}

std::string BodyBuilder::ownerOf(const core::Entity& entity) {
  const auto& cls = entity.entityClass;
  return "class " + (cls ? cls->get_name() : std::string("?")) + ", entity " + std::to_string(entity.get_id()) +
         (entity.name.empty() ? std::string() : " \"" + entity.name + "\"");
}

void BodyBuilder::addClassTypes(physics::Body& body, const core::EntityClass& cls) {
  std::set<const core::EntityClass*> seen;  // a parent loop in bad data ends here
  for (const core::EntityClass* c = &cls; c && seen.insert(c).second; c = c->parent.get())
    if (c->collisionType) body.get_cbTypes().add(c->collisionType);
}

namespace {
void buildBody(const BodyBuilder::Host& host, const std::shared_ptr<core::Entity>& entity, core::NapePhysics& nape,
               bool collides, bool solid);
}  // namespace

void BodyBuilder::build(const Host& host, const std::shared_ptr<core::Entity>& entity, bool collides, bool solid) {
  // A null entity also yields a null nape, so the test below stops before it dereferences the
  // entity.
  auto nape = entity ? std::dynamic_pointer_cast<core::NapePhysics>(entity->physics) : nullptr;
  if (!nape || !entity->entityClass || entity->get_cleaned()) {
    TRACE("ERROR - no physics object to build a body into");
    return;
  }
  try {
    buildBody(host, entity, *nape, collides, solid);
  } catch (const physics::PhysicsError& error) {
    // Bad class settings (a negative friction, say): the entity is left without a body in the space.
    TRACE("ERROR - cannot build the body of " + entity->toString() + ": " + error.what());
    // If the error came before the new body was linked, this is the entity's earlier body, and
    // that one leaves the space instead.
    if (nape->body && nape->body->get_space()) nape->body->set_space(nullptr);
  }
}

namespace {
void buildBody(const BodyBuilder::Host& host, const std::shared_ptr<core::Entity>& entity, core::NapePhysics& nape,
               bool collides, bool solid) {
  auto& cls = *entity->entityClass;
  // The default is written into the class, so later entities of that class find the kind already
  // set.
  if (!cls.collider)
    cls.collider = std::string(cls.get_moves() ? core::EntityClass::COLLIDER_CIRCLE
                                               : core::EntityClass::COLLIDER_RECTANGLE);
  // An attachment rides its holder, so it is never static: a static body would not take the holder's turn.
  const auto type = cls.get_moves()            ? physics::BodyType::DYNAMIC
                    : entity->isAttachment() ? physics::BodyType::KINEMATIC
                                             : physics::BodyType::STATIC;
  auto body = std::make_shared<physics::Body>(type);
  // Works on a copy, so the class keeps its text. An unset collider on a moving class becomes a
  // circle above, whereas the text "null" ends up as a rectangle even when the class moves.
  std::string kind = *cls.collider;
  if (kind == "null") kind.clear();
  const Extent extent = extentOf(cls);
  const auto material = BodyBuilder::classMaterial(cls);
  const auto slick = host.frictionless ? host.frictionless : BodyBuilder::newFrictionless();
  ShapeList shapes;
  bool player = false;
  // Tested before the kind, so an attachment gets this small circle whatever collider its class
  // names, and never counts as a player.
  if (entity->isAttachment()) {
    shapes.push_back(std::make_shared<physics::Circle>(4.0));
  } else if (kind == core::EntityClass::COLLIDER_CIRCLE) {
    shapes.push_back(circleOf(extent, material));
  } else if (kind.empty() || kind == core::EntityClass::COLLIDER_RECTANGLE) {
    shapes.push_back(rectangleOf(extent, material));
  } else if (kind == core::EntityClass::COLLIDER_CAPSULE) {
    addCapsule(extent, material, slick, shapes);
  } else if (kind == core::EntityClass::COLLIDER_POLYGON) {
    tracePolygon(cls, extent, material, solid, body, shapes);
  } else if (kind == core::EntityClass::COLLIDER_PLAYER) {
    shapes.push_back(playerBoxOf(extent, material));
    player = true;
  } else {
    TRACE("ERROR - unknown collider \"" + kind + "\" of " + cls.get_name() + ", a rectangle stands in");
    shapes.push_back(rectangleOf(extent, material));
  }

  body->set_owner(BodyBuilder::ownerOf(*entity));
  const auto& image = cls.get_image();
  // The shapes surround the body's origin, so adding the bound centre lays them over the visible
  // pixels rather than around the entity's display position.
  body->set_position({entity->displayPos.x + (image ? image->boundCenter.x : 0),
                      entity->displayPos.y + (image ? image->boundCenter.y : 0)});
  for (const auto& shape : shapes) {
    // Not solid but colliding means a sensor, which reports contact without pushing; neither solid
    // nor colliding gets the ghost filter below.
    if (!solid && collides) shape->set_sensorEnabled(true);
    body->addShape(shape);
  }
  // Runs after the loop because it acts on the shapes the body holds by then.
  if (!solid && !collides) body->setShapeFilters(host.ghostFilter ? host.ghostFilter : BodyBuilder::newGhostFilter());
  body->set_allowRotation(cls.get_physicsRotEnabled());
  if (!cls.gravityEnabled || cls.uiGlobalLayer) body->set_gravMass(0);
  nape.body = body;
  body->get_userData().set("entity", entity);
  // A body without mass would end the next step; it stays linked but out of the space.
  if (body->get_shapes().empty() || !(body->get_mass() > 0)) {
    TRACE("Error: body has no mass:" + entity->toString());
    return;
  }
  body->set_space(host.space);
  // A solid body built without collides still has ordinary shapes; it just carries no callback
  // types from here.
  if (collides) {
    body->get_cbTypes().add(BodyBuilder::collisionAny());
    BodyBuilder::addClassTypes(*body, cls);
  }
  // The host's function is called only for a player body that has joined the space, so its set-up
  // on first use waits until then. It may return null.
  if (player && host.playerType)
    if (auto type = host.playerType()) body->get_cbTypes().add(type);
}
}  // namespace

}  // namespace sim
