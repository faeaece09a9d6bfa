#pragma once
#include "shaders/GraphicsShader.hpp"

namespace shaders {

// Halftone dots over the image's mean grey.
class DotScreen : public GraphicsShader {
 public:
  // `s`: the dot period in pixels (scale = pi / s); `angle` of the dot grid in radians.
  explicit DotScreen(double s = 3, double angle = 4.5);

  FloatField center;
  FloatField angle;
  FloatField scale;
  FloatField texSize;
  FloatField uTime;
};

}  // namespace shaders
