#pragma once
// The slider inside a scroll bar: its thumb is as long as the visible share of the content (never shorter
// than the bar is thick), and a press on its track moves the value by one page.
#include <cstdint>
#include <memory>

#include "widgets/components/Slider.hpp"

namespace com::corvix::components {

class ScrollSlider : public Slider {
 public:
  static std::shared_ptr<ScrollSlider> create(
      SliderOrientation orientation, const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
      double xpos = 0, double ypos = 0, const platform::events::Listener& onChange = {});
  explicit ScrollSlider(SliderOrientation orientation);  // use create()

  // The share of the track the thumb covers; above 1 is cut to 1, no lower bound (the thumb keeps the bar's
  // thickness). A share that is not a number is traced and taken as 1.
  void setThumbPercent(double share);
  double get_thumbPercent() const { return _thumbPercent; }
  std::int32_t get_pageSize() const { return _pageSize; }
  std::int32_t set_pageSize(std::int32_t value);

 protected:
  // Starts at minimum 1, maximum 1, value 1, with the track press on.
  void init() override;
  void addChildren() override;
  void drawHandle() override;
  // Along the track less the thumb's length, the minimum at the top; a place below 0 or not a number is 0.
  void positionHandle() override;
  // One page towards the press, "change" even when the value stays, and the press goes no further; the
  // mouse-up that ends it is taken on the stage before every listener below priority 999.
  void onBackClick(platform::events::MouseEvent& event) override;
  void onBackUp(platform::events::MouseEvent& event);
  // The thumb is dragged along the track less its own length.
  void onDrag(platform::events::MouseEvent& event) override;
  void onSlide(platform::events::MouseEvent& event) override;

  double _thumbPercent = 1.0;
  std::int32_t _pageSize = 1;

 private:
  platform::events::Subscription backUpSub_;
};

}  // namespace com::corvix::components
