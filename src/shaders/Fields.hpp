#pragma once
// The kinds of field an effect keeps for its parameters: each is the very entry of its parameter table.
#include <memory>

#include "platform/display/ShaderInput.hpp"
#include "platform/display/ShaderParameter.hpp"

namespace shaders {

using FloatField = std::shared_ptr<platform::display::ShaderParameter<double>>;
using BoolField = std::shared_ptr<platform::display::ShaderParameter<bool>>;
using InputField = std::shared_ptr<platform::display::ShaderInput>;

}  // namespace shaders
