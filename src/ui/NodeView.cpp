/*
 * Keeps one block's picture in step with the block: its title, status line, notes marker, position
 * and pins. The block is held weakly, so methods that need it lock it first and do nothing, or
 * return an empty value, once it is gone. Labels and sprite can be null as well, and are tested
 * before use. Pin entries live in one vector: pinOf adds them on demand, dropPin removes them, and
 * setColor and setPinAlpha touch only entries that exist and have a tile.
 */
#include "ui/NodeView.hpp"

#include <algorithm>
#include <cmath>

#include "com/corvix/components/Style.hpp"
#include "logic/Node.hpp"
#include "logic/NodeGroup.hpp"
#include "logic/Port.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tile.hpp"
#include "platform/display/TileContainer.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Utf8.hpp"
#include "platform/text/TextField.hpp"
#include "ui/LinkView.hpp"
#include "ui/Workbench.hpp"

namespace ui {

using Style = com::corvix::components::Style;

std::int32_t NodeView::rectId = 0;
std::int32_t NodeView::rectIdValid = 0;
std::int32_t NodeView::rectIdPending = 0;
std::int32_t NodeView::rectIdActive = 0;
std::int32_t NodeView::rectIdText = 0;
std::int32_t NodeView::rectIdTextNumber = 0;
std::int32_t NodeView::rectIdList = 0;

NodeView::NodeView(const logic::NodePtr& node_)
    : node(node_),
      _portColorThrough(Style::PORT_THROUGH),
      _portColorIn(Style::PORT_TERMINAL),
      _portColorOut(Style::PORT_THROUGH),
      _portBorder(Style::PORT_BORDER) {
  Workbench::install();  // a picture of a block means the editor is there
}

NodeView::~NodeView() = default;

void NodeView::makeRenderable(bool force) {
  (void)force;
  // The body, caption and pins are laid out once the node atlas is ready; the labels a block derives from its
  // settings follow.
  onTilemapReady();
}

void NodeView::onTilemapReady() {
  // Set before the block is called, so faceDrawn already runs with the view marked as renderable.
  renderable = true;
  if (auto block = get_node()) block->faceDrawn();
}

void NodeView::addImage() {}

std::shared_ptr<platform::display::Sprite> NodeView::getPropertyUI() { return nullptr; }


void NodeView::indicateSelected(bool on) { selected = on; }

void NodeView::showTitle(const std::string& text, std::optional<std::uint32_t> color) {
  if (!nameTF) return;
  nameTF->set_text(text);
  // Without a colour the title keeps the one it had.
  if (color) nameTF->set_textColor(*color);
}

void NodeView::showStatus(const std::string& text) {
  const auto block = get_node();
  if (!statusLabel || !block) return;
  std::string shown = text;
  // Each break becomes one space, so a carriage return and line feed pair uses up two of the 19
  // characters.
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  std::replace(shown.begin(), shown.end(), '\r', ' ');
  statusLabel->set_text(platform::system::Utf8::sub(shown, 0, 19));
  // Centring needs the width of the new text, so this has to follow set_text.
  statusLabel->set_x(std::trunc(logic::Node::FULL_WIDTH / 2.0 - statusLabel->get_textWidth() / 2.0) + 2);
  statusLabel->set_y(logic::Node::HEADER_H + block->bodyHeight);
}

// True means that this very call let a bubble go. A repeated call returns false, because
// notesPopup is null by then.
bool NodeView::notesChanged() {
  const auto block = get_node();
  if (!block) return false;
  const auto& notes = block->get_notes();
  bool closed = false;
  if (!notes && notesPopup) {
    notesPopup = nullptr;  // the bubble closes with its last reference
    closed = true;
  }
  if (notesIcon) notesIcon->set_visible(notes && !notes->empty());
  return closed;
}

void NodeView::placeSprite() {
  const auto block = get_node();
  if (!sprite || !block) return;
  sprite->set_x(block->evalPos.x);
  sprite->set_y(block->evalPos.y);
}

// The result points into the pins vector. A later pinOf that adds a pin, or a dropPin, can move
// the elements and leave the pointer dangling, so use it at once and do not store it.
PortView* NodeView::pinOf(const logic::Port& port) {
  const auto block = get_node();
  if (!block || port.node != block.get()) return nullptr;
  for (auto& pin : pins)
    if (pin.port.lock().get() == &port) return &pin;
  // Reached only when the port has no pin yet: entries of ports that no longer exist are cleared
  // out before the vector grows.
  std::erase_if(pins, [](const PortView& pin) { return pin.port.expired(); });
  // The argument is a plain reference, but the pin needs a shared pointer to watch the port
  // weakly. The block's own list supplies it, and a port missing from that list gets no pin.
  const auto& side = port.flow == logic::Port::INPUT ? block->inputs : block->outputs;
  const auto it = std::find_if(side.begin(), side.end(), [&](const logic::PortPtr& p) { return p.get() == &port; });
  if (it == side.end()) return nullptr;
  // passThrough counts for inputs only; an output takes _portColorOut whatever its flag says.
  const bool through = port.flow == logic::Port::INPUT && port.passThrough;
  pins.push_back(PortView{.port = *it,
                          .color = port.flow == logic::Port::OUTPUT ? _portColorOut
                                   : through                        ? _portColorThrough
                                                                    : _portColorIn,
                          .border = _portBorder});
  return &pins.back();
}

void NodeView::dropPin(const logic::Port& port) {
  for (auto& pin : pins) {
    if (pin.port.lock().get() != &port) continue;
    // The tile is taken out of its container first, since clearing the pin's pointer alone would
    // not remove it from there.
    if (pin.tile && pin.tile->get_parent()) pin.tile->get_parent()->removeTile(pin.tile);
    pin.tile = nullptr;
  }
  // Erasing waits until the loop has ended, because removing elements inside it would invalidate
  // its iterators. Pins of expired ports go at the same time.
  std::erase_if(pins, [&](const PortView& pin) { return pin.port.expired() || pin.port.lock().get() == &port; });
}

// rect is a tile id of the pin atlas, such as rectIdPending, not a colour value. A port without a
// pin is ignored; none is made here.
void NodeView::setColor(const logic::Port& port, std::int32_t rect) {
  for (auto& pin : pins)
    if (pin.port.lock().get() == &port && pin.tile) pin.tile->set_id(rect);
}

void NodeView::setPinAlpha(const logic::Port& port, double alpha) {
  for (auto& pin : pins)
    if (pin.port.lock().get() == &port && pin.tile) pin.tile->set_alpha(alpha);
}

void NodeView::startLink(const logic::PortPtr& port) { (void)port; }
void NodeView::disableIncompatiblePorts(const logic::Link& link) { (void)link; }
void NodeView::reenableAllPorts() {}

void NodeView::alignIcon() {}
void NodeView::draw() {}
void NodeView::nudgeTiles() {}
// Body and header plus 4 pixels: a bodyHeight of 60 gives HEADER_H + 64. The result is 0 once the
// block is gone.
std::int32_t NodeView::blockHeight() const {
  const auto block = get_node();
  return block ? block->bodyHeight + logic::Node::HEADER_H + 4 : 0;
}
void NodeView::flicker() {}
void NodeView::showErrors() {}
// The view keeps no copy of the message; the block decides what becomes of it.
void NodeView::displayErrors(const std::optional<std::string>& message) {
  if (auto block = get_node()) block->displayErrors(message);
}




}  // namespace ui
