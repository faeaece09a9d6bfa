/*
 * Runs the life cycle of emitted entities. emit takes a particle from the class's pool or builds
 * one, initParticle places, turns and pushes it, and think ages the live ones. Retirement has two
 * steps: deactivate marks and queues, then deactivateApply moves the particle to the pool, takes
 * its body out of the space and tells the listeners. A file-wide list of emitters lets the static
 * methods run, reset or release a level's emitters together, while the pools belong to no single
 * level.
 */
#include "core/ParticleEmitter.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "assets/Image.hpp"
#include "base/UUID.hpp"
#include "base/events/DespawnEvent.hpp"
#include "base/events/SpawnEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "core/NapePhysics.hpp"
#include "core/Particle.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "logic/Node.hpp"
#include "platform/display/Tile.hpp"
#include "platform/physics/Body.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "render/IRenderSurface.hpp"
#include "server/MultiplayerController.hpp"
#include "sim/NapeSim.hpp"
#include "util/MessageRegistry.hpp"
#include "util/NetworkRegistry.hpp"
#include "util/Profiler.hpp"

namespace core {

namespace num = platform::system::num;

std::map<std::int32_t, std::shared_ptr<ParticleEmitter::ParticleList>> ParticleEmitter::objectPool;

namespace {

// Emitters by the level they were made in; stands in for a list on the level itself.
std::vector<std::shared_ptr<ParticleEmitter>> levelEmitters;

const platform::system::ResetRegistration resetOfPools{"core::ParticleEmitter", [] {
                                                         ParticleEmitter::objectPool.clear();
                                                         levelEmitters.clear();
                                                         Particle::idx = 0;
                                                       }};

std::shared_ptr<game::Level> emitterLevel() {
  const auto& world = game::World::_instance;
  return world ? world->get_level() : nullptr;
}

std::int32_t particleBoundRadius(const Entity& entity) {
  const auto& image = entity.get_image();
  return image ? image->boundRadius : 0;
}

std::string emitterClassText(const std::shared_ptr<EntityClass>& cls) { return cls ? cls->toString() : "null"; }

}  // namespace

ParticleEmitter::ParticleEmitter() : deadlist(std::make_shared<ParticleList>()) {}

std::shared_ptr<ParticleEmitter> ParticleEmitter::create(std::int32_t classId) {
  auto emitter = std::make_shared<ParticleEmitter>();
  const auto& world = game::World::_instance;
  emitter->entityClass = world && world->library ? world->library->byId(classId) : nullptr;
  if (emitter->entityClass) {
    if (auto level = emitterLevel()) {
      emitter->level_ = level;
      levelEmitters.push_back(emitter);
    } else {
      TRACE("ERROR - no current level to run the emitter of " + emitterClassText(emitter->entityClass));
    }
    emitter->checkNetState();
  } else {
    TRACE("Unable to find entity class for id:" + std::to_string(classId));
  }
  // The first emitter of a class donates its own empty list as the pool and later ones swap theirs
  // for it, so a particle retired by one can be emitted by another. Indexing adds a null entry for
  // a new id, which is what the test below looks for.
  auto& pool = objectPool[classId];
  if (pool)
    emitter->deadlist = pool;
  else
    pool = emitter->deadlist;
  return emitter;
}

// Called at creation and again by emit, so a peer that has since become host starts emitting.
// Without networking on the class, or without a session, the state stays as it is.
void ParticleEmitter::checkNetState() {
  if (!entityClass || !entityClass->networkEnabled) return;
  const auto& world = game::World::_instance;
  if (!world || !world->multiplayer) return;
  if (networkState == NETWORK_HOST) return;  // once host, always host
  networkState = world->multiplayer->isHost() ? NETWORK_HOST : NETWORK_PEER;
}

namespace {
// The session of a host-mode emitter, which announces what it emits and releases.
std::shared_ptr<server::MultiplayerController> hostSession(std::int32_t networkState) {
  const auto& world = game::World::_instance;
  return networkState == ParticleEmitter::NETWORK_HOST && world ? world->multiplayer : nullptr;
}
}  // namespace

void ParticleEmitter::emit(const std::shared_ptr<Entity>& source, const math::Vector2D& direction, bool aim,
                           double startValue) {
  if (!entityClass) {
    TRACE("ERROR - cannot emit null entityClass!");
    return;
  }
  checkNetState();
  if (networkState == NETWORK_PEER) {
    TRACE("SKIP EMIT FOR PEER!");
    return;
  }
  // Particles on death row still count towards the 200 until think drains the queue. A full
  // emitter skips the emission rather than retiring an older particle.
  if (waitingToClean || livelist.size() >= static_cast<std::size_t>(MAX_PARTICLES)) return;
  if (!source) {
    TRACE("ERROR - cannot emit " + emitterClassText(entityClass) + " without a source entity");
    return;
  }
  ParticlePtr particle;
  // The back of the pool is the particle retired last, and taking it shifts no others. Its entity
  // gets a new id for this emission; create has already done so for a particle built here.
  if (!deadlist->empty()) {
    particle = deadlist->back();
    deadlist->pop_back();
    if (particle->entity) particle->entity->set_id(util::UUID::nextTransientId());
  } else {
    particle = Particle::create(shared_from_this(), entityClass, num::toInt(source->displayPos.x),
                                num::toInt(source->displayPos.y));
  }
  initParticle(particle, source, direction, aim, startValue);
  const auto& entity = particle->entity;
  entityClass->dispatchEvent(std::make_shared<events::SpawnEvent>(entity));
  if (auto level = emitterLevel(); level && level->messageRegistry && entity)
    level->messageRegistry->registerAllMailboxes(entity);
  if (const auto session = hostSession(networkState); session && entity) session->onSharedObjectSpawn(entity);
}

ParticleEmitter::ParticlePtr ParticleEmitter::initParticle(const ParticlePtr& particle,
                                                           const std::shared_ptr<Entity>& source,
                                                           const math::Vector2D& direction, bool aim,
                                                           double startValue) {
  // Turns away only a live particle, which would otherwise be listed twice. A new one (state 0)
  // and a pooled one (state 1) pass.
  if (particle->state > Particle::STATE_DEATHROW) {
    TRACE("trying to init live particle (" + emitterClassText(entityClass) + "):" + particle->toString());
    return particle;
  }
  particle->state = Particle::STATE_ALIVE;
  // The pool is shared, so a reused particle may last have belonged to another emitter; without
  // this line Particle::deactivate would queue it there.
  particle->emitter = shared_from_this();
  livelist.push_back(particle);
  particle->age = 0;
  const auto e = particle->entity;
  if (!e) {
    TRACE("ParticleEmitter cannot reset particle with no entity! " + particle->toString());
    return particle;
  }
  e->startValue = startValue;
  if (!source->entityClass) {
    TRACE("Emitting entity was cleaned up, skip emit...");
    return particle;
  }
  const math::Vector2D origin = source->get_origin();
  double x = origin.x;
  double y = origin.y;
  // Both radii plus 6 keep the sprites apart. With radii 16 and 4 the offset is 26, so a source at
  // x 100 with direction (1, 0) spawns at 126, or at 74 when emitForce is negative. The direction
  // is not normalised here, so a longer vector spawns further out.
  const std::int32_t offset = particleBoundRadius(*source) + particleBoundRadius(*e) + 6;
  const auto level = emitterLevel();
  if (level && level->renderSurface) level->renderSurface->insert(e, game::Level::MAP_FG, true);
  e->entityClass->refreshUI();
  // Ahead of the source along the direction; behind it when the force is zero or negative.
  const double sign = emitForce > 0 ? 1 : -1;
  x += offset * sign * direction.x;
  y += offset * sign * direction.y;
  e->setDisplayPos(num::toInt(x), num::toInt(y));

  const auto sim = level ? level->simulator : nullptr;
  if (!sim) {
    TRACE("ERROR - no level simulator for particle " + particle->toString());
    return particle;
  }
  if (e->physics) {
    // A reused particle: its body only comes back into the space.
    auto nape = std::dynamic_pointer_cast<NapePhysics>(e->physics);
    auto napeSim = std::dynamic_pointer_cast<sim::NapeSim>(sim);
    if (nape && nape->body && napeSim) nape->body->set_space(napeSim->space);
    e->resetPhysics();
  } else {
    // First emission only: addParticle builds the body for the entity's physics, so the physics
    // object is made before it and the body is looked at after it.
    e->physics = std::make_shared<NapePhysics>(num::toInt(x), num::toInt(y));
    e->resetRotation();
    sim::addParticle(*sim, *particle, e->entityClass->collides, e->entityClass->solid);
    e->entityClass->dynamicRender = true;
    auto nape = std::dynamic_pointer_cast<NapePhysics>(e->physics);
    if (nape && nape->body && nape->body->isStatic()) nape->body->set_type(platform::physics::BodyType::KINEMATIC);
    if (e->entityClass->collides) e->physics->set_bullet(true);
  }
  if (auto nape = std::dynamic_pointer_cast<NapePhysics>(e->physics)) nape->initialPosition = math::Vector2D(x, y);
  e->physics->reset();
  e->reset(false, true);
  util::Profiler::endBehavior("Emitter");
  // This think runs outside the emitter's own loop, so the entity acts once as it spawns; it does
  // not count towards age.
  e->think(0);
  // A reused entity may carry the flip, rotation and scale of its last emission, so they are
  // cleared before the new rotation is applied.
  if (const auto& image = e->get_image()) image->reversed = false;
  e->preRender();
  if (e->tile) {
    e->tile->set_rotation(0);
    e->tile->set_scaleX(1);
    e->tile->set_scaleY(1);
  }
  if (rotate) {
    if (aim) {
      // The game's own degree factor, truncated: angles land where they always have.
      e->rotate(std::trunc(std::atan2(direction.y, direction.x) * 57.2957795), false, true);
    } else if (source->physics) {
      // Without aim the particle takes the source's rotation and mirror flags, so the direction
      // affects its place and push but not its facing.
      const auto& sourceImage = source->get_image();
      e->rotate(source->get_rot(), false, !(sourceImage && sourceImage->reversed));
      if (sourceImage && e->get_image()) {
        e->get_image()->reversed = sourceImage->reversed;
        e->get_image()->verticalFlip = sourceImage->verticalFlip;
      }
    }
  }
  // The force keeps its sign, so the push goes to the side the spawn offset chose: 0.2 along (1,
  // 0) gives (0.2, 0), and -0.2 gives (-0.2, 0).
  e->physics->applyImpulse(emitForce * direction.x, emitForce * direction.y);
  return particle;
}

// Works in passes: the live entities think, those still alive prepare to draw, then the death
// queue is retired. Since deactivate only queues, a particle that expires during a pass does not
// shift the list under the index loops.
void ParticleEmitter::think(double now) {
  // By index: a particle's behaviour may emit into this list.
  for (std::size_t i = 0; i < livelist.size(); ++i) {
    // A copy, not a reference: an emission inside think can grow the vector and move its elements.
    const auto particle = livelist[i];
    if (!particle->entity) {
      TRACE("Particle has no entity! (" + emitterClassText(entityClass) + "):" + particle->toString());
      continue;
    }
    particle->entity->think(now);
    // With maxAge 100 the particle expires on its 101st think, and the queue below retires it
    // within that same call.
    if (++particle->age > maxAge) deactivate(particle);
  }
  for (std::size_t i = 0; i < livelist.size(); ++i) {
    const auto particle = livelist[i];
    const auto entity = particle->entity;
    if (!entity || particle->state != Particle::STATE_ALIVE || entity->get_cleaned()) continue;
    entity->preRender();
    for (std::size_t j = 0; j < entity->attachments.size(); ++j)
      if (const auto rider = entity->attachments[j]) rider->preRender();
  }
  // The queue is tested afresh each round, so a particle deactivated by a despawn listener is
  // retired in the same drain.
  while (!deathQueue.empty()) {
    const auto particle = deathQueue.back();
    deathQueue.pop_back();
    deactivateApply(particle);
  }
  if (waitingToClean && livelist.empty()) cleanup();
}

// The state is the guard: a second call finds death row and returns, so a particle is queued once
// however often its behaviour asks.
void ParticleEmitter::deactivate(const ParticlePtr& particle) {
  if (!particle || particle->state < Particle::STATE_ALIVE) return;
  particle->state = Particle::STATE_DEATHROW;
  deathQueue.push_back(particle);
}

void ParticleEmitter::deactivateApply(const ParticlePtr& particle) {
  // Refuses a new or already pooled particle, so it cannot enter the pool twice. Live ones are
  // accepted as well as queued ones, because reset comes here without using the queue.
  if (particle->state < Particle::STATE_DEATHROW) {
    TRACE("trying to kill dead particle:" + particle->toString());
    return;
  }
  if (const auto it = std::find(livelist.begin(), livelist.end(), particle); it != livelist.end()) livelist.erase(it);
  deadlist->push_back(particle);
  const auto entity = particle->entity;
  const auto level = emitterLevel();
  if (entity && !entity->get_cleaned() && level && level->renderSurface)
    level->renderSurface->remove(entity, entity->entityClass->bgGlobalLayer ? game::Level::MAP_BG : game::Level::MAP_FG,
                                 true);
  if (!entity || !entity->physics) {
    TRACE("ERROR - particle has null physics in deactivateApply");
  } else if (auto nape = std::dynamic_pointer_cast<NapePhysics>(entity->physics); nape && nape->body) {
    nape->body->set_space(nullptr);  // the body stays with the entity for the next emission
  }
  // Set before the listeners run, so a despawn handler that calls deactivate on this particle has
  // no effect.
  particle->state = Particle::STATE_DEAD;
  if (entity) {
    logic::Node::resetAllForEntity(entity);
    if (entityClass) entityClass->dispatchEvent(std::make_shared<events::DespawnEvent>(entity));
    if (level && level->messageRegistry) level->messageRegistry->unregisterAllMailboxes(entity);
  }
  if (entityClass) entityClass->removeUI();
  if (entity) util::NetworkRegistry::get_instance()->unregisterEntity(entity);
  // The id is still the one announced at spawn; emit replaces it only when the particle is used
  // again.
  if (const auto session = hostSession(networkState); session && entity) session->onSharedObjectDespawn(entity->get_id());
}

void ParticleEmitter::reset() {
  // A copy, because deactivateApply erases from livelist while this loop runs.
  const ParticleList live = livelist;
  for (const auto& particle : live) deactivateApply(particle);
}

// Only raises a flag, so an emitter that is already empty also stays listed until its next think.
void ParticleEmitter::cleanupOnExpire() { waitingToClean = true; }

std::string ParticleEmitter::toString() const {
  return "[ParticleEmitter " + emitterClassText(entityClass) + " live:" + std::to_string(livelist.size()) + "]";
}

void ParticleEmitter::cleanup() {
  reset();
  // The level list may hold the last reference, so self keeps the emitter alive until this method
  // returns.
  const auto self = shared_from_this();
  std::erase(levelEmitters, self);
}

void ParticleEmitter::releasePool() {
  const auto level = emitterLevel();
  const auto sim = level ? level->simulator : nullptr;
  std::size_t lists = 0, particles = 0;
  for (const auto& [id, list] : objectPool) {
    ++lists;
    for (const auto& particle : *list) {
      ++particles;
      // Bodies are destroyed in this first pass, while the particles still hold their entities;
      // the cleanup further down lets those go.
      if (sim && particle->entity && particle->entity->physics) sim->destroyPhysics(particle->entity->physics);
    }
  }
  TRACE("OBJECT POOL Releasing " + std::to_string(lists) + " lists, containing a total of " +
        std::to_string(particles) + " particles...");
  std::vector<std::int32_t> keys;
  // The keys are copied because erasing an entry while looping over the map would invalidate the
  // iterator in use.
  for (const auto& entry : objectPool) keys.push_back(entry.first);
  for (const auto key : keys) {
    const auto list = objectPool[key];
    for (const auto& particle : *list) particle->cleanup();
    // Live emitters still hold this list as their pool: it must not hand out cleaned particles.
    list->clear();
    objectPool.erase(key);
  }
}

std::vector<std::shared_ptr<ParticleEmitter>> ParticleEmitter::emittersOf(const game::Level& level) {
  // Emitters whose level no longer exists are dropped here, on each query.
  std::erase_if(levelEmitters, [](const auto& emitter) { return emitter->level_.expired(); });
  std::vector<std::shared_ptr<ParticleEmitter>> found;
  for (const auto& emitter : levelEmitters)
    if (emitter->level_.lock().get() == &level) found.push_back(emitter);
  return found;
}

void ParticleEmitter::thinkAll(const game::Level& level, double now) {
  // The returned vector is a snapshot: an emitter may remove itself or create others while it
  // thinks, and a new one first runs on the next call.
  for (const auto& emitter : emittersOf(level)) emitter->think(now);
}

void ParticleEmitter::resetForLevel(const game::Level& level) {
  // Reset comes first because releasePool reaches only pooled particles; a live one would keep its
  // entity and body. The release is not limited to this level: it empties the pools of every
  // class.
  for (const auto& emitter : emittersOf(level)) emitter->reset();
  releasePool();
}

void ParticleEmitter::releaseForLevel(const game::Level& level) {
  // This vector keeps the emitters alive while they are erased from the shared list.
  const auto emitters = emittersOf(level);
  for (const auto& emitter : emitters) {
    emitter->reset();
    std::erase(levelEmitters, emitter);
  }
  releasePool();
}

}  // namespace core
