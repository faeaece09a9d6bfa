/*
 * Builds a two-level mask from a weighted sum of red, green and blue compared with a uniform.
 */
#include "shaders/Threshold.hpp"

namespace shaders {

namespace {

// After the base's fragment header.
const char* const kThresholdFragment = R"(uniform float thresh;
uniform float uTime;
void main(void) {
  vec4 c = texture2D(bitmap, openfl_TextureCoordv);
  float m = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  if (m < thresh) {
    gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
  } else {
    gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0);
  }
}
)";

}  // namespace

Threshold::Threshold(double thresh)
    : GraphicsShader("", GraphicsShader::fragmentHeader() + kThresholdFragment),
      thresh(get_data().getFloat("thresh")),
      uTime(get_data().getFloat("uTime")) {
  // The bare name here is the constructor's parameter, which hides the field bound just above.
  get_data().setValue("thresh", {thresh});
}

}  // namespace shaders
