/*
 * Follows shader source text on its two ways: into a table of named parameters, and into desktop
 * GLSL. The ShaderData cases build shaders from a vertex and a fragment text, then read and write
 * the parameters found there through typed and by-name lookups. The ShaderText cases pass short
 * GLES snippets to translateShaderText and search the returned string for exact spellings, so even
 * spacing in the output matters. Nothing is drawn, and each case builds its own shaders, so the
 * cases need no order.
 */
#include <gtest/gtest.h>

#include "render/filters/ShaderTexts.hpp"
#include "platform/display/Shader.hpp"
#include "platform/render/ShaderProgram.hpp"
#include "platform/system/Trace.hpp"

using namespace platform::display;
using platform::render::ShaderStage;
using platform::render::translateShaderText;

namespace {

// The fragment text of the same base.
const std::string kFragment = kOwnFragmentBase + R"(uniform vec2 center;      // declared after the frame
uniform highp float angle, scale;
/* uniform float commentedOut; */
// uniform float alsoCommented;
uniform mat3 warp;
uniform float weights[3];
uniform float uTime;
vec4 pick(vec2 q) { return texture2D(bitmap, q); }
void main(void) {
  gl_FragColor = pick(openfl_TextureCoordv);
}
)";

}  // namespace

// The order is that of the declarations, vertex text first and fragment text after it. One
// statement can give several entries: "uniform highp float angle, scale" yields both names, with
// the precision word skipped. Varyings are no parameters, which is why openfl_TextureCoordv is
// missing although the fragment text reads it.
TEST(ShaderData, TableListsDeclarationsInOrderWithKinds) {
  Shader s(kOwnVertex, kFragment);
  const std::vector<std::string> expected = {
      "triangle_Alpha", "triangle_ColorMultiplier", "triangle_ColorOffset", "openfl_Position", "openfl_TextureCoord",
      "openfl_Matrix", "triangle_HasColorTransform", "openfl_TextureSize", "bitmap", "center", "angle", "scale",
      "warp", "weights", "uTime"};
  EXPECT_EQ(s.get_data().names(), expected);

  const auto& d = s.get_data();
  EXPECT_FALSE(d.get("openfl_Position")->get_isUniform());
  EXPECT_TRUE(d.get("openfl_Matrix")->get_isUniform());
  EXPECT_TRUE(d.getBool("triangle_HasColorTransform"));
  EXPECT_TRUE(d.getInput("bitmap"));
  EXPECT_EQ(s.sourceSamplerName(), "bitmap");
  // Asserted, not just expected, because the next line dereferences the result.
  ASSERT_TRUE(d.getFloat("openfl_Matrix"));
  // The component count is that of one element times the array length: 4x4 gives 16, vec2 gives 2,
  // mat3 gives 9, and float[3] gives 1 * 3 = 3.
  EXPECT_EQ(d.getFloat("openfl_Matrix")->componentCount(), 16u);
  EXPECT_EQ(d.getFloat("center")->componentCount(), 2u);
  EXPECT_EQ(d.getFloat("warp")->componentCount(), 9u);
  EXPECT_EQ(d.getFloat("weights")->get_arrayLength(), 3);
  EXPECT_EQ(d.getFloat("weights")->componentCount(), 3u);
  // The index is the zero-based place in the whole table, counting attributes and uniforms
  // together: eight names come before "bitmap".
  EXPECT_EQ(d.get("bitmap")->get_index(), 8);
  // Both kinds of comment have to be dropped before the scan for declarations, or these two would
  // appear as parameters.
  EXPECT_FALSE(d.has("commentedOut"));
  EXPECT_FALSE(d.has("alsoCommented"));
}

TEST(ShaderData, UnsetAndShortValuesReadAsZeros) {
  Shader s(kOwnVertex, kFragment);
  auto center = s.get_data().getFloat("center");
  auto uTime = s.get_data().getFloat("uTime");
  // componentAt gives 0 for an unset parameter as well as for a stored zero, so isSet is the way
  // to tell them apart.
  EXPECT_FALSE(uTime->isSet());
  EXPECT_EQ(uTime->componentAt(0), 0.0);

  center->set_value({0.25});
  EXPECT_EQ(center->componentAt(0), 0.25);
  EXPECT_EQ(center->componentAt(1), 0.0);  // short: the missing component is zero
  // An index past the end of a vec2 also reads as zero instead of failing.
  EXPECT_EQ(center->componentAt(7), 0.0);

  // Values by name convert to the parameter's kind; unknown names are refused with a trace.
  platform::system::TraceCapture cap;
  // The number 2 becomes true, as the parameter is a bool; the stored value is no longer the
  // number given.
  EXPECT_TRUE(s.get_data().setValue("triangle_HasColorTransform", {2}));
  EXPECT_EQ(s.get_data().getBool("triangle_HasColorTransform")->get_value(), std::vector<bool>{true});
  EXPECT_TRUE(s.get_data().setValue("uTime", {1.5}));
  EXPECT_EQ(s.get_data().getValue("uTime"), std::vector<double>{1.5});
  EXPECT_FALSE(s.get_data().setValue("nope", {1}));
  EXPECT_TRUE(cap.contains("nope"));
  // Reading an unknown name gives an empty vector, not a zero, so a caller can tell it from a real
  // value.
  EXPECT_TRUE(s.get_data().getValue("nope").empty());
}

// Values belong to the shader object, not to its source text: setting uTime on one leaves the
// other unset.
TEST(ShaderData, TwoShadersFromTheSameTextsAreIndependent) {
  Shader a(kOwnVertex, kFragment), b(kOwnVertex, kFragment);
  a.get_data().setValue("uTime", {3});
  EXPECT_FALSE(b.get_data().getFloat("uTime")->isSet());
  EXPECT_NE(a.get_id(), b.get_id());
}

TEST(ShaderData, PragmasAndDefaultsUseTheFrame) {
  // Only a fragment text: the frame's vertex text is used, and the header declares the frame's inputs.
  GraphicsShader g("", "#pragma header\nuniform float amount;\nvoid main(void) {\n#pragma body\n"
                       "gl_FragColor.rgb *= amount;\n}\n");
  EXPECT_EQ(g.sourceSamplerName(), "bitmap");
  const auto names = g.get_data().names();
  const std::vector<std::string> expected = {
      "openfl_Alpha", "openfl_ColorMultiplier", "openfl_ColorOffset", "openfl_Position", "openfl_TextureCoord",
      "openfl_Matrix", "openfl_HasColorTransform", "openfl_TextureSize", "bitmap", "amount"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(g.expandedFragmentSource().find("#pragma"), std::string::npos);

  DisplayObjectShader d;
  // The picture's sampler has another name in this frame, so code should ask sourceSamplerName
  // instead of assuming "bitmap".
  EXPECT_EQ(d.sourceSamplerName(), "openfl_Texture");
  EXPECT_TRUE(d.get_data().getInput("openfl_Texture"));

  // Changing a text rebuilds the table and the version.
  auto version = g.get_version();
  g.set_glFragmentSource("uniform sampler2D bitmap;\nuniform vec4 tint;\nvoid main(void) { gl_FragColor = tint; }");
  // Only a difference is promised here, not that versions grow.
  EXPECT_NE(g.get_version(), version);
  EXPECT_TRUE(g.get_data().has("tint"));
  EXPECT_FALSE(g.get_data().has("amount"));
}

TEST(ShaderText, GlesDialectBecomesDesktopCore) {
  const std::string vs = translateShaderText("#version 100\nattribute vec4 openfl_Position;\n"
                                             "varying vec2 v;\nvoid main(void) { gl_Position = openfl_Position; }\n",
                                             ShaderStage::VERTEX);
  // rfind with position 0 can match only at the very start, so this is a prefix test: the version
  // line must come first.
  EXPECT_EQ(vs.rfind("#version 330 core\n", 0), 0u);
  EXPECT_EQ(vs.find("#version 100"), std::string::npos);
  EXPECT_NE(vs.find("in vec4 openfl_Position;"), std::string::npos);
  EXPECT_NE(vs.find("out vec2 v;"), std::string::npos);
  EXPECT_EQ(vs.find("attribute"), std::string::npos);

  const std::string fs = translateShaderText(
      "#extension GL_OES_standard_derivatives : enable\nprecision mediump float;\n"
      "varying vec2 v;\nuniform sampler2D texture;\n"
      "void main(void) { gl_FragColor = texture2D(texture, v) + textureCube_like(); } // texture2D in a comment\n",
      ShaderStage::FRAGMENT);
  EXPECT_NE(fs.find("out vec4 openfl_FragColor;"), std::string::npos);
  EXPECT_NE(fs.find("in vec2 v;"), std::string::npos);
  // One string checks three rules: texture2D becomes texture, the sampler called "texture" is
  // renamed because it would hide the built-in function of that name, and textureCube_like stays
  // as it is because only whole identifiers are replaced.
  EXPECT_NE(fs.find("openfl_FragColor = texture(openfl_id_texture, v) + textureCube_like()"), std::string::npos);
  EXPECT_EQ(fs.find("precision"), std::string::npos);
  EXPECT_EQ(fs.find("GL_OES"), std::string::npos);
  EXPECT_NE(fs.find("// texture2D in a comment"), std::string::npos);  // comments untouched
  // Looking up a uniform in the translated program has to go through glslName, since the program
  // knows the sampler only by its new name.
  EXPECT_EQ(platform::render::glslName("texture"), "openfl_id_texture");
  EXPECT_EQ(platform::render::glslName("bitmap"), "bitmap");
}

TEST(ShaderText, ColourOffsetsAreScaledForTheDialect) {
  // The frame divides the offset attribute by 255; the renderer streams 0..1, so the attribute is
  // rebuilt as a global filled before the program's own main runs.
  const std::string vs = translateShaderText(Shader::defaultVertexSource(Shader::Frame::GRAPHICS), ShaderStage::VERTEX);
  // Both declarations stand on one line, so the rewrite adds no line. A streamed 0.5 becomes 127.5
  // in the global, and the frame's division by 255 brings it back to 0.5.
  EXPECT_NE(vs.find("in vec4 openfl_ColorOffsetUnit; vec4 openfl_ColorOffset;"), std::string::npos);
  EXPECT_NE(vs.find("void openfl_main(void)"), std::string::npos);
  // The assignment must come before the call, or the renamed main would read an unfilled global.
  EXPECT_NE(vs.find("openfl_ColorOffset = openfl_ColorOffsetUnit * 255.0; openfl_main();"), std::string::npos);
  // Without that attribute nothing is rewritten.
  const std::string plain = translateShaderText("attribute vec4 openfl_Position;\nvoid main(void) {}\n",
                                                ShaderStage::VERTEX);
  EXPECT_EQ(plain.find("openfl_main"), std::string::npos);
}

TEST(ShaderText, LinesKeepTheirNumbers) {
  const std::string src = "#version 100\n#extension GL_OES_standard_derivatives : enable\nprecision\nmediump float;\n"
                          "/* two\nlines */\nvarying vec2 v;\n";
  const std::string fs = translateShaderText(src, ShaderStage::FRAGMENT);
  const std::string body = fs.substr(fs.find("#line 1\n") + 8);
  // The source has seven line breaks. The removed version, extension and two-line precision
  // statements must leave theirs behind, so that a compiler message names the right source line.
  EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), std::count(src.begin(), src.end(), '\n'));
}
