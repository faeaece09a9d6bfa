// Labelled sliders: the row and column layouts, the read-out's text, the widget's tick beside the inner
// slider's, and the order in which a drag updates the read-out and announces itself.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Trace.hpp"
#include "support/SdlPointer.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/HUISlider.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VUISlider.hpp"

namespace labelled_slider_test {

using com::corvix::components::Component;
using com::corvix::components::HUISlider;
using com::corvix::components::Style;
using com::corvix::components::VUISlider;
using platform::events::Event;
using platform::events::Listener;
using platform::system::TraceCapture;

// Gives each test a headless application and a pointer that drives it. The pointer is built from
// the application, so their order of declaration matters.
class LabelledSliderTest : public ::testing::Test {
 protected:
  void SetUp() override { Style::setStyle("zembrix"); }
  // The queue of widgets waiting to be drawn is static. Clearing it keeps widgets left undrawn by
  // one test out of the next test's drawAll.
  void TearDown() override { Component::needsDraw.clear(); }

  platform::app::Application app_{platform::app::Application::headlessConfig()};
  testsupport::SdlPointer pointer_{app_};
};

// The read-out starts at x 150 in the 200 pixel row and the caption takes the first 120. With gaps
// of 5 on both sides the slider begins at 125 and gets 150 - 5 - 125 = 20 pixels.
TEST_F(LabelledSliderTest, ARowPutsCaptionSliderAndReadOutSideBySide) {
  const auto w = HUISlider::create(nullptr, 0, 0, "Speed");
  EXPECT_EQ(w->get_width(), 200);
  EXPECT_EQ(w->get_height(), 18);
  EXPECT_EQ(w->get_value(), 0);
  EXPECT_EQ(w->get_valueLabel()->get_text(), "0.0");
  Component::drawAll();
  const auto& caption = w->get_captionLabel();
  EXPECT_EQ(caption->get_text(), "Speed");
  EXPECT_EQ(caption->get_width(), 120);
  EXPECT_EQ(caption->get_x(), 0);
  EXPECT_EQ(caption->get_y(), 0);
  const auto& slider = w->get_slider();
  EXPECT_EQ(slider->get_x(), 125);
  EXPECT_EQ(slider->get_y(), 4);
  EXPECT_EQ(slider->get_width(), 20);
  EXPECT_EQ(w->get_valueLabel()->get_x(), 150);
  EXPECT_EQ(w->get_valueLabel()->get_y(), 0);
}

// Run with an empty and a long caption, so that both sides of the width rule are met: at least 20
// pixels, otherwise the caption's width. Positions are whole pixels, hence the tolerance of half a
// pixel.
TEST_F(LabelledSliderTest, AColumnStacksItsPartsCentredAndIsNeverNarrowerThanItsCaption) {
  for (const std::string caption : {"", "A much longer caption"}) {
    SCOPED_TRACE(caption);
    const auto w = VUISlider::create(nullptr, 0, 0, caption);
    Component::drawAll();
    const auto& label = w->get_captionLabel();
    const auto& slider = w->get_slider();
    const auto& readOut = w->get_valueLabel();
    EXPECT_EQ(w->get_height(), 146);
    EXPECT_EQ(w->get_width(), std::max(20.0, label->get_width()));
    EXPECT_EQ(slider->get_width(), 10);
    // The slider is 10 wide, so x + 5 is its middle.
    EXPECT_NEAR(slider->get_x() + 5, w->get_width() / 2, 0.5);
    EXPECT_NEAR(label->get_x() + label->get_width() / 2, w->get_width() / 2, 0.5);
    EXPECT_NEAR(readOut->get_x() + readOut->get_width() / 2, w->get_width() / 2, 0.5);
    EXPECT_NEAR(slider->get_y(), label->get_height() + 5, 0.5);  // whole pixels
    // The slider takes the height left over from 146 after the two labels and the two gaps of 5.
    EXPECT_EQ(slider->get_height(), 146 - label->get_height() - readOut->get_height() - 10);
    EXPECT_NEAR(readOut->get_y(), slider->get_y() + slider->get_height() + 5, 0.5);
  }
}

TEST_F(LabelledSliderTest, TheReadOutRoundsHalvesUpAndPadsToThePrecision) {
  struct Case {
    int precision;
    double value;
    const char* text;
  };
  // Halves go towards plus infinity, not away from zero: at precision 1, -0.25 scales to -2.5 and
  // rounds to -2, shown as "-0.2". In the same way -0.05 scales to -0.5 and rounds to zero, shown
  // without a minus sign.
  for (const Case& c : {Case{1, 50, "50.0"}, Case{1, 37.46, "37.5"}, Case{1, 0.04, "0.0"}, Case{2, 3, "3.00"},
                        Case{2, 2.5, "2.50"}, Case{0, 37.46, "37"}, Case{0, 2.5, "3"}, Case{1, -0.05, "0.0"},
                        Case{1, -0.25, "-0.2"}, Case{3, 1e-5, "0.000"},
                        // Beyond 32 bits once scaled: shown unrounded rather than wrapped.
                        Case{1, 3e9 + 0.25, "3000000000.25"}, Case{1, -3e9 - 0.25, "-3000000000.25"}}) {
    SCOPED_TRACE(testing::Message() << "precision " << c.precision << " value " << c.value);
    const auto w = HUISlider::create();
    // The wide range keeps the values of the table from being clamped before they are shown.
    w->setSliderParams(-1e12, 1e12, 0);
    // Set before the value, because a new precision alone does not rewrite the read-out.
    w->set_labelPrecision(c.precision);
    w->set_value(c.value);
    EXPECT_EQ(w->get_valueLabel()->get_text(), c.text);
  }
  // A precision no read-out could show is traced and bounded, not padded out to a billion zeros.
  const auto w = HUISlider::create();
  TraceCapture traces;
  w->set_labelPrecision(1'000'000'000);
  EXPECT_TRUE(traces.contains("decimals"));
  w->set_value(2.5);
  // Nineteen zeros after "2.5" make 20 decimals, the bound put in place of the billion.
  EXPECT_EQ(w->get_valueLabel()->get_text(), "2.5" + std::string(19, '0'));
}

TEST_F(LabelledSliderTest, TheWidgetsTickReachesTheSliderOnlyWhenAssigned) {
  const auto w = HUISlider::create();
  EXPECT_EQ(w->get_tick(), 1);
  // The widget reports a tick of 1, yet the inner slider still rounds to hundredths, so 37.4567
  // becomes 37.46. Assigning the tick, even to the same number, passes it on, and the value
  // becomes 37.
  w->set_value(37.4567);
  EXPECT_DOUBLE_EQ(w->get_value(), 37.46);
  w->set_tick(1);
  EXPECT_EQ(w->get_value(), 37);
  // NaN is listed because every ordering comparison with it is false, so a plain test for zero or
  // less would let it through. A refused tick leaves both the widget's and the slider's at 1.
  for (const double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN()}) {
    TraceCapture traces;
    w->set_tick(bad);
    EXPECT_TRUE(traces.contains("tick"));
    EXPECT_EQ(w->get_tick(), 1);
    EXPECT_EQ(w->get_slider()->get_tick(), 1);
  }
}

TEST_F(LabelledSliderTest, CodeUpdatesTheReadOutSilentlyAndTheRangeWaitsForTheNextUpdate) {
  int changes = 0;
  const auto w = HUISlider::create(nullptr, 0, 0, "X", Listener([&](Event&) { ++changes; }));
  w->set_value(42);
  EXPECT_EQ(w->get_valueLabel()->get_text(), "42.0");
  // The new range, value and precision are stored, but the read-out keeps "42.0" until the draw,
  // which then shows the 5 with two decimals. None of these calls sends a change.
  w->setSliderParams(0, 10, 5);
  w->set_labelPrecision(2);
  EXPECT_EQ(w->get_valueLabel()->get_text(), "42.0");
  Component::drawAll();
  EXPECT_EQ(w->get_valueLabel()->get_text(), "5.00");
  EXPECT_EQ(changes, 0);

  // A new caption is drawn and laid out in the same call.
  w->get_captionLabel()->setSize(60, 18);
  w->set_label("Y");
  EXPECT_EQ(w->get_captionLabel()->get_text(), "Y");
  EXPECT_EQ(w->get_slider()->get_x(), 65);
  EXPECT_EQ(w->get_slider()->get_width(), 80);
  EXPECT_EQ(w->get_valueLabel()->get_x(), 150);
}

TEST_F(LabelledSliderTest, ADragUpdatesTheReadOutBeforeTheWidgetAnnouncesIt) {
  std::vector<std::string> seen;
  // Declared before create so that the listener can capture it by reference. It is null until
  // create returns, so the listener depends on no change being sent before then.
  std::shared_ptr<HUISlider> w;
  w = HUISlider::create(app_.stage(), 0, 0, "", Listener([&](Event& e) {
                          // The widget announces the change as its own: the current target is the
                          // widget, not the slider inside. The cast to the dispatcher base makes
                          // the two pointers comparable.
                          EXPECT_EQ(e.get_currentTarget().get(), static_cast<platform::events::EventDispatcher*>(w.get()));
                          seen.push_back(w->get_valueLabel()->get_text());
                        }));
  w->get_captionLabel()->setSize(40, 18);  // a slider 100 wide: 90 pixels of travel
  Component::drawAll();
  const auto& slider = w->get_slider();
  ASSERT_EQ(slider->get_width(), 100);
  // The point (4, 4) lies on the knob at its starting place. It is converted to stage coordinates,
  // which the pointer works in, and this needs the layout made by the draw above.
  const auto knob = slider->localToGlobal({4, 4});
  pointer_.moveTo(static_cast<int>(knob.x), static_cast<int>(knob.y));
  pointer_.press();
  // 45 of the 90 pixels of travel is half the range, so 50. The move straight down keeps that
  // value and sends nothing, and 9 pixels from the start is a tenth, so 10.
  pointer_.moveTo(static_cast<int>(knob.x) + 45, static_cast<int>(knob.y));
  pointer_.moveTo(static_cast<int>(knob.x) + 45, static_cast<int>(knob.y) + 30);  // same value
  pointer_.moveTo(static_cast<int>(knob.x) + 9, static_cast<int>(knob.y));
  pointer_.release();
  EXPECT_EQ(seen, (std::vector<std::string>{"50.0", "10.0"}));
}

}  // namespace labelled_slider_test
