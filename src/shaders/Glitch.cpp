/*
 * Shifts horizontal bands of the picture by random amounts during random stretches of uTime, and
 * takes red and blue from either side meanwhile. The decision to shift is held for a whole step,
 * while a band's offset follows uTime itself and so can change within the step.
 */
#include "shaders/Glitch.hpp"

namespace shaders {

namespace {

// After the base's fragment header.
const char* const kGlitchFragment = R"(uniform float uTime;
uniform float shake_power;
uniform float shake_rate;
uniform float shake_speed;
uniform float shake_block_size;
uniform float shake_color_rate;
float random(float seed) {
  return fract(543.2543 * sin(dot(vec2(seed, seed), vec2(3525.46, -54.3415))));
}
void main(void) {
  // One decision for the whole picture per step of uTime * shake_speed.
  float enable_shift = float(random(floor(uTime * shake_speed)) < shake_rate);
  vec2 fixed_uv = openfl_TextureCoordv;
  fixed_uv.x += (random((floor(openfl_TextureCoordv.y * shake_block_size) / shake_block_size) + uTime) - 0.5)
                * shake_power * enable_shift;
  vec4 pixel_color = texture2D(bitmap, fixed_uv);
  if (shake_color_rate > 0.0) {
    pixel_color.r = mix(pixel_color.r, texture2D(bitmap, fixed_uv + vec2(shake_color_rate, 0.0)).r, enable_shift);
    pixel_color.b = mix(pixel_color.b, texture2D(bitmap, fixed_uv + vec2(-shake_color_rate, 0.0)).b, enable_shift);
  }
  gl_FragColor = pixel_color;
}
)";

}  // namespace

Glitch::Glitch(double shake_power, double shake_rate, double shake_speed, double shake_block_size,
               double shake_color_rate)
    : GraphicsShader("", GraphicsShader::fragmentHeader() + kGlitchFragment),
      uTime(get_data().getFloat("uTime")),
      shake_power(get_data().getFloat("shake_power")),
      shake_rate(get_data().getFloat("shake_rate")),
      shake_speed(get_data().getFloat("shake_speed")),
      shake_block_size(get_data().getFloat("shake_block_size")),
      shake_color_rate(get_data().getFloat("shake_color_rate")) {
  auto& data = get_data();
  // At 0 the shader's random function returns 0, which is below any positive shake_rate, so the
  // first step shifts.
  data.setValue("uTime", {0});
  // The offset is a random number less a half, times this: 0.03 moves a band by at most 0.015 of
  // the width either way.
  data.setValue("shake_power", {shake_power});
  data.setValue("shake_rate", {shake_rate});
  // At 5 a new decision falls every 0.2 of uTime.
  data.setValue("shake_speed", {shake_speed});
  data.setValue("shake_block_size", {shake_block_size});
  // At 0 or below the shader skips both extra texture reads.
  data.setValue("shake_color_rate", {shake_color_rate});
}

}  // namespace shaders
