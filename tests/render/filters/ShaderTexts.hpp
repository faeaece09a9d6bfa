#pragma once
#include <string>

#include "shaders/GraphicsShader.hpp"

// The vertex text of the screen effects' own shader base: its alpha and colour inputs are not the
// platform's names, so the platform never feeds them.
inline const std::string kOwnVertex = shaders::GraphicsShader::baseVertexSource();

// The start of its fragment texts: the frame's inputs and the picture.
inline const std::string kOwnFragmentBase = shaders::GraphicsShader::fragmentHeader();
