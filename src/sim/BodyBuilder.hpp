#pragma once
// Turns an entity into a body of its level's space, shaped by its class's collider kind.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace core {
class Entity;
class EntityClass;
}  // namespace core
namespace platform::physics {
class Body;
class CbType;
class InteractionFilter;
class Material;
class Shape;
class Space;
}  // namespace platform::physics

namespace sim {

class BodyBuilder {
 public:
  // Class restitution is scaled by this to give the material's elasticity.
  static constexpr double BOUNCE_FACTOR = 2.05;
  // Carried by every body that collides, merged boxes included.
  static const std::shared_ptr<platform::physics::CbType>& collisionAny();

  // What a simulator lends to a build.
  struct Host {
    std::shared_ptr<platform::physics::Space> space;
    std::shared_ptr<platform::physics::InteractionFilter> ghostFilter;  // interacts with nothing
    std::shared_ptr<platform::physics::Material> frictionless;          // the capsule's slick parts
    // The player bodies' callback type, its friction listener installed on first use; none leaves it out.
    std::function<std::shared_ptr<platform::physics::CbType>()> playerType;
  };
  static std::shared_ptr<platform::physics::InteractionFilter> newGhostFilter();
  static std::shared_ptr<platform::physics::Material> newFrictionless();

  // Builds the body into the entity's physics object and adds it to the space. Bad settings fall back to a
  // shape that has mass (with a trace) so the level loads on; a body that still has no mass is traced and left
  // out of the space.
  static void build(const Host& host, const std::shared_ptr<core::Entity>& entity, bool collides = true,
                    bool solid = true);

  static std::shared_ptr<platform::physics::Material> classMaterial(const core::EntityClass& cls);
  // How the physics layer names the entity's body when it refuses a value: class, id and name.
  static std::string ownerOf(const core::Entity& entity);
  // The class's callback type, then each ancestor's, parent first.
  static void addClassTypes(platform::physics::Body& body, const core::EntityClass& cls);
};

}  // namespace sim
