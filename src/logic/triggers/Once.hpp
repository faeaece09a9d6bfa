#pragma once
// The Once trigger: fires "out" once per entity, on its first logic frame, and again only after its mark is
// dropped (a level load or mode change for entities that may be reset, an entity reset, a despawn).
#include <map>
#include <memory>

#include "logic/Node.hpp"

namespace logic::triggers {

class Once : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.triggers.Once"), which also enters it in the reset registry.
  Once(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void trigger(const EntityPtr& entity, double now) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onDespawn(const EntityPtr& entity) override;
  // Forgets the entities that may be reset, or every entity with resetOnLevelStart; the flag is not used.
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  bool hasFired(const EntityPtr& entity) const { return entity && entities.contains(entity); }

  // Entities the block has fired for. Held weakly: the marks of placed entities outlive their level and
  // must not keep them alive; the marks of entities that are gone leave at the next reset.
  std::map<std::weak_ptr<core::Entity>, bool, std::owner_less<>> entities;
  bool resetOnLevelStart = false;

 private:
  bool mayForget(const std::shared_ptr<core::Entity>& entity) const;
};

}  // namespace logic::triggers
