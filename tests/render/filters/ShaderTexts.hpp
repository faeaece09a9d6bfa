#pragma once
#include <string>

// The vertex text of the screen effects' own shader base: its alpha and colour inputs are not the
// platform's names, so the platform never feeds them.
inline const char* kOwnVertex = R"(
attribute float triangle_Alpha;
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

// The start of its fragment texts: the frame's inputs and the picture.
inline const std::string kOwnFragmentBase = R"(
#ifdef GL_ES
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
