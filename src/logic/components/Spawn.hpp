#pragma once
// The older Spawn block: on "spawn" it makes an entity of its class with the top-left corner at one spawn
// point that every entity of the owning class shares, puts it into the current level and fires "out". A
// reset takes its entities out of the level again, newest first. Saved graphs still hold it; new graphs use
// Spawn2.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/math/Vector2D.hpp"
#include "logic/Node.hpp"
#include "logic/components/SpawnBlock.hpp"

namespace logic::components {

class Spawn : public SpawnBlock {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.components.Spawn"), which also enters it in the reset registry.
  Spawn(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  // 0 "spawn", 1 "x", 2 "y"; any other index only fires "out".
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;

  // Oldest first. Held weakly: the level owns its entities, and one cleaned elsewhere is passed over.
  std::vector<std::weak_ptr<core::Entity>> spawned;
  math::Vector2D spawnPosition;

 private:
  // Out of the level, announced and reset; the level cleans it up with its other removed entities.
  void removeSpawn(const EntityPtr& entity);
};

}  // namespace logic::components
