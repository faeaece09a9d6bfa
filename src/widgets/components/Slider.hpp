#pragma once
// A value between a minimum and a maximum shown by a round knob on a track. Setting the value, the minimum, the
// maximum or the tick from code moves the handle and sends nothing; a user's drag of the handle or press on the
// track sends "change". The handle, the track press and the drag are virtual so that other sliders (the scroll
// slider) shape them their own way; the drag's stage listeners exist only while a drag runs.
#include <memory>

#include "platform/events/Listener.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/components/Component.hpp"

namespace platform::display {
class Bitmap;
class BitmapData;
class Sprite;
class Stage;
}  // namespace platform::display

namespace platform::geom {
struct Rectangle;
}

namespace platform::events {
class MouseEvent;
}

namespace com::corvix::components {

enum class SliderOrientation { HORIZONTAL, VERTICAL };

class Slider : public Component {
 public:
  // Side of the round knob on the handle, in pixels.
  static constexpr int KNOB_SIZE = 16;

  // `onChange`, when given, listens for "change" on the slider.
  static std::shared_ptr<Slider> create(SliderOrientation orientation,
                                        const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                        double xpos = 0, double ypos = 0,
                                        const platform::events::Listener& onChange = {});
  explicit Slider(SliderOrientation orientation);  // use create()
  ~Slider() override;

  // Track face fitted to the size, the track press switched by backClick, then the handle.
  void draw() override;

  // Minimum, maximum and value, in that order.
  void setSliderParams(double min, double max, double value);
  // The value rounded to the tick (unrounded where the count of ticks leaves the 32-bit range).
  double get_value() const;
  // The value as the handle or the last set left it.
  double get_rawValue() const { return _value; }
  // Each set keeps the value in range and moves the handle; none sends "change". A value that is not a number
  // is traced and ignored.
  double set_value(double value);
  double get_minimum() const { return _min; }
  double set_minimum(double value);
  double get_maximum() const { return _max; }
  double set_maximum(double value);
  double get_tick() const { return _tick; }
  // Only a positive finite step is taken (the read divides by it); others are traced and ignored. The value and
  // the handle stay as they are.
  double set_tick(double value);
  bool get_backClick() const { return _backClick; }
  // Takes effect at the next draw.
  bool set_backClick(bool value);
  SliderOrientation get_orientation() const { return _orientation; }

  const std::shared_ptr<platform::display::Sprite>& get_handle() const { return _handle; }
  const std::shared_ptr<platform::display::Sprite>& get_back() const { return _back; }
  // The picture every slider's knob shows, made once from the highlight colour in force at the first slider.
  static const std::shared_ptr<platform::display::BitmapData>& knobTexture();

  // The round knob on the handle.
  std::shared_ptr<platform::display::Bitmap> circleKnob;

 protected:
  void init() override;
  void addChildren() override;

  // Into [min, max], or [max, min] when the range is reversed.
  void correctValue();
  // The handle's look; the knob is the shared texture, so this one only places it.
  virtual void drawHandle();
  // Puts the handle where the value lies: left to right, bottom to top; an empty range keeps it at the start.
  virtual void positionHandle();
  // A press on the track centres the handle on the press, takes the value from there and sends "change".
  virtual void onBackClick(platform::events::MouseEvent& event);
  // A press on the handle starts its drag along the track; the stage's mouse moves and mouse-up follow it.
  virtual void onDrag(platform::events::MouseEvent& event);
  // A mouse move during the drag: the value from the handle's place, "change" when it changed.
  virtual void onSlide(platform::events::MouseEvent& event);
  // The mouse-up that ends the drag: the stage listeners go, the drag stops and the event goes no further.
  void onDrop(platform::events::MouseEvent& event);

  bool horizontal() const { return _orientation == SliderOrientation::HORIZONTAL; }
  // The handle's length along the track, as drawn.
  double handleLength() const;
  // Sends a new "change" from the slider.
  void sendChange();
  // Listens on the application's stage for the drag's moves and mouse-up, then drags the handle inside `bounds`.
  void startHandleDrag(const platform::geom::Rectangle& bounds);
  // Takes a value found by a drag; "change" when it differs (a value that is not a number always does).
  void slideTo(double value);

  std::shared_ptr<platform::display::Sprite> _handle;
  std::shared_ptr<platform::display::Sprite> _back;
  bool _backClick = true;
  double _value = 0;
  double _max = 100;
  double _min = 0;
  SliderOrientation _orientation;
  double _tick = 0.01;

 private:
  // The value the handle's place stands for (the minimum when the handle has no travel).
  double valueFromHandle() const;
  // Stores a value, minimum or maximum, then corrects the value and places the handle.
  double setRangeField(double& field, double value, const char* what);

  platform::events::Subscription dropSub_;
  platform::events::Subscription slideSub_;
};

// A slider of one fixed orientation: HSlider lies along x, VSlider stands along y with its minimum at the bottom.
template <SliderOrientation O>
class OrientedSlider : public Slider {
 public:
  static std::shared_ptr<OrientedSlider> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, const platform::events::Listener& onChange = {}) {
    return makeListenedWidget<OrientedSlider>(parent, xpos, ypos, onChange);
  }
  OrientedSlider() : Slider(O) {}  // use create()
};
using HSlider = OrientedSlider<SliderOrientation::HORIZONTAL>;
using VSlider = OrientedSlider<SliderOrientation::VERTICAL>;

}  // namespace com::corvix::components
