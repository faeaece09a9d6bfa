/*
 * Supplies the vertex and fragment texts that effects start from, and fetches the parameters those
 * texts declare. An effect passes its own text or an empty one to the protected constructor;
 * orBase picks the text, Shader is built from it, and only then are the fields looked up by name.
 * The fields expect the names that fragmentHeader() declares, so an effect puts it in front of its
 * own main.
 */
#include "shaders/GraphicsShader.hpp"

#include <utility>

namespace shaders {

namespace {

// The multiplier and offset are written only when the flag is set, so a fragment text should read
// them only under the same flag. The offset arrives on a scale of 255: 51 becomes 0.2.
const char* const kBaseVertex = R"(attribute float triangle_Alpha;
attribute vec4 triangle_ColorMultiplier;
attribute vec4 triangle_ColorOffset;
attribute vec4 openfl_Position;
attribute vec2 openfl_TextureCoord;
varying float openfl_Alphav;
varying vec4 openfl_ColorMultiplierv;
varying vec4 openfl_ColorOffsetv;
varying vec2 openfl_TextureCoordv;
uniform mat4 openfl_Matrix;
uniform bool triangle_HasColorTransform;
void main(void) {
  openfl_Alphav = triangle_Alpha;
  openfl_TextureCoordv = openfl_TextureCoord;
  if (triangle_HasColorTransform) {
    openfl_ColorMultiplierv = triangle_ColorMultiplier;
    openfl_ColorOffsetv = triangle_ColorOffset / 255.0;
  }
  gl_Position = openfl_Matrix * openfl_Position;
}
)";

// OpenGL ES gives fragment floats no default precision, so one is set before the first float.
const char* const kFragmentHeader = R"(#ifdef GL_ES
precision mediump float;
#endif
varying float openfl_Alphav;
varying vec4 openfl_ColorMultiplierv;
varying vec4 openfl_ColorOffsetv;
varying vec2 openfl_TextureCoordv;
uniform bool triangle_HasColorTransform;
uniform vec2 openfl_TextureSize;
uniform sampler2D bitmap;
)";

const char* const kBaseFragmentMain = R"(void main(void) {
  vec4 color = texture2D(bitmap, openfl_TextureCoordv);
  if (color.a == 0.0) {
    gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
  } else if (triangle_HasColorTransform) {
    color = vec4(color.rgb / color.a, color.a);
    color = clamp(openfl_ColorOffsetv + color * openfl_ColorMultiplierv, 0.0, 1.0);
    if (color.a > 0.0) {
      gl_FragColor = vec4(color.rgb * color.a * openfl_Alphav, color.a * openfl_Alphav);
    } else {
      gl_FragColor = vec4(0.0, 0.0, 0.0, 0.0);
    }
  } else {
    gl_FragColor = color * openfl_Alphav;
  }
}
)";

std::string orBase(std::string text, const std::string& base) { return text.empty() ? base : std::move(text); }

}  // namespace

// Function statics: effects and tests may ask for the texts while other statics are being made.
const std::string& GraphicsShader::baseVertexSource() {
  static const std::string text = kBaseVertex;
  return text;
}
const std::string& GraphicsShader::baseFragmentSource() {
  static const std::string text = fragmentHeader() + kBaseFragmentMain;
  return text;
}
const std::string& GraphicsShader::fragmentHeader() {
  static const std::string text = kFragmentHeader;
  return text;
}

GraphicsShader::GraphicsShader(std::string vertexSource, std::string fragmentSource)
    : Shader(orBase(std::move(vertexSource), baseVertexSource()),
             orBase(std::move(fragmentSource), baseFragmentSource())),
      triangle_Alpha(get_data().getFloat("triangle_Alpha")),
      triangle_ColorMultiplier(get_data().getFloat("triangle_ColorMultiplier")),
      triangle_ColorOffset(get_data().getFloat("triangle_ColorOffset")),
      openfl_Position(get_data().getFloat("openfl_Position")),
      openfl_TextureCoord(get_data().getFloat("openfl_TextureCoord")),
      openfl_Matrix(get_data().getFloat("openfl_Matrix")),
      triangle_HasColorTransform(get_data().getBool("triangle_HasColorTransform")),
      openfl_TextureSize(get_data().getFloat("openfl_TextureSize")),
      bitmap(get_data().getInput("bitmap")) {}

}  // namespace shaders
