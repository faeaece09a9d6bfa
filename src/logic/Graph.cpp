/*
 * Moves blocks and links in and out of a level, and keeps the static registry that finds a
 * bundle's level by its id. A block points back to its level weakly, and addNode and removeNode
 * keep that pointer in step with the set of nodes. Changes that affect the picture are also
 * reported through GraphHooks. The registry owns its levels, so they stay until removeByGroupId or
 * removeAll lets them go.
 */
#include "logic/Graph.hpp"

#include <algorithm>

#include "core/EntityClass.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"

namespace logic {

std::map<std::string, GraphPtr> Graph::_graphByGroupId;

namespace {
const platform::system::ResetRegistration resetOfGraph{"logic::Graph", [] { Graph::removeAll(); }};

std::string className(const std::shared_ptr<core::EntityClass>& cls) { return cls ? cls->get_name() : std::string("null"); }
}  // namespace

void Graph::removeAll() { _graphByGroupId.clear(); }

GraphPtr Graph::create(const EntityClassPtr& entityClass, const std::optional<std::string>& name) {
  auto graph = std::make_shared<Graph>();
  graph->entityClass = entityClass;
  if (name) graph->name = *name;
  // The "Workbench-" text is for the trace only; without a given name, the level's own name stays
  // empty.
  const std::string shown = name ? *name : "Workbench-" + className(entityClass);
  TRACE("wb ctor - eclass " + std::to_string(entityClass ? entityClass->get_id() : 0) + " name:" + shown);
  return graph;
}

GraphPtr Graph::byGroupId(const std::string& groupId, const EntityClassPtr& entityClass) {
  auto it = _graphByGroupId.find(groupId);
  // An existing level is returned as it is; entityClass matters only when the level is made here.
  if (it != _graphByGroupId.end()) return it->second;
  TRACE("precreate missing workbench for missing groupId:" + groupId + " for eClass:" +
        (entityClass ? entityClass->toString() : std::string("null")));
  auto graph = create(entityClass, "[Workbench] " + groupId);
  _graphByGroupId[groupId] = graph;
  TRACE("new workbench:" + graph->toString());
  return graph;
}

void Graph::removeByGroupId(const std::string& groupId) {
  if (_graphByGroupId.erase(groupId) == 0) TRACE("Error! cannot remove unknown workbench for group id:" + groupId);
}

void Graph::addNode(const NodePtr& node) {
  if (!node) return;
  if (nodes.contains(node)) {
    TRACE("ERROR: attempting to re-add existing node '" + node->toString() + "' to workbench:" + toString());
    return;
  }
  auto current = node->get_graph();
  if (current && current.get() != this) {
    TRACE(">> ERROR! attempting to add node:" + node->toString() + " to wb: '" + toString() +
          "' but it's already in wb:" + current->toString());
  } else {
    // Needs a level owned by a shared pointer, as create makes it; otherwise the block would get
    // an empty back pointer.
    node->graph = weak_from_this();
  }
  nodes.insert(node);
}

void Graph::removeNode(const NodePtr& node) {
  if (!node || !nodes.contains(node)) {
    GraphHooks::editor().nodeLeft(*this, nullptr);  // the editor forgets the link under the pointer all the same
    TRACE("cannot remove node from workbench '" + toString() + "' it doesn't belong to");
    return;
  }
  // The editor is told first, while the links are still in the table and the block still knows its
  // level.
  GraphHooks::editor().nodeLeft(*this, node.get());
  auto dropLinks = [this](const std::vector<PortPtr>& ports, std::vector<PortPtr>& registered, const char* side) {
    for (const auto& port : ports) {
      if (!port) continue;
      for (const auto& link : port->links) {
        if (!link) continue;
        // Only the table entry goes. The port's own list of links is left alone, so the loop over
        // it is not disturbed.
        removeLink(link->linkId);
        TRACE(std::string("----- REMOVE ") + side + " LINK from workbench:" + name);
      }
      registered.erase(std::remove(registered.begin(), registered.end(), port), registered.end());
    }
  };
  dropLinks(node->inputs, inputPorts, "input");
  dropLinks(node->outputs, outputPorts, "output");
  TRACE("----- REMOVE NODE '" + node->toString() + "' from workbench:" + name);
  // With the back pointer empty, a following addNode can take ownership, which adopt relies on.
  node->graph.reset();
  nodes.erase(node);
}

void Graph::addLink(const LinkPtr& link, std::int32_t linkId) {
  // The first link under an id wins, and a refused link does not get its graph pointer changed.
  if (!link || linkTable.count(linkId)) return;
  linkTable.emplace(linkId, link);
  link->graph = weak_from_this();
}

void Graph::removeLink(std::int32_t linkId) { linkTable.erase(linkId); }

void Graph::adopt(const NodePtr& node) {
  if (!node) return;
  const auto from = node->get_graph();
  // Must come before addNode, which would otherwise find the old owner and leave the block owned
  // there. The links dropped here are not entered in the new level's table; that takes addLink.
  if (from) from->removeNode(node);
  addNode(node);
  GraphHooks::editor().nodeMoved(*node, from.get(), *this);
}

void Graph::cleanup() {
  TRACE("clean up workbench:" + name);
  // The editor hears of the clean-up while the view still exists; the level lets go of it only
  // afterwards.
  GraphHooks::editor().graphCleaned(*this);
  view = nullptr;
}

std::string Graph::toString() const {
  std::string out = "Workbench '" + name + "'\n";
  for (const auto& node : nodes) out += "\t -> " + node->toString() + "\n";
  return out;
}

void Graph::debugDump(const EntityClassPtr& entityClass) {
  if (!entityClass) return;
  TRACE("=== TOP LEVEL ===");
  TRACE(entityClass->graph ? entityClass->graph->toString() : std::string("null"));
  TRACE("===   GROUPS  ===");
  if (!entityClass->behaviorComponent) return;
  for (const auto& node : entityClass->behaviorComponent->nodes) {
    // Blocks that are not bundles give null here and are skipped.
    auto group = std::dynamic_pointer_cast<NodeGroup>(node);
    if (group && group->childGraph) TRACE(group->childGraph->toString());
  }
}

}  // namespace logic
