/*
 * Supplies the base `Box` with the values for the horizontal axis; the code here does no layout of
 * its own.
 */
#include "widgets/components/HBox.hpp"

namespace com::corvix::components {

HBox::HBox() : Box(Axis{false, TOP, BOTTOM, MIDDLE, 0x00FF00}) {}

std::shared_ptr<HBox> HBox::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                   double xpos, double ypos) {
  return makeWidget<HBox>(parent, xpos, ypos);
}

}  // namespace com::corvix::components
