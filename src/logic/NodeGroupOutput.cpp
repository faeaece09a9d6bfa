/*
 * Carries a signal out of a bundle: what reaches the block's single input is delivered along the
 * links of the bundle's output port, held in _outputPort. bindTo makes that connection in both
 * directions and sets portId, and it serves both a newly created block and one moved to another
 * bundle. Until a port is attached, evaluate traces an error and passes nothing on. A type change
 * is applied to the inner input and the outer port together.
 */
#include "logic/NodeGroupOutput.hpp"

#include "base/RunState.hpp"
#include "logic/Graph.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/LiveMode.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "platform/system/Trace.hpp"

namespace logic {

namespace {

NodeSetup bundleOutputSetup() {
  NodeSetup setup;
  setup.name = "Bundle Output";
  setup.iconName = "arrow_up.png";
  setup.inputCount = 1;
  setup.outputCount = 0;
  setup.inputNames = {"out"};
  return setup;
}

REGISTER_NODE("logic.NodeGroupOutput", NodeGroupOutput)

}  // namespace

NodeGroupOutput::NodeGroupOutput(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, bundleOutputSetup()) {
  // The block is its one input: a record that counts none (or lacks the count) does not take it away.
  if (inputs.empty()) buildPorts(1, outputCount);
  // Set before the record is read, so that a saved tag can replace this default.
  _tag = "output";
  serializable(record, {"portId", "tag", "dataType"});
  portGroupId = get_group();
}

std::shared_ptr<NodeGroupOutput> NodeGroupOutput::create(const EntityClassPtr& entityClass,
                                                         const platform::Dynamic& record) {
  auto block = std::make_shared<NodeGroupOutput>(entityClass, record);
  auto wb = GraphHooks::editor().inFocus();
  if (record.isNull() && wb) {
    if (auto group = NodeGroup::byId(wb->groupId)) {
      // Done here and not in the constructor, because bindTo calls shared_from_this, which works
      // only once a shared_ptr owns the block.
      block->bindTo(group->addOutput());
      block->portGroupId = wb->groupId;
      TRACE("New NodeGroupOutput added - outputPort:" + block->_outputPort->toString() + " groupId:" + wb->groupId);
    }
  }
  TRACE("NodeGroupOutput ctor");
  return block;
}

const NodePropertyTable& NodeGroupOutput::properties() const {
  static const NodePropertyTable table =
      PropertyTable<NodeGroupOutput>(Node::baseProperties())
          .member("portId", &NodeGroupOutput::portId)
          .accessor("tag", &Node::get_tag, &Node::set_tag)
          .accessor("dataType", &NodeGroupOutput::get_dataType, &NodeGroupOutput::set_dataType)
          .table();
  return table;
}

std::shared_ptr<NodeGroup> NodeGroupOutput::enclosingGroup() const { return NodeGroup::byId(get_group()); }

// The port points back to this block and the block remembers the port's id. A null port only
// clears _outputPort: portId keeps its old value.
void NodeGroupOutput::bindTo(const PortPtr& port) {
  set_outputPort(port);
  if (!port) return;
  port->nodeGroupOutput = std::static_pointer_cast<NodeGroupOutput>(shared_from_this());
  portId = port->get_id();
}

void NodeGroupOutput::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                               const SignalList& list) {
  if (!_outputPort) {
    TRACE("ERROR: missing output port");
    return;
  }
  Node::evaluate(entity, index, num, str, list);
  endProfile();
  // Held here: a target may unbind or clean the port while the signal runs.
  const PortPtr port = _outputPort;
  // Counts by index and reads the size anew each round, because a delivery may change the links
  // while the loop runs; iterators could become invalid.
  for (std::size_t i = 0; i < port->links.size(); ++i) {
    const Link& link = *port->links[i];
    if (link.input && link.input->node) Node::deliver(*link.input->node, entity, link.input->index, num, str, list);
  }
  // The rest is display only. The signal has been delivered by now, so leaving here loses nothing.
  if (!RunState::live || !LiveMode::watching(entity)) return;
  LiveMode::lightNode(*this, true);
  for (const auto& link : port->links) {
    link->indicateSignal(num, str, list);
  }
}

// Has no early return for an unchanged value, unlike NodeGroupInput: set_outputPort passes the
// current type again so that a newly attached port receives it.
std::int32_t NodeGroupOutput::set_dataType(std::int32_t value) {
  _dataType = NodeGroup::portType(value, *this);
  setPortTypes(_dataType, {inputAt(0), _outputPort});
  return _dataType;
}

PortPtr NodeGroupOutput::set_outputPort(const PortPtr& port) {
  // Stored first, since the label and the type below are both written to _outputPort.
  _outputPort = port;
  updateGroupLabel();
  set_dataType(_dataType);
  return _outputPort;
}

void NodeGroupOutput::invalidateLinks(std::int32_t newType) {
  // Has to run before set_dataType: once the new type is stored, the two match and no link is
  // dropped.
  if (newType == _dataType) return;
  if (!inputs.empty())
    if (auto level = NodeGroup::dropLinks(inputs[0])) GraphHooks::editor().renderLinks(*level);
  // The inner links hang on the block's input and the outer ones on the bundle's port, so the node
  // that owns the port redraws the latter.
  if (_outputPort && !_outputPort->get_cleaned()) {
    NodeGroup::dropLinks(_outputPort);
    if (_outputPort->node) _outputPort->node->renderLinks();
  }
}

void NodeGroupOutput::updateGroupLabel() {
  if (!_outputPort) {
    TRACE("Error - missing outputPort in NodeGroupOutput.updateGroupLabel()");
    return;
  }
  const std::string text = NodeGroup::portLabel(_tag);
  if (!GraphHooks::editor().showPortLabel(*_outputPort, text, true)) _outputPort->name = text;
}

void NodeGroupOutput::moveToNodeGroup(const std::string& groupId) {
  if (auto current = enclosingGroup()) {
    // Must precede set_group, after which enclosingGroup would look up the new bundle instead of
    // the one that still has the port.
    current->removeOutput(std::static_pointer_cast<NodeGroupOutput>(shared_from_this()));
    // Forgets the old port at once, so that if the target is not found, evaluate stops at its
    // check and does not send through the old bundle.
    _outputPort = nullptr;
  }
  set_group(groupId);
  auto target = NodeGroup::byId(groupId);
  if (!target) return;  // traced by the lookup; the block stays unbound
  // Also gives the new port this block's label and type, through set_outputPort.
  bindTo(target->addOutput());
  portGroupId = groupId;
}

void NodeGroupOutput::remapPortId(const std::string& newGroupId) { NodeGroup::rebasePortId(portId, portGroupId, newGroupId); }

void NodeGroupOutput::reset(bool flag) { Node::reset(flag); }

void NodeGroupOutput::cleanup(const platform::Dynamic& nodeList, const platform::Dynamic& linkList) {
  if (get_cleaned()) {
    Node::cleanup(nodeList, linkList);  // traces the refusal
    return;
  }
  if (auto group = enclosingGroup()) {
    // Looks the port up by portId, so it has to run before removeOutput. Links are recorded only
    // when the caller passed a list.
    if (linkList.isList()) NodeGroup::recordLinks(group->outputById(portId), "ngoId", get_id(), linkList);
    group->removeOutput(std::static_pointer_cast<NodeGroupOutput>(shared_from_this()));
  }
  // Cleared even when no enclosing bundle was found, so the block does not keep the port alive.
  _outputPort = nullptr;
  Node::cleanup(nodeList, linkList);
}

}  // namespace logic
