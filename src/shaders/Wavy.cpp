/*
 * Offsets each texture lookup equally in x and y by a sine of time and of the distance from the
 * texture's origin.
 */
#include "shaders/Wavy.hpp"

namespace shaders {

namespace {

// After the base's fragment header.
const char* const kWavyFragment = R"(uniform float uTime;
uniform float speed;
uniform float wavy;
uniform float depth;
void main(void) {
  float t = speed * uTime;
  float o = depth * sin(0.15 * t + length(openfl_TextureCoordv) * wavy);
  gl_FragColor = texture2D(bitmap, openfl_TextureCoordv + vec2(o, o));
}
)";

}  // namespace

Wavy::Wavy(double speed, double wavy, double depth)
    : GraphicsShader("", GraphicsShader::fragmentHeader() + kWavyFragment),
      uTime(get_data().getFloat("uTime")),
      speed(get_data().getFloat("speed")),
      wavy(get_data().getFloat("wavy")),
      depth(get_data().getFloat("depth")) {
  auto& data = get_data();
  data.setValue("speed", {speed});
  data.setValue("wavy", {wavy});
  // With a depth of 0.01 a lookup moves at most 0.01 in texture coordinates along each axis.
  data.setValue("depth", {depth});
}

}  // namespace shaders
