/*
 * Keeps the nodes and links of one behaviour graph level and manages which level is on screen.
 * Static state holds a stack whose last entry is in focus, the container that displays it, and a
 * registry of workbenches by group id. push() and pop() swap the container's child, redirect
 * paste, fade between levels and recentre them. Since all of this is static, the registered reset
 * has to cover every static member.
 */
#include "ui/Workbench.hpp"

#include <algorithm>

#include "app/RunState.hpp"
#include "core/EntityClass.hpp"
#include "logic/Link.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "platform/tween/Tween.hpp"
#include "render/TriList.hpp"

namespace ui {

std::optional<std::string> Workbench::clipboard;
std::vector<std::shared_ptr<Workbench>> Workbench::_workbenchStack;
std::int32_t Workbench::widthDisplay = 0;
std::int32_t Workbench::heightDisplay = 0;
std::shared_ptr<platform::display::DisplayObjectContainer> Workbench::container;
std::map<std::string, std::shared_ptr<Workbench>> Workbench::_workbenchByGroupId;
logic::LinkPtr Workbench::overLink;
logic::NodePtr Workbench::overNode;
bool Workbench::isDragging = false;
platform::geom::Point Workbench::mousePos;

namespace {
// The stack, the registry and the hover pointers own what they refer to, so clearing them also
// releases workbenches, links and nodes from the previous run.
const platform::system::ResetRegistration resetOfWorkbench{"ui::Workbench", [] {
                                                             Workbench::clipboard = std::nullopt;
                                                             Workbench::_workbenchStack.clear();
                                                             Workbench::widthDisplay = 0;
                                                             Workbench::heightDisplay = 0;
                                                             Workbench::container = nullptr;
                                                             Workbench::_workbenchByGroupId.clear();
                                                             Workbench::overLink = nullptr;
                                                             Workbench::overNode = nullptr;
                                                             Workbench::isDragging = false;
                                                             Workbench::mousePos = {};
                                                           }};

// The host page's paste goes to the level on screen; a workbench that has gone takes no paste.
void pointPasteAt(const std::shared_ptr<Workbench>& workbench) {
  // RunState outlives single levels; a strong pointer captured here would keep a closed workbench
  // alive until the next push.
  std::weak_ptr<Workbench> weak = workbench;
  RunState::pasteCallback = [weak](const std::string& text) {
    if (auto wb = weak.lock(); wb && wb->pasteCallback) wb->pasteCallback(text);
  };
}

std::string className(const std::shared_ptr<core::EntityClass>& cls) { return cls ? cls->get_name() : std::string("null"); }
}  // namespace

Workbench::Workbench()
    : links(std::make_shared<platform::display::Sprite>()),
      triList(std::make_shared<render::TriList>()),
      triListPopped(std::make_shared<render::TriList>()),
      triListPending(std::make_shared<render::TriList>()),
      clickSprite(std::make_shared<platform::display::Sprite>()) {
  if (RunState::screenDensity > 1) screenDensity = RunState::screenDensity;
}

// Makes the workbench under shared ownership, which addNode() and addLink() need for
// shared_from_this(). Without a name, the "Workbench-" text appears only in the trace and the
// display name is left unset.
std::shared_ptr<Workbench> Workbench::create(const logic::EntityClassPtr& entityClass,
                                             const std::optional<std::string>& name) {
  auto wb = std::make_shared<Workbench>();
  wb->entityClass = entityClass;
  wb->addChild(wb->links);
  if (name) wb->set_name(*name);
  const std::string shown = name ? *name : "Workbench-" + className(entityClass);
  TRACE("wb ctor - eclass " + std::to_string(entityClass ? entityClass->get_id() : 0) + " name:" + shown);
  return wb;
}

// The class matters only when the workbench is made; a later call with the same id returns the
// registered one whatever class is passed.
std::shared_ptr<Workbench> Workbench::byGroupId(const std::string& groupId, const logic::EntityClassPtr& entityClass) {
  auto it = _workbenchByGroupId.find(groupId);
  if (it != _workbenchByGroupId.end()) return it->second;
  TRACE("precreate missing workbench for missing groupId:" + groupId + " for eClass:" +
        (entityClass ? entityClass->toString() : std::string("null")));
  auto wb = create(entityClass, "[Workbench] " + groupId);
  _workbenchByGroupId[groupId] = wb;
  TRACE("new workbench:" + wb->toString());
  return wb;
}

// Drops the registry's reference only; a workbench that is on the stack or held elsewhere lives
// on.
void Workbench::removeByGroupId(const std::string& groupId) {
  if (_workbenchByGroupId.erase(groupId) == 0)
    TRACE("Error! cannot remove unknown workbench for group id:" + groupId);
}

void Workbench::addNode(const logic::NodePtr& node) {
  if (!node) return;
  // A repeated node is reported and leaves both the set and the node's workbench pointer as they
  // were.
  if (nodes.contains(node)) {
    TRACE("ERROR: attempting to re-add existing node '" + node->toString() + "' to workbench:" + toString());
    return;
  }
  auto current = node->get_workbench();
  if (current && current.get() != this) {
    TRACE(">> ERROR! attempting to add node:" + node->toString() + " to wb: '" + toString() +
          "' but it's already in wb:" + current->toString());
  } else {
    node->workbench = std::static_pointer_cast<Workbench>(shared_from_this());
  }
  nodes.insert(node);
}

// Detaches a node together with this workbench's records of its ports and links. The node must
// still be in the set, and its ports must still list their links, since those lists are what the
// clean-up walks.
void Workbench::removeNode(const logic::NodePtr& node) {
  // The hovered link may be one of those dropped below, so it is forgotten first, even when the
  // node turns out not to belong here.
  overLink = nullptr;
  if (!node || !nodes.contains(node)) {
    TRACE("cannot remove node from workbench '" + toString() + "' it doesn't belong to");
    return;
  }
  auto dropLinks = [this](const std::vector<logic::PortPtr>& ports, std::vector<logic::PortPtr>& registered,
                          const char* side) {
    for (const auto& port : ports) {
      if (!port) continue;
      for (const auto& link : port->links) {
        if (!link) continue;
        // An indicator shown under another parent is left there.
        if (link->indicator && link->indicator->get_parent().get() == this) removeChild(link->indicator);
        // Erases from linkTable and not from port->links, so the list being looped over stays
        // intact. A link joining two ports of the same node comes up twice, and the second erase
        // finds nothing.
        removeLink(link->linkId);
        TRACE(std::string("----- REMOVE ") + side + " LINK from workbench:" + get_name());
      }
      registered.erase(std::remove(registered.begin(), registered.end(), port), registered.end());
    }
  };
  dropLinks(node->inputs, inputPorts, "input");
  dropLinks(node->outputs, outputPorts, "output");
  TRACE("----- REMOVE NODE '" + node->toString() + "' from workbench:" + get_name());
  node->workbench.reset();
  nodes.erase(node);
}

// The first link stored under an id wins; a second one with that id is ignored and its workbench
// pointer is not changed.
void Workbench::addLink(const logic::LinkPtr& link, std::int32_t linkId) {
  if (!link || linkTable.count(linkId)) return;
  linkTable.emplace(linkId, link);
  link->workbench = std::static_pointer_cast<Workbench>(shared_from_this());
}

void Workbench::removeLink(std::int32_t linkId) { linkTable.erase(linkId); }

std::shared_ptr<Workbench> Workbench::get_inFocus() {
  return _workbenchStack.empty() ? nullptr : _workbenchStack.back();
}

// Brings a workbench to the top of the stack and onto the screen. The previous one leaves the
// container but stays on the stack, which is how pop() finds its way back to it.
void Workbench::push(const std::shared_ptr<Workbench>& workbench) {
  if (!workbench) {
    TRACE("cannot push null workbench!");
    return;
  }
  auto previous = get_inFocus();
  if (previous == workbench) {
    TRACE("Refusing to re-push workbench:" + workbench->get_name());
    return;
  }
  TRACE("push new workbench onto stack:" + workbench->get_name());
  pointPasteAt(workbench);
  if (previous && container && container->contains(previous)) {
    container->removeChild(previous);
    previous->centerBehaviors();
  }
  // Nodes are made renderable before centerBehaviors() measures their sprites.
  workbench->onDisplay();
  animateSwap(previous, workbench);
  workbench->centerBehaviors();
  // A workbench is at most once on the stack.
  _workbenchStack.erase(std::remove(_workbenchStack.begin(), _workbenchStack.end(), workbench), _workbenchStack.end());
  // Together with the erase above, this moves an already open workbench to the top: pushing A onto
  // A, B, C gives B, C, A.
  _workbenchStack.push_back(workbench);
  if (container) container->addChild(workbench);
  updateBreadCrumbs();
  logic::LiveMode::reset();
}

// Closes the top level and returns it, or null when the stack is empty. The event argument is
// unused.
std::shared_ptr<Workbench> Workbench::pop(platform::events::Event*) {
  if (_workbenchStack.empty()) {
    TRACE("no workbench to pop");
    return nullptr;
  }
  auto popped = _workbenchStack.back();
  // Removed before get_inFocus() is asked, so that focus is the level underneath, or null after
  // the last one.
  _workbenchStack.pop_back();
  if (popped->clickMapData) {
    // The click map's pixels are released with the level instead of waiting for the last reference
    // to the workbench to go.
    popped->clickMapData->dispose();
    popped->clickMapData = nullptr;
  }
  closeProps();
  auto focus = get_inFocus();
  animateSwap(popped, focus);
  if (container && container->contains(popped)) container->removeChild(popped);
  if (focus && container) container->addChild(focus);
  if (focus) pointPasteAt(focus);
  popped->centerBehaviors();
  updateBreadCrumbs();
  logic::LiveMode::reset();
  return popped;
}

// Goes level by level, so each one gets the full pop() treatment and those underneath come back
// into the container for a moment.
void Workbench::popAll() {
  while (!_workbenchStack.empty()) pop();
}

// Cross-fades two levels. With only one of them, as on the first push or the last pop, no alpha is
// touched.
void Workbench::animateSwap(const std::shared_ptr<Workbench>& from, const std::shared_ptr<Workbench>& to) {
  if (!from || !to) return;
  to->set_alpha(0);
  platform::tween::Tween::to(from, 1.0, {{"alpha", 0.0}});
  platform::tween::Tween::to(to, 1.0, {{"alpha", 1.0}});
}

void Workbench::updateBreadCrumbs() {
  // The breadcrumb trail and the window's zoom control come with the behaviour editor.
  TRACE("BreadCrumbs - skip");
}

void Workbench::closeProps() {
  // The block settings pop-up comes with the behaviour editor; nothing is open without it.
}

void Workbench::renderLinks(bool popped, bool force, bool skipUpdate) {
  if (!displayed) return;
  // Link geometry and triangles are drawn by the editor's link drawing.
  (void)popped, (void)force, (void)skipUpdate;
}

// Sets the flag that renderLinks() waits for and prepares nodes that are not renderable yet. Nodes
// already prepared are passed over, so showing a level again does not repeat that work.
void Workbench::onDisplay() {
  displayed = true;
  triList->clear();
  for (const auto& node : nodes) {
    if (!node->get_renderable()) {
      TRACE("make renderable => " + node->toString());
      node->makeRenderable();
    }
  }
}

// Moves the workbench so that the middle of its nodes' bounds falls on the middle of the display
// area.
void Workbench::centerBehaviors() {
  // cleanup() removes the children before it calls pop(), which comes back here; an emptied
  // workbench stays where it is.
  if (get_numChildren() == 0) return;
  const auto box = getAABB();
  // The box is in unscaled coordinates, so its size and offset are both scaled. For a display 800
  // wide, scale 0.5 and a box at x 100 with width 400: (800 - 200) * 0.5 - 50 = 250, which puts
  // the box on screen from 300 to 500.
  set_x((widthDisplay - get_scaleX() * box.width) * 0.5 - get_scaleX() * box.x);
  set_y((heightDisplay - get_scaleY() * box.height) * 0.5 - get_scaleY() * box.y);
  if (clickMap) {
    // The click map takes the opposite offset, so it has to follow each change of position made
    // here.
    clickMap->set_x(-get_x());
    clickMap->set_y(-get_y());
  }
}

platform::geom::Rectangle Workbench::getAABB() const {
  platform::geom::Rectangle box;
  // Stays false until a first rectangle is taken in, which separates "no sprites" from a real box
  // and keeps the empty starting box out of the union.
  bool seeded = false;
  for (const auto& node : nodes) {
    if (!node->sprite) {
      TRACE("cannot get AABB of null sprite");
      continue;
    }
    platform::geom::includeRect(node->sprite->getBounds(node->sprite->get_parent().get()), box, seeded);
  }
  if (!seeded) {
    TRACE("WARN - no AABB found, maybe no nodes in " + toString());
    // A small box at the origin gives centerBehaviors() a defined result even without nodes.
    return {0, 0, 1, 1};
  }
  return box;
}

// Empties the display list but leaves nodes and linkTable alone.
void Workbench::cleanup() {
  TRACE("clean up workbench:" + get_name());
  removeChildren();
  closeProps();
  // pop() takes whatever is on top, so it is called only when that is this workbench; otherwise
  // another level would be closed.
  if (get_inFocus().get() == this) pop();
}

std::string Workbench::toString() const {
  std::string out = "Workbench '" + get_name() + "'\n";
  for (const auto& node : nodes) out += "\t -> " + node->toString() + "\n";
  return out;
}

// Traces the class's top level, then the inside of each group found directly among its nodes;
// groups nested deeper show up only as node lines in their parent's text.
void Workbench::debugDump(const logic::EntityClassPtr& entityClass) {
  if (!entityClass) return;
  TRACE("=== TOP LEVEL ===");
  TRACE(entityClass->workbench ? entityClass->workbench->toString() : std::string("null"));
  TRACE("===   GROUPS  ===");
  if (!entityClass->behaviorComponent) return;
  for (const auto& node : entityClass->behaviorComponent->nodes) {
    auto group = std::dynamic_pointer_cast<logic::NodeGroup>(node);
    if (group && group->childWorkbench) TRACE(group->childWorkbench->toString());
  }
}

}  // namespace ui
