/*
 * Shows the stored text by copying it, with the style's label colour, into a platform text field.
 * set_text only stores the string and queues a redraw, so the field itself changes when draw runs.
 */
#include "com/corvix/components/Label.hpp"

#include "com/corvix/components/Style.hpp"
#include "platform/text/TextField.hpp"

namespace com::corvix::components {

std::shared_ptr<Label> Label::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                     double xpos, double ypos, const std::string& text, std::int32_t fontSize,
                                     bool autoSize) {
  return makeWidget<Label>(parent, xpos, ypos, text, fontSize, autoSize);
}

Label::Label(std::string text, std::int32_t fontSize, bool autoSize)
    : Component(100, 18), _fontSize(fontSize), _autoSize(autoSize), _text(std::move(text)) {}

void Label::addChildren() {
  _tf = std::make_shared<platform::text::TextField>();
  _tf->set_selectable(false);
  _tf->set_mouseEnabled(false);
  _tf->set_autoSize(platform::text::TextFieldAutoSize::LEFT);
  addChild(_tf);
  // Draws at once instead of waiting for the queue, so an auto-sized label already has its
  // measured size when addChildren returns.
  drawNow();
}

const std::string& Label::set_text(const std::string& value) {
  if (value == _text) return _text;
  _text = value;
  invalidate();
  return _text;
}

bool Label::set_autoSize(bool value) {
  _autoSize = value;
  return value;
}

void Label::setSize(double w, double h) {
  // Cleared before the size is stored, so the queued draw does not overwrite the owner's size with
  // the text's.
  _autoSize = false;
  Component::setSize(w, h);
}

void Label::draw() {
  Component::draw();
  _tf->set_textColor(static_cast<std::uint32_t>(Style::LABEL_TEXT) & 0xFFFFFF);
  _tf->set_text(_text);
  if (_autoSize) {
    // The stored size follows the text, without queuing another draw.
    _width = _tf->get_width();
    _height = _tf->get_height();
  }
}

}  // namespace com::corvix::components
