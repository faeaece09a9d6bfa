/*
 * Ties an entity to the emitter that spawned it and takes the two apart again. A particle does not
 * retire itself: deactivate asks the emitter to do it, and cleanup is the final step when the pool
 * is released.
 */
#include "core/Particle.hpp"

#include "base/UUID.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/ParticleEmitter.hpp"
#include "platform/system/Trace.hpp"
#include "sim/ISim.hpp"

namespace core {

std::int32_t Particle::idx = 0;

std::shared_ptr<Particle> Particle::create(const std::shared_ptr<ParticleEmitter>& emitter,
                                           const std::shared_ptr<EntityClass>& entityClass, std::int32_t x,
                                           std::int32_t y) {
  auto particle = std::make_shared<Particle>();
  if (!entityClass) {
    TRACE("Error: Cannot emit null entityClass");
    return particle;
  }
  particle->emitter = emitter;
  particle->entity = entityClass->createEntity(x, y, false);
  particle->entity->particle = particle;
  particle->entity->set_id(util::UUID::nextTransientId());
  return particle;
}

void Particle::deactivate() {
  // Does nothing once the emitter is gone, since lock then yields null.
  if (auto owner = emitter.lock()) owner->deactivate(shared_from_this());
}

void Particle::cleanup() {
  if (entity) {
    // The back link goes first, so the entity no longer leads here while it is cleaned; the
    // get_cleaned test keeps it from being cleaned twice.
    entity->particle.reset();
    if (!entity->get_cleaned()) entity->cleanup();
  }
  entity = nullptr;
  emitter.reset();
}

std::string Particle::toString() const {
  return "[Particle] id:" + std::to_string(idx) + " age:" + std::to_string(age);
}

}  // namespace core

namespace sim {
void addParticle(ISim& simulator, const core::Particle& particle, bool collides, bool solid) {
  simulator.addBody(particle.entity, collides, solid);
}
}  // namespace sim
