#pragma once
#include "shaders/GraphicsShader.hpp"

namespace shaders {

// Film grain and scan lines, changing with uTime; optionally in grey.
class FilmShader : public GraphicsShader {
 public:
  explicit FilmShader(double nIntensity = 0.5, double sIntensity = 0.3, double sCount = 400, double grayscale = 0);

  BoolField grayscale;
  FloatField nIntensity;
  FloatField sIntensity;
  FloatField sCount;
  FloatField uTime;
};

}  // namespace shaders
