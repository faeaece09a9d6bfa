/*
 * Keeps a spawn point for each signalling entity and makes new entities there, if the class's
 * replication policy allows it. A spawn signal passes through maySpawn first; the new entity is
 * then given its id and start value, inserted, announced on its class, listed twice and reported
 * to the network session before the output fires. The block's own weak list serves the resets, and
 * onDespawn keeps it short.
 */
#include "logic/components/Spawn2.hpp"

#include <algorithm>

#include "base/UUID.hpp"
#include "base/events/SpawnEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"
#include "server/MultiplayerController.hpp"
#include "server/PeerController.hpp"
#include "util/NetworkRegistry.hpp"

namespace logic::components {

namespace {
REGISTER_NODE("logic.components.Spawn2", Spawn2)

// The session's controller once its peer layer is connected, else null.
std::shared_ptr<server::MultiplayerController> spawn2Session() {
  const auto& world = game::World::_instance;
  const auto session = world ? world->multiplayer : nullptr;
  return session && session->peerController ? session : nullptr;
}
}  // namespace

Spawn2::Spawn2(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : SpawnBlock(entityClass, record,
                 NodeSetup{.name = "Spawn", .iconName = "magic_wand_2.png", .inputCount = 3, .outputCount = 1,
                           .inputNames = {"x", "y", "spawn"}, .outputNames = {"out"},
                           .passIndices = {false, false, true}}) {
}

void Spawn2::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                      const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  fixupClass();
  if (index == 0 || index == 1) {
    if (!entity || entity->get_cleaned()) {
      TRACE("ERROR: spawn point signal without a live entity at " + toString() + "; skipped");
    } else {
      // The first x or y signal of an entity creates its point from the saved one. With 10, 20
      // saved, an x of 50 gives 50, 20, and the saved values stay unchanged for other entities.
      auto& point = spawnPositions.try_emplace(entity, spawnX, spawnY).first->second;
      if (const auto value = pointValue(num)) (index == 0 ? point.x : point.y) = *value;
    }
    endProfile();
    return;
  }
  if (index != 2) {
    evaluateOutputs(entity, 0, num, str, list);
    return;
  }
  const auto& cls = spawnClass();
  const auto level = game::World::currentLevel();
  if (!cls) {
    TRACE("no entity class to spawn");
  } else if (!entity || entity->get_cleaned() || !level) {
    TRACE("ERROR: spawn without a live entity or a level at " + toString() + "; skipped");
  } else if (maySpawn(*entity, intOf(num))) {
    // An entity that never sent x or y has no entry and spawns at the saved point.
    const auto own = spawnPositions.find(entity);
    const math::Vector2D point = own != spawnPositions.end() ? own->second : math::Vector2D(spawnX, spawnY);
    using platform::system::num::toInt;
    const std::int32_t x = toInt(point.x), y = toInt(point.y);
    auto spawn = cls->createEntity(x, y, true);
    spawn->set_id(util::UUID::nextTransientId());
    // The start value is set before the insert and the event, so listeners of the event can
    // already read it.
    spawn->startValue = numberOf(num);
    joinNodeRefs(spawn);
    level->insert(spawn);
    cls->dispatchEvent(std::make_shared<events::SpawnEvent>(spawn));
    spawned.push_back(spawn);
    if (!entity->spawned) entity->spawned = std::make_shared<std::vector<EntityPtr>>();
    // This list holds the entity strongly, unlike the block's own, so the entity object lives at
    // least as long as its entry here.
    entity->spawned->push_back(spawn);
    announce(entity, spawn, x, y);
    evaluateOutputs(entity, 0, num, str, list);
    return;
  }
  // A spawn signal gets here only when nothing was made, and then "out" does not fire.
  endProfile();
}

// The class must have been found before this call, as it is dereferenced without a test. Policies
// other than shared and pawn pass without conditions.
bool Spawn2::maySpawn(const core::Entity& entity, std::int32_t value) {
  const auto& cls = *spawnClass();
  const std::int32_t policy = cls.get_replicationPolicy();
  if (policy == util::NetworkRegistry::POLICY_SHARED) {
    const auto session = spawn2Session();
    // Outside a session nobody would own the object, so none is made.
    if (!session) return false;
    if (!session->isHost()) {
      TRACE("Skip spawing shared objects on peer");
      // A peer makes nothing itself: it asks the host and returns false, so its own graph does not
      // go on from "out".
      session->requestSpawnFromHost(cls.get_id(), spawnX, spawnY, value);
      return false;
    }
  } else if (policy == util::NetworkRegistry::POLICY_PAWN) {
    if (!entity.get_isPawn()) {
      TRACE("ERROR: pawn class" + cls.toString() + " cannot be spawned by non-pawn entity:" + entity.toString());
      return false;
    }
    if (!entity.isMine) {
      TRACE("NOTICE: pawn class" + cls.toString() + " won't be spawned by non-local pawn:" + entity.toString());
      return false;
    }
  }
  return true;
}

// Does nothing without a connected session or for a class that is not networked. A pawn takes over
// its spawner's isMine before the session hears of it and returns early; for other entities only
// the host reports the spawn, but updateNetworking runs on whichever side made it.
void Spawn2::announce(const EntityPtr& spawner, const EntityPtr& spawn, std::int32_t x, std::int32_t y) {
  const auto session = spawn2Session();
  if (!spawn->entityClass->networkEnabled || !session) return;
  if (spawn->get_isPawn()) {
    spawn->isMine = spawner->isMine;
    session->dynamicPawnSpawn(spawn, x, y);
    return;
  }
  if (session->isHost()) {
    TRACE("Spawning shared object from host");
    session->onSharedObjectSpawn(spawn);
  }
  spawn->updateNetworking();
}

void Spawn2::onDespawn(const EntityPtr& entity) {
  // References that have expired are dropped in the same pass.
  std::erase_if(spawned, [&](const auto& ref) {
    const auto listed = ref.lock();
    return !listed || listed == entity;
  });
}

void Spawn2::reset(bool flag) {
  (void)flag;
  TRACE("spawn reset");
  // The loop runs over a copy because resetEntity erases from the member list, which would
  // invalidate the iterators.
  const auto made = spawned;
  for (const auto& ref : made)
    if (const auto entity = ref.lock()) resetEntity(entity);
  spawned.clear();
  spawnPositions.clear();
}

void Spawn2::resetEntity(const EntityPtr& entity) {
  if (!entity || entity->get_cleaned()) return;
  const auto listed = std::find_if(spawned.begin(), spawned.end(), [&](const auto& ref) { return ref.lock() == entity; });
  if (listed == spawned.end()) {
    TRACE("Ignore spawn reset for non-spawned entity");
    return;
  }
  // Erased before the removal and cleanup, so an onDespawn that follows from them no longer finds
  // the entry.
  spawned.erase(listed);
  if (removeSpawned(entity)) entity->cleanup();
}

}  // namespace logic::components
