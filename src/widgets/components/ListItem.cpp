/*
 * Paints a list row as one filled rectangle behind a text label. The setters and the two mouse
 * handlers just store state and call invalidate; draw then reads that state in one go and picks
 * fill and text from it. draw uses the label without a test, so addChildren has to run before it.
 */
#include "widgets/components/ListItem.hpp"

#include "platform/display/Graphics.hpp"
#include "platform/events/MouseEvent.hpp"
#include "widgets/components/Label.hpp"

namespace com::corvix::components {

using platform::dynamic::Dynamic;
using platform::events::Listener;
using platform::events::MouseEvent;

std::shared_ptr<ListItem> ListItem::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                           double xpos, double ypos, const Dynamic& data, int width, int height) {
  return makeWidget<ListItem>(parent, xpos, ypos, data, width, height);
}

ListItem::ListItem(Dynamic data, int width, int height) : Component(width, height), _data(std::move(data)) {}

// A "label" field that holds something other than text is passed over: an item whose label is the
// number 5 goes through toText, like an item with no label.
std::string ListItem::textOf(const Dynamic& item) {
  if (const std::string* text = item.textPtr()) return *text;
  if (const Dynamic label = item.field("label"); label.isText()) return *label.textPtr();
  return item.toText();
}

void ListItem::init() {
  Component::init();
  addEventListener(MouseEvent::MOUSE_OVER, Listener::method(this, &ListItem::onMouseOver));
  setSize(_width, _height);
}

void ListItem::addChildren() {
  Component::addChildren();
  // shared_from_this needs a shared_ptr that already owns the row, so this cannot run from the
  // constructor.
  _label = Label::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this()), 8, 8);
  // Clicks go to the row itself, which the list tells apart from other targets.
  _label->set_mouseEnabled(false);
  _label->set_mouseChildren(false);
  _label->setSize(_width, _height);
  _label->drawNow();
}

void ListItem::draw() {
  Component::draw();
  auto& g = get_graphics();
  g.clear();
  // Selection wins over the mouse: with the default colours a selected row stays 0xDDDDDD under
  // the pointer.
  const std::int32_t fill = _selected ? _selectedColor : _mouseOver ? _rolloverColor : _defaultColor;
  // The mask keeps the low 24 bits, so a colour of -1 fills as 0xFFFFFF.
  g.beginFill(static_cast<std::uint32_t>(fill) & 0xFFFFFF, 1.0);
  g.drawRect(0, 0, _width, _height);
  g.endFill();
  // A row without an item shows no text rather than the text of an item it showed before.
  if (const std::string* text = _data.textPtr())
    _label->set_text(*text);
  else
    _label->set_text(_data.isNull() ? std::string() : textOf(_data));
}

void ListItem::onMouseOver(MouseEvent&) {
  // Listened for only while the mouse is over the row; onMouseOut takes it off again.
  addEventListener(MouseEvent::MOUSE_OUT, Listener::method(this, &ListItem::onMouseOut));
  _mouseOver = true;
  invalidate();
}

void ListItem::onMouseOut(MouseEvent&) {
  removeEventListener(MouseEvent::MOUSE_OUT, Listener::method(this, &ListItem::onMouseOut));
  _mouseOver = false;
  invalidate();
}

const Dynamic& ListItem::set_data(const Dynamic& value) {
  _data = value;
  invalidate();
  return _data;
}

bool ListItem::set_selected(bool value) {
  _selected = value;
  invalidate();
  return value;
}

std::int32_t ListItem::set_defaultColor(std::int32_t value) {
  _defaultColor = value;
  invalidate();
  return value;
}

std::int32_t ListItem::set_selectedColor(std::int32_t value) {
  _selectedColor = value;
  invalidate();
  return value;
}

std::int32_t ListItem::set_rolloverColor(std::int32_t value) {
  _rolloverColor = value;
  invalidate();
  return value;
}

}  // namespace com::corvix::components
