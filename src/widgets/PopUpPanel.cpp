/*
 * Makes a panel whose slices are chosen once, at construction, by the dark flag and whose shadow
 * is then turned off; create places it under its parent through makeWidget.
 */
#include "widgets/PopUpPanel.hpp"

#include "widgets/components/Style.hpp"

namespace ui {

using com::corvix::components::Style;

std::shared_ptr<PopUpPanel> PopUpPanel::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               double xpos, double ypos, int width, int height, bool dark) {
  return com::corvix::components::makeWidget<PopUpPanel>(parent, xpos, ypos, width, height, dark);
}

PopUpPanel::PopUpPanel(int width, int height, bool dark)
    : Panel(width, height, dark ? Style::veryDarkSlices : Style::darkSlices, true) {
  set_shadow(false);
}

}  // namespace ui
