/*
 * Splits a colour into its part along the grey direction and the rest, then turns the rest with
 * cosine and sine while alpha passes through.
 */
#include "shaders/HueShift.hpp"

namespace shaders {

namespace {

// After the base's fragment header.
const char* const kHueShiftFragment = R"(uniform float colorShift;
uniform float uTime;
void main(void) {
  vec4 c = texture2D(bitmap, openfl_TextureCoordv);
  const vec3 k = vec3(0.55735, 0.55735, 0.55735);
  vec3 p = k * dot(k, c.rgb);
  vec3 u = c.rgb - p;
  vec3 v = cross(k, u);
  float theta = colorShift * 6.2832;
  vec3 rgb = u * cos(theta) + v * sin(theta) + p;
  gl_FragColor = vec4(rgb, c.a);
}
)";

}  // namespace

HueShift::HueShift(double colorShift)
    : GraphicsShader("", GraphicsShader::fragmentHeader() + kHueShiftFragment),
      colorShift(get_data().getFloat("colorShift")),
      uTime(get_data().getFloat("uTime")) {
  // The default 0.5 makes theta about 3.1416, which reverses the part off the grey axis.
  get_data().setValue("colorShift", {colorShift});
}

}  // namespace shaders
