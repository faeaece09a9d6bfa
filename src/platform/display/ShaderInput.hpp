#pragma once
#include <memory>

#include "platform/display/ShaderParameter.hpp"

namespace platform::display {

class BitmapData;

enum class ShaderInputFilter { NEAREST, LINEAR };
// How reads outside 0..1 resolve.
enum class ShaderInputWrap { CLAMP, REPEAT, CLAMP_U_REPEAT_V, REPEAT_U_CLAMP_V };

// A sampler declared in a shader's texts. The platform fills the drawn image's sampler (`bitmap` or
// `openfl_Texture`) itself; any other sampler reads `input`, and draws as transparent black without one.
// The filter and wrap settings apply to whichever image the sampler reads.
class ShaderInput : public ShaderField {
 public:
  using ShaderField::ShaderField;

  const std::shared_ptr<BitmapData>& get_input() const { return input_; }
  void set_input(std::shared_ptr<BitmapData> b) { input_ = std::move(b); }
  ShaderInputFilter get_filter() const { return filter_; }
  void set_filter(ShaderInputFilter f) { filter_ = f; }
  ShaderInputWrap get_wrap() const { return wrap_; }
  void set_wrap(ShaderInputWrap w) { wrap_ = w; }
  // Size of the input image (0 without one).
  int get_width() const;
  int get_height() const;

 private:
  std::shared_ptr<BitmapData> input_;
  ShaderInputFilter filter_ = ShaderInputFilter::NEAREST;
  ShaderInputWrap wrap_ = ShaderInputWrap::CLAMP;
};

}  // namespace platform::display
