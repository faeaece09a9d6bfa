#include "sim/NapeSim.hpp"

#include "core/NapePhysics.hpp"
#include "platform/physics/PhysicsError.hpp"
#include "platform/physics/Space.hpp"
#include "platform/system/Trace.hpp"
#include "sim/BodyBuilder.hpp"
#include "sim/CollisionMerger.hpp"

namespace sim {

namespace physics = platform::physics;

NapeSim::NapeSim()
    : space(std::make_shared<physics::Space>()), collisionMerger(std::make_shared<CollisionMerger>()) {}

NapeSim::~NapeSim() = default;

void NapeSim::addBody(const std::shared_ptr<core::Entity>& entity, bool collides, bool solid) {
  BodyBuilder::build(*this, entity, collides, solid);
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
