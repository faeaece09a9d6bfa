#pragma once
#include <vector>

#include "shaders/GraphicsShader.hpp"

namespace shaders {

// A ring that grows from `center` by `speed` per unit of uTime and pushes the image outwards across it.
class Shockwave : public GraphicsShader {
 public:
  // (x, y): the centre in view pixels, moved by the current level's scroll; `sx` and `sy` shape the ring.
  explicit Shockwave(double x = 0, double y = 0, double sx = 10, double sy = 0.8, double speed = 1);

  // The `center` value of a centre at (x, y) in view pixels: moved by the current level's scroll, divided by
  // the view's size (traced when there is no level or no view).
  static std::vector<double> centerOf(double x, double y);

  FloatField uTime;
  FloatField center;
  FloatField sx;
  FloatField sy;
  FloatField speed;
};

}  // namespace shaders
