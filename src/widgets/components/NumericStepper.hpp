#pragma once
// One number in a text field followed by a "-" and a "+" button. A press steps at once; held for
// DELAY_TIME it repeats every repeatTime milliseconds until the mouse goes up anywhere. A step that would
// pass a bound is refused, not cut. The value is rounded to labelPrecision decimals when drawn and can be
// typed. "change" goes out for steps and accepted typing; the setters announce nothing.
#include <cstdint>
#include <memory>

#include "platform/events/Listener.hpp"
#include "platform/events/Subscription.hpp"
#include "widgets/components/Component.hpp"

namespace platform::app {
class Timer;
}

namespace platform::events {
class Event;
class MouseEvent;
}  // namespace platform::events

namespace com::corvix::components {

class InputText;
class PushButton;

enum class NumericStepperDirection { UP, DOWN };

class NumericStepper : public Component {
 public:
  // Milliseconds a button is held before the step repeats.
  static constexpr int DELAY_TIME = 500;

  static std::shared_ptr<NumericStepper> create(
      const std::shared_ptr<platform::display::DisplayObjectContainer>& parent = nullptr, double xpos = 0,
      double ypos = 0, const platform::events::Listener& onChange = {});
  NumericStepper();  // use create()
  ~NumericStepper() override;

  // The field takes the size first; the buttons stay 32 × 32 at the right end.
  void setSize(double w, double h) override;
  // Buttons placed, the value rounded to the precision (kept), then shown.
  void draw() override;

  // One step up or down with "change"; nothing when it would pass the bound.
  void increment();
  void decrement();

  double get_value() const { return _value; }
  // Outside the bounds: refused, silently.
  double set_value(double value);
  double get_step() const { return _step; }
  // Throws std::invalid_argument for a negative step; a step that is not a number is traced and ignored.
  double set_step(double value);
  std::int32_t get_labelPrecision() const { return _labelPrecision; }
  std::int32_t set_labelPrecision(std::int32_t value);
  double get_maximum() const { return _maximum; }
  // A value beyond the new bound is pulled onto it, without "change". A bound that is not a number is traced
  // and ignored (no value could lie within it).
  double set_maximum(double value);
  double get_minimum() const { return _minimum; }
  double set_minimum(double value);
  std::int32_t get_repeatTime() const { return _repeatTime; }
  // At least 10 ms.
  std::int32_t set_repeatTime(std::int32_t ms);

  const std::shared_ptr<InputText>& get_valueText() const { return _valueText; }
  const std::shared_ptr<PushButton>& get_minusButton() const { return _minusBtn; }
  const std::shared_ptr<PushButton>& get_plusButton() const { return _plusBtn; }

 protected:
  void addChildren() override;
  void init() override;

 private:
  void onMinus(platform::events::MouseEvent& event);
  void onPlus(platform::events::MouseEvent& event);
  // A press steps once, then arms the delay and waits for the stage's mouse-up.
  void press(NumericStepperDirection direction);
  void onMouseGoUp(platform::events::MouseEvent& event);
  void onDelayComplete(platform::events::Event& event);
  void onRepeat(platform::events::Event& event);
  void onValueTextChange(platform::events::Event& event);
  void sendChange();
  // True, traced, for a bound that is not a number.
  bool refusedBound(double value, const char* which) const;
  // What the two buttons leave of the width (none on a stepper narrower than them).
  double fieldWidth() const;
  void step(NumericStepperDirection direction);
  // Takes `next` with "change" when the bound allows it.
  void takeStep(double next, bool allowed);
  // A draw for a value the program set: it shows that value whatever was typed before.
  void redraw();

  std::shared_ptr<PushButton> _minusBtn;
  std::int32_t _repeatTime = 100;
  std::shared_ptr<PushButton> _plusBtn;
  std::shared_ptr<InputText> _valueText;
  double _value = 0;
  double _step = 1;
  std::int32_t _labelPrecision = 1;
  double _maximum;
  double _minimum;
  std::shared_ptr<platform::app::Timer> _delayTimer;
  std::shared_ptr<platform::app::Timer> _repeatTimer;
  NumericStepperDirection _direction = NumericStepperDirection::UP;
  bool floatPending = false;
  // What typing has left for the next draw. A slow frame can bring several edits before one draw: the draw an
  // accepted edit queued must not undo a refused edit typed after it (an emptied field would get its old value
  // back, the caret before it), just as a draw between the two would have left the refused text alone.
  enum class TypedDraw { none, showValue, keepText };
  TypedDraw typedDraw_ = TypedDraw::none;
  platform::events::Subscription mouseUpSub_;
};

}  // namespace com::corvix::components
