/*
 * Lets the platform's body colour the pixel, then replaces it with its mean grey: opaque (0.9,
 * 0.6, 0.3) becomes 0.6 when openfl_Alphav is 1.
 */
#include "shaders/GrayScale.hpp"

namespace shaders {

namespace {

const std::string kGrayScaleFragment = R"(#pragma header
uniform float uTime;
void main(void) {
  #pragma body
  float grey = (gl_FragColor.r + gl_FragColor.g + gl_FragColor.b) / 3.0;
  gl_FragColor = vec4(grey, grey, grey, gl_FragColor.a) * openfl_Alphav;
}
)";

}  // namespace

GrayScale::GrayScale() : DisplayObjectShader("", kGrayScaleFragment), uTime(get_data().getFloat("uTime")) {}

}  // namespace shaders
