/*
 * Each spawn signal makes one entity at a stored point and puts a weak reference to it at the end
 * of a list, which the resets use to find it again. The x and y signals change that point for
 * later spawns and end without an output. A new entity gets its id, goes into the level and is
 * announced on its class before the output fires.
 */
#include "logic/components/Spawn.hpp"

#include <algorithm>

#include "base/UUID.hpp"
#include "base/events/SpawnEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/World.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Trace.hpp"

namespace logic::components {

REGISTER_NODE("logic.components.Spawn", Spawn)

Spawn::Spawn(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : SpawnBlock(entityClass, record,
                 NodeSetup{.name = "Spawn", .iconName = "magic_wand_2.png", .inputCount = 3, .outputCount = 1,
                           .inputNames = {"spawn", "x", "y"}, .outputNames = {"out"},
                           .passIndices = {true, false, false}}) {
  // The base constructor has already read the saved keys, so the point starts at the saved values.
  spawnPosition = math::Vector2D(spawnX, spawnY);
}

void Spawn::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                     const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  fixupClass();
  switch (index) {
    case 1:
    case 2:
      // A number that is not finite gives no value and leaves this coordinate as it was.
      if (const auto value = pointValue(num)) (index == 1 ? spawnPosition.x : spawnPosition.y) = *value;
      endProfile();
      return;
    case 0:
      break;
    default:
      evaluateOutputs(entity, 0, num, str, list);
      return;
  }
  const auto level = game::World::currentLevel();
  if (!spawnClass()) {
    TRACE("no entity class to spawn");
    endProfile();
    return;
  }
  if (!level) {
    TRACE("ERROR - no level to spawn into");
    endProfile();
    return;
  }
  using platform::system::num::toInt;
  auto spawn = spawnClass()->createEntity(toInt(spawnPosition.x), toInt(spawnPosition.y), false);
  spawn->set_id(util::UUID::nextTransientId());
  level->insert(spawn);
  spawnClass()->dispatchEvent(std::make_shared<events::SpawnEvent>(spawn));
  spawned.push_back(spawn);
  TRACE("...new spawn created ");
  evaluateOutputs(entity, 0, num, str, list);
}

void Spawn::reset(bool flag) {
  (void)flag;
  while (!spawned.empty()) {
    // The entry leaves the list before its entity is removed, so the loop ends even when an entity
    // is already gone and locks to null.
    const auto last = spawned.back().lock();
    spawned.pop_back();
    removeSpawn(last);
  }
  spawnPosition = math::Vector2D(spawnX, spawnY);
}

void Spawn::resetEntity(const EntityPtr& entity) {
  // An expired entry locks to null and so matches a null entity; the test below rejects that case
  // before anything is erased.
  const auto listed = std::find_if(spawned.begin(), spawned.end(), [&](const auto& ref) { return ref.lock() == entity; });
  if (!entity || listed == spawned.end()) return;
  spawned.erase(listed);
  removeSpawn(entity);
}

void Spawn::removeSpawn(const EntityPtr& entity) {
  // One the level has cleaned up already is gone; there is nothing left to remove or announce.
  if (!entity || entity->get_cleaned()) return;
  if (removeSpawned(entity)) entity->reset();
}

}  // namespace logic::components
