#pragma once
#include <cstdint>
#include <memory>

#include "platform/display/BitmapFilter.hpp"
#include "platform/display/Shader.hpp"

namespace platform::display {

// Draws the filtered object through a shader: the object is rendered off-screen, then one quad with
// texture coordinates 0..1 over that image goes through the shader's program. The extensions widen
// the image (in pixels) on each side, for effects that draw beyond the object's own bounds.
class ShaderFilter : public BitmapFilter {
 public:
  explicit ShaderFilter(std::shared_ptr<Shader> shader = nullptr);

  // A clone shares the shader (its values are the shader's, not the filter's).
  std::shared_ptr<BitmapFilter> clone() const override;

  const std::shared_ptr<Shader>& get_shader() const { return shader_; }
  void set_shader(std::shared_ptr<Shader> s);
  int get_bottomExtension() const { return bottom_; }
  void set_bottomExtension(int v);
  int get_leftExtension() const { return left_; }
  void set_leftExtension(int v);
  int get_rightExtension() const { return right_; }
  void set_rightExtension(int v);
  int get_topExtension() const { return top_; }
  void set_topExtension(int v);

  // Asks for the filter to be drawn again (its shader's values may have changed).
  void invalidate() { ++version_; }
  std::uint64_t get_version() const { return version_; }

 private:
  std::shared_ptr<Shader> shader_;
  int bottom_ = 0;
  int left_ = 0;
  int right_ = 0;
  int top_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace platform::display
