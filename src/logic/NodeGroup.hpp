#pragma once
// A bundle: a block that stands for a sub-graph. Its ports are served by Bundle Input and Output blocks
// inside it; the inner blocks are ordinary blocks of the same class whose group is the bundle's id.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logic/Node.hpp"

namespace logic {

class NodeGroupInput;
class NodeGroupOutput;

class NodeGroup : public Node {
 public:
  NodeGroup(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void initGroup();
  // The level of the bundle's inside, found or made by the bundle's id.
  void initGraph();
  void updateGlobalMap();
  void updateLibrary();
  void updateName(const std::string& newName);
  // Appends an input port bound to the block; returns the port's id.
  std::string addInput(const std::shared_ptr<NodeGroupInput>& block);
  PortPtr addOutput();
  void mergeInput(const std::shared_ptr<NodeGroupInput>& block);
  void mergeOutput(const std::shared_ptr<NodeGroupOutput>& block);
  void removeInput(const std::shared_ptr<NodeGroupInput>& block);
  void removeOutput(const std::shared_ptr<NodeGroupOutput>& block);
  void addNodes(const std::vector<NodePtr>& nodes, const platform::Dynamic& linkRecords = {});
  void addNode(const NodePtr& node);
  void removeAllNodes();
  // Appends the records of the contents (nested bundles' contents first) to the two lists.
  void collect(const platform::Dynamic& links, const platform::Dynamic& nodes);
  // Opens the bundle's inside in the editor, or closes it when it is open.
  void zoomIn();
  void zoomOut();
  // The bundle as a bare graph document: its own record, then its contents.
  std::string toJSON();

  std::string set_id(const std::optional<std::string>& id) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void cleanup(const platform::Dynamic& nodeList = {}, const platform::Dynamic& linkList = {}) override;
  const NodePropertyTable& properties() const override;

  static std::shared_ptr<NodeGroup> byId(const std::optional<std::string>& id);
  static bool exists(const std::optional<std::string>& id);
  static const std::map<std::string, std::shared_ptr<NodeGroup>>& get_all() { return _groups; }
  static bool emptyGroupId(const std::optional<std::string>& id);
  static bool groupsMatch(const std::optional<std::string>& a, const std::optional<std::string>& b);
  static std::vector<LinkPtr> findOutboundLinks(const std::vector<NodePtr>& nodes);
  static std::vector<LinkPtr> findInternalLinks(const std::vector<NodePtr>& nodes);
  // A wrapped graph document of the given blocks (bundles with their contents) and the links between them.
  static std::string jsonFor(const std::vector<NodePtr>& nodes);

  // Empties the registry (tests, world unload).
  static void resetRegistry();

  // Shared by the Bundle Input and Output blocks.
  // A bundle port's label: the first LABEL_MAX characters of the serving block's tag.
  static std::string portLabel(const std::optional<std::string>& tag);
  // The type a bundle port may take: 1 text, 3 number list, 4 text list, anything else number (2).
  static std::int32_t portType(std::int32_t value);
  // portType for a block taking a kind from its record or panel: a code that is none of the four is traced.
  static std::int32_t portType(std::int32_t value, const Node& taker);
  // Rebases a bundle port id on another bundle: the direction letter and the whole index that follow the old
  // bundle id are kept (without a matching old id, the last "i"/"o" + digits suffix), and the old id becomes
  // the new one. An id without such a suffix is left as it is (traced); false then.
  static bool rebasePortId(std::string& portId, std::optional<std::string>& oldGroupId, const std::string& newGroupId);
  // Cleans up every link of the port; returns the level that held the last of them, if any.
  static std::shared_ptr<Graph> dropLinks(const PortPtr& port);
  // Appends the record of every link of the port, each with `key` = the serving block's id (undo re-attaches
  // the links to the port the re-created block gets).
  static void recordLinks(const PortPtr& port, const char* key, const std::string& blockId,
                          const platform::Dynamic& linkList);

  bool isMenuItem = false;
  std::shared_ptr<Graph> childGraph;

 private:
  void collectInto(const platform::Dynamic& links, const platform::Dynamic& nodes,
                   std::vector<const NodeGroup*>& visited);
  void removePort(bool input, const std::string& portId);
  void redrawAfterPortChange();

  static std::map<std::string, std::shared_ptr<NodeGroup>> _groups;
};

}  // namespace logic
