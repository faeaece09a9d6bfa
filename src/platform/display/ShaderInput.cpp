/*
 * Reads the input image's size here because the header only forward-declares BitmapData.
 */
#include "platform/display/ShaderInput.hpp"

#include "platform/display/BitmapData.hpp"

namespace platform::display {

int ShaderInput::get_width() const { return input_ ? input_->get_width() : 0; }
int ShaderInput::get_height() const { return input_ ? input_->get_height() : 0; }

}  // namespace platform::display
