#pragma once
#include "shaders/GraphicsShader.hpp"

namespace shaders {

// Brightness, contrast and saturation; the alpha is kept.
class Calibration : public GraphicsShader {
 public:
  explicit Calibration(double brightness = 0.15, double contrast = 1.2, double saturation = 1.5);

  FloatField brightness;
  FloatField contrast;
  FloatField saturation;
  FloatField uTime;
};

}  // namespace shaders
