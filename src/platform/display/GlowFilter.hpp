#pragma once
#include <cstdint>
#include <memory>

#include "platform/display/BitmapFilter.hpp"

namespace platform::display {

// A blurred, tinted copy of the object's alpha drawn around it (a drop shadow without offset).
// `inner` glows inside the edges instead; `knockout` leaves only the glow.
class GlowFilter : public BitmapFilter {
 public:
  explicit GlowFilter(std::uint32_t color = 0xFF0000, double alpha = 1, double blurX = 6, double blurY = 6,
                      double strength = 2, int quality = 1, bool inner = false, bool knockout = false);
  std::shared_ptr<BitmapFilter> clone() const override;

  std::uint32_t get_color() const { return color_; }
  void set_color(std::uint32_t v) { color_ = v & 0xFFFFFFu; }
  double get_alpha() const { return alpha_; }
  void set_alpha(double v);
  double get_blurX() const { return blurX_; }
  void set_blurX(double v);
  double get_blurY() const { return blurY_; }
  void set_blurY(double v);
  double get_strength() const { return strength_; }
  void set_strength(double v);
  int get_quality() const { return quality_; }
  void set_quality(int v);
  bool get_inner() const { return inner_; }
  void set_inner(bool v) { inner_ = v; }
  bool get_knockout() const { return knockout_; }
  void set_knockout(bool v) { knockout_ = v; }

 private:
  std::uint32_t color_;
  double alpha_;
  double blurX_;
  double blurY_;
  double strength_;
  int quality_;
  bool inner_;
  bool knockout_;
};

}  // namespace platform::display
