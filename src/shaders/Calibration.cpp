#include "shaders/Calibration.hpp"

namespace shaders {

namespace {

// After the base's fragment header. Saturation, then contrast, then brightness; the offsets scale with the
// alpha, so a transparent pixel stays so.
const char* const kCalibrationFragment = R"(uniform float brightness;
uniform float contrast;
uniform float saturation;
uniform float uTime;
void main(void) {
  vec4 c = texture2D(bitmap, openfl_TextureCoordv);
  float l = 0.3086 * c.r + 0.6094 * c.g + 0.0820 * c.b;
  vec3 rgb = saturation * c.rgb + (1.0 - saturation) * l;
  float t = (1.0 - contrast) / 2.0;
  rgb = contrast * rgb + t * c.a;
  rgb = rgb + brightness * c.a;
  gl_FragColor = vec4(rgb, c.a);
}
)";

}  // namespace

Calibration::Calibration(double brightness, double contrast, double saturation)
    : GraphicsShader("", GraphicsShader::fragmentHeader() + kCalibrationFragment),
      brightness(get_data().getFloat("brightness")),
      contrast(get_data().getFloat("contrast")),
      saturation(get_data().getFloat("saturation")),
      uTime(get_data().getFloat("uTime")) {
  auto& data = get_data();
  data.setValue("brightness", {brightness});
  data.setValue("contrast", {contrast});
  data.setValue("saturation", {saturation});
}

}  // namespace shaders
