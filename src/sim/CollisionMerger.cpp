#include "sim/CollisionMerger.hpp"

#include "assets/Image.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "platform/physics/Body.hpp"
#include "platform/physics/Material.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Polygon.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Resets.hpp"

namespace sim {

std::set<std::int32_t> CollisionMerger::blacklistedEntityIds;

namespace {
const platform::system::ResetRegistration resetOfBlacklist{"sim::CollisionMerger",
                                                           [] { CollisionMerger::blacklistedEntityIds.clear(); }};
}  // namespace

bool CollisionMerger::has(const std::shared_ptr<core::Entity>& entity) const {
  return entity && entities.contains(entity);
}

void CollisionMerger::remove(const std::shared_ptr<core::Entity>& entity) {
  if (entity) entities.erase(entity);
}

void CollisionMerger::buildColliders(const std::shared_ptr<platform::physics::Space>& space) {
  namespace physics = platform::physics;
  if (body) body->set_space(nullptr);
  body = std::make_shared<physics::Body>(physics::BodyType::STATIC);
  for (auto it = entities.begin(); it != entities.end();) {
    auto entity = it->first.lock();
    if (!entity || entity->get_cleaned()) {
      it = entities.erase(it);
      continue;
    }
    const auto& cls = *entity->entityClass;
    const auto& image = cls.get_image();
    const double w = image && image->bounds.width > 0 ? image->bounds.width : 1;
    const double h = image && image->bounds.height > 0 ? image->bounds.height : 1;
    // Each box stands where the entity's own body would: centred on its origin, scaled as placed.
    const math::Vector2D centre = entity->get_origin();
    const double sw = w * entity->currentScale.x;
    const double sh = h * entity->currentScale.y;
    const double left = centre.x - sw / 2;
    const double top = centre.y - sh / 2;
    try {
      auto material = std::make_shared<physics::Material>(cls.restitution, cls.friction, cls.friction, cls.density);
      body->addShape(std::make_shared<physics::Polygon>(physics::Polygon::rect(left, top, sw, sh), material));
      it->second = true;
    } catch (const physics::PhysicsError& error) {
      TRACE("ERROR - cannot merge the collider of " + entity->toString() + ": " + error.what());
    }
    ++it;
  }
  if (space && !body->get_shapes().empty()) body->set_space(space);
}

}  // namespace sim
