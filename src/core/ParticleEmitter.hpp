#pragma once
// Spawns short-lived entities of one class from a source entity, ages them once per logic frame and retires
// them into a pool per class, shared by every emitter of that class, so entities and bodies are built once.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/math/Vector2D.hpp"

namespace game {
class Level;
}

namespace core {

class Entity;
class EntityClass;
class Particle;

class ParticleEmitter : public std::enable_shared_from_this<ParticleEmitter> {
 public:
  using ParticlePtr = std::shared_ptr<Particle>;
  using ParticleList = std::vector<ParticlePtr>;

  static constexpr std::int32_t MAX_PARTICLES = 200;
  static constexpr std::int32_t NETWORK_NONE = 0;
  static constexpr std::int32_t NETWORK_PEER = 1;
  static constexpr std::int32_t NETWORK_HOST = 2;
  // Class id → the pool every emitter of that class shares.
  static std::map<std::int32_t, std::shared_ptr<ParticleList>> objectPool;

  // An emitter of the library's class with that id, registered with the current level. An unknown id is
  // traced; that emitter is not registered and refuses every emission.
  static std::shared_ptr<ParticleEmitter> create(std::int32_t classId);
  ParticleEmitter();  // use create()

  void checkNetState();
  const ParticleList& liveParticles() const { return livelist; }
  // At most one particle, placed just outside both sprites along the direction and pushed along it.
  void emit(const std::shared_ptr<Entity>& source, const math::Vector2D& direction, bool aim, double startValue);
  ParticlePtr initParticle(const ParticlePtr& particle, const std::shared_ptr<Entity>& source,
                           const math::Vector2D& direction, bool aim, double startValue);
  void think(double now);
  // Marks a live particle for retirement at the end of the next think.
  void deactivate(const ParticlePtr& particle);
  // Retires the particle into the pool at once.
  void deactivateApply(const ParticlePtr& particle);
  void reset();
  // No more emissions; the emitter removes itself once its last particle is retired.
  void cleanupOnExpire();
  void cleanup();
  // "[ParticleEmitter <class> live:<n>]", for traces.
  std::string toString() const;
  // Ends every pooled particle for good.
  static void releasePool();

  // The level's emitters: the level runs them each unpaused frame and resets them with the pool.
  static std::vector<std::shared_ptr<ParticleEmitter>> emittersOf(const game::Level& level);
  static void thinkAll(const game::Level& level, double now);
  // Level restart: every emitter of the level is reset, then the pool released.
  static void resetForLevel(const game::Level& level);
  // Level unload: as a restart, and the level forgets its emitters.
  static void releaseForLevel(const game::Level& level);

  std::int32_t emitAngle = 0;  // set and applied by the emitting block
  std::int32_t maxAge = 100;   // in think calls
  std::int32_t delay = 10;
  bool rotate = false;
  double emitForce = 0.2;  // its sign also picks the side of the spawn offset
  std::shared_ptr<EntityClass> entityClass;
  ParticleList livelist;
  std::shared_ptr<ParticleList> deadlist;  // the class's pool
  ParticleList deathQueue;
  bool waitingToClean = false;
  std::int32_t networkState = NETWORK_NONE;

 private:
  std::weak_ptr<game::Level> level_;  // the level it was registered with
};

}  // namespace core
