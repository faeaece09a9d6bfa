#pragma once
#include "shaders/GraphicsShader.hpp"

namespace shaders {

// A mosaic of hexagons `scale` pixels across; `texSize` is the view size at construction.
class Hexagonate : public GraphicsShader {
 public:
  explicit Hexagonate(double scale = 5);

  FloatField center;
  FloatField texSize;
  FloatField scale;
  FloatField uTime;
};

}  // namespace shaders
