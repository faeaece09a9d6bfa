#pragma once
#include "platform/display/Shader.hpp"
#include "shaders/Fields.hpp"

namespace shaders {

// A 3 x 3 Gaussian whose step is 1 / `textureSize` of the image each way, whatever the image's real size.
class Blur : public platform::display::GraphicsShader {
 public:
  explicit Blur(double textureSize = 256);

  FloatField uTime;
  FloatField textureSize;
};

}  // namespace shaders
