#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/RenderSession.hpp"

namespace platform::display {
class Shader;
}

namespace platform::render {

struct ContextToken;

enum class ShaderStage { VERTEX, FRAGMENT };

// Rewrites a program text of the GLES2 dialect (attribute, varying, gl_FragColor, texture2D …) for
// desktop GLSL 3.30 core: the version line is replaced, GLES-only extension lines are dropped,
// names that are reserved on the desktop are renamed (see glslName), and the dialect's words become
// their desktop forms. Line numbers are kept, so compile logs point at the original lines.
// In the vertex stage the attribute `openfl_ColorOffset` is fed in 0..255 units, as the dialect's
// programs expect, although the renderer streams offsets in 0..1.
std::string translateShaderText(std::string_view text, ShaderStage stage);
// The name a declared input has in the translated text ("texture" is renamed, most keep theirs).
std::string glslName(std::string_view declaredName);

// A Shader compiled for the current GL context; draws batches of the session through it, filling
// the platform inputs and uploading the parameter table (unset or short values as zeros).
class ShaderProgram : public CustomProgram {
 public:
  ~ShaderProgram() override;
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  // The program of `shader` in the current context, compiled on first use and again after a text
  // changes; the textures of its image inputs are taken from the session. Null when the texts do
  // not compile or link (the log is traced once per text version): the shader then draws nothing.
  static std::shared_ptr<ShaderProgram> forShader(RenderSession& session,
                                                  const std::shared_ptr<display::Shader>& shader);

  bool use(const ProgramInputs& inputs) override;
  VertexAttributes attributes() const override { return attributes_; }
  unsigned id() const { return program_; }

  // Compiles and links two desktop GLSL texts in the current context. 0 on failure, with the
  // compile or link log traced under `label`.
  static unsigned compile(const std::string& vertexText, const std::string& fragmentText, const std::string& label);
  // Deletes a program made by compile() when its context is current; otherwise it goes with the context.
  static void release(unsigned program, const std::weak_ptr<ContextToken>& context);
  // The token of the current context (empty when none).
  static std::shared_ptr<ContextToken> currentContext();

 private:
  struct Slot;
  ShaderProgram();
  bool link(const display::Shader& shader);
  void stageInputs(RenderSession& session, const display::Shader& shader);

  unsigned program_ = 0;
  std::weak_ptr<display::Shader> shader_;
  std::weak_ptr<ContextToken> context_;
  VertexAttributes attributes_;
  int matrixLoc_ = -1;
  int textureSizeLoc_ = -1;
  int hasColorTransformLoc_ = -1;
  int sourceSamplerLoc_ = -1;
  std::vector<Slot> slots_;                // one per table entry the program reads from the table
  std::vector<TexturePtr> inputTextures_;  // per slot: the image of a sampler input
  TexturePtr blank_;                       // what a sampler without an image reads
};

}  // namespace platform::render
