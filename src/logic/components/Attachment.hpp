#pragma once
// The Attacher block: "on" makes one entity of its class centred on the signalling entity (the holder) and
// hangs it there, turning about its middle; "off" removes it again. Each holder carries at most one
// attachment from one block; a reset removes them all.
#include <cstdint>
#include <memory>

#include "logic/EntityStates.hpp"
#include "logic/Node.hpp"

namespace logic::components {

class Attachment : public Node {
 public:
  static constexpr bool resetOnToggleMode = true;
  // Built through the class registry ("logic.components.Attachment"), which also enters it in the reset
  // registry.
  Attachment(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  std::int32_t get_entityClassId() const { return _entityClassId; }
  // 0 or below empties the status and the id but keeps the class found before.
  std::int32_t set_entityClassId(std::int32_t id);
  const std::shared_ptr<core::EntityClass>& get_attachmentClass() const { return attachmentClass; }

  // 0 "on", 1 "off"; any other index fires the output of that index.
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void reset(bool flag) override;
  void resetEntity(const EntityPtr& entity) override;
  const NodePropertyTable& properties() const override;

  // The attachment of a holder, or null when it has none from this block (or it is gone).
  EntityPtr attachmentOf(const EntityPtr& holder) const;

  bool rotate = false;
  // Holder to its attachment; both weak: the holder's `attachments` owns the attachment, the level the holder.
  EntityStates<std::weak_ptr<core::Entity>> entityToAttachment;

 private:
  // The replication rules of a networked attachment class; traced when they refuse.
  bool mayAttach(const core::Entity& holder) const;
  void attachTo(const EntityPtr& holder, double value);
  void announce(const EntityPtr& holder, const EntityPtr& attachment, std::int32_t x, std::int32_t y);

  std::int32_t _entityClassId = 0;
  std::shared_ptr<core::EntityClass> attachmentClass;
};

}  // namespace logic::components
