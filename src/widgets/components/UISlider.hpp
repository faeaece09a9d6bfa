#pragma once
// A caption, a slider and a read-out of its value in one widget. The read-out shows the slider's value with a
// chosen number of decimals; the widget passes the slider's "change" on after updating the read-out. The row
// (HUISlider) and column (VUISlider) forms choose the inner slider and lay the three out.
#include <cstdint>
#include <memory>
#include <string>

#include "widgets/components/Component.hpp"
#include "widgets/components/Slider.hpp"

namespace com::corvix::components {

class Label;

class UISlider : public Component {
 public:
  // Makes the inner slider in the widget at (0, 0), reporting to `onChange`.
  using SliderMaker = std::shared_ptr<Slider> (*)(const std::shared_ptr<platform::display::DisplayObjectContainer>&,
                                                  const platform::events::Listener&);

  // The caption's text, then the layout; the read-out follows the value.
  void draw() override;

  // Forwarded to the inner slider; setting the value updates the read-out at once and sends nothing.
  double get_value() const;
  double set_value(double value);
  // The range alone: the read-out keeps its text until the next value change or draw.
  void setSliderParams(double min, double max, double value);
  double get_maximum() const;
  double set_maximum(double value);
  double get_minimum() const;
  double set_minimum(double value);
  // Most decimals the read-out pads to: far past what a double holds, and a bound on the text's length.
  static constexpr std::int32_t kMaxPrecision = 20;

  std::int32_t get_labelPrecision() const { return _precision; }
  // Shown at the read-out's next update; more than kMaxPrecision is traced and taken as that.
  std::int32_t set_labelPrecision(std::int32_t value);
  const std::string& get_label() const { return _labelText; }
  // Draws the whole widget at once.
  const std::string& set_label(const std::string& text);
  // The widget's own tick (1 from the start); the inner slider rounds to 0.01 until a tick is assigned. A tick
  // the slider refuses is kept by neither.
  double get_tick() const { return _tick; }
  double set_tick(double value);

  const std::shared_ptr<Label>& get_captionLabel() const { return _label; }
  const std::shared_ptr<Label>& get_valueLabel() const { return _valueLabel; }
  const std::shared_ptr<Slider>& get_slider() const { return _slider; }

 protected:
  UISlider(SliderMaker sliderClass, std::string label);
  // The maker of an inner slider of class S.
  template <class S>
  static std::shared_ptr<Slider> sliderOf(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                          const platform::events::Listener& onChange) {
    return S::create(parent, 0, 0, onChange);
  }
  // Construction past the widget base: the default handler, then the read-out's first text.
  template <class T>
  static std::shared_ptr<T> build(const std::shared_ptr<platform::display::DisplayObjectContainer>& parent,
                                  double xpos, double ypos, const std::string& label,
                                  const platform::events::Listener& onChange) {
    auto widget = makeListenedWidget<T>(parent, xpos, ypos, onChange, label);
    widget->formatValueLabel();
    return widget;
  }

  void addChildren() override;
  // Places the read-out after its text changed; the base places nothing.
  virtual void positionLabel() {}
  // The read-out's text from the slider's value, then its place.
  void formatValueLabel();
  void onSliderChange(platform::events::Event& event);

  std::shared_ptr<Label> _label;
  std::shared_ptr<Label> _valueLabel;
  std::shared_ptr<Slider> _slider;
  std::int32_t _precision = 1;
  SliderMaker _sliderClass;
  std::string _labelText;
  double _tick = 1;
};

}  // namespace com::corvix::components
