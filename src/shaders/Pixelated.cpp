/*
 * Rounds the texture position down to a cell's corner, so the whole cell shows the colour read
 * there.
 */
#include "shaders/Pixelated.hpp"

namespace shaders {

namespace {

// After the base's fragment header.
const char* const kPixelatedFragment = R"(uniform float pixelization;
uniform float uTime;
void main(void) {
  float dx = 15.0 * (1.0 / pixelization);
  float dy = 10.0 * (1.0 / pixelization);
  vec2 coord = vec2(dx * floor(openfl_TextureCoordv.x / dx), dy * floor(openfl_TextureCoordv.y / dy));
  gl_FragColor = texture2D(bitmap, coord);
}
)";

}  // namespace

Pixelated::Pixelated(double pixelization)
    : GraphicsShader("", GraphicsShader::fragmentHeader() + kPixelatedFragment),
      pixelization(get_data().getFloat("pixelization")),
      uTime(get_data().getFloat("uTime")) {
  // 2048 makes cells 15/2048 wide and 10/2048 high, about 137 by 205 over the image. It is a
  // divisor, so it must not be zero.
  get_data().setValue("pixelization", {pixelization});
}

}  // namespace shaders
