#pragma once
#include "platform/display/Shader.hpp"
#include "shaders/Fields.hpp"

namespace shaders {

// The mean of each pixel's 3 x 3 neighbourhood, one source pixel apart.
class Hq2x : public platform::display::GraphicsShader {
 public:
  Hq2x();

  FloatField uTime;
};

}  // namespace shaders
