/*
 * Runs a colour field whose colour comes from a pop-up picker, from typed hexadecimal digits or
 * from its own current value; all three routes end in pickColor. showColorPicker saves the host's
 * current window, has the host make the picker and records the chooser in the shared current_,
 * which holds off a second picker while that chooser lives. pickColor closes the picker, gives the
 * window back, stores the colour in the field and in the shared lastColor, and announces it last.
 * cancelPopup takes the same closing path but stores and announces nothing.
 */
#include "editor/sprite/ColorChooserEnhanced.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "base/RunState.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/system/Num.hpp"
#include "platform/system/Resets.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/PopUp.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/Leftover.hpp"

namespace ui {

std::uint32_t ColorChooserEnhanced::lastColor = ColorChooserEnhanced::START_COLOR;
std::weak_ptr<ColorChooserEnhanced> ColorChooserEnhanced::current_;
std::shared_ptr<ColorChooserEnhanced::Host> ColorChooserEnhanced::host_;

namespace {
const platform::system::ResetRegistration resetOfColorChooserEnhanced{"ui::ColorChooserEnhanced", [] {
                                                                         ColorChooserEnhanced::cancelPopup();
                                                                         ColorChooserEnhanced::lastColor =
                                                                             ColorChooserEnhanced::START_COLOR;
                                                                       }};

// One byte of the colour as decimal text: for 0xFF639BFF and a shift of 16 the result is "99"
// (0x63).
std::string byteText(std::uint32_t color, int shift) { return std::to_string((color >> shift) & 0xFF); }

std::string windowName(const std::shared_ptr<platform::display::DisplayObject>& win) {
  return win ? win->get_name() : std::string("null");
}
}  // namespace

ColorPickEvent::ColorPickEvent(std::uint32_t color_)
    : BuilderEvent(ColorChooserEnhanced::COLOR, platform::Dynamic(static_cast<double>(color_))),
      color(static_cast<double>(color_)) {}

std::shared_ptr<platform::events::Event> ColorPickEvent::clone() const {
  return std::make_shared<ColorPickEvent>(static_cast<std::uint32_t>(color));
}

std::shared_ptr<ColorChooserEnhanced> ColorChooserEnhanced::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, bool alphaEnabled) {
  auto chooser = com::corvix::components::makeWidget<ColorChooserEnhanced>(parent, 0, 0);
  chooser->set_usePopup(true);
  chooser->set_value(static_cast<std::int32_t>(lastColor));
  chooser->alphaEnabled = alphaEnabled;
  return chooser;
}

ColorChooserEnhanced::ColorChooserEnhanced() : ColorChooser(0) {}

std::shared_ptr<ColorChooserEnhanced::Host> ColorChooserEnhanced::install(std::shared_ptr<Host> host) {
  return std::exchange(host_, std::move(host));
}

// The picker's callback holds the chooser weakly, and current_ is weak: the next chooser can open one at once.
ColorChooserEnhanced::~ColorChooserEnhanced() = default;

// Needs an open picker, so both callers test popUp first. The member is emptied before close()
// runs, so code reached from close() finds no picker here and cannot close it a second time.
void ColorChooserEnhanced::closePicker(const char* why) {
  const auto picker = std::move(popUp);
  popUp = nullptr;
  picker->close();
  TRACE(why + windowName(previousWin));
  if (host_) host_->setCurrentWindow(previousWin);
}

std::int32_t ColorChooserEnhanced::set_value(std::int32_t n) {
  // Drops the alpha byte, so 0xFF639BFF is stored and returned as 0x639BFF. A caller that needs
  // the alpha has to keep it separately, as pickColor does in lastColor and in the event.
  const std::int32_t rgb = n & 0xFFFFFF;
  ColorChooser::set_value(rgb);
  return rgb;
}

void ColorChooserEnhanced::displayColors() { showColorPicker(); }

void ColorChooserEnhanced::showColorPicker() {
  if (current_.lock()) return;
  if (!host_ || !RunState::overlay) {
    TRACE("WARNING: ColorChooserEnhanced: no colour picker to open here");
    return;
  }
  const auto host = host_;
  // Read before the picker is made, so that the window given back later is the one from before the
  // opening.
  previousWin = host->currentWindow();
  auto self = std::static_pointer_cast<ColorChooserEnhanced>(shared_from_this());
  const std::weak_ptr<ColorChooserEnhanced> weak = self;
  popUp = host->makePicker(RunState::overlay, PICKER_SIZE, PICKER_SIZE,
                           [weak](std::uint32_t color) {
                             if (auto chooser = weak.lock()) chooser->colorSelected(color);
                           },
                           _value, alphaEnabled);
  // Without a picker current_ stays unset, so a later click can try again.
  if (!popUp) return;
  popUp->set_targetObject(self);
  // A chooser dropped with its picker open: the picker closes at the next frame and the window comes back.
  com::corvix::components::goesWithOwner(
      popUp, weak, [previous = std::weak_ptr<platform::display::DisplayObject>(previousWin)](platform::display::DisplayObject& shown) {
        if (auto* picker = dynamic_cast<PopUp*>(&shown)) picker->close();
        const auto window = previous.lock();
        TRACE("Chooser discarded - restore previous window:" + windowName(window));
        if (host_) host_->setCurrentWindow(window);
      });
  // The last child is drawn on top, so the picker covers whatever else its parent holds.
  if (const auto parent = popUp->get_parent()) parent->setChildIndex(popUp, parent->get_numChildren() - 1);
  current_ = self;
}

void ColorChooserEnhanced::colorSelected(std::uint32_t color) { pickColor(color); }

void ColorChooserEnhanced::closePopup() { pickColor(static_cast<std::uint32_t>(_value)); }

void ColorChooserEnhanced::cancelPopup() {
  const auto chooser = current_.lock();
  if (!chooser) return;
  if (chooser->popUp) chooser->closePicker("Popup Cancel - restore previous window:");
  current_.reset();
}

void ColorChooserEnhanced::pickColor(std::uint32_t c) {
  // The callback may drop this chooser's last owner.
  const auto keep = shared_from_this();
  TRACE("new color selected! r:" + byteText(c, 16) + " g:" + byteText(c, 8) + " b:" + byteText(c, 0) +
        " a:" + byteText(c, 24));
  // Without alpha, 0x80FF0000 goes on as 0x00FF0000. With alpha, lastColor and the event keep
  // 0x80FF0000 while set_value still stores 0xFF0000.
  if (!alphaEnabled) {
    TRACE("NEW COLOR:" + platform::system::num::intToString(c));
    c &= 0xFFFFFF;
    TRACE("NOW COLOR:" + platform::system::num::intToString(c));
  }
  // The event must come last: its listeners then find the picker closed, the window restored, the
  // new value in place and current_ free, so they can open another picker straight away.
  if (popUp) closePicker("restore previous window:");
  set_value(static_cast<std::int32_t>(c));
  current_.reset();
  lastColor = c;
  dispatchEvent(std::make_shared<ColorPickEvent>(c));
}

void ColorChooserEnhanced::onChange(platform::events::Event& event) {
  event.stopImmediatePropagation();
  std::string typed = _input->get_text().substr(0, 6);
  std::transform(typed.begin(), typed.end(), typed.begin(), [](unsigned char ch) { return std::toupper(ch); });
  TRACE("ASSIGN HEX COLOR:" + typed);
  if (typed.size() < 6) return;
  // std::stoul would throw on text such as "GGGGGG" and stop early on "12G456", so all six
  // characters are checked first.
  if (!std::all_of(typed.begin(), typed.end(), [](unsigned char ch) { return std::isxdigit(ch) != 0; })) {
    TRACE("WARNING: ColorChooserEnhanced: \"" + typed + "\" is not a hexadecimal colour; the colour stays");
    return;
  }
  // "ff8000" has become "FF8000" and gives 0xFFFF8000. _value holds that opaque form while CHANGE
  // is dispatched; pickColor then reduces it to 0xFF8000 and sends the colour event second.
  const auto color = 0xFF000000u | static_cast<std::uint32_t>(std::stoul(typed, nullptr, 16));
  _value = static_cast<std::int32_t>(color);
  _oldColorChoice = _value;
  invalidate();
  dispatchEvent(std::make_shared<platform::events::Event>(platform::events::Event::CHANGE));
  pickColor(color);
}

}  // namespace ui
