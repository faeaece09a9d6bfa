/*
 * Draws one level of a behaviour graph and keeps the pictures of its blocks and links. A workbench
 * is made by of(), which ties it to its graph; onDisplay then gives each block a picture, gathers
 * the links' triangles and paints them. Later redraws go through renderLinks, where updateLinks
 * refills a triangle list, drawTris paints it and the link still being drawn goes on last. Block
 * pictures are filed by id but matched by object, so a changed id does not lose one. The stack of
 * levels, the pending link and the paste target live in session objects that the levels share.
 */
#include "editor/behavior/Workbench.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/LinkView.hpp"
#include "editor/behavior/NodeView.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "render/TriList.hpp"

namespace ui {

std::optional<std::string>& Workbench::clipboard() { return EditorSession::current()->behaviorClipboard; }
std::vector<std::shared_ptr<Workbench>>& Workbench::stack() { return EditorSession::current()->workbenches; }
// Looked up on each call, so the static calls follow whichever session is current, while shared()
// stays with the session this workbench was made with.
BehaviorSession& Workbench::state() { return BehaviorSession::current(); }

namespace {
// The graph is held weakly, so the canvas's own name stands in once the level has gone.
std::string nameOf(const Workbench& wb) {
  const auto graph = wb.get_graph();
  return graph ? graph->name : wb.get_name();
}

}  // namespace

// The selectedNodes member is a reference into selection, so selection has to stay declared ahead
// of it in the class. The parts are handed *this while the workbench is still under construction.
Workbench::Workbench(std::shared_ptr<EditorSession> session_)
    : session(std::move(session_)),
      links(std::make_shared<platform::display::Sprite>()),
      triList(std::make_shared<render::TriList>()),
      triListPopped(std::make_shared<render::TriList>()),
      triListPending(std::make_shared<render::TriList>()),
      hitMap(*this),
      selection(*this),
      menus(*this),
      pointer(*this),
      selectedNodes(selection.nodes) {
  // Densities of 1 or less leave the default of 1: a screen at 2 gives 2, one at 0.75 gives 1.
  if (RunState::screenDensity > 1) screenDensity = RunState::screenDensity;
}

// The callback is tested before the call because only of() sets it, and calling an empty
// std::function throws.
std::optional<std::string> Workbench::pasteFromPage(const std::string& text) {
  // A workbench that has gone takes no paste.
  if (auto wb = state().pasteTarget.lock(); wb && wb->pasteCallback) return wb->pasteCallback(text);
  return std::nullopt;
}

// Null both when the graph has no view and when its view is some other kind of GraphView.
std::shared_ptr<Workbench> Workbench::existing(const logic::Graph& graph) {
  return std::dynamic_pointer_cast<Workbench>(graph.view);
}

std::shared_ptr<Workbench> Workbench::of(const logic::GraphPtr& graph) {
  if (!graph) return nullptr;
  if (auto wb = existing(*graph)) return wb;
  auto wb = std::make_shared<Workbench>();
  wb->graph = graph;
  // The links' sprite is the first child, so block sprites added to the canvas later lie above the
  // lines.
  wb->addChild(wb->links);
  if (!graph->name.empty()) wb->set_name(graph->name);
  // From here on existing() finds this workbench, so a second of() for the level returns the same
  // one. The graph owns the workbench and is held weakly in return, which avoids an ownership
  // cycle.
  graph->view = wb;
  state().remember(wb);
  // The callback is stored in the workbench itself; a strong pointer captured there would keep the
  // workbench alive for good.
  std::weak_ptr<Workbench> weak = wb;
  wb->pasteCallback = [weak](const std::string& text) -> std::optional<std::string> {
    const auto self = weak.lock();
    return self ? self->menus.paste(text) : std::optional<std::string>("Invalid Behavior Data");
  };
  wb->addEventListener(platform::events::Event::ADDED_TO_STAGE,
                       platform::events::Listener::method(wb.get(), &Workbench::onAddToStage));
  return wb;
}

// The id gives the quick path. If the entry there is missing or belongs to another block, all
// entries are searched by object and the match is filed under the block's present id. An entry
// whose block has died locks to null and so never matches, even if its id is used again.
std::shared_ptr<NodeView> Workbench::viewOf(const logic::Node& node) const {
  const auto it = views_.find(node.get_id());
  if (it != views_.end() && it->second->node.lock().get() == &node) return it->second;
  for (auto at = views_.begin(); at != views_.end(); ++at) {
    if (at->second->node.lock().get() != &node) continue;
    auto view = at->second;
    views_.erase(at);
    views_[node.get_id()] = view;
    return view;
  }
  return nullptr;
}

std::shared_ptr<NodeView> Workbench::viewFor(const logic::NodePtr& node) {
  if (!node) return nullptr;
  if (auto view = viewOf(*node)) return view;
  // Pictures of blocks that have died are dropped here, when a new one is about to be added, so
  // the map does not collect them.
  std::erase_if(views_, [](const auto& entry) { return entry.second->node.expired(); });
  auto view = std::make_shared<NodeView>(node);
  views_[node->get_id()] = view;
  return view;
}

std::shared_ptr<NodeView> Workbench::takeView(const logic::Node& node) {
  auto view = viewOf(node);
  // Erasing by the present id is enough, because viewOf has just refiled a picture found under an
  // old one.
  if (view) views_.erase(node.get_id());
  return view;
}

void Workbench::putView(const logic::Node& node, const std::shared_ptr<NodeView>& view) {
  if (view) views_[node.get_id()] = view;
}

std::shared_ptr<LinkView> Workbench::linkViewOf(std::int32_t linkId) const {
  const auto it = linkViews_.find(linkId);
  return it == linkViews_.end() || it->second->link.expired() ? nullptr : it->second;
}

std::shared_ptr<LinkView> Workbench::linkViewFor(const logic::LinkPtr& link) {
  if (!link) return nullptr;
  // An id match alone is not enough: if another link object now carries the id, a new picture
  // replaces the old.
  if (auto view = linkViewOf(link->linkId); view && view->get_link() == link) return view;
  std::erase_if(linkViews_, [](const auto& entry) { return entry.second->link.expired(); });
  auto view = std::make_shared<LinkView>(link);
  linkViews_[link->linkId] = view;
  return view;
}

std::shared_ptr<NodeView> Workbench::viewOfNode(const logic::Node& node) {
  // Asked twice for every link a redraw rebuilds: the workbench is only looked at, not held.
  const auto graph = node.get_graph();
  // The raw pointer stays valid through the call, since the local graph pointer keeps the level
  // and the level keeps its view.
  const auto* wb = graph ? dynamic_cast<const Workbench*>(graph->view.get()) : nullptr;
  return wb ? wb->viewOf(node) : nullptr;
}

std::shared_ptr<LinkView> Workbench::viewOfLink(const logic::Link& link) {
  // The link being drawn has its picture in the session rather than in a level's map, so it is
  // tried first.
  if (state().pendingView && state().pendingView->get_link().get() == &link) return state().pendingView;
  const auto level = link.graph.lock();
  const auto wb = level ? existing(*level) : nullptr;
  auto view = wb ? wb->linkViewOf(link.linkId) : nullptr;
  return view && view->get_link().get() == &link ? view : nullptr;
}

bool Workbench::shows(const logic::Node& node) {
  const auto graph = node.get_graph();
  const auto wb = graph ? existing(*graph) : nullptr;
  const auto view = wb ? wb->viewOf(node) : nullptr;
  // A picture exists before makeRenderable gives it a sprite, hence the separate sprite test.
  return view && view->sprite && wb->get_stage();
}

void Workbench::renderLinks(bool popped, bool force, bool skipUpdate) {
  if (!displayed) return;
  if (!skipUpdate) {
    (popped ? triListPopped : triList)->clear();
    updateLinks(popped, force);
  }
  drawTris(popped);
  if (state().pendingLink) drawPendingLink();
}

// Adds to the lists without clearing them; the caller clears first, as renderLinks and onDisplay
// do. Links belonging to the other layer are passed over.
void Workbench::updateLinks(bool popped, bool force) {
  const auto level = get_graph();
  if (!level) return;
  const auto self = std::static_pointer_cast<Workbench>(shared_from_this());
  // Only output ports are walked, so a link between two blocks of this level is drawn once.
  for (const auto& node : level->nodes) {
    for (const auto& port : node->outputs) {
      if (!port) continue;
      for (const auto& link : port->links) {
        if (!link || link->get_cleaned()) continue;
        const auto view = linkViewFor(link);
        if (view->get_isPopped() != popped) continue;
        if (!view->get_renderable()) view->makeRenderable(self);
        // The popped layer asks for a forced update whatever the caller passed.
        view->updateGeometry(popped || force, popped);
      }
    }
  }
}

void Workbench::drawTris(bool popped) {
  platform::display::Graphics* graphics = nullptr;
  // Popped links are painted on the behaviour window's drag area, not on this canvas. Without that
  // area the method returns before touching any graphics.
  if (popped) {
    const auto& window = session->behaviorWindow;
    if (!window || !window->dragArea) {
      TRACE("ERROR: cannot render popped links!");
      return;
    }
    graphics = &window->dragArea->get_graphics();
  } else {
    graphics = &links->get_graphics();
  }
  const render::TriList& list = popped ? *triListPopped : *triList;
  graphics->clear();
  graphics->beginBitmapFill(popped ? LinkView::dottedLine : LinkView::textureMap, std::nullopt, true);
  graphics->drawTriangles(list.verts, list.idx, list.uvs);
  graphics->endFill();
}

void Workbench::drawPendingLink() {
  if (!state().pendingLink || !state().pendingView) {
    TRACE("ERROR - cannot render null pending link");
    return;
  }
  triListPending->clear();
  state().pendingView->updateGeometry(true, false);
  if (!state().pendingView->targetPort) {
    state().pendingView->selectTexture(LinkView::T_INDEX_PENDING, *triListPending);
  } else {
    state().pendingView->selectTexture(LinkView::T_INDEX_VALID, *triListPending);
    // Over a valid target, the pins at both ends take the valid colour. One end of an unfinished
    // link may still be null, so each port is checked.
    for (const auto* port : {state().pendingView->targetPort.get(), state().pendingLink->output.get(), state().pendingLink->input.get()}) {
      if (!port || !port->node) continue;
      if (auto view = viewOfNode(*port->node)) view->setColor(*port, NodeView::rectIdValid);
    }
  }
  // On top of the links drawn in place, which stay.
  auto& graphics = links->get_graphics();
  graphics.beginBitmapFill(LinkView::textureMap, std::nullopt, true);
  graphics.drawTriangles(triListPending->verts, triListPending->idx, triListPending->uvs);
  graphics.endFill();
}

void Workbench::onAddToStage() {
  // Taking itself off makes this a one-time step: adding the canvas to the stage again does not
  // come back here.
  removeEventListener(platform::events::Event::ADDED_TO_STAGE, platform::events::Listener::method(this, &Workbench::onAddToStage));
  addEventListener(platform::events::Event::REMOVED_FROM_STAGE,
                   platform::events::Listener::method(this, &Workbench::onRemovedFromStage));
  TRACE("workbench added to stage");
  hitMap.render();
}

void Workbench::onRemovedFromStage() {
  removeEventListener(platform::events::Event::REMOVED_FROM_STAGE,
                      platform::events::Listener::method(this, &Workbench::onRemovedFromStage));
}

void Workbench::onDisplay() {
  displayed = true;
  addEventListener(platform::events::MouseEvent::MOUSE_MOVE, platform::events::Listener::method(this, &Workbench::onMouseMove));
  triList->clear();
  const auto level = get_graph();
  if (!level) return;
  // Walks a snapshot, so the loop does not depend on the live node list staying unchanged while
  // pictures are made.
  for (const auto& node : level->nodes.snapshot()) {
    const auto view = viewFor(node);
    if (!node->get_renderable()) {
      TRACE("make renderable => " + node->toString());
      view->makeRenderable();
    }
    view->displayErrors(std::nullopt);
  }
  updateLinks(false, false);
  drawTris(false);
}

void Workbench::centerBehaviors() {
  // The links' sprite counts as a child, so an open level without blocks still passes and is
  // centred on the 1 by 1 box from getAABB.
  if (get_numChildren() == 0) return;
  const auto box = getAABB();
  // The box is in canvas units, so its size and offset are both scaled. With a display width of
  // 1000, scale 0.5 and a box at x 100 of width 400, x becomes (1000 - 200) * 0.5 - 50 = 350; the
  // blocks then span 400 to 600, with 400 free on each side.
  set_x((state().widthDisplay - get_scaleX() * box.width) * 0.5 - get_scaleX() * box.x);
  set_y((state().heightDisplay - get_scaleY() * box.height) * 0.5 - get_scaleY() * box.y);
  // The hit map is built in window space: its origin moves with the canvas.
  hitMap.checkSize();
  hitMap.followCanvas(get_x(), get_y());
  TRACE("center behaviors, so re-render click map");
  hitMap.render();
}

platform::geom::Rectangle Workbench::getAABB() const {
  platform::geom::Rectangle box;
  bool seeded = false;
  if (const auto level = get_graph()) {
    for (const auto& node : level->nodes) {
      const auto view = viewOf(*node);
      if (!view || !view->sprite) {
        TRACE("cannot get AABB of null sprite");
        continue;
      }
      // Bounds are measured in the parent's space, so for a sprite on the canvas they leave out
      // the canvas's own position and scale.
      platform::geom::includeRect(view->sprite->getBounds(view->sprite->get_parent().get()), box, seeded);
    }
  }
  if (!seeded) {
    TRACE("WARN - no AABB found, maybe no nodes in " + toString());
    return {0, 0, 1, 1};
  }
  return box;
}

// The order matters: held blocks are released while their pictures still exist, and only then are
// the children and maps emptied.
void Workbench::cleanup() {
  TRACE("clean up workbench:" + nameOf(*this));
  removeEventListener(platform::events::MouseEvent::MOUSE_MOVE, platform::events::Listener::method(this, &Workbench::onMouseMove));
  // A block still held by the pointer is let go of first: its drag listeners and lifted sprite go with it.
  for (const auto& [id, view] : views_)
    if (view) view->pointer.endInteraction();
  removeChildren();
  closeProps();
  views_.clear();
  linkViews_.clear();
  // Popping takes the level in focus, so it is done only when that is this one; otherwise another
  // level would be closed.
  if (session->inFocus().get() == this) pop();
}

void Workbench::recordEdit(const logic::GraphPtr& level, model::BehaviorStateCommand command,
                           const platform::Dynamic& nodes, const platform::Dynamic& links, const platform::Dynamic& prev) {
  const auto cls = level ? level->get_entityClass() : nullptr;
  if (!cls) return;
  // The command is stored as its integer value, and props is null in every record filed here.
  cls->behaviors()->addUpdate(platform::Dynamic::record({{"command", static_cast<std::int32_t>(command)},
                                                         {"nodes", nodes},
                                                         {"links", links},
                                                         {"props", nullptr},
                                                         {"prev", prev}}));
}

std::string Workbench::toString() const {
  const auto level = get_graph();
  return level ? level->toString() : "Workbench '" + get_name() + "'\n";
}

}  // namespace ui
