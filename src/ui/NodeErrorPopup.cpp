#include "ui/NodeErrorPopup.hpp"

#include <algorithm>

#include "logic/Node.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "ui/NodeView.hpp"
#include "ui/Workbench.hpp"

namespace ui {

namespace {
// Messages come from block code and saved settings: the bubble shows a bounded part of one.
constexpr std::size_t kErrorPopupShown = 500;
constexpr double kErrorPopupPadW = 20;
constexpr double kErrorPopupTriW = 18;
constexpr double kErrorPopupTriH = 10;
}  // namespace

NodeErrorPopup::NodeErrorPopup(const logic::NodePtr& node_)
    : node(node_), textField(std::make_shared<platform::text::TextField>()) {
  set_name("NodeErrorPopup");
  set_visible(false);
  set_mouseChildren(false);
  textField->set_width(WIDTH - 2 * kErrorPopupPadW);
  textField->set_wordWrap(true);
  textField->set_multiline(true);
  textField->set_selectable(false);
  textField->set_textColor(TEXT_COLOR);
}

void NodeErrorPopup::set_error(const std::string& text) {
  error = text.size() > kErrorPopupShown ? text.substr(0, kErrorPopupShown) : text;
  textField->set_text(error);
}

void NodeErrorPopup::draw() {
  const double textHeight = std::clamp(textField->get_textHeight() + 4, 14.0, 200.0);
  textField->set_height(textHeight);
  const double w = std::min(WIDTH, textField->get_textWidth() + 6 + 2 * kErrorPopupPadW);
  const double h = std::max(HEIGHT, textHeight + 12);
  textField->set_x(kErrorPopupPadW);
  textField->set_y((h - textHeight) / 2);
  auto& g = get_graphics();
  g.clear();
  g.beginFill(BG_COLOR);
  g.drawRoundRect(0, 0, w, h, 6, 6);
  g.endFill();
  // The pointer below the box, towards the block.
  g.beginFill(BG_COLOR);
  g.moveTo(w / 2, h + kErrorPopupTriH);
  g.lineTo(w / 2 - kErrorPopupTriW / 2, h);
  g.lineTo(w / 2 + kErrorPopupTriW / 2, h);
  g.lineTo(w / 2, h + kErrorPopupTriH);
  g.endFill();
  // Centred a little left of the face's middle, ending at the block's top.
  set_x((logic::Node::FULL_WIDTH - 12) / 2.0 - w / 2);
  set_y(-(h + kErrorPopupTriH));
}

void NodeErrorPopup::open() {
  auto self = std::static_pointer_cast<NodeErrorPopup>(shared_from_this());
  if (!textField->get_parent()) addChild(textField);
  if (!listening_) {
    // A press on the bubble puts it away and is not a press on the block.
    std::weak_ptr<NodeErrorPopup> weak = self;
    addEventListener(platform::events::MouseEvent::MOUSE_DOWN, platform::events::Listener([weak](platform::events::Event& e) {
      e.stopImmediatePropagation();
      if (auto popup = weak.lock()) popup->closeAndClear();
    }));
    listening_ = true;
  }
  // In the block's own picture, so it moves and zooms with the block and goes with it.
  const auto block = node.lock();
  const auto view = block ? Workbench::viewOfNode(*block) : nullptr;
  if (!view || !view->sprite) {
    TRACE("Error: unable to display error for non-displayed node");
  } else if (get_parent() != view->sprite) {
    view->sprite->addChild(self);
  }
  draw();
  set_visible(true);
}

void NodeErrorPopup::closeAndClear() {
  set_visible(false);
  error.clear();
  textField->set_text("");
  get_graphics().clear();
  if (auto parent = get_parent()) parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
}

bool NodeErrorPopup::isOpen() const { return get_visible(); }

}  // namespace ui
