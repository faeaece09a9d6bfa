/*
 * Creates a panel of fixed starting size at a given position and attaches it to a parent if there
 * is one.
 */
#include "ui/WorkbenchPanel.hpp"

#include "com/corvix/components/NineSlice.hpp"

namespace ui {

WorkbenchPanel::WorkbenchPanel(int width, int height, const std::shared_ptr<com::corvix::components::NineSlice>& slices)
    : Panel(width, height, slices, true) {}

std::shared_ptr<WorkbenchPanel> WorkbenchPanel::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double x, double y, double alpha) {
  (void)alpha;
  auto panel = std::make_shared<WorkbenchPanel>(100, 100, nullptr);
  panel->set_x(x);
  panel->set_y(y);
  // Without a parent the panel stays detached, and the returned pointer is its owner.
  if (parent) parent->addChild(panel);
  return panel;
}

void WorkbenchPanel::setAlpha(double alpha) { (void)alpha; }

}  // namespace ui
