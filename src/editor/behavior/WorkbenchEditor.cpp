// The editor's side of the graph hooks, live mode's with them: levels are workbenches, blocks and links have
// pictures on them.
#include "editor/behavior/WorkbenchEditor.hpp"

#include <utility>

#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/LinkView.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/GraphEditor.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "render/TriList.hpp"

namespace ui {

namespace {

// Sets the pins at both ends of a link to one atlas tile.
void setLinkPins(const logic::Link& link, std::int32_t rect) {
  // A link still being drawn has one end only, and a block may have no view. Either is passed over
  // and the other end is still set.
  for (const auto* port : {link.input.get(), link.output.get()}) {
    if (!port || !port->node) continue;
    if (auto view = Workbench::viewOfNode(*port->node)) view->setColor(*port, rect);
  }
}

// The editor's side of the graph hooks: levels are workbenches, blocks and links have views on them.
class WorkbenchEditor final : public logic::IGraphEditor {
 public:
  explicit WorkbenchEditor(std::shared_ptr<EditorSession> session_) : session(std::move(session_)) {}

  // The session of the editor that installed the hooks.
  const std::shared_ptr<EditorSession> session;
  // What the session's levels share, once a level made it: before that the hooks have nothing to close or clear,
  // and only looking makes nothing.
  BehaviorSession* shared() const { return session->behavior.get(); }

  logic::GraphPtr inFocus() const override {
    const auto wb = session->inFocus();
    return wb ? wb->get_graph() : nullptr;
  }
  // Workbench::of is used where a level needs a workbench, and its result is taken without a null
  // check. Hooks that only update or clean up ask Workbench::existing, which may find none.
  void open(const logic::GraphPtr& graph) override { Workbench::push(Workbench::of(graph)); }
  void close(const logic::GraphPtr& graph) override {
    const auto focus = session->inFocus();
    // Only the level in focus can be closed. A request for any other level does nothing, so a
    // level still open above it is not popped by mistake.
    if (graph && focus && focus->get_graph() == graph) Workbench::pop();
  }
  void closeProps() override {
    if (auto* levels = shared()) levels->closeProps();
  }
  void libraryChanged() override {
    if (session->behaviorWindow) session->behaviorWindow->palette.resetNodeGroupButtons();
  }
  void renderLinks(const logic::Graph& graph, bool force) override {
    if (auto wb = Workbench::existing(graph)) wb->renderLinks(false, force);
  }
  void resetProps(logic::Node& node) override {
    // The block must already be owned by a shared pointer, since shared_from_this throws
    // otherwise.
    if (auto* levels = shared()) levels->resetProps(node.shared_from_this());
  }
  logic::NodePtr bundle(const logic::GraphPtr& graph, const std::vector<logic::NodePtr>& blocks,
                        platform::Dynamic& linkRecords, const std::optional<std::string>& id) override {
    return graph ? Workbench::of(graph)->bundleSelectedNodes(blocks, linkRecords, id) : nullptr;
  }
  void graphCleaned(logic::Graph& graph) override {
    if (auto wb = Workbench::existing(graph)) wb->cleanup();
  }
  void nodeLeft(logic::Graph& graph, const logic::Node* node) override {
    // Comes before the checks, so the hover is dropped even when there is no block or workbench. A
    // later click would otherwise delete a link the pointer is no longer known to be on.
    if (auto* levels = shared()) levels->overLink = nullptr;
    const auto wb = Workbench::existing(graph);
    if (!node || !wb) return;
    for (const auto* side : {&node->inputs, &node->outputs})
      for (const auto& port : *side)
        for (const auto& link : port->links) {
          const auto view = link ? wb->linkViewOf(link->linkId) : nullptr;
          // Only value indicators that still sit on this level are removed; one already moved to
          // another workbench by nodeMoved stays there.
          if (view && view->indicator && view->indicator->get_parent().get() == wb.get()) wb->removeChild(view->indicator);
        }
  }
  void nodeMoved(logic::Node& node, logic::Graph* from, logic::Graph& to) override {
    const auto source = from ? Workbench::existing(*from) : nullptr;
    // The existing view changes levels and no new one is made. When the block comes from no level,
    // or has no view there, nothing needs moving.
    const auto view = source ? source->takeView(node) : nullptr;
    if (!view) return;
    const auto target = Workbench::of(to.shared_from_this());
    target->putView(node, view);
    view->pinsMoved(*source, *target);
    if (view->sprite) target->addChild(view->sprite);
    for (const auto* side : {&node.inputs, &node.outputs})
      for (const auto& port : *side)
        for (const auto& link : port->links) {
          // The link views are looked up on the source level, under their link ids. Only their
          // indicators are carried over to the target here.
          const auto linkView = link ? source->linkViewOf(link->linkId) : nullptr;
          if (!linkView || !linkView->indicator) continue;
          if (auto parent = linkView->indicator->get_parent()) parent->removeChild(linkView->indicator);
          target->addChild(linkView->indicator);
        }
  }

  bool drawn(const logic::Node& node) const override {
    const auto view = Workbench::viewOfNode(node);
    return view && view->get_renderable();
  }
  // Stricter than drawn about the sprite: it has to hang on a parent, whereas drawn only asks
  // whether the view is renderable.
  bool onCanvas(const logic::Node& node) const override {
    const auto view = Workbench::viewOfNode(node);
    return view && view->sprite && view->sprite->get_parent();
  }
  void draw(logic::Node& node) override {
    const auto graph = node.get_graph();
    // Unlike shared_from_this, this gives null for a block that no shared pointer owns, and such a
    // block is not drawn.
    const auto self = node.weak_from_this().lock();
    if (graph && self) Workbench::of(graph)->viewFor(self)->makeRenderable(true);
  }
  void nodeCleaned(logic::Node& node) override {
    // The interaction ends first, while the view can still be found through the block; takeView
    // below removes it from the workbench.
    if (auto drawn = Workbench::viewOfNode(node)) drawn->pointer.endInteraction();
    const auto graph = node.get_graph();
    const auto wb = graph ? Workbench::existing(*graph) : nullptr;
    // The local pointer owns the view after it is taken out, so its sprite can still be reached
    // and removed from the canvas.
    const auto view = wb ? wb->takeView(node) : nullptr;
    if (view && view->sprite)
      if (auto parent = view->sprite->get_parent()) parent->removeChild(view->sprite);
  }
  void nodePlaced(logic::Node& node) override {
    if (auto view = Workbench::viewOfNode(node)) view->placeSprite();
  }
  void showTitle(logic::Node& node, const std::string& text, std::optional<std::uint32_t> color) override {
    if (auto view = Workbench::viewOfNode(node)) view->showTitle(text, color);
  }
  void showStatus(logic::Node& node, const std::string& text) override {
    if (auto view = Workbench::viewOfNode(node)) view->showStatus(text);
  }
  void showErrors(logic::Node& node) override {
    if (auto view = Workbench::viewOfNode(node)) view->showErrors();
  }
  bool notesChanged(logic::Node& node) override {
    const auto view = Workbench::viewOfNode(node);
    return view && view->notesChanged();
  }

  // False covers a port without a block, a block without a view, and a view that showed no label.
  bool showPortLabel(logic::Port& port, const std::string& text, bool leftOfPin) override {
    const auto view = port.node ? Workbench::viewOfNode(*port.node) : nullptr;
    return view && view->showPortLabel(port, text, leftOfPin);
  }
  void pinColor(logic::Port& port, std::optional<std::int32_t> color) override {
    const auto view = port.node ? Workbench::viewOfNode(*port.node) : nullptr;
    // No colour means the plain pin. A port that has no pin in the view is left alone.
    if (view && view->pinOf(port)) view->setColor(port, color.value_or(NodeView::rectId));
  }
  void portRemoved(logic::Port& port) override {
    if (auto view = port.node ? Workbench::viewOfNode(*port.node) : nullptr) view->dropPin(port);
  }
  void indicateNumber(logic::Link& link, double value) override {
    if (auto view = Workbench::viewOfLink(link)) view->indicateNumber(value);
  }
  void indicateString(logic::Link& link, const std::string& text) override {
    if (auto view = Workbench::viewOfLink(link)) view->indicateString(text);
  }
  void linkCleaned(logic::Link& link) override {
    // The view goes first, then both pins return to plain, which needs the link to still know its
    // ports.
    if (auto view = Workbench::viewOfLink(link)) view->cleanup();
    setLinkPins(link, NodeView::rectId);
    auto* levels = shared();
    if (levels) levels->closeWheel();
    // The hook gets a reference, so the link being drawn is recognised by address. Link and view
    // are cleared together, as the pending view would otherwise outlast its link.
    if (levels && levels->pendingLink.get() == &link) {
      levels->pendingLink = nullptr;
      levels->pendingView = nullptr;
    }
  }

  bool showsLive(const logic::Node& node) const override { return Workbench::shows(node); }
  void lightNode(logic::Node& node, bool on) override {
    // The same mark as for a selected block, so switching the light off also removes a selection
    // mark.
    if (auto view = Workbench::viewOfNode(node)) view->indicateSelected(on);
  }
  void lightLink(logic::Link& link, bool on) override {
    // Active: the shared active row and active pins; plain again: the data type's row, plain pins, no value.
    const auto view = Workbench::viewOfLink(link);
    // The texture change needs the triangle list of the view's workbench, which may be gone by
    // now. The pins are set regardless.
    const auto wb = view ? view->workbench.lock() : nullptr;
    if (view && wb) view->selectTexture(on ? LinkView::T_INDEX_ACTIVE : LinkView::T_INDEX_NORMAL, *wb->triList);
    // Switching off hides the value, but switching on does not show it again.
    if (view && !on && view->indicator) view->indicator->set_visible(false);
    setLinkPins(link, on ? NodeView::rectIdActive : NodeView::rectId);
  }
  bool linkDrawn(const logic::Link& link) const override {
    const auto view = Workbench::viewOfLink(link);
    return view && view->get_renderable();
  }
  void scrollLink(logic::Link& link) override {
    if (auto view = Workbench::viewOfLink(link)) view->scroll();
  }
  void renderLive(bool force) override {
    // Forced while a block is dragged in live play: the geometry moves. Otherwise the scrolled and
    // re-textured lists are only drawn again.
    const auto wb = session->inFocus();
    // lightLink changes textures without drawing, so changes to many links can share the one draw
    // made here. With no level in focus, nothing is drawn.
    if (wb && force) wb->renderLinks(false, true);
    if (wb && !force) wb->drawTris(false);
  }
};

}  // namespace

// The session must not be null: the hooks use it without a check. They share ownership of it, so
// it lives at least as long as they do.
std::shared_ptr<logic::IGraphEditor> makeGraphEditor(std::shared_ptr<EditorSession> session) {
  return std::make_shared<WorkbenchEditor>(std::move(session));
}

}  // namespace ui
