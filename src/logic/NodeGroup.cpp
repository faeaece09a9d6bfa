/*
 * Implements a block that stands for a whole sub-graph. The contents stay in the node set of the
 * bundle's class and belong to the bundle only through their group id, while childGraph is the
 * level they sit on. A signal reaching an input port is handed to the inner block bound to that
 * port, and ports are added or removed as such inner blocks are merged or taken out. initGroup has
 * to run after construction, on a bundle already owned by a shared_ptr, to give it a child level
 * and make it findable by id. Moving a block in or out therefore means changing its group, its
 * level and the level of its links together.
 */
#include "logic/NodeGroup.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/EntityClass.hpp"
#include "logic/Graph.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupLibrary.hpp"
#include "logic/NodeGroupOutput.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"

REGISTER_NODE("logic.NodeGroup", logic::NodeGroup);

namespace logic {

using platform::Dynamic;

// Holds strong references: a registered bundle stays alive until cleanup erases its entry or
// resetRegistry empties the map.
std::map<std::string, std::shared_ptr<NodeGroup>> NodeGroup::_groups;

namespace {

// Defined after _groups in the same source file, so the map is already constructed when this
// registration is made.
const platform::system::ResetRegistration resetOfNodeGroup{"logic::NodeGroup", [] { NodeGroup::resetRegistry(); }};

// Both port counts start at zero because ports follow the inner blocks: addInput and addOutput
// each raise one count by one.
NodeSetup bundleSetup() {
  NodeSetup setup;
  setup.name = "Custom";
  setup.iconName = "chart_organisation.png";
  setup.inputCount = 0;
  setup.outputCount = 0;
  return setup;
}

// The blocks of the bundle's class whose group is `id`, in the class's node-set order.
std::vector<NodePtr> bundleMembers(const Node& bundle, const std::string& id) {
  // Callers rely on getting a separate list: cleanup and removeAllNodes destroy blocks or change
  // their groups while walking it, and the shared pointers keep each block alive meanwhile.
  std::vector<NodePtr> out;
  auto cls = bundle.get_entityClass();
  if (!cls || !cls->behaviorComponent) return out;
  for (const auto& node : cls->behaviorComponent->nodes)
    if (node->get_group() && *node->get_group() == id) out.push_back(node);
  return out;
}

bool bundleListHolds(const std::vector<NodePtr>& nodes, const Node* node) {
  return std::any_of(nodes.begin(), nodes.end(), [node](const NodePtr& n) { return n.get() == node; });
}

// Walks the links of every listed block (inputs first, then outputs) and keeps those whose far block is
// (internal) or is not (outbound) in the list.
std::vector<LinkPtr> bundleLinksAcross(const std::vector<NodePtr>& nodes, bool internal) {
  // A link between two listed blocks is met from both ends. With A linked to B and both listed,
  // the internal result holds that link twice, once from A's outputs and once from B's inputs, so
  // a caller that needs it once must filter, as jsonFor does.
  std::vector<LinkPtr> out;
  for (const auto& node : nodes) {
    if (!node) continue;
    for (const auto& port : node->inputs)
      for (const auto& link : port->links)
        if (link->output && bundleListHolds(nodes, link->output->node) == internal) out.push_back(link);
    for (const auto& port : node->outputs)
      for (const auto& link : port->links)
        if (link->input && bundleListHolds(nodes, link->input->node) == internal) out.push_back(link);
  }
  return out;
}

void bundleRender(const std::shared_ptr<Graph>& level) {
  if (level) GraphHooks::editor().renderLinks(*level);
}

// Bundles whose cleanup is under way: a bundle found again inside its own contents (a group loop) is
// skipped instead of recursing for ever.
std::vector<const NodeGroup*> bundlesCleaning;

Dynamic bundleDocument(const Dynamic& nodes, const Dynamic& links) {
  auto behavior = Dynamic::object();
  behavior.setField("v", model::BehaviorComponent::BEHAVIOR_VERSION);
  behavior.setField("nodes", nodes);
  behavior.setField("links", links);
  auto doc = Dynamic::object();
  doc.setField("behavior", behavior);
  return doc;
}

}  // namespace

// isMenuItem is handled in the body because its default initialiser runs after the Node
// constructor and would overwrite a value set there. Registration cannot happen here either, since
// shared_from_this does not work during construction; initGroup does it later.
NodeGroup::NodeGroup(const EntityClassPtr& entityClass, const platform::Dynamic& record)
    : Node(entityClass, record, bundleSetup()) {
  serializable(record, {"isMenuItem"});
  TRACE("new nodegroup:" + name);
}

const NodePropertyTable& NodeGroup::properties() const {
  // Built once, on the first call, and shared by all bundles: the base table extended with
  // isMenuItem.
  static const NodePropertyTable table =
      PropertyTable<NodeGroup>(Node::baseProperties()).member("isMenuItem", &NodeGroup::isMenuItem).table();
  return table;
}

// Drops the map's references only; cleanup is not run on the bundles.
void NodeGroup::resetRegistry() { _groups.clear(); }

std::string NodeGroup::portLabel(const std::optional<std::string>& tag) {
  return tag ? platform::system::Utf8::sub(*tag, 0, static_cast<std::size_t>(LABEL_MAX)) : std::string();
}

std::int32_t NodeGroup::portType(std::int32_t value) { return value == 1 || value == 3 || value == 4 ? value : 2; }

std::int32_t NodeGroup::portType(std::int32_t value, const Node& taker) {
  // Codes 1 to 4 pass through silently, while 0 or 7, for example, come back as 2 and are traced
  // with the taker's name.
  const std::int32_t kind = portType(value);
  if (kind != value && value != 2)
    TRACE("ERROR: " + taker.toString() + ": data type " + std::to_string(value) + " is none of the four kinds; it takes Number (2)");
  return kind;
}

bool NodeGroup::rebasePortId(std::string& portId, std::optional<std::string>& oldGroupId, const std::string& newGroupId) {
  // Accepts one direction letter followed by at least one digit and nothing else, so "i12" passes
  // but "i" and "i1x" do not.
  auto isSuffix = [](std::string_view rest) {
    return rest.size() >= 2 && (rest[0] == 'i' || rest[0] == 'o') &&
           std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  std::size_t at = std::string::npos;
  // With old id "12" and new id "40", port id "12i3" becomes "40i3". A matching prefix is not
  // enough: for old id "1" the rest of "12i3" is "2i3", which is no suffix, so the search from the
  // end runs instead and still finds "i3".
  if (oldGroupId && portId.size() > oldGroupId->size() && portId.compare(0, oldGroupId->size(), *oldGroupId) == 0 &&
      isSuffix(std::string_view(portId).substr(oldGroupId->size())))
    at = oldGroupId->size();
  else if (const auto last = portId.find_last_of("io"); last != std::string::npos && isSuffix(std::string_view(portId).substr(last)))
    at = last;
  // Nothing has been written yet, so on failure both the port id and the old group id keep their
  // values.
  if (at == std::string::npos) {
    TRACE("ERROR: cannot rebase bundle port id '" + portId + "' on " + newGroupId);
    return false;
  }
  portId = newGroupId + portId.substr(at);
  oldGroupId = newGroupId;
  return true;
}

std::shared_ptr<Graph> NodeGroup::dropLinks(const PortPtr& port) {
  std::shared_ptr<Graph> last;
  if (!port) return last;
  const auto links = port->links;  // each clean-up leaves the list
  for (const auto& link : links) {
    // The level is read before the clean-up and held as a strong reference, so the caller can
    // still use it, for instance to redraw, once the links are gone.
    if (auto level = link->graph.lock()) last = level;
    link->cleanup();
  }
  return last;
}

// --- registry ---

void NodeGroup::initGroup() {
  // The child level is set first, so a bundle found through the map already has one.
  initGraph();
  updateGlobalMap();
}

void NodeGroup::initGraph() {
  childGraph = Graph::byGroupId(get_id(), get_entityClass());
  childGraph->groupId = get_id();
  childGraph->label = name;
  childGraph->name += "- [Child] " + name;
  TRACE("init child workbench - groupId:" + childGraph->groupId + " name:" + childGraph->name);
}

// Replaces whatever entry has the same id. The bundle must be owned by a shared_ptr, otherwise
// shared_from_this throws.
void NodeGroup::updateGlobalMap() { _groups[get_id()] = std::static_pointer_cast<NodeGroup>(shared_from_this()); }

void NodeGroup::updateLibrary() {
  // Changing isMenuItem has no effect on the library until this runs. A bundle without a class is
  // inserted with both layer flags false.
  if (isMenuItem) {
    auto cls = get_entityClass();
    NodeGroupLibrary::insert(std::static_pointer_cast<NodeGroup>(shared_from_this()), cls && cls->uiGlobalLayer,
                             cls && cls->bgGlobalLayer);
  } else {
    NodeGroupLibrary::remove(get_id());
  }
}

void NodeGroup::updateName(const std::string& newName) {
  name = newName;
  // The child level keeps its own copy of the name as its label, so it has to be changed along
  // with the bundle.
  if (childGraph) childGraph->label = newName;
  showTitle(newName);
}

std::shared_ptr<NodeGroup> NodeGroup::byId(const std::optional<std::string>& id) {
  // Once exists has passed, the lookup below must succeed and its pointer is not null.
  if (!exists(id)) {
    TRACE("WARNING: node group '" + id.value_or("null") + "' does not exist");
    TRACE("available:");
    for (const auto& entry : _groups) TRACE("->" + entry.first);
    return nullptr;
  }
  return _groups.find(*id)->second;
}

bool NodeGroup::exists(const std::optional<std::string>& id) {
  if (!id) return false;
  auto it = _groups.find(*id);
  // An entry holding a null pointer counts as absent.
  return it != _groups.end() && it->second;
}

// No group can be written in three ways: a missing id, an empty one or "0".
bool NodeGroup::emptyGroupId(const std::optional<std::string>& id) { return !id || id->empty() || *id == "0"; }

bool NodeGroup::groupsMatch(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // The three ways of writing no group are equal to each other, so a missing id matches "0",
  // whereas "0" and "5" fall through to the plain comparison and differ.
  if (emptyGroupId(a) && emptyGroupId(b)) return true;
  return a == b;
}

std::string NodeGroup::set_id(const std::optional<std::string>& id) {
  // The id returned by Node is used below rather than the argument, which may be absent.
  const std::string result = Node::set_id(id);
  if (childGraph) childGraph->groupId = result;
  return result;
}

void NodeGroup::recordLinks(const PortPtr& port, const char* key, const std::string& blockId, const Dynamic& linkList) {
  if (!port) return;
  for (const auto& link : port->links) {
    // The key is set on the record only; the link itself is not changed.
    auto record = link->data();
    record.setField(key, blockId);
    linkList.push(record);
  }
}

// --- ports ---

void NodeGroup::redrawAfterPortChange() { redrawFace(); }

std::string NodeGroup::addInput(const std::shared_ptr<NodeGroupInput>& block) {
  buildPorts(inputCount + 1, outputCount);
  // The new port is taken to be the last one. The block's own portId is not written here, so the
  // caller has to store the returned id, as mergeInput does.
  const auto& port = inputs.back();
  if (block) {
    port->dataType = block->get_dataType();
    port->set_nodeGroupInput(block);
  }
  redrawAfterPortChange();
  return port->get_id();
}

PortPtr NodeGroup::addOutput() {
  buildPorts(inputCount, outputCount + 1);
  redrawAfterPortChange();
  return outputs.back();
}

void NodeGroup::mergeInput(const std::shared_ptr<NodeGroupInput>& block) {
  if (!block) return;
  // If a port with the block's portId exists, nothing is changed and the block is not bound to it
  // here; mergeOutput, by contrast, binds the block in that case.
  for (const auto& port : inputs)
    if (port->get_id() == block->portId) return;
  // The decoder looks the port up by the block's portId next, so it must name the new port.
  block->portId = addInput(block);
}

void NodeGroup::mergeOutput(const std::shared_ptr<NodeGroupOutput>& block) {
  if (!block) return;
  for (const auto& port : outputs) {
    if (port->get_id() == block->portId) {
      port->nodeGroupOutput = block;
      return;
    }
  }
  // No port has the block's id, so a new one is made and the block takes over its id; later
  // lookups by portId, such as removeOutput, depend on that.
  auto port = addOutput();
  port->nodeGroupOutput = block;
  block->portId = port->get_id();
}

void NodeGroup::removePort(bool input, const std::string& portId) {
  auto& ports = input ? inputs : outputs;
  auto it = std::find_if(ports.begin(), ports.end(), [&](const PortPtr& p) { return p->get_id() == portId; });
  // A missing port is only traced, so removing the same port twice does no harm.
  if (it == ports.end()) {
    TRACE("Warning: unable to locate port to remove - maybe already cleaned up?");
    return;
  }
  removePortAt(input, static_cast<std::size_t>(it - ports.begin()));
  if (get_renderable()) bundleRender(childGraph);
}

void NodeGroup::removeInput(const std::shared_ptr<NodeGroupInput>& block) {
  if (!block) return;
  TRACE("REMOVE INPUT ->" + block->toString());
  removePort(true, block->portId);
}

void NodeGroup::removeOutput(const std::shared_ptr<NodeGroupOutput>& block) {
  if (!block) return;
  TRACE("REMOVE OUTPUT ->" + block->toString());
  removePort(false, block->portId);
}

// --- signals ---

void NodeGroup::evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                         const SignalList& list) {
  Node::evaluate(entity, index, num, str, list);
  // The sign is tested first, so the cast sees only non-negative values.
  if (index < 0 || static_cast<std::size_t>(index) >= inputs.size()) {
    TRACE("ERROR - no nodeGroupInput at index:" + std::to_string(index));
    return;
  }
  auto block = inputs[static_cast<std::size_t>(index)]->get_nodeGroupInput();
  if (!block) {
    TRACE("Error! unable to locate NodeGroupInput:" + get_id() + "i" + std::to_string(index));
    return;
  }
  // Ended before the hand-over, so the inner block's work does not fall inside this bundle's
  // profile.
  endProfile();
  // The index is passed on unchanged: a signal at the bundle's port 2 reaches the inner block with
  // index 2.
  Node::deliver(*block, entity, index, num, str, list);
}

// --- moving blocks in and out ---

std::vector<LinkPtr> NodeGroup::findOutboundLinks(const std::vector<NodePtr>& nodes) { return bundleLinksAcross(nodes, false); }

std::vector<LinkPtr> NodeGroup::findInternalLinks(const std::vector<NodePtr>& nodes) { return bundleLinksAcross(nodes, true); }

void NodeGroup::addNodes(const std::vector<NodePtr>& nodes, const platform::Dynamic& linkRecords) {
  TRACE("add " + std::to_string(nodes.size()) + " nodes to group:" + name);
  // Links that leave the set are cut before any block moves. addNode takes along everything a
  // block is connected to, so a link left in place would pull blocks from outside the list into
  // the bundle.
  for (const auto& link : findOutboundLinks(nodes)) {
    // The record is taken while the link is still intact. The default argument is not a list, so
    // recording happens only when the caller supplies one.
    if (linkRecords.isList()) linkRecords.push(link->data());
    link->cleanup();
  }
  for (const auto& node : nodes) {
    // A block may already be on the child level because an earlier entry of the list brought it
    // along as a connection.
    if (!node || node->get_graph() == childGraph) continue;
    addNode(node);
    if (!childGraph) continue;
    for (const auto& port : node->inputs) childGraph->inputPorts.push_back(port);
    for (const auto& port : node->outputs) childGraph->outputPorts.push_back(port);
  }
  bundleRender(get_graph());
  bundleRender(childGraph);
}

void NodeGroup::addNode(const NodePtr& node) {
  if (!node) return;
  TRACE("Add node (and all connections) to group:" + node->toString());
  // The whole connected set moves, not just the given block, so no link ends up with its two ends
  // on different levels.
  for (const auto& n : node->allConnections()) {
    if (childGraph) {
      // Links keep their ids on the new level. One that joins two blocks of the set is reached
      // from both ends and so passed to addLink twice with the same id.
      for (const auto* side : {&n->inputs, &n->outputs})
        for (const auto& port : *side)
          for (const auto& link : port->links) childGraph->addLink(link, link->linkId);
    }
    TRACE("Add node '" + n->toString() + "' to bundle '" + toString() +
          "' workbench:" + (childGraph ? childGraph->name : std::string("null")));
    if (childGraph)
      childGraph->adopt(n);
    else if (auto level = n->get_graph())
      level->removeNode(n);
    // This is what makes the block a member: bundleMembers goes by the group id, not by the level.
    n->set_group(get_id());
  }
}

void NodeGroup::removeAllNodes() {
  TRACE("remove all nodes from group");
  auto outer = get_graph();
  // Without an outer level the blocks get an empty group, which emptyGroupId treats as none.
  const std::string outerGroup = outer ? outer->groupId : std::string();
  for (const auto& block : bundleMembers(*this, get_id())) {
    // An earlier connected set may have taken this block up already.
    if (!block->get_group() || *block->get_group() != get_id()) continue;
    TRACE("Found node to remove:" + block->toString());
    // Members that are not on the child level are left alone and keep their group.
    if (!childGraph || block->get_graph() != childGraph) continue;
    for (const auto& n : block->allConnections()) {
      for (const auto* side : {&n->inputs, &n->outputs})
        for (const auto& port : *side)
          for (const auto& link : port->links) {
            // Each link leaves the child level and joins the outer one under the same id, before
            // the blocks at its ends are moved.
            childGraph->removeLink(link->linkId);
            if (outer) outer->addLink(link, link->linkId);
          }
      TRACE("Add node '" + n->toString() + "' to bundle '" + toString() + "' workbench:" + childGraph->name);
      if (n->get_graph() == childGraph) childGraph->removeNode(n);
      if (outer) {
        outer->addNode(n);
        GraphHooks::editor().nodeMoved(*n, childGraph.get(), *outer);
      }
      TRACE("move node up into group:" + outerGroup);
      // Changing the group also makes the check at the top of the loop skip this block when its
      // own turn comes.
      n->set_group(outerGroup);
    }
    if (outer) {
      for (const auto& port : block->inputs) outer->inputPorts.push_back(port);
      for (const auto& port : block->outputs) outer->outputPorts.push_back(port);
    }
  }
  bundleRender(outer);
}

// --- records ---

void NodeGroup::collect(const platform::Dynamic& links, const platform::Dynamic& nodes) {
  // Starting with this bundle in the list stops a loop that leads back to it.
  std::vector<const NodeGroup*> visited{this};
  collectInto(links, nodes, visited);
}

void NodeGroup::collectInto(const platform::Dynamic& links, const platform::Dynamic& nodes,
                            std::vector<const NodeGroup*>& visited) {
  for (const auto& block : bundleMembers(*this, get_id())) {
    if (auto inner = std::dynamic_pointer_cast<NodeGroup>(block)) {
      // Entries are not taken out again after the recursion, so each nested bundle is expanded at
      // most once per walk, which also bounds the recursion.
      if (std::find(visited.begin(), visited.end(), inner.get()) != visited.end()) {
        TRACE("ERROR: bundle " + inner->get_id() + " lies inside itself (through " + get_id() + ") - skipped");
        continue;
      }
      visited.push_back(inner.get());
      inner->collectInto(links, nodes, visited);
    }
    // Pushed after the recursion, so a nested bundle's contents come before its own record.
    nodes.push(block->data());
    // Only outputs are walked, so a link is written by its source block and not a second time from
    // its input end.
    for (const auto& port : block->outputs)
      for (const auto& link : port->links) links.push(link->data());
  }
}

std::string NodeGroup::toJSON() {
  auto nodes = Dynamic::list();
  auto links = Dynamic::list();
  // The bundle's own record goes first, because collect adds only the contents.
  nodes.push(data());
  collect(links, nodes);
  const std::string text = platform::dynamic::Json::stringify(bundleDocument(nodes, links));
  TRACE("node group contents JSON:\n" + text);
  return text;
}

std::string NodeGroup::jsonFor(const std::vector<NodePtr>& blocks) {
  auto nodes = Dynamic::list();
  auto links = Dynamic::list();
  // Each internal link is found from both of its ends; it is written once.
  std::unordered_set<const Link*> written;
  for (const auto& link : findInternalLinks(blocks))
    if (written.insert(link.get()).second) links.push(link->data());
  // Shared by all the listed blocks, so a bundle met again is not expanded a second time.
  std::vector<const NodeGroup*> visited;
  for (const auto& block : blocks) {
    if (!block) continue;
    nodes.push(block->data());
    if (auto group = std::dynamic_pointer_cast<NodeGroup>(block)) {
      if (std::find(visited.begin(), visited.end(), group.get()) != visited.end()) continue;
      visited.push_back(group.get());
      group->collectInto(links, nodes, visited);
    }
  }
  auto wrapped = Dynamic::object();
  // The document sits under "data" here, whereas toJSON writes the same shape without that
  // wrapper.
  wrapped.setField("data", bundleDocument(nodes, links));
  const std::string text = platform::dynamic::Json::stringify(wrapped);
  TRACE("jsonFor:\n" + text);
  return text;
}

// --- editor ---

void NodeGroup::zoomIn() {
  GraphHooks::editor().open(childGraph);
  TRACE("zoom in:" + (childGraph ? childGraph->toString() : std::string("null")));
}

void NodeGroup::zoomOut() { GraphHooks::editor().close(childGraph); }

// --- clean-up ---

void NodeGroup::cleanup(const platform::Dynamic& nodeList, const platform::Dynamic& linkList) {
  if (get_cleaned()) {
    Node::cleanup(nodeList, linkList);  // traces the refusal
    return;
  }
  if (std::find(bundlesCleaning.begin(), bundlesCleaning.end(), this) != bundlesCleaning.end()) {
    TRACE("ERROR: bundle " + get_id() + " lies inside itself - its clean-up is already under way");
    return;
  }
  // Entered before the contents are cleaned, so a bundle that turns up again inside itself is
  // stopped by the check above.
  bundlesCleaning.push_back(this);
  // Keep this bundle alive while its contents go: they may hold the last references to it.
  const auto self = shared_from_this();
  for (const auto& block : bundleMembers(*this, get_id())) {
    if (block.get() == this) continue;
    TRACE("DELETE node:" + block->get_id() + " from group:" + get_id());
    block->cleanup(nodeList, linkList);
  }
  // The contents go first, while the bundle still has the id and class that bundleMembers needs to
  // find them.
  Node::cleanup(nodeList, linkList);
  auto it = _groups.find(get_id());
  // The entry is erased only if it still points to this bundle; another one may have been
  // registered under the same id since.
  if (it != _groups.end() && it->second.get() == this) _groups.erase(it);
  Graph::removeByGroupId(get_id());
  if (childGraph) childGraph->cleanup();
  childGraph = nullptr;
  // Nested bundles have added and erased their own entries in the meantime, so this one is looked
  // up by address.
  bundlesCleaning.erase(std::find(bundlesCleaning.begin(), bundlesCleaning.end(), this));
}

}  // namespace logic
