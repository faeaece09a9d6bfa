#pragma once
// What both spawning blocks share: the saved class choice and spawn point, and the class found for the id in
// the game's library, looked up again on a later signal while the library is still loading.
#include <cstdint>
#include <memory>
#include <optional>

#include "logic/Node.hpp"

namespace core {
class EntityClass;
}

namespace logic::components {

// The class of that id in the current game's library, shown as the block's status; a class the library does
// not hold (yet) is traced with `missing` and shown as "none".
std::shared_ptr<core::EntityClass> chooseClass(Node& node, std::int32_t id, const char* missing);

class SpawnBlock : public Node {
 public:
  std::int32_t get_entityClassId() const { return _entityClassId; }
  // 0 or below is refused with a trace, and the class stays what it was.
  std::int32_t set_entityClassId(std::int32_t id);
  const std::shared_ptr<core::EntityClass>& spawnClass() const { return _spawnClass; }
  // The saved keys "entityClassId", "spawnX", "spawnY".
  const NodePropertyTable& properties() const override;

  std::int32_t spawnX = 0;
  std::int32_t spawnY = 0;

 protected:
  // Reads the saved keys from the record.
  SpawnBlock(const EntityClassPtr& entityClass, const platform::Dynamic& record, NodeSetup setup);
  // Before each signal: a class that was missing when the record was read is looked up once more.
  void fixupClass();
  // The number of an "x" or "y" signal (none counts as 0); an infinite one is traced and gives none, so the
  // point stays where it was.
  std::optional<double> pointValue(const SignalNum& num) const;
  // Takes a spawned entity out of the current level and announces it with "Despawned"; false when it was
  // cleaned up on the way, so there is nothing more to do with it.
  bool removeSpawned(const EntityPtr& entity);

 private:
  std::int32_t _entityClassId = 0;
  std::shared_ptr<core::EntityClass> _spawnClass;
};

}  // namespace logic::components
