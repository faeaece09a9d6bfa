/*
 * Keeps one list of weak references to the radio buttons and uses it to hold each group to a
 * single choice. `init` enters the button in the list, lets the children be built and then applies
 * the starting state. A click goes through `set_selected(true)`, which shows the dot and has
 * `clear` walk the list to deselect the others with the same group name. `draw` takes the button's
 * size from its label, so text and click area stay matched.
 */
#include "widgets/components/RadioButton.hpp"

#include <algorithm>

#include "platform/display/Sprite.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Resets.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"

namespace com::corvix::components {

using platform::events::Listener;
using platform::events::MouseEvent;

std::vector<std::weak_ptr<RadioButton>> RadioButton::buttons;

namespace {
// Emptied to no storage: what one test piled up is not carried into the next.
const platform::system::ResetRegistration resetOfRadioButtons{"com::corvix::components::RadioButton",
                                                              [] { RadioButton::buttons = {}; }};

std::uint32_t fillColour(std::int32_t colour) { return static_cast<std::uint32_t>(colour) & 0xFFFFFF; }
}  // namespace

std::shared_ptr<RadioButton> RadioButton::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                 double xpos, double ypos, const std::string& label, bool checked,
                                                 const Listener& onClick) {
  auto button = makeWidget<RadioButton>(parent, xpos, ypos, label, checked);
  if (onClick) button->addEventListener(MouseEvent::CLICK, onClick);
  return button;
}

RadioButton::RadioButton(const std::string& label, bool checked)
    : _selected(checked), _labelText(label), _clickableArea(std::make_shared<platform::display::Sprite>()) {}

RadioButton::~RadioButton() = default;

// The sweep runs only when the storage is full. With room for 4 and 4 entries, 2 of them expired,
// it leaves 2 and the new one fits without growing; with none expired the vector grows.
void RadioButton::addButton(const std::shared_ptr<RadioButton>& button) {
  // Buttons that are gone are dropped when the list would grow: it stays as long as the live ones need.
  if (buttons.size() == buttons.capacity())
    std::erase_if(buttons, [](const std::weak_ptr<RadioButton>& b) { return b.expired(); });
  buttons.push_back(button);
}

void RadioButton::clear(const RadioButton& button) {
  // Deselecting clears nothing further, so the list keeps its length during the loop.
  for (const auto& weak : buttons) {
    // The lock keeps the other button alive while it is being deselected; an expired entry gives
    // null and is skipped.
    const auto other = weak.lock();
    if (other && other.get() != &button && other->_groupName == button._groupName) other->set_selected(false);
  }
}

void RadioButton::init() {
  addButton(std::static_pointer_cast<RadioButton>(shared_from_this()));
  Component::init();
  set_buttonMode(true);
  set_useHandCursor(true);
  // Priority 1 runs ahead of listeners added at the default 0, so those already find the new
  // selection.
  addEventListener(MouseEvent::CLICK, Listener::method(this, &RadioButton::onClick), false, 1);
  // Has to follow the building of the children, because it shows or hides `_button`.
  set_selected(_selected);
}

void RadioButton::addChildren() {
  _back = std::make_shared<platform::display::Sprite>();
  addChild(_back);
  _button = std::make_shared<platform::display::Sprite>();
  _button->set_visible(false);
  addChild(_button);
  _label = Label::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this()), 0, 0,
                         _labelText);
  _label->set_autoSize(true);
  // This draw already paints `_clickableArea`, which works before it is added because the
  // constructor made it.
  drawNow();
  // Added last so that it lies above the disc, the dot and the label.
  addChild(_clickableArea);
  _clickableArea->set_alpha(0);
  set_mouseChildren(false);
}

void RadioButton::draw() {
  Component::draw();
  auto& back = _back->get_graphics();
  back.clear();
  back.beginFill(fillColour(Style::BUTTON_BACKGROUND));
  back.drawCircle(10, 10, 10);
  back.endFill();
  auto& dot = _button->get_graphics();
  dot.clear();
  dot.beginFill(fillColour(Style::RADIO_BUTTON_FACE));
  // Radius 8 within the disc's 10 leaves a ring 2 pixels wide.
  dot.drawCircle(10, 10, 8);
  dot.endFill();
  // Placed by the height it had before the new text.
  _label->move(22, (20 - _label->get_height()) / 2);
  _label->set_text(_labelText);
  // Drawn now because the next line reads the label's width.
  _label->drawNow();
  // The disc's 20 pixels, a gap of 2 and the label: a label 40 wide gives 62.
  _width = _label->get_width() + 20 + 2;
  _height = 20;
  auto& area = _clickableArea->get_graphics();
  area.clear();
  area.beginFill(0);
  area.drawRect(0, 0, _width, get_height());
  area.endFill();
}

bool RadioButton::set_selected(bool value) {
  _selected = value;
  _button->set_visible(_selected);
  // The recursion ends after one step: `clear` passes false to the others, and false does not
  // reach this call.
  if (_selected) clear(*this);
  return value;
}

// Clicking a selected button leaves it selected; only another choice or a direct call turns it
// off.
void RadioButton::onClick(MouseEvent&) { set_selected(true); }

bool RadioButton::dotShown() const { return _button->get_visible(); }

// A selected button moved into a group that has a selected one leaves both on until a button there
// is next set to true.
const std::string& RadioButton::set_groupName(const std::string& value) { return _groupName = value; }

const std::string& RadioButton::set_label(const std::string& value) {
  _labelText = value;
  invalidate();
  return _labelText;
}

}  // namespace com::corvix::components
