/*
 * Holds the settings of a drop shadow; the constructor and the setters pass numbers through the
 * same clamps, so the stored values obey one set of limits whichever way they arrive.
 */
#include "platform/display/DropShadowFilter.hpp"

#include <cmath>

#include "platform/display/BlurFilter.hpp"
#include "platform/render/FilterRenderer.hpp"

namespace platform::display {

namespace {
// The offset is padding of the off-screen image; keep it finite and bounded.
double clampDistance(double v) { return std::isfinite(v) ? std::fmax(-4096.0, std::fmin(4096.0, v)) : 0.0; }
// Angles are not wrapped, so 405 stays 405; only NaN and the infinities become 0.
double finiteOr0(double v) { return std::isfinite(v) ? v : 0.0; }
}  // namespace

DropShadowFilter::DropShadowFilter(double distance, double angle, std::uint32_t color, double alpha, double blurX,
                                   double blurY, double strength, int quality, bool inner, bool knockout,
                                   bool hideObject)
    : distance_(clampDistance(distance)), angle_(finiteOr0(angle)), color_(color & 0xFFFFFFu),
      alpha_(clampFilterAlpha(alpha)), blurX_(clampFilterBlur(blurX)), blurY_(clampFilterBlur(blurY)),
      strength_(clampFilterStrength(strength)), quality_(clampFilterQuality(quality)), inner_(inner),
      knockout_(knockout), hideObject_(hideObject) {
  // Runs for clones too, since clone() goes through this constructor.
  render::FilterRenderer::install();
}

std::shared_ptr<BitmapFilter> DropShadowFilter::clone() const {
  // The stored distance, angle and colour pass through their limits again unchanged, as they are
  // already within them.
  return std::make_shared<DropShadowFilter>(distance_, angle_, color_, alpha_, blurX_, blurY_, strength_, quality_,
                                            inner_, knockout_, hideObject_);
}

// A distance of 5000 is stored as 4096, -5000 as -4096, and NaN or an infinity as 0.
void DropShadowFilter::set_distance(double v) { distance_ = clampDistance(v); }
void DropShadowFilter::set_angle(double v) { angle_ = finiteOr0(v); }
void DropShadowFilter::set_alpha(double v) { alpha_ = clampFilterAlpha(v); }
void DropShadowFilter::set_blurX(double v) { blurX_ = clampFilterBlur(v); }
void DropShadowFilter::set_blurY(double v) { blurY_ = clampFilterBlur(v); }
void DropShadowFilter::set_strength(double v) { strength_ = clampFilterStrength(v); }
void DropShadowFilter::set_quality(int v) { quality_ = clampFilterQuality(v); }

}  // namespace platform::display
