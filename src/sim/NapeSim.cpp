#include "sim/NapeSim.hpp"

#include <algorithm>
#include <cmath>

#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Circle.hpp"
#include "platform/physics/InteractionFilter.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Trace.hpp"
#include "sim/CollisionMerger.hpp"

namespace sim {

using platform::physics::Vec2;
namespace physics = platform::physics;

NapeSim::NapeSim()
    : space(std::make_shared<physics::Space>()), collisionMerger(std::make_shared<CollisionMerger>()) {}

NapeSim::~NapeSim() = default;

void NapeSim::addBody(const std::shared_ptr<core::Entity>& entity, bool collides, bool solid) {
  auto nape = entity ? std::dynamic_pointer_cast<core::NapePhysics>(entity->physics) : nullptr;
  if (!nape || !nape->body || entity->get_cleaned()) {
    TRACE("ERROR - no physics object to build a body into");
    return;
  }
  const auto& cls = *entity->entityClass;
  const auto& image = cls.get_image();
  double w = image ? image->bounds.width : 0;
  double h = image ? image->bounds.height : 0;
  if (!(w > 0)) w = 1;
  if (!(h > 0)) h = 1;
  const std::string collider = cls.collider.value_or(core::EntityClass::COLLIDER_RECTANGLE);
  try {
    auto& body = *nape->body;
    body.set_type(cls.get_moves() ? physics::BodyType::DYNAMIC : physics::BodyType::STATIC);
    // The body sits at the sprite's centre, which is where the entity's origin is.
    const auto& own = entity->get_image();
    const double cx = own ? own->boundCenter.x : image ? image->boundCenter.x : 0;
    const double cy = own ? own->boundCenter.y : image ? image->boundCenter.y : 0;
    body.set_position({entity->displayPos.x + cx, entity->displayPos.y + cy});
    auto material = std::make_shared<physics::Material>(cls.restitution, cls.friction, cls.friction, cls.density);
    // A body that does not collide takes part in nothing; one that is not solid only senses.
    auto filter = collides ? std::make_shared<physics::InteractionFilter>()
                           : std::make_shared<physics::InteractionFilter>(1, 0, 1, 0, 1, 0);
    std::vector<std::shared_ptr<physics::Shape>> shapes;
    if (collider == core::EntityClass::COLLIDER_CIRCLE) {
      shapes.push_back(std::make_shared<physics::Circle>(std::min(w, h) / 2, Vec2{}, material, filter));
    } else if (collider == core::EntityClass::COLLIDER_CAPSULE && h != w) {
      // Two end circles on a box between them, along the longer side.
      const double r = std::min(w, h) / 2;
      const bool upright = h > w;
      const double half = (upright ? h : w) / 2 - r;
      shapes.push_back(std::make_shared<physics::Polygon>(
          physics::Polygon::box(upright ? w : 2 * half, upright ? 2 * half : h), material, filter));
      const Vec2 a = upright ? Vec2{0, -half} : Vec2{-half, 0};
      const Vec2 b = upright ? Vec2{0, half} : Vec2{half, 0};
      shapes.push_back(std::make_shared<physics::Circle>(r, a, material, filter));
      shapes.push_back(std::make_shared<physics::Circle>(r, b, material, filter));
    } else {
      shapes.push_back(std::make_shared<physics::Polygon>(physics::Polygon::box(w, h), material, filter));
    }
    for (const auto& shape : shapes) {
      shape->set_sensorEnabled(!solid && collides);
      body.addShape(shape);
    }
    body.set_allowRotation(cls.get_physicsRotEnabled());
    if (body.isDynamic() && !cls.gravityEnabled) body.set_gravMassScale(0);
    if (cls.collisionType) body.get_cbTypes().add(cls.collisionType);
    body.set_space(space);
  } catch (const physics::PhysicsError& error) {
    TRACE("ERROR - cannot build body for " + entity->toString() + ": " + error.what());
  }
}

void NapeSim::destroyPhysics(const std::shared_ptr<core::IPhysics>& object) {
  auto nape = std::dynamic_pointer_cast<core::NapePhysics>(object);
  if (!nape) return;
  if (nape->body && nape->body->get_space()) nape->body->set_space(nullptr);
  nape->destroyed = true;
}

void NapeSim::step(double seconds) {
  try {
    space->step(seconds);
  } catch (const physics::PhysicsError& error) {
    TRACE(std::string("ERROR - physics step failed: ") + error.what());
  }
}

}  // namespace sim
