#pragma once
// Inside a bundle: feeds one of the bundle's output ports. What arrives at this block's single input leaves
// the bundle through that port.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "logic/Node.hpp"

namespace logic {

class NodeGroup;

class NodeGroupOutput : public Node {
 public:
  // Build through create() or the class registry: a new block (no record) placed while a bundle's inside is
  // open in the editor binds itself to a new port of that bundle, which needs the block already shared.
  NodeGroupOutput(const EntityClassPtr& entityClass, const platform::Dynamic& record);
  static std::shared_ptr<NodeGroupOutput> create(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  std::int32_t get_dataType() const { return _dataType; }
  std::int32_t set_dataType(std::int32_t value);
  const PortPtr& get_outputPort() const { return _outputPort; }
  PortPtr set_outputPort(const PortPtr& port);
  void invalidateLinks(std::int32_t newType);
  void updateGroupLabel();
  void moveToNodeGroup(const std::string& groupId);
  void remapPortId(const std::string& newGroupId);
  std::shared_ptr<NodeGroup> enclosingGroup() const;

  void faceDrawn() override { updateGroupLabel(); }
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  void reset(bool flag) override;
  const NodePropertyTable& properties() const override;

  std::string portId;
  // The bundle id portId was made from (the group read with the record, or the bundle bound to), so that a
  // re-keyed paste can rebase it.
  std::optional<std::string> portGroupId;

 private:
  // Feeds the port: outputPort, the port's back reference and portId.
  void bindTo(const PortPtr& port);

  PortPtr _outputPort;
  std::int32_t _dataType = 2;
};

}  // namespace logic
