/*
 * Holds the settings of a glow, with the constructor and the setters sharing the same clamps so
 * that both routes store the same value for the same input.
 */
#include "platform/display/GlowFilter.hpp"

#include "platform/display/BlurFilter.hpp"
#include "platform/render/FilterRenderer.hpp"

namespace platform::display {

GlowFilter::GlowFilter(std::uint32_t color, double alpha, double blurX, double blurY, double strength, int quality,
                       bool inner, bool knockout)
    : color_(color & 0xFFFFFFu), alpha_(clampFilterAlpha(alpha)), blurX_(clampFilterBlur(blurX)),
      blurY_(clampFilterBlur(blurY)), strength_(clampFilterStrength(strength)), quality_(clampFilterQuality(quality)),
      inner_(inner), knockout_(knockout) {
  // Constructing any glow filter, clones included, makes this call.
  render::FilterRenderer::install();
}

std::shared_ptr<BitmapFilter> GlowFilter::clone() const {
  // The copy is independent: a later setter call on either filter leaves the other as it was.
  return std::make_shared<GlowFilter>(color_, alpha_, blurX_, blurY_, strength_, quality_, inner_, knockout_);
}

void GlowFilter::set_alpha(double v) { alpha_ = clampFilterAlpha(v); }
void GlowFilter::set_blurX(double v) { blurX_ = clampFilterBlur(v); }
void GlowFilter::set_blurY(double v) { blurY_ = clampFilterBlur(v); }
void GlowFilter::set_strength(double v) { strength_ = clampFilterStrength(v); }
void GlowFilter::set_quality(int v) { quality_ = clampFilterQuality(v); }

}  // namespace platform::display
