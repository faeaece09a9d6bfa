/*
 * Moves the behaviour window between levels and keeps what is drawn in step with the stack, whose
 * vector lives in the EditorSession. A push or pop changes the stack, swaps the canvases inside
 * the container with a cross-fade, then refreshes the bread crumbs and resets live mode. The same
 * object holds the shared wheel menus, selection band and settings panel. closeAll ends it in a
 * fixed order: menus, panel and pointer state first, then the stack, and last the canvases
 * recorded through remember, which may include levels no longer stacked.
 */
#include "editor/behavior/BehaviorSession.hpp"

#include <optional>
#include <string>
#include <utility>

#include "base/RunState.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/BreadCrumbs.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/shell/EditorSession.hpp"
#include "logic/Graph.hpp"
#include "logic/LiveMode.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace ui {

namespace {
// The trail's "done" pops one level; one listener, so it can be removed again.
const platform::events::Listener& breadCrumbsDone() {
  static const platform::events::Listener listener{[](platform::events::Event& event) { Workbench::pop(&event); }};
  return listener;
}

// Used for trace text: the graph's name, or the workbench's own name when it has no graph.
std::string levelNameOf(const Workbench& wb) {
  const auto graph = wb.get_graph();
  return graph ? graph->name : wb.get_name();
}

}  // namespace

// The session keeps the shared pointer, so later calls get the same object and its state outlives
// a single window.
BehaviorSession& BehaviorSession::of(EditorSession& session) {
  if (!session.behavior) session.behavior = std::make_shared<BehaviorSession>(session);
  return *session.behavior;
}

// Needs a current editor session: the pointer is dereferenced without a check.
BehaviorSession& BehaviorSession::current() { return of(*EditorSession::current()); }

std::vector<std::shared_ptr<Workbench>>& BehaviorSession::stack() { return session.workbenches; }

std::shared_ptr<Workbench> BehaviorSession::get_inFocus() const { return session.inFocus(); }

void BehaviorSession::remember(const std::shared_ptr<Workbench>& workbench) {
  // Expired entries are dropped on each call, so the list doesn't grow with canvases that are
  // already gone. Weak pointers keep the list from holding a canvas alive.
  std::erase_if(made_, [](const std::weak_ptr<Workbench>& made) { return made.expired(); });
  made_.push_back(workbench);
}

void BehaviorSession::push(const std::shared_ptr<Workbench>& workbench) {
  if (!workbench) {
    TRACE("cannot push null workbench!");
    return;
  }
  auto previous = get_inFocus();
  // Pushing the level already in focus changes nothing; without this test it would be faded
  // against itself and taken off the container.
  if (previous == workbench) {
    TRACE("Refusing to re-push workbench:" + levelNameOf(*workbench));
    return;
  }
  TRACE("push new workbench onto stack:" + levelNameOf(*workbench));
  // The host page's paste goes to the level on screen.
  pasteTarget = workbench;
  if (previous && container && container->contains(previous)) {
    container->removeChild(previous);
    previous->centerBehaviors();
  }
  workbench->onDisplay();
  animateSwap(previous, workbench);
  workbench->centerBehaviors();
  // A workbench is at most once on the stack.
  std::erase(stack(), workbench);
  // Pushing a level from deeper down moves it to the top: with A, B, C stacked, pushing A leaves
  // B, C, A.
  stack().push_back(workbench);
  if (container) container->addChild(workbench);
  updateBreadCrumbs();
  logic::LiveMode::reset();
}

// The event is ignored; the parameter lets a listener call this directly. Returns the level taken
// off, or null when the stack was empty.
std::shared_ptr<Workbench> BehaviorSession::pop(platform::events::Event*) {
  if (stack().empty()) {
    TRACE("no workbench to pop");
    return nullptr;
  }
  auto popped = stack().back();
  stack().pop_back();
  closeProps();
  // Read after the pop_back, so this is the level underneath, or null when the last one was
  // closed.
  auto focus = get_inFocus();
  animateSwap(popped, focus);
  if (container && container->contains(popped)) container->removeChild(popped);
  if (focus && container) container->addChild(focus);
  if (focus) pasteTarget = focus;
  popped->centerBehaviors();
  // A closed level keeps no hit map; the next push builds it again (after the centring, which repaints it).
  popped->hitMap.release();
  updateBreadCrumbs();
  logic::LiveMode::reset();
  return popped;
}

void BehaviorSession::popAll() {
  while (!stack().empty()) pop();
}

void BehaviorSession::animateSwap(const std::shared_ptr<Workbench>& from, const std::shared_ptr<Workbench>& to) {
  // With only one side there is nothing to fade, so the first level pushed and the last one popped
  // keep their alpha.
  if (!from || !to) return;
  to->set_alpha(0);
  platform::tween::Tween::to(from, 1.0, {{"alpha", 0.0}});
  platform::tween::Tween::to(to, 1.0, {{"alpha", 1.0}});
}

void BehaviorSession::updateBreadCrumbs() {
  // The trail is made once a second level is stacked; a single level gets none.
  if (!breadCrumbs && stack().size() > 1) {
    breadCrumbs = std::make_shared<BreadCrumbs>();
    if (container) container->addChild(breadCrumbs);
    breadCrumbs->addEventListener("done", breadCrumbsDone());
    TRACE("BreadCrumbs - create");
  }
  if (!breadCrumbs) {
    TRACE("BreadCrumbs - skip");
    return;
  }
  // A false result retires the trail, listener included; the next time two levels are stacked a
  // new one is made.
  if (!breadCrumbs->update(stack())) {
    if (auto parent = breadCrumbs->get_parent()) parent->removeChild(breadCrumbs);
    breadCrumbs->removeEventListener("done", breadCrumbsDone());
    breadCrumbs = nullptr;
    TRACE("BreadCrumbs - clean");
  }
  if (const auto& window = session.behaviorWindow) {
    const auto focus = get_inFocus();
    // Each level keeps its own scale, so the window's zoom buttons and drag area must take over
    // that of the level now in focus, or 1 when there is none.
    window->syncZoomState(focus ? focus->get_scaleX() : 1.0);
    window->palette.resetNodeGroupButtons();
  }
}

void BehaviorSession::closeAll() {
  closeWheel();
  closeProps();
  if (selectionMenu)
    if (const auto parent = selectionMenu->get_parent()) parent->removeChild(selectionMenu);
  selectionMenu = nullptr;
  if (selector)
    if (const auto parent = selector->get_parent()) parent->removeChild(selector);
  selector = nullptr;
  selectMode = false;
  pendingLink = nullptr;
  pendingView = nullptr;
  overLink = nullptr;
  overNode = nullptr;
  isDragging = false;
  popAll();
  // The list is moved out first, so made_ is already empty and a canvas recorded during the loop
  // can't disturb the iteration.
  for (const auto& made : std::exchange(made_, {})) {
    const auto wb = made.lock();
    if (!wb) continue;
    const auto level = wb->get_graph();
    wb->selection.nodes.clear();
    wb->cleanup();
    if (const auto parent = wb->get_parent()) parent->removeChild(wb);
    // The level lets go of its view only if it is still this canvas; a newer one stays attached.
    if (level && level->view == wb) level->view = nullptr;
  }
  if (breadCrumbs) {
    if (const auto parent = breadCrumbs->get_parent()) parent->removeChild(breadCrumbs);
    breadCrumbs->removeEventListener("done", breadCrumbsDone());
    breadCrumbs = nullptr;
  }
  container = nullptr;
}

void BehaviorSession::closeWheel() {
  if (wheelMenu) {
    wheelMenu->hide();
    if (const auto parent = wheelMenu->get_parent()) parent->removeChild(wheelMenu);
  }
  wheelMenu = nullptr;
}

// --- settings panel ---

void BehaviorSession::toggleProps(const logic::NodePtr& node) {
  if (nodeProps) {
    // A second click on the same block closes its panel.
    if (nodeProps->node == node) {
      closeProps();
      return;
    }
    closeProps();
  }
  // A null node therefore just closes whatever panel is open.
  if (!node) return;
  nodeProps = NodeProperties::create(RunState::overlay);
  nodeProps->open();
  nodeProps->populate(node);
}

void BehaviorSession::closeProps() {
  if (nodeProps) nodeProps->close();
  nodeProps = nullptr;
}

void BehaviorSession::onPropsClosed() { nodeProps = nullptr; }

void BehaviorSession::resetProps(const logic::NodePtr& node) {
  if (!nodeProps || !node || nodeProps->node != node) return;
  // The history replaced the block's state: its panel goes without the close path, which would write back.
  const auto dropped = nodeProps;
  // Cleared before drop, so anything that asks for the open panel meanwhile finds none; the local
  // copy keeps the panel alive until drop returns.
  nodeProps = nullptr;
  dropped->drop();
}

}  // namespace ui
