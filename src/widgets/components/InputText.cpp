/*
 * Wraps an input text field so that the widget's `_text` and the field's text follow each other.
 * Setters store a value and queue a redraw, and `draw` then writes it into the field; typing goes
 * the other way, through `onChange`. The character limit and the restriction live only in the
 * field, so their accessors need `addChildren` to have run.
 */
#include "widgets/components/InputText.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/components/RootStage.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Slider.hpp"
#include "widgets/components/Style.hpp"

namespace com::corvix::components {

using platform::text::TextField;

std::shared_ptr<InputText> InputText::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                             double xpos, double ypos, const std::string& text,
                                             const platform::events::Listener& onChange) {
  return makeListenedWidget<InputText>(parent, xpos, ypos, onChange, text);
}

InputText::InputText(std::string text) : _text(std::move(text)) {
  // Only fills a gap: a slice set chosen earlier stays. `addChildren` builds the face from it, so
  // it must be set by then.
  if (!nineSlices) nineSlices = Style::medSlices;
}

void InputText::addChildren() {
  _back = std::make_shared<platform::display::Sprite>();
  // The face goes in before the field, so the text is drawn in front of it.
  addChild(_back);
  if (!slicedRect) slicedRect = std::make_shared<SlicedRect>(nineSlices);
  slicedRect->addChildren(*_back);
  _tf = std::make_shared<TextField>();
  _tf->set_border(true);
  _tf->set_borderColor(static_cast<std::uint32_t>(Style::BUTTON_BACKGROUND));
  _tf->set_embedFonts(Style::embedFonts);
  _tf->set_selectable(true);
  _tf->set_type(platform::text::TextFieldType::INPUT);
  _tf->set_defaultTextFormat(platform::text::TextFormat(Style::get_fontName(), Style::fontSize,
                                                        static_cast<std::uint32_t>(Style::INPUT_TEXT) & 0xFFFFFF));
  addChild(_tf);
  // A stage for the keyboard focus before the widget is on the display list.
  _tf->setStageReference(rootStage(*this));
  _tf->addEventListener(platform::events::Event::CHANGE, platform::events::Listener::method(this, &InputText::onChange));
}

void InputText::draw() {
  Component::draw();
  slicedRect->resize(_width, _height);
  _tf->set_displayAsPassword(_password);
  _tf->set_text(_text);
  // The 4 taken off here and the x of 2 below leave a margin of 2 pixels on either side.
  _tf->set_width(_width - 4);
  double textHeight = 0;
  if (_text.empty()) {
    // An empty field is as high as one line of text.
    _tf->set_text("X");
    textHeight = _tf->get_textHeight();
    _tf->set_text("");
  } else {
    textHeight = _tf->get_textHeight();
  }
  // The field is never higher than the box. With text 14 high in a box of 30 it is 18 high and
  // sits at y = floor(15 - 9 + 0.5) = 6; in a box of 10 it is cut to 10 and sits at 0.
  const double fieldHeight = std::min(textHeight + 4, _height);
  _tf->set_height(fieldHeight);
  _tf->set_x(2);
  _tf->set_y(std::floor(_height / 2 - fieldHeight / 2 + 0.5));
}

void InputText::onChange(platform::events::Event& event) {
  // Copied before the event goes on, so a listener that calls `get_text` sees the edit. No redraw
  // is queued, as the field already shows the text.
  _text = _tf->get_text();
  event.stopImmediatePropagation();
  dispatchEvent(event.clone());
}

const std::string& InputText::set_text(const std::string& value) {
  _text = value;
  invalidate();
  return _text;
}

bool InputText::set_password(bool value) {
  _password = value;
  invalidate();
  return value;
}

std::int32_t InputText::get_maxChars() const { return _tf->get_maxChars(); }

std::int32_t InputText::set_maxChars(std::int32_t value) {
  _tf->set_maxChars(value);
  return value;
}

// A field without a restriction reads as the empty text, which matches what `set_restrict` takes
// to lift one.
std::string InputText::get_restrict() const { return _tf->get_restrict().value_or(""); }

std::string InputText::set_restrict(const std::string& value) {
  // The field reads an empty set as "nothing"; here it means no restriction, as a new widget has.
  _tf->set_restrict(value.empty() ? std::nullopt : std::optional<std::string>(value));
  return value;
}

}  // namespace com::corvix::components
