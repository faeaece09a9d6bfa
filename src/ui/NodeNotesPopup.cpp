#include "ui/NodeNotesPopup.hpp"

#include <algorithm>
#include <cmath>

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
}  // namespace

std::shared_ptr<NodeNotesPopup> NodeNotesPopup::open(const logic::NodePtr& node) {
  auto popup = std::make_shared<NodeNotesPopup>();
  popup->set_name("NodeNotesPopup");
  popup->node = node;
  std::string text = node && node->get_notes() ? *node->get_notes() : std::string();
  if (text.size() > kNotesPopupShown) text.resize(kNotesPopupShown);
  popup->textField = std::make_shared<platform::text::TextField>();
  auto& field = *popup->textField;
  field.set_width(MAX_WIDTH);
  field.set_wordWrap(true);
  field.set_multiline(true);
  field.set_selectable(false);
  field.set_textColor(0x222222);
  field.set_text(text);
  const double height = std::clamp(field.get_textHeight() + 4, 16.0, 400.0);
  const double width = std::clamp(field.get_textWidth() + 6, 16.0, MAX_WIDTH);
  field.set_width(width);
  field.set_height(height);
  field.set_x(PAD_W);
  field.set_y(PAD_H);
  popup->addChild(popup->textField);
  const double boxW = width + 2 * PAD_W;
  const double boxH = height + 2 * PAD_H;
  auto& g = popup->get_graphics();
  g.beginFill(0xFFF8C4, 0.9);
  g.drawRoundRect(0, 0, boxW, boxH, 10, 10);
  g.endFill();
  g.beginFill(0xFFF8C4, 0.9);
  g.moveTo(boxW / 2 - 8, boxH);
  g.lineTo(boxW / 2 + 8, boxH);
  g.lineTo(boxW / 2, boxH + 8);
  g.lineTo(boxW / 2 - 8, boxH);
  g.endFill();
  popup->set_mouseEnabled(false);
  popup->set_mouseChildren(false);
  // Centred over the block's face, ending 10 pixels above it, in the block's own picture so that it moves and
  // zooms with the block and goes with it.
  popup->set_x(std::trunc(logic::Node::FULL_WIDTH / 2.0 - boxW / 2));
  popup->set_y(std::trunc(-boxH - 10));
  if (!node) return popup;
  if (const auto view = Workbench::viewOfNode(*node); view && view->sprite) view->sprite->addChild(popup);
  return popup;
}

void NodeNotesPopup::closeAndClear() {
  if (auto parent = get_parent()) parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
  if (textField) textField->set_text("");
}

}  // namespace ui
