/*
 * Builds a Gaussian blur effect from a fragment text and sets its step; dividing by the summed
 * weights keeps a flat area's colour unchanged.
 */
#include "shaders/Blur.hpp"

namespace shaders {

namespace {

// With sigma 5 the weights are nearly even: 1 in the middle, about 0.98 beside it and 0.96 at the
// corners, 8.76 in total.
const std::string kBlurFragment = R"(#pragma header
uniform float uTime;
uniform float textureSize;
float gauss(float k, float sigma) {
  return exp(-(k * k) / (2.0 * sigma * sigma));
}
void main(void) {
  float d = 1.0 / textureSize;
  const float sigma = 5.0;
  vec4 sum = vec4(0.0);
  float total = 0.0;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      float w = gauss(float(i), sigma) * gauss(float(j), sigma);
      sum += texture2D(bitmap, openfl_TextureCoordv + vec2(float(i) * d, float(j) * d)) * w;
      total += w;
    }
  }
  gl_FragColor = sum / total;
}
)";

}  // namespace

Blur::Blur(double textureSize)
    : GraphicsShader("", kBlurFragment), uTime(get_data().getFloat("uTime")),
      textureSize(get_data().getFloat("textureSize")) {
  get_data().setValue("textureSize", {textureSize});
}

}  // namespace shaders
