// The numeric stepper: layout, steps refused at the bounds, press-and-hold on the platform timers, rounding
// when drawn, and typed text (accepted, refused, kept until the next draw).
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "support/SdlKeyboard.hpp"
#include "support/SdlPointer.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/InputText.hpp"
#include "widgets/components/NumericStepper.hpp"
#include "widgets/components/PushButton.hpp"

namespace numeric_stepper_test {

using com::corvix::components::Component;
using com::corvix::components::NumericStepper;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::TraceCapture;

class NumericStepperTest : public testsupport::WidgetKitTest {
 protected:
  // A drawn stepper on the stage at (10, 10) that counts its "change" events.
  std::shared_ptr<NumericStepper> onStage() {
    auto s = NumericStepper::create(app_.stage(), 10, 10, Listener([this](Event&) { ++changes_; }));
    Component::drawAll();
    return s;
  }
  // Presses (and holds) "+" or "-" through SDL.
  void pressButton(bool plus) {
    pointer_.moveTo(10 + (plus ? 84 : 52), 26);
    pointer_.press();
  }
  void release() {
    pointer_.moveTo(300, 200);
    pointer_.release();
  }
  void click(bool plus) {
    pressButton(plus);
    release();
  }
  std::string shown(const NumericStepper& s) const { return s.get_valueText()->get_text(); }
  // What the field shows after the user typed `text` (the field's own "change" carries it to the stepper).
  static void type(NumericStepper& s, const std::string& text) {
    const auto& field = s.get_valueText()->get_textField();
    field->set_text(text);
    field->dispatchEvent(std::make_shared<Event>(Event::CHANGE));
  }

  platform::app::Application app_{platform::app::Application::headlessConfig()};
  testsupport::SdlPointer pointer_{app_};
  int changes_ = 0;
};

TEST_F(NumericStepperTest, AFieldAndTwoSquareButtonsFillTheWidth) {
  TraceCapture traces;
  const auto s = onStage();
  struct Case {
    double width, height, field, minus, plus;
  };
  for (const Case& c : {Case{100, 32, 36, 36, 68}, Case{120, 40, 56, 56, 88}, Case{40, 32, 0, -24, 8}}) {
    SCOPED_TRACE(c.width);
    s->setSize(c.width, c.height);
    Component::drawAll();
    EXPECT_EQ(s->get_width(), c.width);
    EXPECT_EQ(shown(*s), "0");
    EXPECT_EQ(s->get_valueText()->get_x(), 0);
    EXPECT_EQ(s->get_valueText()->get_width(), c.field);
    EXPECT_EQ(s->get_valueText()->get_height(), c.height);
    EXPECT_EQ(s->get_minusButton()->get_x(), c.minus);
    EXPECT_EQ(s->get_plusButton()->get_x(), c.plus);
    for (const auto& b : {s->get_minusButton(), s->get_plusButton()}) {
      EXPECT_EQ(b->get_width(), 32);
      EXPECT_EQ(b->get_height(), 32);
      EXPECT_EQ(b->get_y(), 0);
    }
  }
  EXPECT_FALSE(traces.contains("SlicedRect"));  // a stepper narrower than its buttons leaves the field empty
}

TEST_F(NumericStepperTest, AStepThatWouldPassABoundIsRefused) {
  struct Case {
    double value, step, minimum, maximum;
    bool plus;
    double after;
    int changes;
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{9.5, 1, -inf, 10, true, 9.5, 0}, Case{9, 1, -inf, 10, true, 10, 1},
                        Case{0.5, 1, 0, inf, false, 0.5, 0}, Case{1, 1, 0, inf, false, 0, 1},
                        Case{4, 0, -inf, inf, true, 4, 1}, Case{4, 2.5, -inf, inf, false, 1.5, 1}}) {
    SCOPED_TRACE(testing::Message() << c.value << (c.plus ? " + " : " - ") << c.step);
    changes_ = 0;
    const auto s = onStage();
    s->set_minimum(c.minimum);
    s->set_maximum(c.maximum);
    s->set_step(c.step);
    s->set_value(c.value);
    click(c.plus);
    EXPECT_EQ(s->get_value(), c.after);
    EXPECT_EQ(changes_, c.changes);
    app_.stage()->removeChild(s);
  }
}

TEST_F(NumericStepperTest, HoldingAButtonRepeatsAfterTheDelayUntilTheMouseGoesUpAnywhere) {
  const auto s = onStage();
  pressButton(true);
  EXPECT_EQ(s->get_value(), 1);
  EXPECT_TRUE(app_.stage()->hasEventListener(MouseEvent::MOUSE_UP));
  const double start = platform::system::Clock::now();
  while (platform::system::Clock::now() - start < 480) app_.stepFrame();
  EXPECT_EQ(s->get_value(), 1);  // still in the delay
  while (platform::system::Clock::now() - start < 1000) app_.stepFrame();
  // One step at the press, then one about every 100 ms after the first 500.
  EXPECT_GE(s->get_value(), 5);
  EXPECT_LE(s->get_value(), 6);
  release();
  const double held = s->get_value();
  EXPECT_FALSE(app_.stage()->hasEventListener(MouseEvent::MOUSE_UP));
  for (int i = 0; i < 60; ++i) app_.stepFrame();
  EXPECT_EQ(s->get_value(), held);
  EXPECT_EQ(changes_, static_cast<int>(held));

  s->set_repeatTime(5);
  EXPECT_EQ(s->get_repeatTime(), 10);
}

TEST_F(NumericStepperTest, ARepeatingStepperThatGoesAwayStopsItsTimers) {
  auto s = onStage();
  pressButton(false);
  for (int i = 0; i < 40; ++i) app_.stepFrame();
  const std::weak_ptr<NumericStepper> gone = s;
  app_.stage()->removeChild(s);
  s.reset();
  Component::needsDraw.clear();
  EXPECT_TRUE(gone.expired());
  for (int i = 0; i < 30; ++i) app_.stepFrame();  // no timer calls into it
  release();
}

TEST_F(NumericStepperTest, TheStepMayBeZeroButNotNegative) {
  const auto s = NumericStepper::create();
  try {
    s->set_step(-1);
    FAIL() << "no throw";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "NumericStepper step must be positive.");
  }
  EXPECT_EQ(s->get_step(), 1);
  s->set_step(0);
  EXPECT_EQ(s->get_step(), 0);
}

TEST_F(NumericStepperTest, TheDrawRoundsTheValueToThePrecisionWithinThirtyTwoBits) {
  struct Case {
    int precision;
    double set;
    const char* text;
    double after;
  };
  for (const Case& c : {Case{1, 1.26, "1.3", 1.3}, Case{0, 1.26, "1", 1}, Case{1, -2.25, "-2.2", -2.2},
                        Case{2, 2, "2", 2},
                        // Scaled past 2^31: left as it is rather than wrapped.
                        Case{2, 3e8 + 0.125, "300000000.125", 3e8 + 0.125},
                        Case{2, -3e8 - 0.125, "-300000000.125", -3e8 - 0.125},
                        // Places beyond any double's scale: shown as they are.
                        Case{400, 1.26, "1.26", 1.26}, Case{-400, 1.26, "1.26", 1.26}, Case{-1, 37, "40", 40}}) {
    SCOPED_TRACE(c.set);
    const auto s = onStage();
    s->set_labelPrecision(c.precision);
    s->set_value(c.set);
    EXPECT_EQ(s->get_value(), c.set);  // rounded only when drawn
    Component::drawAll();
    EXPECT_EQ(shown(*s), c.text);
    EXPECT_DOUBLE_EQ(s->get_value(), c.after);
  }
  EXPECT_EQ(changes_, 0);
}

TEST_F(NumericStepperTest, TheSettersKeepTheBoundsSilently) {
  const auto s = onStage();
  s->set_value(5);
  s->set_maximum(3);
  EXPECT_EQ(s->get_value(), 3);
  s->set_minimum(4);
  EXPECT_EQ(s->get_value(), 4);
  s->set_value(2);
  EXPECT_EQ(s->get_value(), 4);
  // Bounds that are not numbers would leave no value inside them: traced and ignored.
  TraceCapture traces;
  s->set_maximum(std::numeric_limits<double>::quiet_NaN());
  s->set_minimum(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(traces.messages().size(), 2u);
  EXPECT_EQ(s->get_maximum(), 3);
  EXPECT_EQ(s->get_minimum(), 4);
  EXPECT_EQ(changes_, 0);
}

TEST_F(NumericStepperTest, TypedNumbersWithinTheBoundsAreTakenAndAnnounced) {
  const auto s = onStage();
  s->set_maximum(10);
  int parentChanges = 0;
  app_.stage()->addEventListener(Event::CHANGE, Listener([&](Event&) { ++parentChanges; }));
  struct Case {
    const char* typed;
    double value;  // after the edit
    int changes;   // in all so far
    const char* shownAfterDraw;
  };
  const std::string digits400(400, '9');
  for (const Case& c : {Case{"1.", 1, 1, "1."}, Case{"1.5", 1.5, 2, "1.5"}, Case{"abc", 1.5, 2, "1.5"},
                        Case{"-", 1.5, 2, "1.5"}, Case{".", 1.5, 2, "1.5."}, Case{digits400.c_str(), 1.5, 2, "1.5"},
                        Case{"20", 1.5, 2, "1.5"}, Case{"-3e0", -3, 3, "-3"}}) {
    SCOPED_TRACE(std::string(c.typed).substr(0, 10));
    const int before = changes_;
    type(*s, c.typed);
    EXPECT_EQ(s->get_value(), c.value);
    EXPECT_EQ(changes_, c.changes);
    Component::drawAll();
    if (changes_ == before) {
      // Refused: the text stays as typed until something redraws the stepper.
      EXPECT_EQ(shown(*s), c.typed);
      s->invalidate();
      Component::drawAll();
    }
    EXPECT_EQ(shown(*s), c.shownAfterDraw);
  }
  EXPECT_EQ(parentChanges, 0);  // the field's own "change" stops at the stepper
}

// Several edits before one draw (a slow frame while the user types): the last text decides whether the drawn
// number keeps a trailing point, not one typed on the way.
TEST_F(NumericStepperTest, OnlyTheLastEditBeforeADrawKeepsItsTrailingPoint) {
  const auto s = onStage();
  s->set_maximum(100);
  s->set_labelPrecision(3);
  for (const char* typed : {"3.", "3", "", "4", "4.", "4.2", "4.25"}) type(*s, typed);
  Component::drawAll();
  EXPECT_EQ(shown(*s), "4.25");
  EXPECT_EQ(s->get_value(), 4.25);
  type(*s, "4.");
  Component::drawAll();
  EXPECT_EQ(shown(*s), "4.");  // the point typed last stays for the next digit
}

// Keys as a slow program reads them: several between two frames. Wherever the frame falls, End, eight
// Backspaces and "4.25" leave 4.25; a frame after a Backspace that empties the field must not bring back the
// value an earlier Backspace of the same frame left, with the caret before it.
TEST_F(NumericStepperTest, KeysReadInBurstsBetweenFramesTypeWhatTheyWouldOneByOne) {
  const auto s = onStage();
  s->set_maximum(100);
  s->set_labelPrecision(3);
  std::vector<std::function<void()>> keys{[this] { testsupport::sdlKey(app_, SDLK_END); }};
  for (int i = 0; i < 8; ++i) keys.emplace_back([this] { testsupport::sdlKey(app_, SDLK_BACKSPACE); });
  for (const char c : std::string("4.25"))
    keys.emplace_back([this, c] { testsupport::sdlType(app_, std::string(1, c)); });
  for (std::size_t first = 1; first <= 6; ++first) {
    for (std::size_t frame = 1; frame <= 3; ++frame) {
      SCOPED_TRACE("frames of " + std::to_string(frame) + " keys, the first of " + std::to_string(first));
      s->set_value(3.5);
      Component::drawAll();
      pointer_.click(10 + 18, 26);  // the field takes the focus
      for (std::size_t at = 0; at < keys.size(); ++at) {
        keys[at]();
        if (at + 1 == first || (at + 1 > first && (at + 1 - first) % frame == 0)) Component::drawAll();
      }
      Component::drawAll();
      EXPECT_EQ(shown(*s), "4.25");
      EXPECT_EQ(s->get_value(), 4.25);
    }
  }
}

// A refused edit keeps its text through the draw an earlier edit of the frame queued; a value the program sets or
// steps to after it is drawn all the same.
TEST_F(NumericStepperTest, TheProgramsChangesAfterARefusedEditAreDrawn) {
  const auto s = onStage();
  s->set_maximum(100);
  struct Case {
    const char* what;
    std::function<void(NumericStepper&)> then;
    const char* shownAfterDraw;
  };
  for (const Case& c : {Case{"nothing", [](NumericStepper&) {}, ""},
                        Case{"set_value", [](NumericStepper& n) { n.set_value(7); }, "7"},
                        Case{"increment", [](NumericStepper& n) { n.increment(); }, "4"},
                        Case{"set_labelPrecision", [](NumericStepper& n) { n.set_labelPrecision(0); }, "3"},
                        Case{"set_maximum", [](NumericStepper& n) { n.set_maximum(2); }, "2"}}) {
    SCOPED_TRACE(c.what);
    s->set_maximum(100);
    s->set_labelPrecision(1);
    s->set_value(3.5);
    Component::drawAll();
    type(*s, "3.");
    type(*s, "");
    c.then(*s);
    Component::drawAll();
    EXPECT_EQ(shown(*s), c.shownAfterDraw);
  }
}

TEST_F(NumericStepperTest, LettersTypedIntoTheFieldAreKeptOut) {
  const auto s = onStage();
  pointer_.click(10 + 18, 26);  // the field takes the focus
  ASSERT_EQ(app_.stage()->get_focus(), s->get_valueText()->get_textField());
  testsupport::sdlCtrlKey(app_, SDLK_a);
  testsupport::sdlType(app_, "x4y2");
  EXPECT_EQ(shown(*s), "42");
  EXPECT_EQ(s->get_value(), 42);
  testsupport::sdlCtrlKey(app_, SDLK_a);
  testsupport::sdlPaste(app_, "-e");  // only the sign gets through: no number
  EXPECT_EQ(shown(*s), "-");
  EXPECT_EQ(s->get_value(), 42);
  EXPECT_EQ(changes_, 1);  // one edit, "42"
}

}  // namespace numeric_stepper_test
