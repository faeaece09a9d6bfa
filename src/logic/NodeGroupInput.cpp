/*
 * Serves one input port of a bundle from the inside: evaluate passes what arrives on to the
 * block's single output. The bundle's own port is not held here but looked up through the group id
 * and portId, so those two have to change together. A block created without a record while a
 * bundle is open gets a new port, and a loaded one relies on the portId in its record. Type
 * changes go to both the output and the bundle's port, label changes to the port alone.
 */
#include "logic/NodeGroupInput.hpp"

#include "logic/Graph.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "platform/system/Trace.hpp"

namespace logic {

namespace {

NodeSetup bundleInputSetup() {
  NodeSetup setup;
  setup.name = "Bundle Input";
  setup.iconName = "arrow_down.png";
  setup.inputCount = 0;
  setup.outputCount = 1;
  setup.outputNames = {"out"};
  return setup;
}

REGISTER_NODE("logic.NodeGroupInput", NodeGroupInput)

}  // namespace

NodeGroupInput::NodeGroupInput(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, bundleInputSetup()) {
  // The block is its one output: a record that counts none (or lacks the count) does not take it away.
  if (outputs.empty()) buildPorts(inputCount, 1);
  // Set before the record is read, so that a saved tag can replace this default.
  _tag = "input";
  serializable(record, {"portId", "tag", "dataType"});
  portGroupId = get_group();
}

std::shared_ptr<NodeGroupInput> NodeGroupInput::create(const EntityClassPtr& entityClass, const platform::Dynamic& record) {
  auto block = std::make_shared<NodeGroupInput>(entityClass, record);
  auto wb = GraphHooks::editor().inFocus();
  // Just a block without a record takes a new port. A loaded one has its portId from the record,
  // and addInput here would give it a second port.
  if (record.isNull() && wb) {
    if (auto group = NodeGroup::byId(wb->groupId)) {
      block->portId = group->addInput(block);
      block->portGroupId = wb->groupId;
      TRACE("New NodeGroupInput added - portId:" + block->portId + " groupId:" + wb->groupId);
    }
  }
  TRACE("NodeGroupInput ctor datatype:" + std::to_string(block->_dataType));
  return block;
}

const NodePropertyTable& NodeGroupInput::properties() const {
  static const NodePropertyTable table = PropertyTable<NodeGroupInput>(Node::baseProperties())
                                             .member("portId", &NodeGroupInput::portId)
                                             .accessor("tag", &Node::get_tag, &Node::set_tag)
                                             .accessor("dataType", &NodeGroupInput::get_dataType, &NodeGroupInput::set_dataType)
                                             .table();
  return table;
}

std::shared_ptr<NodeGroup> NodeGroupInput::enclosingGroup() const { return NodeGroup::byId(get_group()); }

void NodeGroupInput::evaluate(const EntityPtr& entity, std::int32_t, const SignalNum& num, const SignalStr& str,
                              const SignalList& list) {
  // The caller's index is dropped: both calls get 0.
  Node::evaluate(entity, 0, num, str, list);
  evaluateOutputs(entity, 0, num, str, list);
}

std::int32_t NodeGroupInput::set_dataType(std::int32_t value) {
  // The early return skips the bundle's port as well, so repeating the current value does not push
  // the type to a port again.
  if (value == _dataType) {
    TRACE("skip NGI datatype update");
    return value;
  }
  value = NodeGroup::portType(value, *this);
  _dataType = value;
  if (!outputs.empty()) {
    outputs[0]->dataType = value;
    outputs[0]->showType();
  }
  if (auto group = enclosingGroup()) {
    if (auto port = group->inputById(portId)) {
      port->dataType = value;
      port->showType();
    } else {
      TRACE("Error! cannot update NGI Datatype to " + std::to_string(value));
    }
  } else {
    TRACE("Error! missing nodegroup in NGI Datatype");
  }
  return _dataType;
}

void NodeGroupInput::invalidateLinks(std::int32_t newType) {
  // Compares with the current type, so this has to run before set_dataType stores the new one.
  // Afterwards the two would match and no link would be dropped.
  if (newType == _dataType) return;
  // Links on the block's output lie inside the bundle and those on the group's port outside it, so
  // each side is dropped and redrawn separately.
  if (!outputs.empty())
    if (auto level = NodeGroup::dropLinks(outputs[0])) GraphHooks::editor().renderLinks(*level);
  auto group = enclosingGroup();
  if (!group) return;
  if (auto port = group->inputById(portId)) {
    if (port->get_cleaned())
      TRACE("ERROR! cannot invalidate NGI links");
    else
      NodeGroup::dropLinks(port);
  }
  group->renderLinks();
}

void NodeGroupInput::updateGroupLabel() {
  auto group = enclosingGroup();
  if (!group) return;
  auto port = group->inputById(portId);
  if (!port) {
    TRACE("ERROR! cannot update group textField - port is null!");
    return;
  }
  const std::string text = NodeGroup::portLabel(_tag);
  // When the editor does not take the label, the text is stored as the port's name instead.
  if (GraphHooks::editor().showPortLabel(*port, text, false))
    TRACE("** SET PORT LABEL:" + _tag.value_or("null") + " port:" + port->toString());
  else
    port->name = text;
}

void NodeGroupInput::moveToNodeGroup(const std::string& groupId) {
  auto self = std::static_pointer_cast<NodeGroupInput>(shared_from_this());
  // The old bundle is left first: enclosingGroup follows the group id, so after set_group it would
  // find the new bundle and the old one would keep its port.
  if (auto current = enclosingGroup()) current->removeInput(self);
  set_group(groupId);
  auto target = NodeGroup::byId(groupId);
  if (!target) return;  // traced by the lookup; the block stays unbound
  portId = target->addInput(self);
  portGroupId = groupId;
  // Comes last because it finds the port through the new group id and the new portId.
  updateGroupLabel();
}

void NodeGroupInput::remapPortId(const std::string& newGroupId) { NodeGroup::rebasePortId(portId, portGroupId, newGroupId); }

void NodeGroupInput::syncState() { updateGroupLabel(); }

void NodeGroupInput::cleanup(const platform::Dynamic& nodeList, const platform::Dynamic& linkList) {
  if (get_cleaned()) {
    Node::cleanup(nodeList, linkList);  // traces the refusal
    return;
  }
  if (auto group = enclosingGroup()) {
    // The port's links are recorded before removeInput, while portId still leads to the port.
    // Without a list to fill, this step is skipped.
    if (linkList.isList()) NodeGroup::recordLinks(group->inputById(portId), "ngiId", get_id(), linkList);
    group->removeInput(std::static_pointer_cast<NodeGroupInput>(shared_from_this()));
  }
  Node::cleanup(nodeList, linkList);
}

}  // namespace logic
