#pragma once
// The editor's view of one level of a behaviour graph (logic::Graph): the canvas its blocks and links are
// drawn on, with the pictures of those blocks and links. The editor shows the top of a stack of open
// workbenches; a run that only plays makes none. Making the first workbench installs the editor's side of
// the graph hooks.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/behavior/BehaviorSession.hpp"
#include "editor/shell/EditorSession.hpp"
#include "logic/Graph.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/dynamic/Dynamic.hpp"
#include "platform/geom/Point.hpp"
#include "platform/geom/Rectangle.hpp"

namespace platform::display {
class Bitmap;
class BitmapData;
class DisplayObjectContainer;
class Shape;
}  // namespace platform::display
namespace platform::events {
class Event;
}
namespace com::corvix::components {
class WheelMenu;
}
namespace render {
class TriList;
}

namespace ui {

class BreadCrumbs;
class LinkView;
class NodeProperties;
class NodeView;

class Workbench : public platform::display::Sprite, public logic::GraphView {
 public:
  static constexpr std::uint32_t CLICKMAP_BG = 0xFF00FF00;
  static constexpr double CLICKMAP_SCALE = 0.2;

  // The workbench of a level, made on first asking; null for no level.
  static std::shared_ptr<Workbench> of(const logic::GraphPtr& graph);
  // The workbench of a level if it has one.
  static std::shared_ptr<Workbench> existing(const logic::Graph& graph);
  explicit Workbench(std::shared_ptr<EditorSession> session = EditorSession::current());  // use of()
  // Fills the graph's and live mode's editor hooks (once; again after a reset).
  static void install();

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

  // --- canvas: hit map, pointer, selection, menus, bundling, paste, settings panel ---
  void checkClickMapSize();
  void renderClickMap();
  // The link under a point in window space (the hit map's pixel), or null.
  logic::LinkPtr linkAtWindow(double x, double y) const;
  void onMouseDown(platform::events::Event& event);
  void onMouseMove(platform::events::Event& event);
  void onMouseUp(platform::events::Event& event);
  void onMouseOut(platform::events::Event& event);
  void onMouseWheel(platform::events::Event& event);
  static void enableSelectMode() { state().enableSelectMode(); }
  static bool isSelecting() { return state().isSelecting(); }
  void cancelSelectMode();
  void deselectAll();
  void menuHandler(std::int32_t selectedIndex);
  void pasteHandler(std::int32_t selectedIndex);
  static void closeWheel() { state().closeWheel(); }
  // Moves the blocks into a new bundle on this level; link records crossing the edge land in `linkRecords`.
  logic::NodePtr bundleSelectedNodes(const std::vector<logic::NodePtr>& blocks, platform::Dynamic& linkRecords,
                                     const std::optional<std::string>& bundleId = std::nullopt);
  // Decodes pasted behaviour text into the level: null on success, else "Invalid Behavior Data" with
  // nothing of the text left behind.
  std::optional<std::string> paste(const std::string& text);
  static void toggleProps(const logic::NodePtr& node) { state().toggleProps(node); }
  static void closeProps() { state().closeProps(); }
  static void onPropsClosed() { state().onPropsClosed(); }
  static void resetProps(const logic::NodePtr& node) { state().resetProps(node); }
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
  std::vector<logic::NodePtr> selectedNodes;
  bool displayed = false;
  platform::geom::Point startMove;
  std::optional<platform::geom::Point> startCut;
  std::int32_t clickMapWidth = 16;
  std::int32_t clickMapHeight = 16;
  std::shared_ptr<platform::display::BitmapData> clickMapData;
  std::shared_ptr<platform::display::Bitmap> clickMap;
  std::shared_ptr<platform::display::Sprite> clickSprite;
  double screenDensity = 1;
  // The pins on this level, appended as blocks get them.
  std::vector<logic::PortPtr> inputPorts;
  std::vector<logic::PortPtr> outputPorts;
  // The paste entry of this level (editor).
  std::function<std::optional<std::string>(const std::string&)> pasteCallback;
  // The host page's paste, handed to the level last brought into focus (none when it was taken or no level
  // took it, else the refusal).
  static std::optional<std::string> pasteFromPage(const std::string& text);

  // The session's behaviour clipboard (one-line accessor onto it).
  static std::optional<std::string>& clipboard();
  // The session's stack of shown levels (one-line accessor onto it).
  static std::vector<std::shared_ptr<Workbench>>& stack();

 private:
  // Block pictures by block id; a picture found under a stale id (the block was re-keyed) is filed again.
  mutable std::unordered_map<std::string, std::shared_ptr<NodeView>> views_;
  std::unordered_map<std::int32_t, std::shared_ptr<LinkView>> linkViews_;

 public:
  // --- canvas helpers ---
  // Deletes a link by click: both end blocks told (code 2), one delLinks record, links and hit map redrawn.
  void deleteLink(const logic::LinkPtr& link);
};

}  // namespace ui
