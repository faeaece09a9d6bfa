#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace platform::display {

// The GLSL type of a declared shader input.
enum class ShaderParameterType {
  BOOL, BOOL2, BOOL3, BOOL4,
  INT, INT2, INT3, INT4,
  FLOAT, FLOAT2, FLOAT3, FLOAT4,
  MATRIX2X2, MATRIX3X3, MATRIX4X4,
  SAMPLER2D, SAMPLERCUBE,
};

// Components of one element of the type (vec3 3, mat4 16, a sampler 1).
int shaderParameterComponents(ShaderParameterType type);
// The GLSL spelling: "vec2", "bool", "mat4", "sampler2D" …
const char* shaderParameterTypeName(ShaderParameterType type);

// One entry of a shader's parameter table: an attribute or a uniform declared in its texts.
class ShaderField {
 public:
  ShaderField(std::string name, int index, ShaderParameterType type, bool isUniform, int arrayLength)
      : name_(std::move(name)), index_(index), type_(type), isUniform_(isUniform), arrayLength_(arrayLength) {}
  virtual ~ShaderField() = default;

  const std::string& get_name() const { return name_; }
  // Position in the table (declaration order).
  int get_index() const { return index_; }
  ShaderParameterType get_type() const { return type_; }
  // False for a vertex attribute.
  bool get_isUniform() const { return isUniform_; }
  // N for a declaration `name[N]`, else 1.
  int get_arrayLength() const { return arrayLength_; }
  // Components of the whole declaration: type components × array length.
  std::size_t componentCount() const {
    return std::size_t(shaderParameterComponents(type_)) * std::size_t(arrayLength_);
  }

 private:
  std::string name_;
  int index_;
  ShaderParameterType type_;
  bool isUniform_;
  int arrayLength_;
};

// A numeric or boolean input; its value is read as numbers when drawing.
class ShaderParameterBase : public ShaderField {
 public:
  using ShaderField::ShaderField;
  // Component i of the value as a number; an unset or short value reads 0 there.
  virtual double componentAt(std::size_t i) const = 0;
  // Bumped on every assignment, so a renderer can skip unchanged uploads.
  unsigned get_version() const { return version_; }

 protected:
  unsigned version_ = 0;
};

// `value` holds one element per component (float 1, vec2 2, mat4 16, bool 1 …); it stays empty until
// set. T is double for float/vector/matrix types, bool for bool types, int for int types.
template <typename T>
class ShaderParameter : public ShaderParameterBase {
 public:
  using ShaderParameterBase::ShaderParameterBase;

  const std::vector<T>& get_value() const { return value_; }
  // A new array replaces the old one; used from the next draw.
  void set_value(std::vector<T> v) {
    value_ = std::move(v);
    ++version_;
  }
  bool isSet() const { return !value_.empty(); }

  double componentAt(std::size_t i) const override {
    return i < value_.size() ? static_cast<double>(value_[i]) : 0.0;
  }

 private:
  std::vector<T> value_;
};

}  // namespace platform::display
