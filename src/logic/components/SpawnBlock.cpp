/*
 * Resolves a saved class id to an entity class and handles the steps that spawning blocks have in
 * common. The id and the class found for it are kept apart, so an id that finds nothing at first
 * can be tried again by fixupClass. Derived blocks call that at the start of a signal, then read
 * the class, and later take entities out through removeSpawned.
 */
#include "logic/components/SpawnBlock.hpp"

#include <cmath>

#include "base/events/DespawnEvent.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "game/Level.hpp"
#include "game/Library.hpp"
#include "game/World.hpp"
#include "platform/system/Trace.hpp"

namespace logic::components {

std::shared_ptr<core::EntityClass> chooseClass(Node& node, std::int32_t id, const char* missing) {
  const auto& world = game::World::_instance;
  // A missing world or library counts the same as an unknown id: the result is null and the status
  // "none".
  auto cls = world && world->library ? world->library->byId(id) : nullptr;
  if (cls) {
    node.set_status(cls->get_name());
  } else {
    TRACE(missing);
    node.set_status(std::string("none"));
  }
  return cls;
}

SpawnBlock::SpawnBlock(const EntityClassPtr& entityClass, const platform::Dynamic& record, NodeSetup setup)
    : Node(entityClass, record, std::move(setup)) {
  // Field initialisers have run by the time this body starts, so they cannot overwrite the values
  // read here.
  serializable(record, {"entityClassId", "spawnX", "spawnY"});
}

std::int32_t SpawnBlock::set_entityClassId(std::int32_t id) {
  if (id <= 0) {
    TRACE("ERROR: attempt to set entityClassId to 0");
    return id;
  }
  // The id is stored even when no class is found, as fixupClass needs it for the next lookup.
  _entityClassId = id;
  _spawnClass = chooseClass(*this, id, "WARN: no spawn class found (possibly from load order)");
  return id;
}

void SpawnBlock::fixupClass() {
  if (_spawnClass) return;
  TRACE("Attempt to fixup missing EntityClass Spawner..");
  set_entityClassId(_entityClassId);
  if (_spawnClass) TRACE("Spawn class fixup SUCCESS!");
}

std::optional<double> SpawnBlock::pointValue(const SignalNum& num) const {
  const double value = numberOf(num);
  if (std::isfinite(value)) return value;
  TRACE("ERROR: spawn point out of range at " + toString() + "; skipped");
  return std::nullopt;
}

// The entity must not be null. Without a current level it is still announced, as long as it has
// not been cleaned up.
bool SpawnBlock::removeSpawned(const EntityPtr& entity) {
  if (const auto level = game::World::currentLevel()) level->removeEntity(entity);
  if (entity->get_cleaned()) return false;
  entity->entityClass->dispatchEvent(std::make_shared<events::DespawnEvent>(entity));
  return true;
}

const NodePropertyTable& SpawnBlock::properties() const {
  static const NodePropertyTable table =
      PropertyTable<SpawnBlock>(Node::baseProperties())
          // A record of no class written back over a chosen one (an undone first choice) leaves the block
          // without one; the setter itself refuses 0.
          .accessor("entityClassId", [](SpawnBlock& b) { return b.get_entityClassId(); },
                    [](SpawnBlock& b, std::int32_t id) {
                      // With class 7 chosen, an id of 0 fails both tests and clears the choice
                      // below. With nothing chosen, 0 goes to the setter, which refuses it.
                      if (id > 0 || b._entityClassId <= 0) {
                        b.set_entityClassId(id);
                        return;
                      }
                      b._entityClassId = 0;
                      b._spawnClass = nullptr;
                      b.set_status(std::string());
                    })
          .member("spawnX", &SpawnBlock::spawnX)
          .member("spawnY", &SpawnBlock::spawnY);
  return table;
}

}  // namespace logic::components
