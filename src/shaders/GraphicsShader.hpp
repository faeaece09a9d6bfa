#pragma once
// The screen effects' own shader base: the platform's graphics frame with its alpha and colour-transform
// inputs renamed, so the platform never feeds them and an effect ignores the drawn object's alpha and tint.
#include <string>

#include "platform/display/Shader.hpp"
#include "shaders/Fields.hpp"

namespace shaders {

class GraphicsShader : public platform::display::Shader {
 public:
  GraphicsShader() : GraphicsShader("", "") {}

  // The base's vertex and fragment texts.
  static const std::string& baseVertexSource();
  static const std::string& baseFragmentSource();
  // What every effect's fragment text on this base starts with: the varyings, the colour-transform flag,
  // the source size and the source image.
  static const std::string& fragmentHeader();

  FloatField triangle_Alpha;
  FloatField triangle_ColorMultiplier;
  FloatField triangle_ColorOffset;
  FloatField openfl_Position;
  FloatField openfl_TextureCoord;
  FloatField openfl_Matrix;
  BoolField triangle_HasColorTransform;
  FloatField openfl_TextureSize;
  InputField bitmap;

 protected:
  // An effect hands in its texts; an empty one is replaced by the base's.
  GraphicsShader(std::string vertexSource, std::string fragmentSource);
};

}  // namespace shaders
