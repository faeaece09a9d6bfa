/*
 * Holds the blur settings and the limits shared by blur-based filters; constructor and setters
 * clamp alike, so stored values are always in range.
 */
#include "platform/display/BlurFilter.hpp"

#include <algorithm>
#include <cmath>

#include "platform/render/FilterRenderer.hpp"

namespace platform::display {

// NaN is tested first because std::clamp would return it unchanged: all its comparisons with NaN
// are false.
double clampFilterBlur(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 255.0); }
int clampFilterQuality(int v) { return std::clamp(v, 0, 15); }
double clampFilterStrength(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 255.0); }
double clampFilterAlpha(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

BlurFilter::BlurFilter(double blurX, double blurY, int quality)
    : blurX_(clampFilterBlur(blurX)), blurY_(clampFilterBlur(blurY)), quality_(clampFilterQuality(quality)) {
  // Runs for every filter built, clones included, so install() has to bear repeated calls.
  render::FilterRenderer::install();
}

std::shared_ptr<BitmapFilter> BlurFilter::clone() const {
  return std::make_shared<BlurFilter>(blurX_, blurY_, quality_);
}

void BlurFilter::set_blurX(double v) { blurX_ = clampFilterBlur(v); }
void BlurFilter::set_blurY(double v) { blurY_ = clampFilterBlur(v); }
void BlurFilter::set_quality(int v) { quality_ = clampFilterQuality(v); }

}  // namespace platform::display
