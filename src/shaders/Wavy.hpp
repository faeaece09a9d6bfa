#pragma once
#include "shaders/GraphicsShader.hpp"

namespace shaders {

// A diagonal wobble in rings around the image's top left corner, travelling with uTime.
class Wavy : public GraphicsShader {
 public:
  explicit Wavy(double speed = 10, double wavy = 10, double depth = 0.01);

  FloatField uTime;
  FloatField speed;
  FloatField wavy;
  FloatField depth;
};

}  // namespace shaders
