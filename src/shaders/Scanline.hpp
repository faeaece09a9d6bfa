#pragma once
#include "platform/display/Shader.hpp"
#include "shaders/Fields.hpp"

namespace shaders {

// A curved old screen with dark scan lines.
class Scanline : public platform::display::GraphicsShader {
 public:
  // `scanlines`: dark lines over the image height; `curve`: the smaller, the more the screen bends.
  explicit Scanline(double scanlines = 100, double curve = 6);

  FloatField uTime;
  FloatField scanlines;
  FloatField curve;
};

}  // namespace shaders
