/*
 * Fills a pop-up with the settings panel of one block, places it beside the block and turns the
 * edits into a history entry. populate snapshots the block's record and links before building the
 * panel; close commits the panel, compares the block with that snapshot and hands an updateNode
 * entry to the behavior component of the block's class. deleteNode and drop leave without
 * committing. Each of these three exits cleans up and releases the panel, restores the backdrop
 * and takes the pop-up out of its parent, holding a shared pointer to the pop-up meanwhile.
 */
#include "editor/behavior/NodeProperties.hpp"

#include <utility>

#include "base/RunState.hpp"
#include "base/events/EditNotesEvent.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/panels/Panels.hpp"
#include "logic/Link.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/NodeGroupInput.hpp"
#include "logic/NodeGroupOutput.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/TextArea.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

namespace {
// Records and notes can be long: trace lines show their start.
constexpr std::size_t kNodePropertiesTraced = 2000;

// A close passes one-element lists for nodes and prev, the new and the old record. A delete passes
// the removed records as nodes and null as prev. Props stays null in both.
platform::Dynamic nodePropertiesRecord(model::BehaviorStateCommand command, const platform::Dynamic& nodes,
                                       const platform::Dynamic& prev, const platform::Dynamic& links) {
  return platform::Dynamic::record({{"command", static_cast<std::int32_t>(command)},
                                    {"nodes", nodes},
                                    {"props", nullptr},
                                    {"prev", prev},
                                    {"links", links}});
}
// The ports whose links a panel of the block may drop: the block's own and, for a bundle's port block, the
// bundle's port it serves (its links run outside the bundle).
std::vector<logic::PortPtr> nodePropertiesPorts(const logic::Node& node) {
  std::vector<logic::PortPtr> ports(node.inputs.begin(), node.inputs.end());
  ports.insert(ports.end(), node.outputs.begin(), node.outputs.end());
  if (const auto* in = dynamic_cast<const logic::NodeGroupInput*>(&node)) {
    // A block outside any bundle has no outer port.
    if (logic::NodeGroup::exists(in->get_group()))
      if (auto port = in->enclosingGroup()->inputById(in->portId)) ports.push_back(std::move(port));
  } else if (const auto* out = dynamic_cast<const logic::NodeGroupOutput*>(&node)) {
    // The outer port goes last, after the block's own inputs and outputs, and is left out when
    // there is none.
    if (out->get_outputPort()) ports.push_back(out->get_outputPort());
  }
  return ports;
}
}  // namespace

std::shared_ptr<NodeProperties> NodeProperties::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent) {
  return com::corvix::components::makeWidget<NodeProperties>(parent, 0, 0);
}

NodeProperties::NodeProperties(std::shared_ptr<EditorSession> session_)
    : PopUp(100, 100, "", true), session(std::move(session_)) {
  set_name("NodeProperties");
}

// The base class builds its own children first. The panel holder goes above the button row and
// stays empty until populate puts a panel in it; autoLayout replaces the 100 px sizes. Both
// buttons must exist by then, because populate hands them to the panel.
void NodeProperties::addChildren() {
  using com::corvix::components::HBox;
  using com::corvix::components::Panel;
  using com::corvix::components::PushButton;
  using com::corvix::components::VBox;
  using platform::events::Listener;
  PopUp::addChildren();
  buttons = HBox::create();
  vBox = VBox::create();
  layoutContainer = Panel::create(nullptr, 0, 0, 100, 100, nullptr, false);
  okBtn = PushButton::create(nullptr, 0, 0, "OK", Listener::method(this, &NodeProperties::onOk), 100, BUTTON_H);
  deleteBtn = PushButton::create(nullptr, 0, 0, "Delete", Listener::method(this, &NodeProperties::onDelete), 100, BUTTON_H);
  buttons->addChild(okBtn);
  buttons->addChild(deleteBtn);
  vBox->addChild(layoutContainer);
  vBox->addChild(buttons);
  addChild(vBox);
  buttons->set_width(200);
}

// Both conditions count: close relies on this test to do nothing on a second call.
bool NodeProperties::isOpen() const { return get_visible() && get_parent() != nullptr; }

void NodeProperties::open(platform::events::Event*) { set_visible(true); }

void NodeProperties::populate(const logic::NodePtr& node_, bool captureState) {
  using platform::events::Listener;
  node = node_;
  if (!node) {
    TRACE("NodeProp: no block to show");
    return;
  }
  if (captureState) {
    // The record is taken before commit, so values that commit moves in from a panel still showing
    // count as a change at close. On a first fill there is no panel and commit returns at once.
    oldState = node->data();
    oldLinks.clear();
    // Links are held weakly beside a copy of their record: the pop-up does not keep a dropped link
    // alive, yet can still write its record into the history entry.
    for (const auto& port : nodePropertiesPorts(*node))
      for (const auto& link : port->links)
        if (link && !link->get_cleaned()) oldLinks.emplace_back(link, link->data());
    commit();
  }
  // The former panel has to go before layout is overwritten, otherwise its listeners would still
  // call this pop-up.
  releaseLayout();
  layout = nodeproperties::getPropertyUI(node);
  if (layout) {
    // The panel gets the host's buttons. The three listeners added below must match those
    // releaseLayout removes. A block without a panel still gets the pop-up with its two buttons.
    layout->hostOk = okBtn;
    layout->hostDelete = deleteBtn;
    layoutContainer->addChild(layout);
    layout->addEventListener(PopUp::CLOSE, Listener::method(this, &NodeProperties::onPanelClose));
    layout->addEventListener(events::EditNotesEvent::EDIT_NOTES, Listener::method(this, &NodeProperties::editNotes));
    layout->addEventListener(nodeproperties::PropertyLayout::RESIZE, Listener::method(this, &NodeProperties::handlePanelResize));
  }
  autoLayout();
  if (!RunState::live && layout && layout->fadeBG && session->behaviorWindow) {
    // A pop-up filled again while it dims keeps the alpha from before its first dimming.
    if (!undimmedAlpha_) undimmedAlpha_ = session->behaviorWindow->workbenchAlpha();
    session->behaviorWindow->setWorkbenchAlpha(0.3);
  }
}

// Sizes run from the inside out: panel column, holder, pop-up, buttons. With a 300 by 200 column
// and a button row 32 high, the pop-up is 340 by 272, a centred holder sits at 13, 29 and each
// button is (340 - 20) / 2 = 160 wide. Without a column the current size is kept.
void NodeProperties::autoLayout(platform::events::Event*) {
  TRACE("----- AUTO LAYOUT ------");
  double w = _width;
  double h = _height;
  if (layout && layout->vBox) {
    const auto& column = layout->vBox;
    // Drawn at once because the sizes read next must reflect the column's present content.
    column->drawNow();
    layout->setSize(column->get_width(), column->get_height());
    layoutContainer->setSize(column->get_width(), column->get_height());
    h = layoutContainer->get_height() + buttons->get_height() + 40;
    w = layoutContainer->get_width() + 40;
    setSize(w, h);
    if (layout->autoCenter) {
      layoutContainer->set_x((w - layoutContainer->get_width()) / 2 - 7);
      layoutContainer->set_y((h - column->get_height()) / 2 - 7);
    }
  }
  vBox->move(8, 8);

  const auto view = node ? Workbench::viewOfNode(*node) : nullptr;
  if (!view || !view->sprite) {
    TRACE("NodeProp: the block is not on screen; the pop-up stays where it is");
  } else {
    // The block's corner in global coordinates is divided by the screen density: at density 2, a
    // corner at 400, 300 becomes 200, 150.
    auto p = view->sprite->localToGlobal({0, 0});
    if (RunState::screenDensity > 1) {
      p.x /= RunState::screenDensity;
      p.y /= RunState::screenDensity;
    }
    const auto focus = session->inFocus();
    const double zoom = focus ? focus->get_scaleX() : 0;
    // The target leaves 12 px free on the left and widens by 24 before zooming. With no workbench
    // in focus zoom is 0, so the rectangle has no extent, only a position.
    set_targetRect({p.x - 12, p.y, (logic::Node::FULL_WIDTH + 24) * zoom, view->sprite->get_height() * zoom});
  }

  const double bw = (w - 20) / 2;
  okBtn->setSize(bw, BUTTON_H);
  deleteBtn->setSize(bw, BUTTON_H);
  buttons->set_width(w);
}

// The outer column is invalidated first, since the panel's new size changes the place of the
// buttons under it.
void NodeProperties::handlePanelResize(platform::events::Event&) {
  TRACE("NodeProp resize");
  vBox->invalidate();
  autoLayout();
}

// The layout is redone even when there is no notes field to fill.
void NodeProperties::editNotes(platform::events::Event&) {
  vBox->invalidate();
  autoLayout();
  if (!layout || !layout->notes || !node) return;
  layout->showNotes(node->get_notes());
}

void NodeProperties::commit() {
  if (!layout || !node) return;
  layout->commit();
  // Without a notes field the text stands at DEFAULT_NOTE, which neither branch below writes, so
  // the block keeps its notes. An emptied field removes them. A cut note left as shown is not
  // written back, or the short form would replace the full text.
  const std::string text = layout->notes ? layout->notes->get_text() : std::string(DEFAULT_NOTE);
  if (text.empty())
    node->set_notes(std::nullopt);
  else if (text != DEFAULT_NOTE && !(layout->notesCut && text == layout->notesShown))
    node->set_notes(text);
  TRACE("SET NOTES:" + platform::system::traceClip(text, kNodePropertiesTraced));
}

void NodeProperties::close(platform::events::Event*) {
  if (!isOpen()) return;
  // The workbench forgets the pop-up below, which may be the last hold on it.
  auto self = shared_from_this();
  undimWorkbench();
  commit();
  // Hidden before the workbench is told, so a close called from there finds the pop-up not open
  // and returns.
  set_visible(false);
  Workbench::onPropsClosed();
  // A block removed meanwhile (by an undo, say) has no record left to compare.
  if (node && !node->get_cleaned()) {
    const auto newState = node->data();
    const auto before = platform::dynamic::Json::stringify(oldState);
    const auto after = platform::dynamic::Json::stringify(newState);
    TRACE("compare states...");
    TRACE("state1:" + platform::system::traceClip(before, kNodePropertiesTraced));
    TRACE("state2:" + platform::system::traceClip(after, kNodePropertiesTraced));
    // A link counts as dropped when it is gone or cleaned. Dropped links alone are enough for an
    // entry, even if both records of the block read the same.
    auto dropped = platform::Dynamic::list();
    for (const auto& [link, record] : oldLinks) {
      const auto held = link.lock();
      if (!held || held->get_cleaned()) dropped.push(record);
    }
    const auto cls = node->get_entityClass();
    if ((before != after || dropped.length() > 0) && cls && cls->behaviorComponent)
      cls->behaviorComponent->addUpdate(nodePropertiesRecord(model::BehaviorStateCommand::updateNode,
                                                             platform::Dynamic::list({newState}), platform::Dynamic::list({oldState}),
                                                             dropped.length() > 0 ? dropped : platform::Dynamic()));
  }
  oldLinks.clear();
  // Cleanup comes before releaseLayout, which lets go of the panel.
  if (layout) layout->cleanup();
  releaseLayout();
  leaveParent();
}

// The panel is cleaned up and released while its block is still whole. Nothing is committed, so
// pending edits are lost with the block.
void NodeProperties::deleteNode(platform::events::Event*) {
  auto self = shared_from_this();
  if (layout) layout->cleanup();
  releaseLayout();
  undimWorkbench();
  const auto removedLinks = platform::Dynamic::list();
  const auto removedNodes = platform::Dynamic::list();
  // The class is fetched now because node is null by the time the entry is added.
  const auto cls = node ? node->get_entityClass() : nullptr;
  if (node) {
    Workbench::onPropsClosed();
    // Cleanup fills both lists, which become the delNodes entry below.
    node->cleanup(removedNodes, removedLinks);
    node = nullptr;
  }
  if (cls && cls->behaviorComponent)
    cls->behaviorComponent->addUpdate(
        nodePropertiesRecord(model::BehaviorStateCommand::delNodes, removedNodes, nullptr, removedLinks));
  set_visible(false);
  leaveParent();
}

// Unlike close, it does not call Workbench::onPropsClosed and keeps node set.
void NodeProperties::drop() {
  auto self = shared_from_this();
  undimWorkbench();
  if (layout) layout->cleanup();
  releaseLayout();
  set_visible(false);
  leaveParent();
}

void NodeProperties::onOk(platform::events::Event& event) { close(&event); }

void NodeProperties::onDelete(platform::events::Event& event) { deleteNode(&event); }

void NodeProperties::onPanelClose(platform::events::Event& event) { close(&event); }

// Listeners are removed by building the same object and method pairs again. The panel's own
// cleanup is not run here; the exits call it first.
void NodeProperties::releaseLayout() {
  if (!layout) return;
  using platform::events::Listener;
  layout->removeEventListener(PopUp::CLOSE, Listener::method(this, &NodeProperties::onPanelClose));
  layout->removeEventListener(events::EditNotesEvent::EDIT_NOTES, Listener::method(this, &NodeProperties::editNotes));
  layout->removeEventListener(nodeproperties::PropertyLayout::RESIZE, Listener::method(this, &NodeProperties::handlePanelResize));
  if (const auto at = layout->get_parent()) at->removeChild(layout);
  layout = nullptr;
}

void NodeProperties::undimWorkbench() {
  // Taking the value out leaves it empty, so a second call changes nothing and a later fill
  // records a fresh alpha.
  const auto alpha = std::exchange(undimmedAlpha_, std::nullopt);
  if (alpha && session->behaviorWindow) session->behaviorWindow->setWorkbenchAlpha(*alpha);
}

void NodeProperties::leaveParent() {
  // A closed pop-up is never shown again: it leaves the overlay rather than piling up there hidden.
  if (const auto parent = get_parent())
    parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
}

}  // namespace ui
