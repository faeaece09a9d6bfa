#pragma once
#include "shaders/GraphicsShader.hpp"

namespace shaders {

// Turns every colour about the grey axis; `colorShift` 1 is a full turn.
class HueShift : public GraphicsShader {
 public:
  explicit HueShift(double colorShift = 0.5);

  FloatField colorShift;
  FloatField uTime;
};

}  // namespace shaders
