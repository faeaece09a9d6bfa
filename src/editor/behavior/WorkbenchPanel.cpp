/*
 * Draws the workbench face and fades it: create() sets the starting opacity directly on the sliced
 * rectangle's tile layer, and setAlpha() tweens that same layer, so the panel's own alpha is not
 * touched.
 */
#include "editor/behavior/WorkbenchPanel.hpp"

#include "platform/display/Tilemap.hpp"
#include "platform/tween/Tween.hpp"
#include "widgets/components/NineSlice.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"

namespace ui {

WorkbenchPanel::WorkbenchPanel(int width, int height, const std::shared_ptr<com::corvix::components::NineSlice>& slices)
    : Panel(width, height, slices, true) {}

std::shared_ptr<WorkbenchPanel> WorkbenchPanel::create(
    const std::shared_ptr<platform::display::DisplayObjectContainer>& parent, double x, double y, double alpha) {
  using com::corvix::components::NineSlice;
  using com::corvix::components::Style;
  auto slices = std::make_shared<NineSlice>(Style::WORKBENCH, 10, 10);
  auto panel = com::corvix::components::makeWidget<WorkbenchPanel>(parent, x, y, 100, 100, slices);
  if (panel->slicedRect && panel->slicedRect->tilemap) panel->slicedRect->tilemap->set_alpha(alpha);
  panel->faceAlpha_ = alpha;
  return panel;
}

void WorkbenchPanel::setAlpha(double alpha) {
  // Only the face fades: blocks and links on the panel keep full opacity.
  if (!slicedRect || !slicedRect->tilemap) return;
  // The target is stored before the tween starts, so get_faceAlpha() gives the end value during
  // the fade: going from 1 to 0.4, it returns 0.4 at once.
  faceAlpha_ = alpha;
  platform::tween::Tween::to(slicedRect->tilemap, 0.5, {{"alpha", alpha}}).ease(platform::tween::Quart::easeOut);
}

}  // namespace ui
