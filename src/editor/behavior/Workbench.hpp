#pragma once
// The editor's view of one level of a behaviour graph (logic::Graph): the canvas its blocks and links are
// drawn on, with the pictures of those blocks and links. The canvas's hit map, pointer, selection band and
// menus are parts it owns; what the levels share is the session's. The editor shows the top of a stack of
// open workbenches; a run that only plays makes none.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/behavior/BehaviorSession.hpp"
#include "editor/behavior/CanvasMenus.hpp"
#include "editor/behavior/CanvasPointer.hpp"
#include "editor/behavior/CanvasSelection.hpp"
#include "editor/behavior/LinkHitMap.hpp"
#include "editor/shell/EditorSession.hpp"
#include "logic/Graph.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::events {
class Event;
}
namespace render {
class TriList;
}

namespace ui {

class LinkView;
class NodeView;

class Workbench : public platform::display::Sprite, public logic::GraphView {
 public:
  // The workbench of a level, made on first asking; null for no level.
  static std::shared_ptr<Workbench> of(const logic::GraphPtr& graph);
  // The workbench of a level if it has one.
  static std::shared_ptr<Workbench> existing(const logic::Graph& graph);
  explicit Workbench(std::shared_ptr<EditorSession> session = EditorSession::current());  // use of()

  logic::GraphPtr get_graph() const { return graph.lock(); }

  // --- pictures of the level's blocks and links ---
  // The picture of a block on this level, or null.
  std::shared_ptr<NodeView> viewOf(const logic::Node& node) const;
  // The picture of a block, made on first asking.
  std::shared_ptr<NodeView> viewFor(const logic::NodePtr& node);
  // Hands a block's picture over (it leaves this workbench's canvas); null when there is none.
  std::shared_ptr<NodeView> takeView(const logic::Node& node);
  void putView(const logic::Node& node, const std::shared_ptr<NodeView>& view);
  std::shared_ptr<LinkView> linkViewOf(std::int32_t linkId) const;
  std::shared_ptr<LinkView> linkViewFor(const logic::LinkPtr& link);
  // The picture of a block, wherever its level is drawn; null when it has none.
  static std::shared_ptr<NodeView> viewOfNode(const logic::Node& node);
  // The picture of a link on its level's workbench (the link being drawn: its own); null when it has none.
  static std::shared_ptr<LinkView> viewOfLink(const logic::Link& link);
  // Whether the block is drawn on a workbench on the stage.
  static bool shows(const logic::Node& node);

  // What the levels of the current session share; the stack's calls below go to it.
  static BehaviorSession& state();
  static std::shared_ptr<Workbench> get_inFocus() { return state().get_inFocus(); }
  static void push(const std::shared_ptr<Workbench>& workbench) { state().push(workbench); }
  static std::shared_ptr<Workbench> pop(platform::events::Event* ignored = nullptr) { return state().pop(ignored); }
  static void popAll() { state().popAll(); }
  static void closeAll() { state().closeAll(); }
  // What the levels of this workbench's session share.
  BehaviorSession& shared() const { return BehaviorSession::of(*session); }

  // --- link drawing ---
  // Redraws the links; nothing until the workbench is displayed. `popped`: the layer of links whose block is
  // lifted; `skipUpdate`: draw the lists as they are.
  void renderLinks(bool popped = false, bool force = false, bool skipUpdate = false);
  // Every link once, from its output side, recomputed into its list.
  void updateLinks(bool popped = false, bool force = false);
  // One drawTriangles per layer.
  void drawTris(bool popped = false);
  void drawPendingLink();
  void fadeNonPendingLinks() {}
  void onDisplay();
  void onAddToStage();
  void onRemovedFromStage();

  // --- the canvas: its parts, under the names the windows and tests call ---
  void renderClickMap() { hitMap.render(); }
  void onMouseDown(platform::events::Event& event) { pointer.onMouseDown(event); }
  void onMouseMove(platform::events::Event& event) { pointer.onMouseMove(event); }
  void onMouseUp(platform::events::Event& event) { pointer.onMouseUp(event); }
  void onMouseOut(platform::events::Event& event) { pointer.onMouseOut(event); }
  void onMouseWheel(platform::events::Event& event) { pointer.onMouseWheel(event); }
  void deleteLink(const logic::LinkPtr& link) { pointer.deleteLink(link); }
  void menuHandler(std::int32_t selectedIndex) { menus.menuHandler(selectedIndex); }
  logic::NodePtr bundleSelectedNodes(const std::vector<logic::NodePtr>& blocks, platform::Dynamic& linkRecords,
                                     const std::optional<std::string>& bundleId = std::nullopt) {
    return menus.bundleSelectedNodes(blocks, linkRecords, bundleId);
  }
  static void enableSelectMode() { state().enableSelectMode(); }
  static bool isSelecting() { return state().isSelecting(); }
  static void closeWheel() { state().closeWheel(); }
  static void toggleProps(const logic::NodePtr& node) { state().toggleProps(node); }
  static void closeProps() { state().closeProps(); }
  static void onPropsClosed() { state().onPropsClosed(); }
  static void resetProps(const logic::NodePtr& node) { state().resetProps(node); }
  // Files one edit of a level in its class's history; nothing for a level without a class.
  static void recordEdit(const logic::GraphPtr& level, model::BehaviorStateCommand command,
                         const platform::Dynamic& nodes, const platform::Dynamic& links, const platform::Dynamic& prev);

  void centerBehaviors();
  // The union of the blocks' sprite bounds; (0, 0, 1, 1) when there is none.
  platform::geom::Rectangle getAABB() const;
  // Takes down the canvas (the level's clean-up calls it).
  void cleanup();
  std::string toString() const;

  // What the editor has open: the behaviour window and the stack of levels are reached through it.
  const std::shared_ptr<EditorSession> session;
  std::weak_ptr<logic::Graph> graph;
  std::shared_ptr<platform::display::Sprite> links;
  std::shared_ptr<render::TriList> triList;
  std::shared_ptr<render::TriList> triListPopped;
  std::shared_ptr<render::TriList> triListPending;
  bool displayed = false;
  double screenDensity = 1;
  // The pins on this level, appended as blocks get them.
  std::vector<logic::PortPtr> inputPorts;
  std::vector<logic::PortPtr> outputPorts;
  // The paste entry of this level: its menus' paste.
  std::function<std::optional<std::string>(const std::string&)> pasteCallback;
  // The host page's paste, handed to the level last brought into focus (none when it was taken or no level
  // took it, else the refusal).
  static std::optional<std::string> pasteFromPage(const std::string& text);

  // The session's behaviour clipboard (one-line accessor onto it).
  static std::optional<std::string>& clipboard();
  // The session's stack of shown levels (one-line accessor onto it).
  static std::vector<std::shared_ptr<Workbench>>& stack();

  // --- the parts of the canvas; each reaches this workbench through its public calls ---
  LinkHitMap hitMap;
  CanvasSelection selection;
  CanvasMenus menus;
  CanvasPointer pointer;
  // The blocks the band chose on this level (the selection's).
  std::vector<logic::NodePtr>& selectedNodes;

 private:
  // Block pictures by block id; a picture found under a stale id (the block was re-keyed) is filed again.
  mutable std::unordered_map<std::string, std::shared_ptr<NodeView>> views_;
  std::unordered_map<std::int32_t, std::shared_ptr<LinkView>> linkViews_;
};

}  // namespace ui
