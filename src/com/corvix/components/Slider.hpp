#pragma once
// A value between a minimum and a maximum shown by a thumb on a track. Setting the value, the minimum or the
// maximum from code moves the thumb and sends nothing; a user's drag of the thumb or press on the track sends
// "change". The thumb, the track press and the drag are virtual so that other sliders (the scroll slider) shape
// them their own way; the drag's stage listeners go with the slider.
#include <memory>

#include "com/corvix/components/Component.hpp"
#include "platform/events/Listener.hpp"
#include "platform/events/Subscription.hpp"

namespace platform::display {
class Bitmap;
class BitmapData;
class Sprite;
class Stage;
}  // namespace platform::display

namespace platform::events {
class MouseEvent;
}

namespace com::corvix::components {

enum class SliderOrientation { HORIZONTAL, VERTICAL };

// makeWidget, then `onChange` (when given) listens for "change" on the new widget.
template <class T, class... Args>
std::shared_ptr<T> makeListenedWidget(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                      double xpos, double ypos, const platform::events::Listener& onChange,
                                      Args&&... args) {
  auto widget = makeWidget<T>(parent, xpos, ypos, std::forward<Args>(args)...);
  if (onChange) widget->addEventListener(platform::events::Event::CHANGE, onChange);
  return widget;
}

class Slider : public Component {
 public:
  // Side of the round knob on the thumb, in pixels.
  static constexpr int KNOB_SIZE = 8;

  // `onChange`, when given, listens for "change" on the slider.
  static std::shared_ptr<Slider> create(SliderOrientation orientation,
                                        const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr,
                                        double xpos = 0, double ypos = 0,
                                        const platform::events::Listener& onChange = {});
  explicit Slider(SliderOrientation orientation);  // use create()
  ~Slider() override;

  // Track face fitted to the size, the track press switched by backClick, then the thumb.
  void draw() override;

  // Minimum, maximum and value, in that order.
  void setSliderParams(double min, double max, double value);
  // Each set keeps the value in range and moves the thumb; none sends "change". A value that is not a number
  // is traced and ignored.
  double get_value() const { return _value; }
  double set_value(double value);
  double get_minimum() const { return _min; }
  double set_minimum(double value);
  double get_maximum() const { return _max; }
  double set_maximum(double value);
  bool get_backClick() const { return _backClick; }
  bool set_backClick(bool value);
  SliderOrientation get_orientation() const { return _orientation; }

  const std::shared_ptr<platform::display::Sprite>& get_handle() const { return _handle; }
  const std::shared_ptr<platform::display::Sprite>& get_back() const { return _back; }

  // The round knob on the thumb; its picture is one small texture that every slider shares.
  std::shared_ptr<platform::display::Bitmap> circleKnob;

 protected:
  void init() override;
  void addChildren() override;

  // Into [min, max], or [max, min] when the range is reversed.
  void correctValue();
  // The thumb's look; this one draws a square as thick as the track, then places it.
  virtual void drawHandle();
  // Puts the thumb where the value lies along the track (at the start when that is not a number).
  virtual void positionHandle();
  // A press on the track: this one centres the thumb on the press and takes the value from there.
  virtual void onBackClick(platform::events::MouseEvent& event);
  // A press on the thumb starts its drag inside the track; the stage's mouse moves and mouse-up follow it.
  virtual void onDrag(platform::events::MouseEvent& event);
  // A mouse move during the drag: the value from the thumb's place, "change" when it changed.
  virtual void onSlide(platform::events::MouseEvent& event);
  // The mouse-up that ends the drag: the stage listeners go, the drag stops and the event goes no further.
  void onDrop(platform::events::MouseEvent& event);

  bool horizontal() const { return _orientation == SliderOrientation::HORIZONTAL; }
  // The thumb's length along the track, as drawn.
  double handleLength() const;
  // Sends a new "change" from the slider.
  void sendChange();

  std::shared_ptr<platform::display::Sprite> _handle;
  std::shared_ptr<platform::display::Sprite> _back;
  bool _backClick = true;
  double _value = 0;
  double _max = 100;
  double _min = 0;
  SliderOrientation _orientation;

 private:
  static const std::shared_ptr<platform::display::BitmapData>& knobTexture();
  // The value the thumb's place stands for.
  double valueFromHandle() const;
  // Stores a value, minimum or maximum, then corrects the value and places the thumb.
  double setRangeField(double& field, double value, const char* what);

  platform::events::Subscription dropSub_;
  platform::events::Subscription slideSub_;
};

}  // namespace com::corvix::components
