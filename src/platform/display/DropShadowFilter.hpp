#pragma once
#include <cstdint>
#include <memory>

#include "platform/display/BitmapFilter.hpp"

namespace platform::display {

// A blurred, tinted copy of the object's alpha, offset by `distance` pixels towards `angle` degrees
// (0 = right, 90 = down), drawn under the object. `strength` multiplies the shadow's opacity;
// `inner` puts the shadow inside the object's edges instead; `knockout` leaves only the shadow where
// the object is not (inner: only the inner shadow); `hideObject` draws the shadow alone.
class DropShadowFilter : public BitmapFilter {
 public:
  explicit DropShadowFilter(double distance = 4, double angle = 45, std::uint32_t color = 0, double alpha = 1,
                            double blurX = 4, double blurY = 4, double strength = 1, int quality = 1,
                            bool inner = false, bool knockout = false, bool hideObject = false);
  std::shared_ptr<BitmapFilter> clone() const override;

  double get_distance() const { return distance_; }
  void set_distance(double v);
  double get_angle() const { return angle_; }
  void set_angle(double v);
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
  bool get_hideObject() const { return hideObject_; }
  void set_hideObject(bool v) { hideObject_ = v; }

 private:
  double distance_;
  double angle_;
  std::uint32_t color_;
  double alpha_;
  double blurX_;
  double blurY_;
  double strength_;
  int quality_;
  bool inner_;
  bool knockout_;
  bool hideObject_;
};

}  // namespace platform::display
