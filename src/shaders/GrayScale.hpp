#pragma once
#include "platform/display/Shader.hpp"
#include "shaders/Fields.hpp"

namespace shaders {

// Grey from the mean of the channels, on the platform's display-object frame: the drawn object's alpha and
// colour transform apply, and its alpha a second time after the grey.
class GrayScale : public platform::display::DisplayObjectShader {
 public:
  GrayScale();

  FloatField uTime;
};

}  // namespace shaders
