/*
 * Adds grain and tinted scan lines in proportion to the pixel's own colour, so black stays black,
 * then mixes the result with the original by nIntensity, clamped to 0 to 1. Fully transparent
 * pixels leave early.
 */
#include "shaders/FilmShader.hpp"

namespace shaders {

namespace {

// After the base's fragment header.
const char* const kFilmFragment = R"(uniform bool grayscale;
uniform float nIntensity;
uniform float sIntensity;
uniform float sCount;
uniform float uTime;
float rand(vec2 co) {
  return fract(sin(dot(co.xy, vec2(12.9898, 78.233))) * 43758.5453);
}
void main(void) {
  vec4 c = texture2D(bitmap, openfl_TextureCoordv);
  if (c.a == 0.0) {
    gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
    return;
  }
  float n = rand(openfl_TextureCoordv + uTime);
  vec3 result = c.rgb + c.rgb * clamp(0.1 + n, 0.0, 1.0);
  vec2 sc = vec2(sin(openfl_TextureCoordv.y * sCount), cos(openfl_TextureCoordv.y * sCount));
  result += c.rgb * vec3(sc.x, sc.y, sc.x) * sIntensity;
  result = c.rgb + clamp(nIntensity, 0.0, 1.0) * (result - c.rgb);
  if (grayscale) {
    result = vec3(result.r * 0.3 + result.g * 0.59 + result.b * 0.11);
  }
  gl_FragColor = vec4(result, c.a);
}
)";

}  // namespace

FilmShader::FilmShader(double nIntensity, double sIntensity, double sCount, double grayscale)
    : GraphicsShader("", GraphicsShader::fragmentHeader() + kFilmFragment),
      grayscale(get_data().getBool("grayscale")),
      nIntensity(get_data().getFloat("nIntensity")),
      sIntensity(get_data().getFloat("sIntensity")),
      sCount(get_data().getFloat("sCount")),
      uTime(get_data().getFloat("uTime")) {
  auto& data = get_data();
  // With the defaults, colour 0.4 and noise 0.5 give 0.64; a line at its peak adds 0.12 to red,
  // and the mix of 0.5 brings that 0.76 to 0.58.
  data.setValue("nIntensity", {nIntensity});
  data.setValue("sIntensity", {sIntensity});
  data.setValue("sCount", {sCount});
  // The argument is a number though the uniform is a bool; the default 0 keeps the colours.
  data.setValue("grayscale", {grayscale});
}

}  // namespace shaders
