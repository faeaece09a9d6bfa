#pragma once
#include "shaders/GraphicsShader.hpp"

namespace shaders {

// A ring that grows from `center` by `speed` per unit of uTime and pushes the image outwards across it.
class Shockwave : public GraphicsShader {
 public:
  // (x, y): the centre in view pixels, moved by the current level's scroll; `sx` and `sy` shape the ring.
  explicit Shockwave(double x = 0, double y = 0, double sx = 10, double sy = 0.8, double speed = 1);

  FloatField uTime;
  FloatField center;
  FloatField sx;
  FloatField sy;
  FloatField speed;
};

}  // namespace shaders
