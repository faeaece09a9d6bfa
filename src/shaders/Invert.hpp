#pragma once
#include "shaders/GraphicsShader.hpp"

namespace shaders {

// The colour negative, on premultiplied colour: transparent stays transparent.
class Invert : public GraphicsShader {
 public:
  Invert();

  FloatField uTime;
};

}  // namespace shaders
