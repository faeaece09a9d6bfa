#pragma once
// One level of a behaviour graph: the blocks side by side (a class's top level, or the inside of a bundle)
// and the links between them by link id. A run that only plays needs nothing more; the editor draws a level
// through the view it attaches here.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/IdentitySet.hpp"
#include "logic/Signal.hpp"

namespace logic {

class Graph;
using GraphPtr = std::shared_ptr<Graph>;

// What the editor hangs on a level it draws (its workbench). The level owns it and drops it at clean-up.
class GraphView {
 public:
  virtual ~GraphView() = default;
};

class Graph : public std::enable_shared_from_this<Graph> {
 public:
  // A level of the class; `name` (when given) names it in traces.
  static GraphPtr create(const EntityClassPtr& entityClass, const std::optional<std::string>& name = std::nullopt);
  Graph() = default;  // use create()

  // The level registered for a bundle id, made and registered on first asking: a block that names a bundle
  // before the bundle itself is read still gets a home.
  static GraphPtr byGroupId(const std::string& groupId, const EntityClassPtr& entityClass);
  static void removeByGroupId(const std::string& groupId);
  static const std::map<std::string, GraphPtr>& get_registry() { return _graphByGroupId; }
  static void removeAll();

  // Enters a block; one already here is refused, and one owned by another level is entered but stays owned
  // there (both traced).
  void addNode(const NodePtr& node);
  // Takes a block and the links of its ports out of this level; the links themselves stay.
  void removeNode(const NodePtr& node);
  // A link id already held is ignored.
  void addLink(const LinkPtr& link, std::int32_t linkId);
  void removeLink(std::int32_t linkId);
  // Moves a block from the level it is on to this one, telling the editor so its picture follows.
  void adopt(const NodePtr& node);

  // Lets the editor take down what it drew of the level; the blocks, links and registry entry are the
  // callers' to clear.
  void cleanup();
  std::string toString() const;
  static void debugDump(const EntityClassPtr& entityClass);

  std::shared_ptr<core::EntityClass> get_entityClass() const { return entityClass.lock(); }

  std::string name;
  // The id of the bundle whose inside this is; empty for a class's top level.
  std::string groupId;
  // The caption of the level in the editor's trail; a bundle gives its own name.
  std::string label = "Workbench";
  std::weak_ptr<core::EntityClass> entityClass;
  util::IdentitySet<Node> nodes;
  std::unordered_map<std::int32_t, LinkPtr> linkTable;
  // Ports of the blocks on this level, entered as their blocks get pins or are moved here by a bundle.
  std::vector<PortPtr> inputPorts;
  std::vector<PortPtr> outputPorts;
  std::shared_ptr<GraphView> view;

 private:
  static std::map<std::string, GraphPtr> _graphByGroupId;
};

}  // namespace logic
