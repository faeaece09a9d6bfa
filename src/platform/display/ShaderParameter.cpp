/*
 * Maps each GLSL parameter type to its number of components and to its spelling.
 * ShaderField::componentCount() multiplies the first by the array length, so a vec3 array of 4 has
 * 12 components.
 */
#include "platform/display/ShaderParameter.hpp"

namespace platform::display {

int shaderParameterComponents(ShaderParameterType type) {
  switch (type) {
    case ShaderParameterType::BOOL2: case ShaderParameterType::INT2: case ShaderParameterType::FLOAT2: return 2;
    case ShaderParameterType::BOOL3: case ShaderParameterType::INT3: case ShaderParameterType::FLOAT3: return 3;
    case ShaderParameterType::BOOL4: case ShaderParameterType::INT4: case ShaderParameterType::FLOAT4: return 4;
    case ShaderParameterType::MATRIX2X2: return 4;
    case ShaderParameterType::MATRIX3X3: return 9;
    case ShaderParameterType::MATRIX4X4: return 16;
    // Covers the scalar types and both samplers. A new vector or matrix type needs its own case,
    // or it would count as 1.
    default: return 1;
  }
}

// Gives one spelling per type, so a parameter declared as mat2x2 is reported as mat2.
const char* shaderParameterTypeName(ShaderParameterType type) {
  switch (type) {
    case ShaderParameterType::BOOL: return "bool";
    case ShaderParameterType::BOOL2: return "bvec2";
    case ShaderParameterType::BOOL3: return "bvec3";
    case ShaderParameterType::BOOL4: return "bvec4";
    case ShaderParameterType::INT: return "int";
    case ShaderParameterType::INT2: return "ivec2";
    case ShaderParameterType::INT3: return "ivec3";
    case ShaderParameterType::INT4: return "ivec4";
    case ShaderParameterType::FLOAT: return "float";
    case ShaderParameterType::FLOAT2: return "vec2";
    case ShaderParameterType::FLOAT3: return "vec3";
    case ShaderParameterType::FLOAT4: return "vec4";
    case ShaderParameterType::MATRIX2X2: return "mat2";
    case ShaderParameterType::MATRIX3X3: return "mat3";
    case ShaderParameterType::MATRIX4X4: return "mat4";
    case ShaderParameterType::SAMPLER2D: return "sampler2D";
    case ShaderParameterType::SAMPLERCUBE: return "samplerCube";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "?";
}

}  // namespace platform::display
