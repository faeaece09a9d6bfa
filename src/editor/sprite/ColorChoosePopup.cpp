/*
 * Builds a pop-up with a title, a colour chooser and an OK button, and passes each colour picked
 * to the owner's callback as it happens. Creation makes the widget first and then fills it in
 * build. The OK button and cancel both end in close, which unhooks the callback, dispatches CANCEL
 * and takes the pop-up off its parent. Since picks are reported at once, closing carries no colour
 * of its own.
 */
#include "editor/sprite/ColorChoosePopup.hpp"

#include "platform/text/TextField.hpp"
#include "widgets/components/HBox.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/PushButton.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace ui {

using com::corvix::components::Style;
using platform::events::Listener;

// Building is a separate step because build calls shared_from_this, which does not work inside a
// constructor.
std::shared_ptr<ColorChoosePopup> ColorChoosePopup::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, const std::string& title,
    std::uint32_t color, PickCallback onPick, bool alphaEnabled) {
  auto popup = com::corvix::components::makeWidget<ColorChoosePopup>(parent, 0, 0);
  popup->build(title, color, std::move(onPick), alphaEnabled);
  return popup;
}

ColorChoosePopup::ColorChoosePopup() : PopUp(100, 100, "") {}

void ColorChoosePopup::build(const std::string& title, std::uint32_t color, PickCallback onPick, bool alphaEnabled) {
  auto self = std::static_pointer_cast<platform::display::DisplayObjectContainer>(shared_from_this());
  auto column = com::corvix::components::VBox::create(self, 0, 10);
  titleLabel = com::corvix::components::Label::create(column, 8, 8, title);
  titleLabel->get_textField()->set_textColor(static_cast<std::uint32_t>(Style::HIGHLIGHT1) & 0xFFFFFF);
  colorChooser = ColorChooserEnhanced::create(column, alphaEnabled);
  // Without a callback pickListener_ stays empty, and close then has nothing to unhook.
  if (onPick) {
    pickListener_ = Listener([onPick = std::move(onPick)](platform::events::Event& event) {
      // The listener receives the general event type, so events of another kind are passed over.
      if (auto* picked = dynamic_cast<ColorPickEvent*>(&event)) onPick(*picked);
    });
    colorChooser->addEventListener(ColorChooserEnhanced::COLOR, pickListener_);
  }
  colorChooser->swatchSize = 32;
  colorChooser->swatchY = 0;
  colorChooser->set_x(8);
  // The chooser keeps a signed value. 0xFFFFFFFF goes in as -1, and get_color turns it back into
  // 0xFFFFFFFF.
  colorChooser->set_value(static_cast<std::int32_t>(color));
  auto row = com::corvix::components::HBox::create(column);
  okButton = com::corvix::components::PushButton::create(row, 0, 0, "OK",
                                                         Listener::method(this, &ColorChoosePopup::onOk), 90, 32);
  row->move(8, 8);
  setSize(WIDTH, HEIGHT);
  // Set last; close removes the pop-up from its parent only while this is true.
  isOpen = true;
}

void ColorChoosePopup::onOk(platform::events::Event& event) { close(&event); }

// With an event the owner hears CANCEL, and the event goes no further. With null the pop-up goes
// silently. A repeated call finds isOpen false and does not remove it again.
void ColorChoosePopup::close(platform::events::Event* event) {
  // "cancel" may lead the owner to drop its last reference.
  const auto keep = shared_from_this();
  if (colorChooser && pickListener_) {
    colorChooser->removeEventListener(ColorChooserEnhanced::COLOR, pickListener_);
    pickListener_ = Listener();
  }
  if (event) {
    dispatchEvent(std::make_shared<platform::events::Event>(CANCEL));
    event->stopImmediatePropagation();
  }
  if (const auto parent = get_parent(); parent && isOpen) {
    // Cleared before removeChild, so a close triggered by the removal does not remove it a second
    // time.
    isOpen = false;
    parent->removeChild(std::static_pointer_cast<platform::display::DisplayObject>(shared_from_this()));
  }
}

void ColorChoosePopup::pick(std::uint32_t color) {
  if (colorChooser) colorChooser->pickColor(color);
}

// close dispatches CANCEL only when given an event, so a local one is made for it.
void ColorChoosePopup::cancel() {
  platform::events::Event ok(platform::events::Event::CLOSE);
  close(&ok);
}

// Returns 0 while there is no chooser, which looks the same as a chosen value of 0.
std::uint32_t ColorChoosePopup::get_color() const {
  return colorChooser ? static_cast<std::uint32_t>(colorChooser->get_value()) : 0;
}

}  // namespace ui
