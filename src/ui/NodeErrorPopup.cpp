#include "ui/NodeErrorPopup.hpp"

#include <algorithm>

#include "logic/Node.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/text/TextField.hpp"
#include "ui/NodeView.hpp"
#include "ui/Workbench.hpp"

namespace ui {

namespace {
// Messages come from block code and saved settings: the bubble shows a bounded part of one.
constexpr std::size_t kErrorPopupShown = 500;
constexpr double kErrorPopupPad = 6;
}  // namespace

NodeErrorPopup::NodeErrorPopup(const logic::NodePtr& node_)
    : node(node_), textField(std::make_shared<platform::text::TextField>()) {
  set_name("NodeErrorPopup");
  set_visible(false);
  set_mouseEnabled(false);
  set_mouseChildren(false);
  textField->set_x(kErrorPopupPad);
  textField->set_y(kErrorPopupPad);
  textField->set_width(WIDTH - 2 * kErrorPopupPad);
  textField->set_wordWrap(true);
  textField->set_multiline(true);
  textField->set_selectable(false);
  textField->set_textColor(0xFFFFFF);
}

void NodeErrorPopup::set_error(const std::string& text) {
  error = text.size() > kErrorPopupShown ? text.substr(0, kErrorPopupShown) : text;
  redraw();
}

void NodeErrorPopup::redraw() {
  textField->set_text(error);
  const double height = std::clamp(textField->get_textHeight() + 4, 14.0, 200.0);
  textField->set_height(height);
  auto& g = get_graphics();
  g.clear();
  g.beginFill(0xD9534F);
  g.drawRoundRect(0, 0, WIDTH, height + 2 * kErrorPopupPad, 8, 8);
  g.endFill();
}

void NodeErrorPopup::open() {
  if (!textField->get_parent()) addChild(textField);
  redraw();
  if (const auto block = node.lock()) {
    if (const auto view = Workbench::viewOfNode(*block); view && view->sprite) {
      if (auto canvas = view->sprite->get_parent()) {
        set_x(view->sprite->get_x() - 12);
        set_y(view->sprite->get_y() - get_height() - 6);
        if (get_parent() != canvas) canvas->addChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
      }
    }
  }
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
