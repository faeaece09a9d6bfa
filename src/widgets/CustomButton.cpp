/*
 * Makes a push button whose face slices can be chosen per instance, and attaches the click
 * listener once the widget has been made.
 */
#include "widgets/CustomButton.hpp"

#include "platform/events/MouseEvent.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

std::shared_ptr<CustomButton> CustomButton::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                                   double xpos, double ypos, const std::string& label,
                                                   const platform::events::Listener& onClick, std::int32_t width,
                                                   std::int32_t height,
                                                   std::shared_ptr<com::corvix::components::NineSlice> slices) {
  auto button =
      com::corvix::components::makeWidget<CustomButton>(parent, xpos, ypos, label, width, height, std::move(slices));
  // An empty listener is not registered, so a button may be created without any click action.
  if (onClick) button->addEventListener(platform::events::MouseEvent::CLICK, onClick);
  return button;
}

CustomButton::CustomButton(const std::string& label, std::int32_t width, std::int32_t height,
                           std::shared_ptr<com::corvix::components::NineSlice> slices)
    : PushButton(label, width, height) {
  // A null argument selects the theme's slices as they are at construction; given slices are moved
  // in and kept by the button.
  nineSlices = slices ? std::move(slices) : com::corvix::components::Style::buttonSlices;
}

}  // namespace ui
