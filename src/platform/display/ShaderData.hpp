#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/ShaderInput.hpp"
#include "platform/display/ShaderParameter.hpp"

namespace platform::display {

// A shader's parameter table: one entry per `attribute` and `uniform` declared in its two texts,
// under the declared name. Order: the vertex text's attributes, then its uniforms, then the
// fragment text's uniforms not yet present. A sampler gives a ShaderInput; a bool type a
// ShaderParameter<bool>; an int type a ShaderParameter<int>; any other type a ShaderParameter<double>.
class ShaderData {
 public:
  ShaderData() = default;
  // Scans the two texts (GLES2 dialect, already expanded) for their declarations.
  static ShaderData fromTexts(std::string_view vertexText, std::string_view fragmentText);

  const std::vector<std::shared_ptr<ShaderField>>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool has(std::string_view name) const { return get(name) != nullptr; }
  // Null when no entry has the name.
  std::shared_ptr<ShaderField> get(std::string_view name) const;
  std::vector<std::string> names() const;

  // The entry of that name and kind, or null.
  template <typename T>
  std::shared_ptr<ShaderParameter<T>> parameter(std::string_view name) const {
    return std::dynamic_pointer_cast<ShaderParameter<T>>(get(name));
  }
  std::shared_ptr<ShaderParameter<double>> getFloat(std::string_view name) const { return parameter<double>(name); }
  std::shared_ptr<ShaderParameter<bool>> getBool(std::string_view name) const { return parameter<bool>(name); }
  std::shared_ptr<ShaderParameter<int>> getInt(std::string_view name) const { return parameter<int>(name); }
  std::shared_ptr<ShaderInput> getInput(std::string_view name) const {
    return std::dynamic_pointer_cast<ShaderInput>(get(name));
  }

  // Assigns a new value array to the named parameter, converting numbers to the parameter's kind
  // (non-zero is true for a bool type). False, with a trace, when there is no such parameter.
  bool setValue(std::string_view name, const std::vector<double>& value);
  // The value as numbers (booleans 0/1); empty when unset or when there is no such parameter.
  std::vector<double> getValue(std::string_view name) const;

 private:
  void add(std::shared_ptr<ShaderField> f) { entries_.push_back(std::move(f)); }
  std::vector<std::shared_ptr<ShaderField>> entries_;
};

}  // namespace platform::display
