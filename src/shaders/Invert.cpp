/*
 * Takes each channel from 1 and multiplies by alpha: an opaque 0.2 becomes 0.8, and alpha 0 gives
 * 0 whatever the colour.
 */
#include "shaders/Invert.hpp"

namespace shaders {

namespace {

// After the base's fragment header.
const char* const kInvertFragment = R"(uniform float uTime;
void main(void) {
  vec4 c = texture2D(bitmap, openfl_TextureCoordv);
  gl_FragColor = vec4((1.0 - c.r) * c.a, (1.0 - c.g) * c.a, (1.0 - c.b) * c.a, c.a);
}
)";

}  // namespace

Invert::Invert()
    : GraphicsShader("", GraphicsShader::fragmentHeader() + kInvertFragment), uTime(get_data().getFloat("uTime")) {}

}  // namespace shaders
