#pragma once
// One pooled particle: an entity of the emitted class that lives for a number of logic frames, then waits in
// its class's pool, entity and body kept, for the next emission.
#include <cstdint>
#include <memory>
#include <string>

namespace sim {
class ISim;
}

namespace core {

class Entity;
class EntityClass;
class ParticleEmitter;

class Particle : public std::enable_shared_from_this<Particle> {
 public:
  static constexpr std::int32_t STATE_ALIVE = 3;
  static constexpr std::int32_t STATE_DEATHROW = 2;
  static constexpr std::int32_t STATE_DEAD = 1;
  static std::int32_t idx;  // shown in the text form only

  // A particle with a new entity of the class at pixel (x, y) and a transient id; without a class it is traced
  // and keeps no entity.
  static std::shared_ptr<Particle> create(const std::shared_ptr<ParticleEmitter>& emitter,
                                          const std::shared_ptr<EntityClass>& entityClass, std::int32_t x,
                                          std::int32_t y);

  // Puts the particle on its emitter's death row.
  void deactivate();
  // Ends the particle for good: its entity is cleaned and let go.
  void cleanup();
  std::string toString() const;

  std::int32_t age = 0;  // think calls since the last emission
  std::shared_ptr<Entity> entity;
  std::weak_ptr<ParticleEmitter> emitter;  // weak: the emitter's lists own the particle
  std::int32_t state = 0;
};

}  // namespace core

namespace sim {
// Builds and adds the body of the particle's entity.
void addParticle(ISim& simulator, const core::Particle& particle, bool collides = true, bool solid = true);
}  // namespace sim
