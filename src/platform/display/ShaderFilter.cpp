/*
 * Holds a shader and four clamped margins for a filter, and counts changes in a version number.
 * Each setter ends in invalidate(), so a changed version means the filter must be drawn again.
 */
#include "platform/display/ShaderFilter.hpp"

#include <algorithm>

#include "platform/render/FilterRenderer.hpp"

namespace platform::display {

namespace {
// An extension is padding in pixels; a bad value must not make a huge off-screen image.
constexpr int kMaxExtension = 4096;
// Gives 0 for -5 and 4096 for 9000.
int clampExtension(int v) { return std::clamp(v, 0, kMaxExtension); }
}  // namespace

ShaderFilter::ShaderFilter(std::shared_ptr<Shader> shader) : shader_(std::move(shader)) {
  // Runs for every filter made, clones included, so install() has to bear repeated calls.
  render::FilterRenderer::install();
}

std::shared_ptr<BitmapFilter> ShaderFilter::clone() const {
  auto f = std::make_shared<ShaderFilter>(shader_);
  // The margins are copied directly, already clamped; the clone's version starts again at 0.
  f->bottom_ = bottom_;
  f->left_ = left_;
  f->right_ = right_;
  f->top_ = top_;
  return f;
}

void ShaderFilter::set_shader(std::shared_ptr<Shader> s) {
  shader_ = std::move(s);
  invalidate();
}
void ShaderFilter::set_bottomExtension(int v) { bottom_ = clampExtension(v); invalidate(); }
void ShaderFilter::set_leftExtension(int v) { left_ = clampExtension(v); invalidate(); }
void ShaderFilter::set_rightExtension(int v) { right_ = clampExtension(v); invalidate(); }
void ShaderFilter::set_topExtension(int v) { top_ = clampExtension(v); invalidate(); }

}  // namespace platform::display
