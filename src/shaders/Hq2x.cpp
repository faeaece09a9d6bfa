/*
 * Averages nine texture reads with equal weight, alpha included; a single white pixel on black
 * becomes a 3 x 3 patch of one ninth the brightness.
 */
#include "shaders/Hq2x.hpp"

namespace shaders {

namespace {

const std::string kHq2xFragment = R"(#pragma header
uniform float uTime;
void main(void) {
  float x = 1.0 / openfl_TextureSize.x;
  float y = 1.0 / openfl_TextureSize.y;
  vec4 sum = vec4(0.0);
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      sum += texture2D(bitmap, openfl_TextureCoordv + vec2(float(i) * x, float(j) * y));
    }
  }
  gl_FragColor = sum / 9.0;
}
)";

}  // namespace

Hq2x::Hq2x() : GraphicsShader("", kHq2xFragment), uTime(get_data().getFloat("uTime")) {}

}  // namespace shaders
