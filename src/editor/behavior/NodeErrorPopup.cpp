#include "editor/behavior/NodeErrorPopup.hpp"

#include <cmath>

#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "logic/Node.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/events/Subscription.hpp"
#include "platform/system/Trace.hpp"
#include "platform/system/Utf8.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/components/Label.hpp"

namespace ui {

namespace {
// The press listener lives with the bubble: the sprite may outlive it in the block's picture.
struct NodeErrorPopupPress {
  platform::events::Subscriptions subs;
};
std::shared_ptr<NodeErrorPopupPress> nodeErrorPopupListen(platform::display::Sprite& sprite,
                                                           const platform::events::Listener& listener) {
  auto press = std::make_shared<NodeErrorPopupPress>();
  press->subs.add(sprite, platform::events::MouseEvent::MOUSE_DOWN, listener);
  return press;
}
}  // namespace

NodeErrorPopup::NodeErrorPopup(const logic::NodePtr& node_)
    : sprite(std::make_shared<platform::display::Sprite>()), node(node_) {
  sprite->set_name("NodeErrorPopup");
  sprite->set_visible(false);
  sprite->set_mouseChildren(false);
  label = com::corvix::components::Label::create(sprite, 0, 0, "");
  label->set_autoSize(true);
  if (const auto& field = label->get_textField()) field->set_textColor(TEXT_COLOR);
  const auto view = node_ ? Workbench::viewOfNode(*node_) : nullptr;
  if (!view || !view->sprite)
    TRACE("Error: unable to display error for non-displayed node");
  else
    view->sprite->addChild(sprite);
  press_ = nodeErrorPopupListen(*sprite, platform::events::Listener([this](platform::events::Event& e) { closeAndClear(&e); }));
}

// The bubble's sprite lives in the block's picture and goes with it: nothing to take down here.
NodeErrorPopup::~NodeErrorPopup() = default;

const std::string& NodeErrorPopup::get_error() const { return label->get_text(); }

const std::string& NodeErrorPopup::set_error(const std::string& text) {
  return label->set_text(platform::system::Utf8::sub(text, 0, MAX_CHARS));
}

void NodeErrorPopup::open(platform::events::Event*) {
  draw();
  sprite->set_visible(true);
}

void NodeErrorPopup::draw() {
  resize();
  const double w = label->get_width() + 2 * PAD_W;
  auto& g = sprite->get_graphics();
  g.clear();
  g.beginFill(BG_COLOR);
  g.drawRoundRect(0, 0, w, HEIGHT, 6, 6);
  g.endFill();
  const double h = std::trunc(HEIGHT) - 1;
  g.beginFill(BG_COLOR);
  g.moveTo(w / 2, h + TRI_HEIGHT);
  g.lineTo(w / 2 - TRI_WIDTH / 2, h);
  g.lineTo(w / 2 + TRI_WIDTH / 2, h);
  g.lineTo(w / 2, h + TRI_HEIGHT);
  g.endFill();
  // From the box's edge: a label still placed for a much longer text would widen the sprite past the box.
  label->set_x(PAD_W);
  resize();
}

void NodeErrorPopup::resize() {
  label->drawNow();
  label->set_y(HEIGHT / 2 - label->get_height() / 2);
  label->set_x(sprite->get_width() / 2 - label->get_width() / 2);
  // Centred a little left of the face's middle, ending at the block's top.
  sprite->set_x((logic::Node::FULL_WIDTH - 12) / 2.0 - sprite->get_width() / 2);
  sprite->set_y(-sprite->get_height());
  label->drawNow();
}

void NodeErrorPopup::closeAndClear(platform::events::Event* event) {
  sprite->set_visible(false);
  if (const auto block = node.lock()) block->errorMessage = std::nullopt;
  // A press on the bubble is not a press on the block.
  if (event) event->stopImmediatePropagation();
}

bool NodeErrorPopup::isOpen() const { return sprite->get_visible(); }

}  // namespace ui
