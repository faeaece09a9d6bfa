#pragma once
#include "shaders/GraphicsShader.hpp"

namespace shaders {

// Opaque white where the luminance reaches `thresh`, transparent below it.
class Threshold : public GraphicsShader {
 public:
  explicit Threshold(double thresh = 0.5);

  FloatField thresh;
  FloatField uTime;
};

}  // namespace shaders
