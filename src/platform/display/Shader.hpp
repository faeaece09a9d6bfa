#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "platform/display/ShaderData.hpp"

namespace platform::display {

// A GPU program made of a vertex and a fragment text in the GLES2 dialect (attribute, varying,
// gl_FragColor, texture2D, precision statements), plus its parameter table `data`.
//
// The texts may use `#pragma header` and `#pragma body`, which stand for the frame's own declarations
// and its standard per-vertex / per-fragment code. An empty text is replaced by the frame's default.
// The platform fills the inputs it knows: the attributes `openfl_Position`, `openfl_TextureCoord`,
// `openfl_Alpha`, `openfl_ColorMultiplier`, `openfl_ColorOffset` and the uniforms `openfl_Matrix`,
// `openfl_TextureSize`, `openfl_HasColorTransform` and the drawn image's sampler (`bitmap`, or
// `openfl_Texture`). Everything else comes from the table.
class Shader {
 public:
  // Which declarations the pragmas and the default texts use: the graphics frame samples `bitmap`,
  // the display-object frame samples `openfl_Texture`.
  enum class Frame { GRAPHICS, DISPLAY_OBJECT };

  explicit Shader(std::string vertexSource = "", std::string fragmentSource = "");
  virtual ~Shader();
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  const std::string& get_glVertexSource() const { return vertexSource_; }
  const std::string& get_glFragmentSource() const { return fragmentSource_; }
  // Setting a text rebuilds the parameter table (values set before are dropped).
  void set_glVertexSource(const std::string& text);
  void set_glFragmentSource(const std::string& text);

  ShaderData& get_data() { return data_; }
  const ShaderData& get_data() const { return data_; }

  // The texts the GPU gets, before the desktop translation: pragmas expanded, defaults filled in.
  const std::string& expandedVertexSource() const { return expandedVertex_; }
  const std::string& expandedFragmentSource() const { return expandedFragment_; }
  Frame get_frame() const { return frame_; }
  // The sampler the platform fills with the drawn image: "bitmap" or "openfl_Texture" when the texts
  // declare one of them (the frame's own first), else empty.
  const std::string& sourceSamplerName() const { return sourceSampler_; }

  // Never reused by another shader; a renderer keys compiled programs by it.
  std::uint64_t get_id() const { return id_; }
  // Changes whenever a text changes.
  std::uint64_t get_version() const { return version_; }

  // The frame texts (also what `#pragma header` / `#pragma body` expand to).
  static const std::string& frameVertexHeader(Frame frame);
  static const std::string& frameVertexBody(Frame frame);
  static const std::string& frameFragmentHeader(Frame frame);
  static const std::string& frameFragmentBody(Frame frame);
  static std::string defaultVertexSource(Frame frame);
  static std::string defaultFragmentSource(Frame frame);

 protected:
  Shader(Frame frame, std::string vertexSource, std::string fragmentSource);

 private:
  void rebuild();

  Frame frame_ = Frame::GRAPHICS;
  std::string vertexSource_;
  std::string fragmentSource_;
  std::string expandedVertex_;
  std::string expandedFragment_;
  std::string sourceSampler_;
  ShaderData data_;
  std::uint64_t id_;
  std::uint64_t version_ = 0;
};

// The graphics frame: `#pragma header` declares the sampler `bitmap`.
class GraphicsShader : public Shader {
 public:
  explicit GraphicsShader(std::string vertexSource = "", std::string fragmentSource = "")
      : Shader(Frame::GRAPHICS, std::move(vertexSource), std::move(fragmentSource)) {}
};

// The display-object frame: `#pragma header` declares the sampler `openfl_Texture`.
class DisplayObjectShader : public Shader {
 public:
  explicit DisplayObjectShader(std::string vertexSource = "", std::string fragmentSource = "")
      : Shader(Frame::DISPLAY_OBJECT, std::move(vertexSource), std::move(fragmentSource)) {}
};

using ShaderPtr = std::shared_ptr<Shader>;

}  // namespace platform::display
