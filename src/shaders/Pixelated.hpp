#pragma once
#include "shaders/GraphicsShader.hpp"

namespace shaders {

// A square mosaic; a larger `pixelization` makes finer cells.
class Pixelated : public GraphicsShader {
 public:
  explicit Pixelated(double pixelization = 2048);

  FloatField pixelization;
  FloatField uTime;
};

}  // namespace shaders
