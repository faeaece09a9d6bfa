/*
 * Bends the texture position outwards from the middle, then darkens the colour read there by a
 * sine of the bent height, so the lines curve with the picture.
 */
#include "shaders/Scanline.hpp"

namespace shaders {

namespace {

const std::string kScanlineFragment = R"(#pragma header
uniform float uTime;
uniform float scanlines;
uniform float curve;
vec2 uv_curve(vec2 uv) {
  uv = (uv - 0.5) * 2.0;
  uv.x *= 1.0 + pow(abs(uv.y) / curve, 2.0);
  uv.y *= 1.0 + pow(abs(uv.x) / curve, 2.0);
  uv /= 2.0;
  return uv + 0.5;
}
void main(void) {
  vec2 q = uv_curve(openfl_TextureCoordv);
  vec4 c = texture2D(bitmap, q);
  if (c.a == 0.0) {
    gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
  } else {
    float s = sin(q.y * scanlines * 3.14159 * 2.0);
    s = (s * 0.5 + 0.5) * 0.9 + 0.1;
    float f = pow(s, 0.25);
    gl_FragColor = vec4(c.r * f, c.g * f, c.b * f, c.a);
  }
}
)";

}  // namespace

Scanline::Scanline(double scanlines, double curve)
    : GraphicsShader("", kScanlineFragment), uTime(get_data().getFloat("uTime")),
      scanlines(get_data().getFloat("scanlines")), curve(get_data().getFloat("curve")) {
  auto& data = get_data();
  // The sine is squeezed into 0.1 to 1 and its fourth root taken, so the darkest line keeps about
  // 56 percent.
  data.setValue("scanlines", {scanlines});
  // A divisor, so it must not be zero: 6 stretches x by 1/36 at the top and bottom edges.
  data.setValue("curve", {curve});
}

}  // namespace shaders
