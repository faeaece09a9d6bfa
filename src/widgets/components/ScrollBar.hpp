#pragma once
// A thin strip with a draggable thumb whose length shows the visible share of a larger content. The bar holds
// one scroll slider and passes on its "change" events, with the bar as their dispatcher. No arrow buttons: the
// thumb and the track are the only controls.
#include <cstdint>
#include <memory>

#include "platform/events/Listener.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/Slider.hpp"

namespace platform::events {
class Event;
}

namespace com::corvix::components {

class ScrollSlider;

// Kept for the kit's users; the bar itself has no arrows.
enum class ScrollBarDirection { UP, DOWN };

class ScrollBar : public Component {
 public:
  // Milliseconds before and between repeats of a held press (the bar does not repeat).
  static constexpr int DELAY_TIME = 500;
  static constexpr int REPEAT_TIME = 100;
  // Width of a vertical bar's slider.
  static constexpr int SCROLL_W = 18;

  // `onChange`, when given, listens for "change" on the bar.
  static std::shared_ptr<ScrollBar> create(SliderOrientation orientation,
                                           const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                           double xpos = 0, double ypos = 0,
                                           const platform::events::Listener& onChange = {});
  explicit ScrollBar(SliderOrientation orientation);  // use create()

  // Lays the slider out (a vertical one SCROLL_W wide, a horizontal one 10 pixels in from each end) and draws
  // it at once; with autoHide the bar shows only while the thumb is shorter than the track.
  void draw() override;

  void setSliderParams(double min, double max, double value);
  void setThumbPercent(double share);

  bool get_autoHide() const { return _autoHide; }
  bool set_autoHide(bool value);
  // Value, minimum and maximum are the slider's: setting one moves the thumb and sends no "change".
  double get_value() const;
  double set_value(double value);
  double get_minimum() const;
  double set_minimum(double value);
  double get_maximum() const;
  double set_maximum(double value);
  std::int32_t get_lineSize() const { return _lineSize; }
  std::int32_t set_lineSize(std::int32_t value) { return _lineSize = value; }
  std::int32_t get_pageSize() const;
  std::int32_t set_pageSize(std::int32_t value);
  SliderOrientation get_orientation() const { return _orientation; }
  const std::shared_ptr<ScrollSlider>& get_scrollSlider() const { return _scrollSlider; }

 protected:
  void init() override;
  void addChildren() override;
  void onChange(platform::events::Event& event);

  bool _autoHide = false;
  std::shared_ptr<ScrollSlider> _scrollSlider;
  SliderOrientation _orientation;
  std::int32_t _lineSize = 1;
};

class VScrollBar : public ScrollBar {
 public:
  static std::shared_ptr<VScrollBar> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                            double xpos = 0, double ypos = 0,
                                            const platform::events::Listener& onChange = {});
  VScrollBar() : ScrollBar(SliderOrientation::VERTICAL) {}  // use create()
};

class HScrollBar : public ScrollBar {
 public:
  static std::shared_ptr<HScrollBar> create(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                            double xpos = 0, double ypos = 0,
                                            const platform::events::Listener& onChange = {});
  HScrollBar() : ScrollBar(SliderOrientation::HORIZONTAL) {}  // use create()
};

}  // namespace com::corvix::components
