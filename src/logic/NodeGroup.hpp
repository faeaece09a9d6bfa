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

namespace ui {
class Workbench;
}

namespace logic {

class NodeGroupInput;
class NodeGroupOutput;

class NodeGroup : public Node {
 public:
  static constexpr double DOUBLE_CLICK_DELAY = 0.6;
  static double lastClickTime;

  NodeGroup(const EntityClassPtr& entityClass, const platform::Dynamic& record);

  void initGroup();
  void initWorkbench();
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
  void zoomIn();
  void zoomOut(platform::events::Event* ignored = nullptr);
  // The bundle as a bare graph document: its own record, then its contents.
  std::string toJSON();

  std::string set_id(const std::optional<std::string>& id) override;
  void evaluate(const EntityPtr& entity, std::int32_t index, const SignalNum& num, const SignalStr& str,
                const SignalList& list) override;
  void onMouseUp(platform::events::Event& event) override;
  std::shared_ptr<platform::display::Sprite> getPropertyUI() override;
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

  bool isMenuItem = false;
  std::shared_ptr<ui::Workbench> childWorkbench;

 private:
  static std::map<std::string, std::shared_ptr<NodeGroup>> _groups;
};

}  // namespace logic
