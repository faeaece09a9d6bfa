#pragma once
#include <memory>

#include "platform/display/DisplayObject.hpp"
#include "platform/display/Graphics.hpp"

namespace platform::display {

// A display object that only draws: it takes no input itself (a hit on it goes to its nearest
// interactive ancestor).
class Shape : public DisplayObject {
 public:
  Shape();
  ~Shape() override;

  Graphics& get_graphics() const { return *graphics_; }
  void render(render::RenderSession& session) const override;

 protected:
  bool ownBounds(geom::Rectangle& out, bool withStroke) const override;
  bool hitTestOwn(double localX, double localY, bool shapeFlag) const override;

 private:
  std::unique_ptr<Graphics> graphics_;
};

using ShapePtr = std::shared_ptr<Shape>;

}  // namespace platform::display
