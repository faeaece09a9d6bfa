/*
 * Sets Box up as a vertical stack by handing it an Axis, and adds no layout code of its own.
 */
#include "widgets/components/VBox.hpp"

namespace com::corvix::components {

VBox::VBox() : Box(Axis{true, LEFT, RIGHT, CENTER, 0xFF0000}) {}

std::shared_ptr<VBox> VBox::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                   double xpos, double ypos) {
  return makeWidget<VBox>(parent, xpos, ypos);
}

}  // namespace com::corvix::components
