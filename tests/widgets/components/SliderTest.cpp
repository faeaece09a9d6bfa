// The slider: defaults and orientation, the value read to the tick, the shared knob, track presses and drags
// by SDL mouse events, and the states bad input leaves it in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/render/Renderer.hpp"
#include "platform/system/Trace.hpp"
#include "support/SdlPointer.hpp"
#include "widgets/components/Component.hpp"
#include "widgets/components/Slider.hpp"
#include "widgets/components/Style.hpp"

namespace slider_test {

using com::corvix::components::Component;
using com::corvix::components::HSlider;
using com::corvix::components::Slider;
using com::corvix::components::SliderOrientation;
using com::corvix::components::Style;
using com::corvix::components::VSlider;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::TraceCapture;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override { Style::setStyle("zembrix"); }
  void TearDown() override { Component::needsDraw.clear(); }

  // A drawn slider on the stage at (20, 30) that counts its "change" events.
  template <class T = HSlider>
  std::shared_ptr<T> onStage() {
    auto slider = T::create(app_.stage(), 20, 30, Listener([this](Event&) { ++changes_; }));
    Component::drawAll();
    return slider;
  }
  // Left button down at the slider's local point, through SDL.
  void pressAt(const Slider& slider, double x, double y) {
    const auto p = slider.localToGlobal({x, y});
    pointer_.moveTo(static_cast<int>(p.x), static_cast<int>(p.y));
    pointer_.press();
  }
  void releaseAt(int x, int y) {
    pointer_.moveTo(x, y);
    pointer_.release();
  }

  platform::app::Application app_{platform::app::Application::headlessConfig()};
  testsupport::SdlPointer pointer_{app_};
  int changes_ = 0;
};

TEST_F(SliderTest, DefaultsFollowTheOrientation) {
  struct Case {
    std::shared_ptr<Slider> slider;
    double width, height;
    SliderOrientation orientation;
  };
  for (const Case& c : {Case{Slider::create(SliderOrientation::HORIZONTAL), 100, 10, SliderOrientation::HORIZONTAL},
                        Case{HSlider::create(), 100, 10, SliderOrientation::HORIZONTAL},
                        Case{VSlider::create(), 10, 100, SliderOrientation::VERTICAL}}) {
    const Slider& s = *c.slider;
    EXPECT_EQ(s.get_orientation(), c.orientation);
    EXPECT_EQ(s.get_width(), c.width);
    EXPECT_EQ(s.get_height(), c.height);
    EXPECT_EQ(s.get_value(), 0);
    EXPECT_EQ(s.get_minimum(), 0);
    EXPECT_EQ(s.get_maximum(), 100);
    EXPECT_EQ(s.get_tick(), 0.01);
    EXPECT_TRUE(s.get_backClick());
    EXPECT_EQ(s.circleKnob->get_y(), -3);
    EXPECT_TRUE(s.get_handle()->get_buttonMode());
  }
  // A vertical handle stands out by 3 on the left and runs from the bottom (minimum) to the top (maximum).
  const auto v = VSlider::create();
  Component::drawAll();
  EXPECT_EQ(v->get_handle()->get_x(), -3);
  EXPECT_EQ(v->get_handle()->get_y(), 90);
  v->set_value(100);
  EXPECT_EQ(v->get_handle()->get_y(), 0);
  // The range moves the handle at once: the middle of a 90-pixel travel.
  const auto h = HSlider::create();
  h->set_value(50);
  h->setSliderParams(200, 300, 250);
  EXPECT_EQ(h->get_value(), 250);
  EXPECT_EQ(h->get_handle()->get_x(), 45);
}

TEST_F(SliderTest, TheValueReadsToTheTickWhileTheRawValueStays) {
  struct Case {
    double min, max, tick, set, reads, raw;
  };
  const double big = 3e9 + 0.4;  // a tick count beyond 32 bits: kept unrounded instead of wrapping
  for (const Case& c : {Case{0, 100, 0.01, 37.4567, 37.46, 37.4567}, Case{0, 100, 1, 37.4567, 37, 37.4567},
                        Case{0, 100, 0.5, 37.25, 37.5, 37.25}, Case{-100, 100, 1, -2.5, -2, -2.5},
                        Case{0, 100, 0.01, 150, 100, 100}, Case{0, 100, 0.01, -5, 0, 0},
                        Case{100, 0, 0.01, 150, 100, 100}, Case{100, 0, 0.01, -5, 0, 0},
                        Case{0, 1e12, 1, 2147483647.4, 2147483647, 2147483647.4}, Case{0, 1e12, 1, big, big, big},
                        Case{-1e12, 0, 1, -big, -big, -big}, Case{0, 1e12, 0.01, 3e7 + 0.004, 3e7 + 0.004, 3e7 + 0.004}}) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " tick " << c.tick << " value " << c.set);
    const auto s = onStage();
    s->setSliderParams(c.min, c.max, 0);
    s->set_tick(c.tick);
    s->set_value(c.set);
    EXPECT_DOUBLE_EQ(s->get_value(), c.reads);
    EXPECT_EQ(s->get_rawValue(), c.raw);
  }
  EXPECT_EQ(changes_, 0);  // nothing set from code is announced
}

TEST_F(SliderTest, BadTicksAndValuesAreTracedAndLeaveTheSliderAsItWas) {
  const auto s = onStage();
  s->set_tick(0.5);
  s->set_value(37.25);
  for (const double tick : {0.0, -1.0, kNaN, kInf}) {
    SCOPED_TRACE(tick);
    TraceCapture traces;
    s->set_tick(tick);
    EXPECT_TRUE(traces.contains("tick"));
    EXPECT_EQ(s->get_tick(), 0.5);
    EXPECT_EQ(s->get_value(), 37.5);
  }
  TraceCapture traces;
  s->set_value(kNaN);
  s->set_minimum(kNaN);
  s->set_maximum(kNaN);
  EXPECT_EQ(traces.messages().size(), 3u);
  EXPECT_EQ(s->get_rawValue(), 37.25);
  EXPECT_EQ(s->get_maximum(), 100);
  EXPECT_EQ(changes_, 0);
}

TEST_F(SliderTest, EveryKnobShowsOneTextureInTheHighlightOfTheFirstSlider) {
  const auto first = HSlider::create();
  const auto tex = first->circleKnob->get_bitmapData();
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->get_width(), 16);
  EXPECT_EQ(tex->get_height(), 16);
  const std::uint32_t hl = 0xFF000000u | (static_cast<std::uint32_t>(Style::BUTTON_HL) & 0xFFFFFF);
  EXPECT_EQ(tex->getPixel32(8, 8), hl);
  EXPECT_EQ(tex->getPixel32(0, 0) >> 24, 0u);  // outside the disc
  Style::BUTTON_HL = 0x123456;
  const auto later = VSlider::create();
  EXPECT_EQ(later->circleKnob->get_bitmapData(), tex);
  EXPECT_EQ(tex->getPixel32(8, 8), hl);
}

TEST_F(SliderTest, ATrackPressCentresTheHandleAndAlwaysSendsChange) {
  struct Case {
    bool vertical;
    double start;  // keeps the knob away from the press
    double press;  // local x (horizontal) or y (vertical)
    double handle, value;
  };
  for (const Case& c : {Case{false, 100, 50, 45, 50}, Case{false, 100, 2, 0, 0}, Case{false, 0, 99, 90, 100},
                        Case{true, 100, 50, 45, 50}, Case{true, 100, 99, 90, 0}, Case{true, 0, 1, 0, 100}}) {
    SCOPED_TRACE(testing::Message() << (c.vertical ? "vertical" : "horizontal") << " press at " << c.press);
    changes_ = 0;
    const std::shared_ptr<Slider> s = c.vertical ? std::shared_ptr<Slider>(onStage<VSlider>()) : onStage<HSlider>();
    s->set_value(c.start);
    TraceCapture traces;
    const double x = c.vertical ? 5 : c.press;
    const double y = c.vertical ? c.press : 5;
    pressAt(*s, x, y);
    releaseAt(0, 0);
    const auto& handle = s->get_handle();
    EXPECT_EQ(c.vertical ? handle->get_y() : handle->get_x(), c.handle);
    EXPECT_EQ(s->get_value(), c.value);
    EXPECT_EQ(changes_, 1);
    EXPECT_TRUE(traces.contains("BACK DOWN 1"));
    EXPECT_FALSE(app_.stage()->hasEventListener(MouseEvent::MOUSE_MOVE));  // no drag starts
    // The same press again (the knob now covers the point, so straight on the track): the value stays, and
    // the press is announced all the same.
    const auto p = s->localToGlobal({x, y});
    pointer_.moveTo(static_cast<int>(p.x), static_cast<int>(p.y));
    s->get_back()->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN));
    EXPECT_EQ(s->get_value(), c.value);
    EXPECT_EQ(changes_, 2);
    app_.stage()->removeChild(s);
  }
}

TEST_F(SliderTest, ATrackPressStaysWithTheSliderAndBackClickOffIgnoresIt) {
  const auto s = onStage();
  s->setSize(110, 10);  // 100 pixels of travel
  Component::drawAll();
  int parentPresses = 0;
  app_.stage()->addEventListener(MouseEvent::MOUSE_DOWN, Listener([&](Event&) { ++parentPresses; }));
  s->set_value(30);
  pressAt(*s, 95, 5);
  releaseAt(0, 0);
  EXPECT_EQ(s->get_value(), 90);
  EXPECT_EQ(parentPresses, 0);

  s->set_backClick(false);
  pressAt(*s, 30, 5);  // the listener stays until the next draw
  releaseAt(0, 0);
  EXPECT_EQ(s->get_value(), 25);
  Component::drawAll();
  pressAt(*s, 60, 5);
  releaseAt(0, 0);
  EXPECT_EQ(s->get_value(), 25);
  EXPECT_EQ(changes_, 2);
}

TEST_F(SliderTest, ADragAnnouncesOnlyNewValuesAndEndsOnAMouseUpAnywhere) {
  const auto s = onStage();
  s->setSize(110, 10);  // 100 pixels of travel
  Component::drawAll();
  const auto stage = app_.stage();
  EXPECT_FALSE(stage->hasEventListener(MouseEvent::MOUSE_UP));
  pressAt(*s, 4, 4);  // on the knob at the start
  EXPECT_TRUE(stage->hasEventListener(MouseEvent::MOUSE_MOVE));
  EXPECT_TRUE(stage->hasEventListener(MouseEvent::MOUSE_UP));
  pointer_.moveTo(24 + 37, 34);
  EXPECT_EQ(s->get_handle()->get_x(), 37);
  pointer_.moveTo(24 + 37, 80);  // straight down: same value, nothing sent
  EXPECT_EQ(changes_, 1);
  s->set_tick(5);
  EXPECT_EQ(s->get_rawValue(), 37);
  EXPECT_EQ(s->get_value(), 35);
  pointer_.moveTo(500, 34);  // held at the end of the travel
  EXPECT_EQ(s->get_rawValue(), 100);
  EXPECT_EQ(changes_, 2);
  releaseAt(500, 200);  // far off the slider
  EXPECT_FALSE(stage->hasEventListener(MouseEvent::MOUSE_MOVE));
  EXPECT_FALSE(stage->hasEventListener(MouseEvent::MOUSE_UP));
  pointer_.moveTo(30, 34);
  EXPECT_EQ(s->get_rawValue(), 100);
  EXPECT_EQ(changes_, 2);
}

TEST_F(SliderTest, AVerticalDragRunsFromTheBottomUp) {
  const auto s = onStage<VSlider>();
  pressAt(*s, 2, 92);  // on the knob at the bottom
  pointer_.moveTo(22, 30 + 92 - 45);
  EXPECT_EQ(s->get_handle()->get_x(), -3);
  EXPECT_EQ(s->get_value(), 50);
  releaseAt(22, 30 + 92 - 45);
  EXPECT_EQ(changes_, 1);
}

TEST_F(SliderTest, AnEmptyRangeHoldsItsOneValueWithTheHandleAtTheMinimumsEnd) {
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    changes_ = 0;
    const std::shared_ptr<Slider> s = vertical ? std::shared_ptr<Slider>(onStage<VSlider>()) : onStage<HSlider>();
    s->setSliderParams(7, 7, 50);
    EXPECT_EQ(s->get_value(), 7);
    const auto& handle = s->get_handle();
    EXPECT_EQ(vertical ? handle->get_y() : handle->get_x(), vertical ? 90 : 0);
    pressAt(*s, vertical ? 5 : 60, vertical ? 20 : 5);
    releaseAt(0, 0);
    EXPECT_EQ(s->get_value(), 7);
    EXPECT_EQ(changes_, 1);
    // A slider with no travel at all still reads its minimum after a press.
    s->setSize(10, 10);
    Component::drawAll();
    pressAt(*s, 5, 5);
    releaseAt(0, 0);
    EXPECT_EQ(s->get_value(), 7);
    EXPECT_FALSE(std::isnan(handle->get_x()) || std::isnan(handle->get_y()));
    app_.stage()->removeChild(s);
  }
}

TEST_F(SliderTest, TheKnobIsDrawnWhereTheValueLies) {
  auto* renderer = platform::render::Renderer::current();
  if (!renderer) GTEST_SKIP() << "no headless OpenGL on this machine";
  const auto holder = std::make_shared<platform::display::Sprite>();
  const auto s = HSlider::create(holder, 10, 10);
  const std::uint32_t knob = 0xFF000000u | (static_cast<std::uint32_t>(Style::BUTTON_HL) & 0xFFFFFF);
  // Knob pixels in the 16 × 16 square whose left edge is at `left`, the knob standing 3 above the track.
  const auto knobPixels = [&](int left) {
    Component::drawAll();
    const auto bd = renderer->renderToNewBitmap(*holder, 140, 40, 0xFF000000);
    int n = 0;
    for (int y = 7; y < 23; ++y)
      for (int x = left; x < left + 16; ++x) n += bd->getPixel32(x, y) == knob;
    return n;
  };
  s->set_value(50);
  EXPECT_GT(knobPixels(55), 150);  // most of a disc of radius 8
  EXPECT_EQ(knobPixels(10), 0);
  s->set_value(0);
  EXPECT_GT(knobPixels(10), 150);
  EXPECT_EQ(knobPixels(55), 0);
}

}  // namespace slider_test
