/*
 * Shows a two-state box as two layered bitmaps and a label, and flips it on a click. The
 * constructor makes the shared pictures when there are none, addChildren wraps them in sprites,
 * and from then on `_selected` holds the state while the upper sprite's visibility follows it.
 * Label text takes a slower path: set_label only stores it, and draw copies it into the label
 * widget and places that. draw and set_selected use parts made by addChildren, so both need a
 * fully built widget.
 */
#include "widgets/components/CheckBox.hpp"

#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Resets.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"

namespace com::corvix::components {

using platform::display::BitmapData;
using platform::events::Listener;
using platform::events::MouseEvent;

std::shared_ptr<BitmapData> CheckBox::buttonBackTex;
std::shared_ptr<BitmapData> CheckBox::buttonFrontTex;

namespace {

// Once this has run, the next check box constructed finds no pictures and makes both again.
const platform::system::ResetRegistration resetOfCheckBoxTextures{"com::corvix::components::CheckBox", [] {
  CheckBox::buttonBackTex.reset();
  CheckBox::buttonFrontTex.reset();
}};

// A transparent 24 × 24 picture holding one filled rounded square.
std::shared_ptr<BitmapData> roundedSquare(double inset, std::int32_t colour) {
  auto shape = std::make_shared<platform::display::Shape>();
  auto& g = shape->get_graphics();
  g.beginFill(static_cast<std::uint32_t>(colour) & 0xFFFFFF);
  // An inset of 2 gives a 20 × 20 square starting at (2, 2), so the mark leaves a 2-pixel rim of
  // the box in sight.
  g.drawRoundRect(inset, inset, 24 - 2 * inset, 24 - 2 * inset, 4);
  g.endFill();
  auto picture = std::make_shared<BitmapData>(24, 24, true, 0);
  picture->draw(shape);
  return picture;
}

}  // namespace

void CheckBox::makeTextures() {
  buttonBackTex = roundedSquare(0, Style::BUTTON_BACKGROUND);
  buttonFrontTex = roundedSquare(2, Style::RADIO_BUTTON_FACE);
}

std::shared_ptr<CheckBox> CheckBox::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                           double xpos, double ypos, const std::string& label, const Listener& onClick) {
  auto box = makeWidget<CheckBox>(parent, xpos, ypos, label);
  if (onClick) box->addEventListener(MouseEvent::CLICK, onClick);
  return box;
}

CheckBox::CheckBox(const std::string& label) : _labelText(label) {
  // One test speaks for both pictures, since they are made together and dropped together.
  if (!buttonBackTex) makeTextures();
}

CheckBox::~CheckBox() = default;

void CheckBox::init() {
  Component::init();
  set_buttonMode(true);
  set_useHandCursor(true);
  set_mouseChildren(false);
  setSize(100, 32);
}

void CheckBox::addChildren() {
  _back = std::make_shared<platform::display::Sprite>();
  addChild(_back);
  _back->addChild(std::make_shared<platform::display::Bitmap>(buttonBackTex));
  _button = std::make_shared<platform::display::Sprite>();
  // Hidden to agree with `_selected`, which starts false.
  _button->set_visible(false);
  addChild(_button);
  _button->addChild(std::make_shared<platform::display::Bitmap>(buttonFrontTex));
  _label = Label::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this()), 0, 0,
                         _labelText);
  // draw uses `_label`, so this cannot come any earlier.
  drawNow();
  // Before the caller's listener, which is added once the box is built and so sees the flipped state.
  addEventListener(MouseEvent::CLICK, Listener::method(this, &CheckBox::onClick));
}

void CheckBox::draw() {
  Component::draw();
  _label->set_text(_labelText);
  _label->drawNow();
  // A label 18 high lands at y = 3; one taller than 24 gets a negative y and sticks out evenly.
  _label->move(spacing + 24, (24 - _label->get_height()) / 2);
  // Both sides must be 0, so a box sized in one direction keeps its numbers. A label 60 wide with
  // a spacing of 8 gives 60 + 24 + 8 = 92.
  if (_width == 0 && _height == 0) {
    _width = _label->get_width() + 24 + spacing;
    _height = 24;
  }
}

void CheckBox::onClick(MouseEvent&) { set_selected(!_selected); }

bool CheckBox::set_selected(bool value) {
  _selected = value;
  _button->set_visible(_selected);
  return value;
}

bool CheckBox::markShown() const { return _button->get_visible(); }

const std::string& CheckBox::set_label(const std::string& value) {
  _labelText = value;
  invalidate();
  return _labelText;
}

bool CheckBox::set_enabled(bool value) {
  Component::set_enabled(value);
  // Repeated after the base call, so the children stay out of mouse input whatever the base does
  // with that flag.
  set_mouseChildren(false);
  return value;
}

}  // namespace com::corvix::components
