#pragma once
// The Spawn block: on "spawn" it makes an entity of its class centred on the signalling entity's own spawn
// point, hands it the signal's number as its start value, lists it in the signalling entity's `spawned`, and
// fires "out". Shared classes are made by the session's host only and pawn classes by the local pawn only.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/Vector2D.hpp"
#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"
#include "logic/components/SpawnBlock.hpp"

namespace logic::components {

class Spawn2 : public SpawnBlock {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.components.Spawn2"), which also enters it in the reset registry.
  Spawn2(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // 0 "x", 1 "y", 2 "spawn"; any other index only fires "out".
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  // A spawned entity was cleaned up: it leaves `spawned` (its spawner's list keeps it).
  void onDespawn(const EntityPtr& entity) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;

  // The live entities this block made, oldest first; weak, as the level owns them.
  std::vector<std::weak_ptr<core::Entity>> spawned;
  EntityStates<math::Vector2D> spawnPositions;

 private:
  // Whether the replication rules let this peer make an entity of the class for E; traced when not.
  bool maySpawn(const core::Entity& entity, std::int32_t value);
  void announce(const EntityPtr& spawner, const EntityPtr& spawn, std::int32_t x, std::int32_t y);
};

}  // namespace logic::components
