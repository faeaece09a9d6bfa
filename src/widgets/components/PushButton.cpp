/*
 * Turns pointer events into the flags `_over`, `_down` and `_selected` and into a look. Rolling
 * over shows the hover look and starts listening for the roll-out, which brings back the look the
 * selection calls for. A press subscribes to the stage's mouse-up; that release may flip a toggle
 * and then cancels the subscription. Both paths change the look through `applyLook`, while size
 * and caption text wait for `draw`.
 */
#include "widgets/components/PushButton.hpp"

#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/DrawableSize.hpp"
#include "widgets/components/RootStage.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace com::corvix::components {

using platform::events::Listener;
using platform::events::MouseEvent;

namespace {
std::uint32_t rgb(std::int32_t colour) { return static_cast<std::uint32_t>(colour) & 0xFFFFFF; }
}  // namespace

std::shared_ptr<PushButton> PushButton::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               double xpos, double ypos, const std::string& label,
                                               const Listener& onClick, std::int32_t width, std::int32_t height) {
  auto button = makeWidget<PushButton>(parent, xpos, ypos, label, width, height);
  if (onClick) button->addEventListener(MouseEvent::CLICK, onClick);
  return button;
}

PushButton::PushButton(const std::string& label, std::int32_t width, std::int32_t height)
    : initialSize(width, height),
      highlightTextColor(rgb(Style::TEXT_HIGHLIGHT)),
      _labelText(label),
      _textColor(rgb(Style::LABEL_TEXT)) {
  nineSlices = Style::medSlices;
  nineSlicesFace = Style::lightSlices;
}

PushButton::~PushButton() = default;

void PushButton::init() {
  Component::init();
  set_buttonMode(true);
  setSize(initialSize.x, initialSize.y);
}

void PushButton::addChildren() {
  // A face that a subclass has already set is kept; otherwise one is made from the slices chosen
  // in the constructor.
  if (!slicedRect) slicedRect = std::make_shared<SlicedRect>(nineSlices);
  slicedRect->addChildren(*this);  // under the caption
  _label = ui::BitmapLabel::create(std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this()),
                                   0, 0, _labelText, nullptr, false);
  _label->set_textAlign("center");
  addEventListener(MouseEvent::MOUSE_DOWN, Listener::method(this, &PushButton::onMouseGoDown));
  // The handler is virtual, so a subclass's override is reached through this same registration and
  // needs none of its own.
  addEventListener(MouseEvent::ROLL_OVER, Listener::method(this, &PushButton::onMouseOver));
}

void PushButton::draw() {
  Component::draw();
  if (!drawableSize(_width, _height, "PushButton")) return;
  slicedRect->resize(_width, _height);
  _label->set_text(_labelText);
  // At 100 × 20 the caption goes to (50, 2).
  _label->move(_width / 2, _height / 2 - 8);
}

const std::string& PushButton::set_label(const std::string& value) {
  _labelText = value;
  invalidate();
  return _labelText;
}

std::uint32_t PushButton::set_textColor(std::uint32_t value) {
  _textColor = value;
  if (_label) _label->set_color(value);
  return value;
}

void PushButton::applyLook(std::uint32_t textColor, const std::shared_ptr<NineSlice>& slices) {
  // Face and caption are each tested because a look can be asked for before `addChildren` has made
  // them.
  if (slicedRect) slicedRect->set_slices(slices);
  if (_label) _label->set_color(textColor);
}

void PushButton::applySelectionLook() {
  // The selected look reads Style at the time of the call; the normal look uses the colour and
  // slices held by the button.
  if (_selected && !suppressToggleHighlight)
    applyLook(rgb(Style::LABEL_TEXT), Style::buttonSlices);
  else
    applyLook(_textColor, nineSlices);
}

void PushButton::onMouseOver(MouseEvent&) {
  _over = true;
  addEventListener(MouseEvent::ROLL_OUT, Listener::method(this, &PushButton::onMouseOut));
  if (highlightOnRollover) applyLook(highlightTextColor, nineSlicesFace);
}

void PushButton::onMouseOut(MouseEvent&) {
  _over = false;
  removeEventListener(MouseEvent::ROLL_OUT, Listener::method(this, &PushButton::onMouseOut));
  // Also without the hover look: a selection made while hovered shows now.
  applySelectionLook();
}

void PushButton::onMouseGoDown(MouseEvent&) {
  _down = true;
  const auto stage = rootStage(*this);
  if (!stage) {
    TRACE("WARNING: PushButton: no stage to hear the release on");
    return;
  }
  // Heard on the stage, so a release away from the button still ends the press. The subscription
  // is kept for `onMouseGoUp` to cancel.
  releaseSub_ = stage->subscribe(MouseEvent::MOUSE_UP, Listener::method(this, &PushButton::onMouseGoUp));
}

void PushButton::onMouseGoUp(MouseEvent&) {
  // Leaving the button clears `_over`, so a press dragged off and released elsewhere flips
  // nothing.
  if (_toggle && _over) set_selected(!_selected);
  // A plain button comes up again, since its `_selected` is false. A toggle that was off ends with
  // both flags true, and the next click on it ends with both false.
  _down = _selected;
  releaseSub_.cancel();
}

bool PushButton::set_selected(bool value) {
  // Replaced before it is stored and returned: `set_selected(true)` on a button that is no toggle
  // returns false and applies the normal look.
  if (!_toggle) value = false;
  _selected = value;
  _down = _selected;
  applySelectionLook();
  return value;
}

}  // namespace com::corvix::components
