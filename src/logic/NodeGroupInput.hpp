#pragma once
// Inside a bundle: serves one of the bundle's input ports. What arrives at that port leaves this block's
// single output.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/Node.hpp"

namespace logic {

class NodeGroup;

class NodeGroupInput : public Node {
 public:
  // Build through create() or the class registry: a new block (no record) placed while a bundle's inside is
  // open in the editor binds itself to a new port of that bundle, which needs the block already shared.
  NodeGroupInput(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  static std::shared_ptr<NodeGroupInput> create(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  std::int32_t get_dataType() const { return _dataType; }
  std::int32_t set_dataType(std::int32_t value);
  void invalidateLinks(std::int32_t newType);
  void updateGroupLabel();
  void moveToNodeGroup(const std::string& groupId);
  // Rebases portId on another bundle's id (pasted blocks get new ids).
  void remapPortId(const std::string& newGroupId);
  // The enclosing bundle (the one whose id the block's group holds), or null (traced).
  std::shared_ptr<NodeGroup> enclosingGroup() const;

  void syncState() override;
  void faceDrawn() override { updateGroupLabel(); }
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  const NodePropertyTable& properties() const override;

  std::string portId;
  // The bundle id portId was made from (the group read with the record, or the bundle bound to), so that a
  // re-keyed paste can rebase it.
  std::optional<std::string> portGroupId;

 private:
  std::int32_t _dataType = 2;
};

}  // namespace logic
