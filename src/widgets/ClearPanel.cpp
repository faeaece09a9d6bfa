/*
 * Gives a panel that shows only its content: draw() calls Component::draw() directly, passing over
 * Panel's version, then hides the face.
 */
#include "widgets/ClearPanel.hpp"

#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "widgets/components/SlicedRect.hpp"

namespace ui {

std::shared_ptr<ClearPanel> ClearPanel::create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                               double xpos, double ypos, double a) {
  return com::corvix::components::makeWidget<ClearPanel>(parent, xpos, ypos, a);
}

ClearPanel::ClearPanel(double a_) : Panel(100, 100, nullptr, true), a(a_) { set_shadow(false); }

void ClearPanel::draw() {
  Component::draw();
  if (_background) _background->set_visible(false);
  if (slicedRect && slicedRect->tilemap) slicedRect->tilemap->set_visible(false);
  // Set on each draw from the current size, so the clip follows a resize once the panel redraws.
  set_scrollRect(platform::geom::Rectangle(0, 0, _width, _height));
}

}  // namespace ui
