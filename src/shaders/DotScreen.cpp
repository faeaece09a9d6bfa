/*
 * Draws rotated dots by adding a product of two sines to the picture's stretched mean grey. The
 * constructor hands the text to the base first, then looks up each parameter by name and stores
 * the starting values.
 */
#include "shaders/DotScreen.hpp"

namespace shaders {

namespace {

// After the base's fragment header.
const char* const kDotScreenFragment = R"(uniform vec2 center;
uniform float angle;
uniform float scale;
uniform vec2 texSize;
uniform float uTime;
float pattern() {
  float sn = sin(angle);
  float cs = cos(angle);
  vec2 tex = openfl_TextureCoordv * texSize - center;
  vec2 point = vec2(cs * tex.x - sn * tex.y, sn * tex.x + cs * tex.y) * scale;
  return (sin(point.x) * sin(point.y)) * 4.0;
}
void main(void) {
  vec4 color = texture2D(bitmap, openfl_TextureCoordv);
  float average = (color.r + color.g + color.b) / 3.0;
  gl_FragColor = vec4(vec3(average * 10.0 - 5.0 + pattern()), color.a);
}
)";

constexpr double kPi = 3.141592653589793;

}  // namespace

DotScreen::DotScreen(double s, double angle)
    : GraphicsShader("", GraphicsShader::fragmentHeader() + kDotScreenFragment),
      center(get_data().getFloat("center")),
      angle(get_data().getFloat("angle")),
      scale(get_data().getFloat("scale")),
      texSize(get_data().getFloat("texSize")),
      uTime(get_data().getFloat("uTime")) {
  auto& data = get_data();
  // A sine changes sign every pi, so the default 3 gives about 1.047 and a sign change every 3 of
  // the 400 units across the image. `s` is a divisor and must not be zero.
  data.setValue("scale", {kPi / s});
  data.setValue("angle", {angle});
  data.setValue("center", {0, 0});
  // A fixed pattern size, whatever the view: the dots keep their look on any screen.
  data.setValue("texSize", {400, 400});
}

}  // namespace shaders
