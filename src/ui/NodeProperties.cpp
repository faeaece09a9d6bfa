/*
 * Shows one block's name, notes and settings panel, and reports an edit or a deletion as an update
 * to the behaviorComponent of the block's class. populate keeps a snapshot of the block's record;
 * close writes the notes back, takes a second snapshot and adds an update only if the two differ.
 * deleteNode skips that comparison and reports the blocks and links that the block's cleanup
 * collected. The frame, fields and buttons are built once and reused for later blocks, while the
 * panel in layout is exchanged with each block.
 */
#include "ui/NodeProperties.hpp"

#include "app/RunState.hpp"
#include "com/corvix/components/Panel.hpp"
#include "com/corvix/components/PushButton.hpp"
#include "core/EntityClass.hpp"
#include "logic/Node.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/dynamic/Json.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "ui/BehaviorWindow.hpp"
#include "ui/NodeView.hpp"
#include "ui/Workbench.hpp"

namespace ui {

namespace {
// Notes longer than this are shown cut: the pop-up stays a pop-up whatever a record holds.
constexpr std::size_t kNodePropertiesNotesShown = 4000;

std::shared_ptr<platform::text::TextField> nodePropertiesField(double y, double height, bool editable) {
  auto field = std::make_shared<platform::text::TextField>();
  field->set_x(12);
  field->set_y(y);
  // Leaves 12 pixels free on both sides: 240 - 24 gives a field 216 wide, starting at x 12.
  field->set_width(NodeProperties::WIDTH - 24);
  field->set_height(height);
  field->set_wordWrap(true);
  field->set_multiline(editable);
  field->set_textColor(0xFFFFFF);
  if (editable) {
    field->set_type(platform::text::TextFieldType::INPUT);
    field->set_border(true);
    field->set_borderColor(0x888888);
  } else {
    field->set_selectable(false);
  }
  return field;
}
}  // namespace

NodeProperties::NodeProperties(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent_)
    : parent(parent_) {
  set_name("NodeProperties");
}

void NodeProperties::build() {
  // frame doubles as the mark that the parts exist, so open and populate can both call this, in
  // either order.
  if (frame) return;
  // shared_from_this needs a shared pointer that already owns the object, which a constructor does
  // not have yet; so the parts are made here.
  auto self = std::static_pointer_cast<NodeProperties>(shared_from_this());
  frame = com::corvix::components::Panel::create(self, 0, 0, static_cast<int>(WIDTH), 180);
  nameField = nodePropertiesField(10, 24, false);
  notesField = nodePropertiesField(40, 80, true);
  frame->addChild(nameField);
  frame->addChild(notesField);
  // The pop-up holds the buttons, and the buttons hold their listeners. A strong capture would
  // close that circle and keep the pop-up alive for good.
  std::weak_ptr<NodeProperties> weak = self;
  okBtn = com::corvix::components::PushButton::create(frame, 10, 136, "OK", platform::events::Listener([weak](platform::events::Event&) {
    if (auto props = weak.lock()) props->close();
  }), 105, 32);
  deleteBtn = com::corvix::components::PushButton::create(frame, 125, 136, "Delete", platform::events::Listener([weak](platform::events::Event&) {
    if (auto props = weak.lock()) props->deleteNode();
  }), 105, 32);
}

void NodeProperties::open() {
  build();
  auto target = parent.lock();
  if (target && get_parent() != target) target->addChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
  set_visible(true);
}

void NodeProperties::populate(const logic::NodePtr& node_) {
  build();
  node = node_;
  // With a null block the fields, layout and oldState stay as they were; commit and the comparison
  // in close are skipped, because both test node.
  if (!node) return;
  // The fields still hold the last block's text: nothing is committed before they show this one's.
  oldState = node->data();
  // The previous block's panel must leave the frame before the new one is added, or both would lie
  // in it.
  if (layout) {
    if (auto at = layout->get_parent()) at->removeChild(layout);
    layout = nullptr;
  }
  if (auto view = Workbench::viewOfNode(*node)) layout = view->getPropertyUI();
  if (layout) frame->addChild(layout);
  nameField->set_text(node->name);
  const auto& notes = node->get_notes();
  // commit tests for this same placeholder, so a field the user never touched is not saved as a
  // note.
  std::string shown = notes && !notes->empty() ? *notes : std::string(NOTES_PLACEHOLDER);
  if (shown.size() > kNodePropertiesNotesShown) shown.resize(kNodePropertiesNotesShown);
  notesField->set_text(shown);
  autoLayout();
}

void NodeProperties::autoLayout() {
  TRACE("----- AUTO LAYOUT ------");
  if (!node) return;
  const auto view = Workbench::viewOfNode(*node);
  const auto at = get_parent();
  if (!view || !view->sprite || !at) return;
  auto p = view->sprite->localToGlobal({0, 0});
  // The global point is scaled down by the density before it is converted to the parent's
  // coordinates: at density 2, x 600 becomes 300.
  if (RunState::screenDensity > 1) {
    p.x /= RunState::screenDensity;
    p.y /= RunState::screenDensity;
  }
  const auto focus = Workbench::get_inFocus();
  // The offset from the sprite's x is -12 + 144 * zoom + 8: 140 pixels at zoom 1, and 68 at zoom
  // 0.5.
  const double zoom = focus ? focus->get_scaleX() : 0;
  // Right of the block's frame (144 wide at zoom 1), top aligned with it.
  const auto local = at->globalToLocal({p.x - 12 + 144 * zoom + 8, p.y});
  set_x(local.x);
  set_y(local.y);
}

// An emptied field removes the notes, the placeholder leaves them alone, and other text replaces
// them.
void NodeProperties::commit() {
  if (!node || !notesField || !frame) return;
  const std::string text = notesField->get_text();
  if (text.empty())
    node->set_notes(std::nullopt);
  else if (text != NOTES_PLACEHOLDER)
    node->set_notes(text);
  TRACE("SET NOTES:" + text);
}

void NodeProperties::close() {
  // A second call finds the pop-up hidden and returns, so one edit is not recorded twice.
  if (!isOpen()) return;
  // The workbench forgets the pop-up here, which may be the last hold on it.
  auto self = shared_from_this();
  if (BehaviorWindow::instance) BehaviorWindow::instance->setWorkbenchAlpha(0.7);
  // Must come before the new snapshot below, otherwise edited notes would be missing from the
  // comparison and from the update.
  commit();
  // Hidden before the workbench is told, so a close that comes back from there returns at once.
  set_visible(false);
  Workbench::onPropsClosed();
  // A block that has already been cleaned up is not reported as updated.
  if (node && !node->get_cleaned()) {
    const auto newState = node->data();
    // The records are compared as JSON text. The update then carries the whole record twice, the
    // new one under nodes and the old one under prev.
    const auto before = platform::dynamic::Json::stringify(oldState);
    const auto after = platform::dynamic::Json::stringify(newState);
    TRACE("compare states...");
    TRACE("state1:" + before);
    TRACE("state2:" + after);
    const auto cls = node->get_entityClass();
    if (before != after && cls && cls->behaviorComponent)
      cls->behaviorComponent->addUpdate(platform::Dynamic::record(
          {{"command", static_cast<std::int32_t>(model::BehaviorStateCommand::updateNode)},
           {"nodes", platform::Dynamic::list({newState})},
           {"props", nullptr},
           {"prev", platform::Dynamic::list({oldState})},
           {"links", nullptr}}));
  }
  if (layout) {
    if (auto at = layout->get_parent()) at->removeChild(layout);
    layout = nullptr;
  }
}

bool NodeProperties::isOpen() const { return get_visible() && frame != nullptr; }

void NodeProperties::deleteNode() {
  // onPropsClosed may let go of the last outside reference, and members are still used after it.
  auto self = shared_from_this();
  if (layout) {
    if (auto at = layout->get_parent()) at->removeChild(layout);
    layout = nullptr;
  }
  if (!RunState::live && BehaviorWindow::instance) BehaviorWindow::instance->setWorkbenchAlpha(0.7);
  const auto removedLinks = platform::Dynamic::list();
  const auto removedNodes = platform::Dynamic::list();
  // Fetched while node is still set, since the update is added after the block has been cleaned up
  // and released.
  const auto cls = node ? node->get_entityClass() : nullptr;
  if (node) {
    Workbench::onPropsClosed();
    // cleanup receives both lists so that the update can name what went with the block. Text still
    // in the notes field is not committed on this path.
    node->cleanup(removedNodes, removedLinks);
    node = nullptr;
  }
  // Without a block cls is null, so no update with empty lists is added.
  if (cls && cls->behaviorComponent)
    cls->behaviorComponent->addUpdate(
        platform::Dynamic::record({{"command", static_cast<std::int32_t>(model::BehaviorStateCommand::delNodes)},
                                   {"nodes", removedNodes},
                                   {"props", nullptr},
                                   {"prev", nullptr},
                                   {"links", removedLinks}}));
  set_visible(false);
}

}  // namespace ui
