#include "ui/NodeNotesPopup.hpp"

#include <algorithm>

#include "logic/Node.hpp"
#include "platform/display/DisplayObjectContainer.hpp"
#include "platform/display/Graphics.hpp"
#include "platform/text/TextField.hpp"
#include "ui/NodeView.hpp"
#include "ui/Workbench.hpp"

namespace ui {

namespace {
// A bubble shows this much of a block's notes at most, however long the saved text.
constexpr std::size_t kNotesPopupShown = 2000;
constexpr double kNotesPopupPad = 8;
}  // namespace

std::shared_ptr<NodeNotesPopup> NodeNotesPopup::open(const logic::NodePtr& node) {
  auto popup = std::make_shared<NodeNotesPopup>();
  popup->set_name("NodeNotesPopup");
  popup->node = node;
  std::string text = node && node->get_notes() ? *node->get_notes() : std::string();
  if (text.size() > kNotesPopupShown) text.resize(kNotesPopupShown);
  popup->textField = std::make_shared<platform::text::TextField>();
  auto& field = *popup->textField;
  field.set_x(kNotesPopupPad);
  field.set_y(kNotesPopupPad);
  field.set_width(WIDTH - 2 * kNotesPopupPad);
  field.set_wordWrap(true);
  field.set_multiline(true);
  field.set_selectable(false);
  field.set_textColor(0x222222);
  field.set_text(text);
  const double height = std::clamp(field.get_textHeight() + 4, 16.0, 400.0);
  field.set_height(height);
  popup->addChild(popup->textField);
  auto& g = popup->get_graphics();
  g.beginFill(0xFFF8C4);
  g.drawRoundRect(0, 0, WIDTH, height + 2 * kNotesPopupPad, 10, 10);
  g.endFill();
  popup->set_mouseEnabled(false);
  popup->set_mouseChildren(false);
  // Beside the block's frame (144 wide from x -12), on the block's own canvas.
  if (!node) return popup;
  if (const auto view = Workbench::viewOfNode(*node); view && view->sprite) {
    if (auto canvas = view->sprite->get_parent()) {
      popup->set_x(view->sprite->get_x() + 140);
      popup->set_y(view->sprite->get_y());
      canvas->addChild(popup);
    }
  }
  return popup;
}

void NodeNotesPopup::closeAndClear() {
  if (auto parent = get_parent()) parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
  if (textField) textField->set_text("");
}

}  // namespace ui
