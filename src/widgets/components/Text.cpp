/*
 * Shows and edits multi-line text by laying an input field over a coloured panel. The box's own
 * copy of the text and its flags are the state that counts: the setters change them and ask for a
 * redraw, and draw() writes them into the field. Edits go the other way, from the field through
 * onChange() into the copy and on to the box's listeners. The panel and field are made in
 * addChildren(), which has to run before draw().
 */
#include "widgets/components/Text.hpp"

#include "platform/display/Stage.hpp"
#include "platform/events/Event.hpp"
#include "platform/text/TextField.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/RootStage.hpp"
#include "widgets/components/Style.hpp"

namespace com::corvix::components {

using platform::text::TextFieldType;

std::shared_ptr<Text> Text::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double xpos,
                                   double ypos, const std::string& text) {
  return makeText<Text>(parent, xpos, ypos, text);
}

Text::Text(std::string text) : _text(std::move(text)) {}

// Uses shared_from_this(), so the box must already be owned by a shared_ptr; this cannot be called
// from the constructor. The style colours and font are read here once, so a skin applied later
// does not reach this box's panel colour or format.
void Text::addChildren() {
  _panel = Panel::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this()));
  _panel->set_color(Style::TEXT_BACKGROUND);
  // Each box has its own format.
  _format = platform::text::TextFormat(Style::get_fontName(), Style::fontSize,
                                       static_cast<std::uint32_t>(Style::LABEL_TEXT) & 0xFFFFFF);
  _tf = std::make_shared<platform::text::TextField>();
  _tf->set_x(2);
  _tf->set_y(2);
  _tf->set_height(_height);
  _tf->set_embedFonts(Style::embedFonts);
  _tf->set_multiline(true);
  _tf->set_wordWrap(true);
  _tf->set_selectable(true);
  _tf->set_type(TextFieldType::INPUT);
  _tf->set_defaultTextFormat(_format);
  _tf->addEventListener(platform::events::Event::CHANGE, platform::events::Listener::method(this, &Text::onChange));
  addChild(_tf);
  // A stage for the keyboard focus before the box is on the display list.
  _tf->setStageReference(rootStage(*this));
}

void Text::draw() {
  Component::draw();
  _panel->setSize(_width, _height);
  _panel->drawNow();
  // The field sits at (2, 2), so taking off 4 leaves a margin of 2 on each side: a 200 x 100 box
  // has a 196 x 96 field.
  _tf->set_width(_width - 4);
  _tf->set_height(_height - 4);
  if (_html)
    _tf->set_htmlText(_text);
  else
    _tf->set_text(_text);
  // An editable box ignores _selectable, since typing needs selection and the mouse; the flag is
  // kept and takes effect once the box is read-only.
  if (_editable) {
    _tf->set_mouseEnabled(true);
    _tf->set_selectable(true);
    _tf->set_type(TextFieldType::INPUT);
  } else {
    _tf->set_mouseEnabled(_selectable);
    _tf->set_selectable(_selectable);
    _tf->set_type(TextFieldType::DYNAMIC);
  }
  // Applies to text already in the field, so it has to follow the text assignment above.
  _tf->setTextFormat(_format);
}

// The copy is updated before the event goes out, so a listener calling get_text() gets the new
// text. No redraw is requested, as the field already shows the edit.
void Text::onChange(platform::events::Event& event) {
  _text = _tf->get_text();
  // The field's own event would bubble through the box as well: its listeners would hear every edit twice.
  event.stopImmediatePropagation();
  dispatchEvent(event.clone());
}

// get_text() returns the new value at once, while the field shows it only after the next draw.
const std::string& Text::set_text(const std::string& value) {
  _text = value;
  invalidate();
  return _text;
}

bool Text::set_editable(bool value) {
  _editable = value;
  invalidate();
  return value;
}

bool Text::set_selectable(bool value) {
  _selectable = value;
  invalidate();
  return value;
}

bool Text::set_html(bool value) {
  _html = value;
  invalidate();
  return value;
}

}  // namespace com::corvix::components
