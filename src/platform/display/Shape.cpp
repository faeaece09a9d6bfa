/*
 * Passes drawing, bounds and hit tests on to the Graphics object that the shape makes in its
 * constructor and owns, so graphics_ is never null here.
 */
#include "platform/display/Shape.hpp"

#include "platform/render/RenderSession.hpp"

namespace platform::display {

Shape::Shape() : graphics_(std::make_unique<Graphics>()) { graphics_->setOwner(this); }
Shape::~Shape() = default;

void Shape::render(render::RenderSession& session) const { session.drawGraphics(*graphics_); }

bool Shape::ownBounds(geom::Rectangle& out, bool withStroke) const { return graphics_->getBounds(out, withStroke); }

bool Shape::hitTestOwn(double localX, double localY, bool shapeFlag) const {
  // Without shapeFlag the bounding rectangle, stroke included, decides; an empty drawing isn't
  // hit.
  if (!shapeFlag) {
    geom::Rectangle r;
    return graphics_->getBounds(r, true) && r.contains(localX, localY);
  }
  return graphics_->hitTest(localX, localY, true);
}

}  // namespace platform::display
