#pragma once
// What the levels of the behaviour window share within one editor session: the stack of levels shown (the
// one in focus last), the area they are drawn in, what the pointer is over, the link being drawn, the
// selection band, the wheel menus, the trail of levels, the open settings panel and the press of a block. The
// editor session owns it; it is made on first asking.
#include <cstdint>
#include <memory>
#include <vector>

#include "logic/Signal.hpp"
#include "platform/geom/Point.hpp"

class EditorSession;
namespace platform::display {
class DisplayObjectContainer;
class Sprite;
}  // namespace platform::display
namespace platform::events {
class Event;
}
namespace com::corvix::components {
class WheelMenu;
}

namespace ui {

class BreadCrumbs;
class LinkView;
class NodeProperties;
class Workbench;

class BehaviorSession {
 public:
  // The editor session's, made on first asking.
  static BehaviorSession& of(EditorSession& session);
  // The current editor session's.
  static BehaviorSession& current();
  explicit BehaviorSession(EditorSession& session) : session(session) {}
  BehaviorSession(const BehaviorSession&) = delete;
  BehaviorSession& operator=(const BehaviorSession&) = delete;

  // --- the stack of levels ---
  std::vector<std::shared_ptr<Workbench>>& stack();
  std::shared_ptr<Workbench> get_inFocus() const;
  void push(const std::shared_ptr<Workbench>& workbench);
  std::shared_ptr<Workbench> pop(platform::events::Event* ignored = nullptr);
  void popAll();
  static void animateSwap(const std::shared_ptr<Workbench>& from, const std::shared_ptr<Workbench>& to);
  void updateBreadCrumbs();
  // Every level's canvas made in this session, for closeAll: a level keeps its canvas after the window closes.
  void remember(const std::shared_ptr<Workbench>& workbench);
  // Takes down every level's canvas the editor made (menus, settings panel, band, bread crumbs, the stack) and
  // detaches each from its level, so that nothing of the editor is left to the exit handlers.
  void closeAll();

  // --- selection band, wheel menu, settings panel ---
  void enableSelectMode() { selectMode = true; }
  bool isSelecting() const { return selectMode; }
  void closeWheel();
  void toggleProps(const logic::NodePtr& node);
  void closeProps();
  void onPropsClosed();
  void resetProps(const logic::NodePtr& node);

  // The session it belongs to; it owns this.
  EditorSession& session;
  std::int32_t widthDisplay = 0;
  std::int32_t heightDisplay = 0;
  std::shared_ptr<platform::display::DisplayObjectContainer> container;
  std::shared_ptr<NodeProperties> nodeProps;
  std::shared_ptr<BreadCrumbs> breadCrumbs;
  std::shared_ptr<com::corvix::components::WheelMenu> wheelMenu;
  // The last selection menu: it hides itself after a choice, and the next one takes its place on the overlay.
  std::shared_ptr<com::corvix::components::WheelMenu> selectionMenu;
  std::shared_ptr<platform::display::Sprite> selector;
  platform::geom::Point selectStart;
  bool selectMode = false;
  logic::LinkPtr overLink;
  logic::NodePtr overNode;
  bool isDragging = false;
  platform::geom::Point mousePos;
  // The link being drawn with the pointer, and its picture.
  logic::LinkPtr pendingLink;
  std::shared_ptr<LinkView> pendingView;
  // The level the host page's paste goes to: the last one brought into focus.
  std::weak_ptr<Workbench> pasteTarget;

  // --- the pointer on the blocks ---
  // A block is pressed (its drag may follow); the behaviour window's pointer stands down meanwhile.
  bool blockPressed = false;
  // The pin under the pointer, lit.
  logic::PortPtr activePort;
  // Frame counter of link redraws while a block is dragged.
  std::int32_t linkCycleDetect = 0;
  // The time of the last release on a bundle, in seconds; -1 before the first.
  double lastBundleClickTime = -1;

 private:
  std::vector<std::weak_ptr<Workbench>> made_;
};

}  // namespace ui
