#pragma once
// What a level asks of its tile renderer.
namespace render {

class IRenderSurface {
 public:
  virtual ~IRenderSurface() = default;
  // Fits the drawing area to the view: the whole logical stage with the ExpandView scale mode, else the
  // world's view; then resets its position.
  virtual void resize() = 0;
};

}  // namespace render
