/*
 * Turns mouse events on a drawn block into lit pins, new links, clicks and drags. A press
 * subscribes to the sprite's frames and the stage's release; tick then lifts the block once the
 * pointer has gone far enough, and release drops it, records the positions before and after, and
 * ends the press. popOut and popIn send the same walker through the downstream chain and rely on
 * poppedOut to handle a block once however many links lead to it. The lit pin, the hovered block
 * and the link being drawn sit in the session state, so the handlers of different blocks act on
 * each other's changes.
 */
#include "editor/behavior/NodePointer.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorSession.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/LinkView.hpp"
#include "editor/behavior/NodeNotesPopup.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/CursorManager.hpp"
#include "input/KeyHandler.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tile.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/events/Subscription.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"

namespace ui {

namespace {
std::string nodeInputGroupText(const std::optional<std::string>& group) { return group ? *group : "null"; }

// Empty stands for no workbench and no graph as well as for an unnamed group. onMouseDown skips
// its group check on an empty result.
std::string nodeInputGroupOf(const std::shared_ptr<Workbench>& wb) {
  const auto level = wb ? wb->get_graph() : nullptr;
  return level ? level->groupId : std::string();
}

std::shared_ptr<Workbench> nodeInputWorkbenchOf(const logic::Node& node) {
  const auto level = node.get_graph();
  return level ? Workbench::existing(*level) : nullptr;
}

// The view comes from the workbench of the link's own graph, not the one in focus. The graph is
// held weakly, so a link that outlives it yields null and callers must test the result.
std::shared_ptr<LinkView> nodeInputLinkView(const logic::LinkPtr& link) {
  const auto level = link ? link->graph.lock() : nullptr;
  const auto wb = level ? Workbench::existing(*level) : nullptr;
  return wb ? wb->linkViewFor(link) : nullptr;
}

// The picture of the block a link leads into.
std::shared_ptr<NodeView> nodeInputDownstream(const logic::LinkPtr& link) {
  // A link's input is the pin it ends in, so that pin's block is the downstream one. A link still
  // lacking that end gives null, which the chain walk passes over.
  const auto* target = link && link->input ? link->input->node : nullptr;
  return target ? Workbench::viewOfNode(*target) : nullptr;
}

// The position is in the space of the sprite's current parent. popOut therefore calls this before
// the sprite leaves the canvas and popIn after it is converted and snapped, which keeps both lists
// in canvas coordinates.
platform::Dynamic nodeInputPlace(const platform::display::Sprite& sprite, const logic::Node& node) {
  return platform::Dynamic::record({{"x", sprite.get_x()}, {"y", sprite.get_y()}, {"id", node.get_id()}});
}

// Whole pixels, then the nearest multiple of the step, halves up.
double nodeInputSnapTo(double value, double step) { return std::floor(std::trunc(value) / step + 0.5) * step; }

// The pointer in the block's own coordinates: an event that hit a part of the block is converted from its
// stage position, since its local position is in that part's space.
std::optional<platform::geom::Point> nodeInputBlockPoint(platform::events::Event& event,
                                                        const std::shared_ptr<platform::display::Sprite>& sprite) {
  const auto* mouse = dynamic_cast<platform::events::MouseEvent*>(&event);
  if (!mouse || !sprite) return std::nullopt;
  const auto& target = event.get_target();
  if (target && target.get() != sprite.get() && sprite->get_stage())
    return sprite->globalToLocal({mouse->get_stageX(), mouse->get_stageY()});
  // Also reached when a part was hit but the sprite is off the stage, where no conversion is made.
  return platform::geom::Point{mouse->get_localX(), mouse->get_localY()};
}

enum class NodeInputStep { skip, leaf, descend };

// Depth first through a block and the blocks downstream of it, in port and link order, without recursion (a
// long chain must not exhaust the stack). `enter` tells for each block reached whether to skip it (no
// `leave`), stop there, or go on through its output links; `leave` runs once its downstream blocks are done.
template <class Enter, class Leave>
void nodeInputWalkChain(NodeView& root, Enter&& enter, Leave&& leave) {
  // A place in the walk: port and link index the next output link to try, so the walk can resume
  // after a branch. The view is a bare pointer, so neither callback may destroy a view that is
  // still on the stack.
  struct Frame {
    NodeView* view;
    logic::NodePtr block;
    std::size_t port;
    std::size_t link;
  };
  std::vector<Frame> stack;
  // The walker keeps no list of visited blocks. On a loop it ends only because enter answers skip
  // for a block it has already handled, so a new caller needs a mark like poppedOut.
  const auto reach = [&](NodeView& view) {
    const NodeInputStep step = enter(view);
    if (step == NodeInputStep::descend) stack.push_back({&view, view.get_node(), 0, 0});
    else if (step == NodeInputStep::leaf) leave(view);
  };
  reach(root);
  while (!stack.empty()) {
    std::shared_ptr<NodeView> next;
    {
      // This reference must end with the inner scope: reach pushes onto the stack, and a
      // reallocation would leave it dangling.
      Frame& top = stack.back();
      while (!next && top.block && top.port < top.block->outputs.size()) {
        const auto& links = top.block->outputs[top.port]->links;
        // The index moves on before the walk descends. With links to A and B, the first pass
        // returns A and leaves link at 1; once A's chain is done, the same frame goes on with B.
        if (top.link < links.size()) next = nodeInputDownstream(links[top.link++]);
        else ++top.port, top.link = 0;
      }
    }
    if (next) {
      reach(*next);
      continue;
    }
    // The view is copied out before the pop destroys its frame. Blocks are left after their
    // downstream ones, so the root is left last.
    NodeView* done = stack.back().view;
    stack.pop_back();
    leave(*done);
  }
}
// The picture of a port's pin on the in-focus workbench.
void nodeInputPinAlpha(Workbench& wb, const logic::PortPtr& port, double alpha) {
  if (!port || !port->node) return;
  auto view = wb.viewOf(*port->node);
  // A block without a picture on the given workbench is looked up across workbenches before the
  // pin is given up.
  if (!view) view = Workbench::viewOfNode(*port->node);
  if (view) view->setPinAlpha(*port, alpha);
}
}  // namespace

// Gives the new link one end, chosen by the port's flow. The end left empty later tells
// disableIncompatiblePorts which way the link is being drawn.
void NodePointer::startLink(const logic::PortPtr& port) {
  const auto wb = EditorSession::current()->inFocus();
  if (!port || !port->node || !wb) {
    TRACE("start link: no port or no workbench in focus - skip");
    return;
  }
  auto link = std::make_shared<logic::Link>();
  auto view = wb->linkViewFor(link);
  if (view) view->makeRenderable(wb);
  Workbench::state().pendingLink = link;
  Workbench::state().pendingView = view;
  if (port->flow == logic::Port::INPUT)
    link->input = port;
  else
    link->output = port;
  if (view) view->makePending();
  disableIncompatiblePorts(*link);
  wb->fadeNonPendingLinks();
}

// Changes the pins' alpha and nothing else, so no list of refused pins is kept. It needs the
// link's first end to be set; with neither end it does nothing.
void NodePointer::disableIncompatiblePorts(const logic::Link& link) {
  const auto wb = EditorSession::current()->inFocus();
  const logic::PortPtr start = link.input ? link.input : link.output;
  if (!wb || !start) return;
  // An empty input means the link was started at an output, so the inputs are the candidates and
  // the other outputs are dimmed.
  const bool fromOutput = !link.input;
  const auto& sameSide = fromOutput ? wb->outputPorts : wb->inputPorts;
  const auto& otherSide = fromOutput ? wb->inputPorts : wb->outputPorts;
  for (const auto& port : sameSide)
    if (port && port != link.input && port != link.output) nodeInputPinAlpha(*wb, port, NodeView::DIMMED);
  for (const auto& port : otherSide)
    if (port && !logic::Port::arePortTyesCompatible(*port, *start)) nodeInputPinAlpha(*wb, port, NodeView::DIMMED);
  if (!start->node) return;
  // Within the starting block, a pass-through input and the block's outputs exclude each other.
  // From an output, its pass-through inputs dim; from a pass-through input, its outputs dim.
  if (fromOutput) {
    for (const auto& port : start->node->inputs)
      if (port && port->passThrough) nodeInputPinAlpha(*wb, port, NodeView::DIMMED);
  } else if (start->passThrough) {
    for (const auto& port : start->node->outputs) nodeInputPinAlpha(*wb, port, NodeView::DIMMED);
  }
}

void NodePointer::reenableAllPorts() {
  const auto wb = EditorSession::current()->inFocus();
  if (!wb) return;
  // The ports of deleted blocks leave the lists here, once per link drawn, rather than piling up.
  const auto gone = [](const logic::PortPtr& port) { return !port || !port->node || port->get_cleaned(); };
  std::erase_if(wb->outputPorts, gone);
  std::erase_if(wb->inputPorts, gone);
  // The pins return to full alpha, not to a remembered value, so no state has to be saved when
  // they are dimmed.
  for (const auto& port : wb->outputPorts) nodeInputPinAlpha(*wb, port, 1.0);
  for (const auto& port : wb->inputPorts) nodeInputPinAlpha(*wb, port, 1.0);
}

// Does not put out a pin that is already lit: the caller does that first, as light in onMouseMove
// does. A null port just clears the shared pin and the pending link's target.
void NodePointer::activatePort(const logic::PortPtr& port) {
  state().activePort = port;
  if (port) view.setColor(*port, NodeView::rectIdPending);
  if (state().pendingView && state().pendingView->targetPort != port) state().pendingView->setTargetPort(port);
}

void NodePointer::deactivatePort(const logic::PortPtr& given) {
  // A copy: callers pass the lit pin itself, which is cleared below before the link being drawn lets go of it.
  const logic::PortPtr port = given;
  if (port) view.setColor(*port, NodeView::rectId);
  // The shared pin and the link's target are cleared only while they still hold this port, so
  // putting out an old pin cannot wipe a newer one.
  if (state().activePort == port) state().activePort = nullptr;
  if (state().pendingView && state().pendingView->targetPort == port) state().pendingView->setTargetPort(nullptr);
}

void NodePointer::onMouseUp(platform::events::Event& event) {
  // While lifted the block travels under the pointer; its drop is the stage's release, not the view.sprite's.
  if (spriteReleaseMuted && view.sprite && event.get_currentTarget().get() == view.sprite.get()) return;
  release(event);
  // The release has been handled in full by now; what follows is the double click, which concerns
  // bundles alone. A stored time of 0 means no earlier click.
  const auto bundle = std::dynamic_pointer_cast<logic::NodeGroup>(view.get_node());
  if (!bundle) return;
  const std::int64_t nowMs = platform::system::Clock::getTimer();
  const double now = static_cast<double>(nowMs) / 1000.0;
  // Whole milliseconds: in seconds, 2.19 - 1.59 falls just short of 0.6 and would open the bundle.
  double& lastClickTime = state().lastBundleClickTime;
  if (lastClickTime > 0 && nowMs - std::llround(lastClickTime * 1000) < std::llround(NodeView::DOUBLE_CLICK_DELAY * 1000)) {
    bundle->zoomIn();
    // The clicks that make up the double click may have toggled the settings in release, so they
    // are closed once the bundle opens.
    state().closeProps();
  }
  // A release that ends a drag does not count as a first click. release leaves moved as it is
  // until the next press, so it can still be read here.
  if (!moved) lastClickTime = now;
}

void NodePointer::onRollOver(platform::events::Event&) {
  if (!view.sprite) return;
  // Assigning the handle drops the previous subscription, so rolling over twice still leaves one
  // move listener.
  moveListener = std::make_shared<platform::events::Subscription>(view.sprite->subscribe(
      platform::events::MouseEvent::MOUSE_MOVE, platform::events::Listener([this](platform::events::Event& e) { onMouseMove(e); })));
}

void NodePointer::onRollOut(platform::events::Event&) {
  if (state().isSelecting()) return;
  CursorManager::select(state().pendingLink ? "select" : "auto");
  moveListener.reset();
  view.indicateSelected(false);
  // With no hovered block, tick will not begin a lift and release will not open the settings.
  state().overNode = nullptr;
  // A pin that a link being drawn hangs from stays lit.
  const auto& drawn = state().pendingLink;
  const auto& lit = state().activePort;
  if (lit && !(drawn && (drawn->input == lit || drawn->output == lit))) deactivatePort(lit);
  // Full alpha also means the pointer is off the marker: release reads an alpha below 1 as a click
  // on the notes.
  if (view.notesIcon && view.notesIcon->get_visible()) view.notesIcon->set_alpha(1);
}

void NodePointer::onMouseMove(platform::events::Event& event) {
  if (state().isSelecting() || state().overLink) return;
  const auto block = view.get_node();
  const auto at = nodeInputBlockPoint(event, view.sprite);
  if (!block || block->get_cleaned() || !at) return;
  const double x = at->x;
  const double y = at->y;
  const double fullWidth = logic::Node::FULL_WIDTH;
  const double half = fullWidth / 2.0;
  // A strip reaching 40 pixels to either side of the middle belongs to no pin; left of it the
  // inputs are tested, right of it the outputs.
  const std::vector<logic::PortPtr>* side = x < half - 40 ? &block->inputs : x > half + 40 ? &block->outputs : nullptr;
  bool found = false;
  const auto light = [&](const logic::PortPtr& port) {
    found = true;
    // A pin that is already lit counts as found but is not lit again, so moving within its band
    // does not recolour it.
    if (state().activePort == port) return;
    if (state().activePort) deactivatePort(state().activePort);
    activatePort(port);
  };
  // Only the lit pin is put out: the others may show a link's or live mode's look.
  const auto unlight = [&](const logic::PortPtr& port) {
    if (state().activePort == port) deactivatePort(port);
  };
  if (side) {
    const std::size_t n = side->size();
    // Two pins share the side at this height. With a body height of 80 the split is 60: the upper
    // pin answers from 16 above its offset down to 60, the lower one from just past 60 to 16 below
    // its own.
    const double split = block->bodyHeight / 2.0 + 20;
    for (std::size_t i = 0; i < n; ++i) {
      const auto& port = (*side)[i];
      if (!port) continue;
      const double a = port->offset.y;
      if (n == 1) {
        if (a - 16 < y && y < a + 16) light(port);
      } else if (n == 2 && i == 0) {
        if (y > split) unlight(port);
        else if (y > a - 16) light(port);
      } else if (n == 2) {
        if (y <= split) unlight(port);
        else if (y < a + 16) light(port);
      } else if (i == 0) {
        // With three or more pins the bands narrow. For an offset of 40, a first pin answers above
        // 24 and up to 48, a middle one between 32 and 50, and a last one anywhere below 36.
        if (y > a + 8) unlight(port);
        else if (y > a - 16) light(port);
      } else if (i == n - 1) {
        if (y > a - 4) light(port);
        else unlight(port);
      } else {
        if (a - 8 < y && y < a + 10) light(port);
        else unlight(port);
      }
    }
  }
  if (found) {
    CursorManager::select("select");
    view.indicateSelected(false);
    state().overNode = nullptr;
  } else {
    // The loop leaves some positions undecided, such as 20 pixels below a lone pin, where it
    // neither lights nor unlights. The pin still lit is put out here.
    if (state().activePort) deactivatePort(state().activePort);
    const bool onBody = 0 < x && x < fullWidth;
    if (!state().pendingLink) CursorManager::select(onBody ? "pointer" : "auto");
    view.indicateSelected(onBody);
    // tick and release compare this with their own block to decide whether a press may lift it or
    // counts as a click on it.
    state().overNode = onBody ? block : nullptr;
  }
  if (view.notesIcon && view.notesIcon->get_visible()) {
    // The marker answers in the top right corner and also along the whole strip more than 10
    // pixels above the block.
    const bool onMarker = (fullWidth - 26 < x && x < fullWidth + 2 && y < 26) || y < -10;
    view.notesIcon->set_alpha(onMarker ? 0.5 : 1);
    if (onMarker && state().activePort) deactivatePort(state().activePort);  // the marker wins over a pin
  }
}

void NodePointer::onMouseDown(platform::events::Event& event) {
  if (state().overLink) {
    TRACE("skip clicks while deleting");
    return;
  }
  if (state().isSelecting()) {
    TRACE("skip clicks while selecting");
    return;
  }
  const auto block = view.get_node();
  if (!block || block->get_cleaned() || !view.sprite) return;
  const auto focus = view.session->inFocus();
  const std::string focusGroup = nodeInputGroupOf(focus);
  // An empty focus group lets the press through; otherwise the block must belong to the group on
  // show.
  if (focus && !focusGroup.empty() && !logic::NodeGroup::groupsMatch(focusGroup, block->get_group())) {
    TRACE("skip click for wrong groupid: '" + focusGroup + "' vs '" + nodeInputGroupText(block->get_group()) + "'");
    return;
  }
  // A lit pin takes the press for a link. No press listeners are set, so get_pressed stays false
  // and the block is neither clicked nor dragged by the coming release.
  if (state().activePort) {
    startLink(state().activePort);
    return;
  }
  const auto stage = view.sprite->get_stage();
  const auto at = pointerOnStage();
  if (!stage || !at) return;  // a block off the stage cannot be pressed
  moved = false;
  // Stage coordinates, like the pointer position that tick measures against, so the distance does
  // not depend on the canvas zoom.
  startDragPos = *at;
  tickListener = std::make_shared<platform::events::Subscription>(view.sprite->subscribe(
      platform::events::Event::ENTER_FRAME, platform::events::Listener([this](platform::events::Event& e) { tick(e); })));
  // Listening on the stage ends the press even when the button is let go away from the block. This
  // handle is also what get_pressed tests.
  releaseListener = std::make_shared<platform::events::Subscription>(stage->subscribe(
      platform::events::MouseEvent::MOUSE_UP, platform::events::Listener([this](platform::events::Event& e) { onMouseUp(e); })));
  // The last child is drawn on top, so the pressed block comes in front of its neighbours.
  if (auto parent = view.sprite->get_parent()) parent->setChildIndex(view.sprite, parent->get_numChildren() - 1);
  state().blockPressed = true;
  if (focus) focus->pointer.startMove = *at;
  event.stopImmediatePropagation();  // the canvas does not see the press
}

void NodePointer::tick(platform::events::Event&) {
  const auto block = view.get_node();
  if (!block || block->get_cleaned() || !view.sprite) return;
  const auto focus = view.session->inFocus();
  if (!state().blockPressed && focus && !logic::NodeGroup::groupsMatch(nodeInputGroupOf(focus), block->get_group())) return;
  const auto at = pointerOnStage();
  if (!at) return;
  const double d = std::hypot(at->x - startDragPos.x, at->y - startDragPos.y);
  // A lift needs the pointer to be over this block still; once moved is set, the later frames skip
  // this part and just redraw.
  if (!moved && state().overNode == block) {
    // A distance equal to the threshold is still a click. Returning here also leaves the settings
    // alone until release toggles them.
    if (d <= Grid::DRAG_THRESHOLD) return;
    if (!view.session->behaviorWindow || !view.session->behaviorWindow->dragArea) return;  // nowhere to carry it
    // Filled by popOut with the canvas positions before the lift, which release later records as
    // the state to go back to.
    prevNodes = platform::Dynamic::list();
    popOut(prevNodes);
    moved = true;
    if (const auto wb = nodeInputWorkbenchOf(*block)) wb->renderLinks(false, true);  // lifted links leave the canvas
    if (RunState::live) logic::LiveMode::forceUpdate = true;
  }
  if (state().nodeProps && state().nodeProps->isOpen()) state().closeProps();
  ++state().linkCycleDetect;
  redrawPoppedLinks();
  view.sprite->set_alpha(1);
}

void NodePointer::redrawPoppedLinks() {
  // tick raises the shared count just before calling, so the links are redrawn once per frame and
  // a second call with the same count returns.
  if (lastUpdatedLinks == state().linkCycleDetect) return;
  lastUpdatedLinks = state().linkCycleDetect;
  if (!poppedOut) return;  // a press that has not lifted anything has no travelling links
  const auto block = view.get_node();
  if (const auto wb = block ? nodeInputWorkbenchOf(*block) : nullptr) wb->renderLinks(true);
}

void NodePointer::popOut(platform::Dynamic& list) {
  const auto window = view.session->behaviorWindow;
  if (!window || !window->dragArea) {
    TRACE("ERROR: no behavior window, unable to pop out");
    return;
  }
  const auto& dragArea = window->dragArea;
  nodeInputWalkChain(
      view,
      [&](NodeView& each) {
        const auto block = each.get_node();
        // The mark stops loops and repeated visits: where A leads to B and C and both lead to D, D
        // is lifted by way of B and skipped by way of C.
        if (each.pointer.poppedOut || !block || !each.sprite) return NodeInputStep::skip;
        each.pointer.poppedOut = true;
        // The Shift state is kept per block so that popIn walks as far as this lift did, even if
        // the key has been let go since.
        each.pointer.poppedOutSingle = KeyHandler::shiftDown;
        list.push(nodeInputPlace(*each.sprite, *block));
        each.pointer.spriteReleaseMuted = true;
        each.indicateSelected(true);
        // Looping over a copy of the links keeps the iteration valid should a link view's popOut
        // change the port's list.
        for (const auto& port : block->inputs)
          for (const auto& link : std::vector<logic::LinkPtr>(port->links))
            if (const auto linkView = nodeInputLinkView(link)) linkView->popOut("input");
        if (!each.pointer.poppedOutSingle) return NodeInputStep::descend;  // the downstream chain comes along
        // The downstream blocks stay behind, so nobody else lifts these links. In a chain lift
        // each block takes them up as its own input links.
        for (const auto& port : block->outputs)
          for (const auto& link : std::vector<logic::LinkPtr>(port->links))
            if (const auto linkView = nodeInputLinkView(link)) linkView->popOut("output");
        return NodeInputStep::leaf;
      },
      [&](NodeView& each) {
        const auto parent = each.sprite->get_parent();
        const platform::geom::Point at{each.sprite->get_x(), each.sprite->get_y()};
        // Going through stage coordinates keeps the block in place on screen while its parent
        // changes. On an unscaled canvas at (100, 50), a block at (90, 64) is at (190, 114) on the
        // stage.
        const auto onStage = parent ? parent->localToGlobal(at) : at;
        // The layer may still be offset from an earlier drag. It goes back to its origin before
        // the conversion, which depends on its position.
        dragArea->set_x(0);
        dragArea->set_y(0);
        const auto there = dragArea->globalToLocal(onStage);
        each.sprite->set_x(there.x);
        each.sprite->set_y(there.y);
        dragArea->addChild(each.sprite);
        if (const auto focus = each.session->inFocus()) focus->set_alpha(1);
        // False keeps the layer's offset to the pointer instead of centring it there, so the
        // blocks do not jump.
        dragArea->startDrag(false);
      });
}

// Also runs at the end of a plain click: nothing is lifted then, the first block is skipped, and
// the list stays empty.
void NodePointer::popIn(platform::Dynamic& list) {
  const auto focus = view.session->inFocus();
  bool dropped = false;
  nodeInputWalkChain(
      view,
      [&](NodeView& each) {
        logic::LiveMode::forceUpdate = false;
        if (!focus) {
          TRACE("ERROR: no workbench in focus, unable to pop in :(");
          return NodeInputStep::skip;
        }
        if (!each.pointer.poppedOut) return NodeInputStep::skip;
        // Cleared before the walk goes on, so a block reached again through another link is
        // skipped.
        each.pointer.poppedOut = false;
        each.pointer.spriteReleaseMuted = false;
        each.indicateSelected(false);
        dropped = true;
        const auto block = each.get_node();
        if (each.sprite) {
          const auto parent = each.sprite->get_parent();
          const platform::geom::Point at{each.sprite->get_x(), each.sprite->get_y()};
          // Converted while the sprite still has its old parent, since the stage position is
          // worked out from that parent.
          const auto there = focus->globalToLocal(parent ? parent->localToGlobal(at) : at);
          each.sprite->set_x(there.x);
          each.sprite->set_y(there.y);
          // The grid belongs to the canvas, so snapping must follow the conversion. It also
          // updates evalPos, and the position listed next is the snapped one.
          each.pointer.snap();
          if (block) list.push(nodeInputPlace(*each.sprite, *block));
          if (parent && parent->contains(each.sprite)) parent->removeChild(each.sprite);
          focus->addChild(each.sprite);
        }
        if (!block) return NodeInputStep::leaf;
        const auto settle = [&](const logic::LinkPtr& link) {
          if (const auto linkView = nodeInputLinkView(link)) {
            linkView->makeRenderable(focus);
            linkView->popIn();
          }
        };
        for (const auto& port : block->inputs) {
          port->sortLinks();
          for (const auto& link : std::vector<logic::LinkPtr>(port->links)) settle(link);
        }
        // In a chain drop the output links are only sorted here; each is settled from the input
        // side when its downstream block is reached.
        for (const auto& port : block->outputs) port->sortLinks();
        if (!each.pointer.poppedOutSingle) return NodeInputStep::descend;
        for (const auto& port : block->outputs)
          for (const auto& link : std::vector<logic::LinkPtr>(port->links)) settle(link);
        return NodeInputStep::leaf;
      },
      [&](NodeView& each) {
        // Cleared on leaving because the enter step still reads it to choose between leaf and
        // descend.
        each.pointer.poppedOutSingle = false;
        // The focus is set here: without one, enter answers skip and this step does not run.
        focus->set_alpha(1);
      });
  if (!dropped) return;
  // The links are rebuilt once, when the whole chain is back.
  const auto block = view.get_node();
  if (const auto wb = block ? nodeInputWorkbenchOf(*block) : nullptr) wb->renderLinks(false, true);
  // Wipes what was drawn on the drag layer while the blocks travelled.
  if (view.session->behaviorWindow && view.session->behaviorWindow->dragArea) view.session->behaviorWindow->dragArea->get_graphics().clear();
}

void NodePointer::release(platform::events::Event&) {
  // Only a press that began on this block clicks or drops it: a release that merely ends over it (a canvas
  // drag, a link) must neither open its settings nor record a move left over from an earlier drag. A press
  // of this block always ends here, so a drop over a link or in selection mode does not leave it lifted.
  const bool pressed = get_pressed();
  const bool ignored = state().overLink || state().isSelecting();
  if (state().overLink) TRACE("skip clicks while deleting");
  else if (state().isSelecting()) TRACE("skip clicks up while selecting");
  // In an ignored mode, a press of this block still goes on to the clean-up below, but it no
  // longer counts as a click.
  if (ignored && !pressed) return;
  const auto block = view.get_node();
  if (!block) return;
  const auto focus = view.session->inFocus();
  const std::string focusGroup = nodeInputGroupOf(focus);
  if (!state().blockPressed && focus && !logic::NodeGroup::groupsMatch(focusGroup, block->get_group())) {
    TRACE("skip click up for wrong groupid:" + focusGroup + " vs " + nodeInputGroupText(block->get_group()));
    return;
  }
  // moved can be left over from an earlier drag, so it counts only together with a press of this
  // block.
  const bool dragged = pressed && moved;
  if (pressed && !ignored && !moved && !state().activePort) {
    // onMouseMove dims the marker while the pointer is on it, so an alpha below 1 means the notes
    // were clicked, and this comes before the settings.
    if (view.notesIcon && view.notesIcon->get_alpha() < 1) {
      TRACE("OPEN NOTES");
      if (!view.notesPopup) {
        view.notesPopup = std::make_shared<NodeNotesPopup>(block);
        block->n_o = 1;
      } else {
        view.notesPopup->closeAndClear();
        view.notesPopup = nullptr;
        block->n_o = 0;
      }
    } else if (state().overNode == block) {
      TRACE("OPEN PROPS");
      state().toggleProps(block);
    }
  }
  // Without a press of its own there is nothing to end, and another block's drag must go on.
  if (!pressed) return;
  tickListener.reset();
  releaseListener.reset();
  state().blockPressed = false;
  postNodes = platform::Dynamic::list();
  popIn(postNodes);
  const auto cls = block->get_entityClass();
  // A drop that found no canvas leaves nothing to undo.
  if (dragged && cls && postNodes.length() > 0) {
    // One update holds the whole lifted chain, with the new positions under nodes and the old ones
    // under prev.
    cls->behaviors()->addUpdate(platform::Dynamic::record({
        {"command", static_cast<std::int32_t>(model::BehaviorStateCommand::moveNodes)},
        {"nodes", postNodes},
        {"props", platform::Dynamic()},
        {"prev", prevNodes.isList() ? prevNodes : platform::Dynamic::list()},
        {"links", platform::Dynamic()},
    }));
  }
  postNodes = platform::Dynamic();
  prevNodes = platform::Dynamic();
  if (dragged) {
    if (focus) focus->renderClickMap();
    updateEvalPos();
    // The upstream blocks deliver in the order of their targets' heights, which the drop may have changed.
    for (const auto& port : block->inputs)
      for (const auto& link : std::vector<logic::LinkPtr>(port->links))
        if (link && link->output) link->output->sortLinks();
  }
  if (view.session->behaviorWindow && view.session->behaviorWindow->dragArea) view.session->behaviorWindow->dragArea->stopDrag();
  // Runs after a plain click too, not just after a drag.
  if (cls) cls->sortTriggers();
}

// Unlike release, this ends a press without a click and without an update. Dropping the listeners
// first keeps tick and the stage's release from running on a cleaned block.
void NodePointer::endInteraction() {
  const bool pressed = get_pressed();
  moveListener.reset();
  tickListener.reset();
  releaseListener.reset();
  const auto block = view.get_node();
  if (pressed) {
    // The drag ends here: the lifted chain goes back on the canvas and nothing is recorded.
    state().blockPressed = false;
    // popIn needs a list to fill; this one is thrown away, so the drop leaves no undo step.
    platform::Dynamic dropped = platform::Dynamic::list();
    popIn(dropped);
    prevNodes = platform::Dynamic();
    postNodes = platform::Dynamic();
    moved = false;
    if (view.session->behaviorWindow && view.session->behaviorWindow->dragArea) {
      view.session->behaviorWindow->dragArea->stopDrag();
      view.session->behaviorWindow->dragArea->get_graphics().clear();
    }
  }
  if (poppedOut) {
    // Still lifted (part of another block's chain, or nothing to drop onto): it leaves the drag layer.
    if (view.sprite)
      if (const auto parent = view.sprite->get_parent()) parent->removeChild(view.sprite);
    poppedOut = false;
    poppedOutSingle = false;
  }
  spriteReleaseMuted = false;
  if (block && state().overNode == block) state().overNode = nullptr;
  if (block && state().activePort && state().activePort->node == block.get()) state().activePort = nullptr;
}

void NodePointer::snap() {
  if (!view.sprite) return;
  // Columns are 90 wide and rows 32 high. An x of 134.9 is cut to 134 and lands on 90, while 135
  // is exactly halfway and goes up to 180.
  view.sprite->set_x(nodeInputSnapTo(view.sprite->get_x(), 90));
  view.sprite->set_y(nodeInputSnapTo(view.sprite->get_y(), 32));
  if (const auto block = view.get_node()) block->evalPos = math::Vector2D(view.sprite->get_x(), view.sprite->get_y());
}

void NodePointer::updateEvalPos() {
  const auto block = view.get_node();
  if (view.sprite && block) block->evalPos = math::Vector2D(view.sprite->get_x(), view.sprite->get_y());
}

BehaviorSession& NodePointer::state() const { return BehaviorSession::of(*view.session); }

// Off the stage there is no pointer position: onMouseDown then refuses the press and tick skips
// the frame.
std::optional<platform::geom::Point> NodePointer::pointerOnStage() const {
  const auto stage = view.sprite ? view.sprite->get_stage() : nullptr;
  if (!stage) return std::nullopt;
  return platform::geom::Point{stage->get_mouseX(), stage->get_mouseY()};
}

}  // namespace ui
