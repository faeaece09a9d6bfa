#pragma once
#include "shaders/GraphicsShader.hpp"

namespace shaders {

// Now and then, driven by uTime, tears the picture sideways in horizontal bands and splits red from blue.
class Glitch : public GraphicsShader {
 public:
  explicit Glitch(double shake_power = 0.03, double shake_rate = 0.2, double shake_speed = 5,
                  double shake_block_size = 30, double shake_color_rate = 0.02);

  FloatField uTime;
  FloatField shake_power;
  FloatField shake_rate;
  FloatField shake_speed;
  FloatField shake_block_size;
  FloatField shake_color_rate;
};

}  // namespace shaders
