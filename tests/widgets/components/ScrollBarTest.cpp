// Scroll bars and the slider under them: layout, thumb length, paging by track presses, the drag, and how
// presses and mouse-ups are kept from the widgets and stage listeners below them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/app/Application.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "widgets/components/ScrollBar.hpp"
#include "widgets/components/ScrollSlider.hpp"
#include "widgets/components/Slider.hpp"
#include "widgets/components/Style.hpp"

namespace scroll_bar_test {

using com::corvix::components::Component;
using com::corvix::components::HScrollBar;
using com::corvix::components::ScrollBar;
using com::corvix::components::Slider;
using com::corvix::components::SliderOrientation;
using com::corvix::components::Style;
using com::corvix::components::VScrollBar;
using platform::display::MouseButton;
using platform::display::Sprite;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::TraceCapture;

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override { Style::setStyle("zembrix"); }

  const std::shared_ptr<platform::display::Stage>& stage() const { return app_.stage(); }
  // A vertical bar 200 high on the stage, inside a holder that records the presses reaching it.
  std::shared_ptr<VScrollBar> barOnStage() {
    holder_ = std::make_shared<Sprite>();
    stage()->addChild(holder_);
    holder_->addEventListener(MouseEvent::MOUSE_DOWN, Listener([this](Event&) { ++holderPresses_; }));
    auto bar = VScrollBar::create(holder_, 0, 0, Listener([this](Event& e) {
      ++changes_;
      changeTargets_.push_back(e.get_currentTarget().get());
    }));
    bar->set_height(200);
    Component::drawAll();
    return bar;
  }
  // Presses the track directly (the thumb may cover the stage point) with the pointer at slider y.
  static void pressTrack(const ScrollBar& bar, double y) {
    const auto& slider = bar.get_scrollSlider();
    const auto global = slider->localToGlobal({5, y});
    slider->findStage()->onMouseMove(global.x, global.y);
    slider->get_back()->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN));
  }

  platform::app::Application app_{platform::app::Application::headlessConfig()};
  std::shared_ptr<Sprite> holder_;
  int holderPresses_ = 0;
  int changes_ = 0;
  std::vector<const platform::events::EventDispatcher*> changeTargets_;
};

TEST_F(ScrollBarTest, BarsLayOutTheirSliderAndStartAtOne) {
  const auto h = HScrollBar::create(nullptr, 0, 0);
  h->set_width(100);
  const auto v = VScrollBar::create(nullptr, 0, 0);
  v->set_height(100);
  Component::drawAll();
  struct Case {
    std::shared_ptr<ScrollBar> bar;
    double x, y, width, height;
  };
  for (const Case& c : {Case{h, 10, 0, 80, 10}, Case{v, 0, 0, 18, 100}}) {
    const auto& s = c.bar->get_scrollSlider();
    EXPECT_EQ(s->get_x(), c.x);
    EXPECT_EQ(s->get_y(), c.y);
    EXPECT_EQ(s->get_width(), c.width);
    EXPECT_EQ(s->get_height(), c.height);
    EXPECT_EQ(c.bar->get_minimum(), 1);
    EXPECT_EQ(c.bar->get_maximum(), 1);
    EXPECT_EQ(c.bar->get_value(), 1);
  }
  EXPECT_EQ(v->get_width(), 10);  // the stored width stays; only the slider is 18 wide
}

TEST_F(ScrollBarTest, ThumbLengthFollowsTheShareButNeverGoesBelowTheThickness) {
  struct Case {
    double share;
    double stored;
    double thumb;
    bool visibleWithAutoHide;
    bool traced;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case c : {Case{0.25, 0.25, 50, true, false}, Case{0.01, 0.01, 18, true, false},
                       Case{-2, -2, 18, true, false}, Case{3, 1, 200, false, false}, Case{1, 1, 200, false, false},
                       Case{0.999, 0.999, 200, true, false}, Case{nan, 1, 200, false, true}}) {
    SCOPED_TRACE(testing::Message() << "share " << c.share);
    TraceCapture traces;
    const auto bar = VScrollBar::create(nullptr, 0, 0);
    bar->set_height(200);
    bar->set_autoHide(true);
    bar->setThumbPercent(c.share);
    Component::drawAll();
    const auto& slider = bar->get_scrollSlider();
    EXPECT_EQ(slider->get_thumbPercent(), c.stored);
    EXPECT_EQ(slider->get_handle()->get_height(), c.thumb);
    EXPECT_EQ(slider->get_handle()->get_width(), 18);
    EXPECT_EQ(bar->get_visible(), c.visibleWithAutoHide);
    EXPECT_EQ(traces.contains("not a number"), c.traced);
    bar->set_autoHide(false);
    Component::drawAll();
    EXPECT_TRUE(bar->get_visible());
  }
}

TEST_F(ScrollBarTest, TrackPressesPageTowardsThePressAndAlwaysSendChange) {
  struct Case {
    double min, max, value;
    double pressY;  // in the slider, against the thumb
    std::vector<double> after;
  };
  // Below the thumb pages towards the maximum, above it towards the minimum; a reversed range adds the page
  // above the thumb.
  for (const Case& c : {Case{0, 100, 50, 199, {80, 100, 100}}, Case{0, 100, 50, 0, {20, 0}},
                        Case{100, 0, 50, 0, {80, 100}}}) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " press at " << c.pressY);
    changes_ = 0;
    const auto bar = barOnStage();
    bar->setThumbPercent(0.1);
    bar->setSliderParams(c.min, c.max, c.value);
    bar->set_pageSize(30);
    Component::drawAll();
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      pressTrack(*bar, c.pressY);
      EXPECT_EQ(bar->get_value(), c.after[i]);
      EXPECT_EQ(changes_, static_cast<int>(i + 1));  // also when the value stayed
    }
    EXPECT_EQ(changeTargets_.back(), static_cast<const platform::events::EventDispatcher*>(bar.get()));  // passed on by the bar
    stage()->onMouseButton(0, 0, MouseButton::Left, false);
    stage()->removeChild(holder_);
  }
}

TEST_F(ScrollBarTest, ATrackPressStaysWithTheBarAndItsMouseUpWithTheStageListenersAbove999) {
  const auto bar = barOnStage();
  bar->setThumbPercent(0.25);  // thumb 0..50
  bar->setSliderParams(0, 100, 0);
  bar->set_pageSize(30);
  Component::drawAll();
  std::vector<std::string> ups;
  stage()->addEventListener(MouseEvent::MOUSE_UP, Listener([&](Event&) { ups.push_back("1000"); }), false, 1000);
  stage()->addEventListener(MouseEvent::MOUSE_UP, Listener([&](Event&) { ups.push_back("998"); }), false, 998);
  TraceCapture traces;

  stage()->onMouseButton(5, 150, MouseButton::Left, true);  // on the track below the thumb
  EXPECT_EQ(bar->get_value(), 30);
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(holderPresses_, 0);
  stage()->onMouseButton(5, 150, MouseButton::Left, false);
  EXPECT_EQ(ups, (std::vector<std::string>{"1000"}));
  EXPECT_TRUE(traces.contains("BACKUP"));

  // The press is over: the next mouse-up reaches every stage listener.
  ups.clear();
  stage()->onMouseButton(300, 250, MouseButton::Left, true);
  stage()->onMouseButton(300, 250, MouseButton::Left, false);
  EXPECT_EQ(ups, (std::vector<std::string>{"1000", "998"}));
}

TEST_F(ScrollBarTest, CodeMovesTheThumbSilentlyAndADragSendsChangeOnEveryNewValue) {
  const auto bar = barOnStage();
  bar->setThumbPercent(0.25);  // thumb 50 high, 150 pixels of travel
  bar->setSliderParams(0, 150, 0);
  Component::drawAll();
  const auto& thumb = bar->get_scrollSlider()->get_handle();
  bar->set_value(60);
  EXPECT_EQ(thumb->get_y(), 60);
  EXPECT_EQ(changes_, 0);

  int lowUps = 0;
  stage()->addEventListener(MouseEvent::MOUSE_UP, Listener([&](Event&) { ++lowUps; }));
  stage()->onMouseButton(5, 70, MouseButton::Left, true);  // on the thumb
  stage()->onMouseMove(5, 100);
  EXPECT_EQ(bar->get_value(), 90);
  stage()->onMouseMove(30, 100);  // across only: same value, no "change"
  stage()->onMouseMove(5, 400);   // held at the end of the track
  EXPECT_EQ(bar->get_value(), 150);
  EXPECT_EQ(changes_, 2);
  stage()->onMouseButton(5, 400, MouseButton::Left, false);
  EXPECT_EQ(lowUps, 0);  // the drop keeps its mouse-up
  stage()->onMouseMove(5, 20);
  EXPECT_EQ(bar->get_value(), 150);
  EXPECT_EQ(changes_, 2);
}

TEST_F(ScrollBarTest, DraggingAThumbThatFillsTheTrackKeepsTheMinimum) {
  holder_ = std::make_shared<Sprite>();
  stage()->addChild(holder_);
  const auto bar = HScrollBar::create(holder_, 0, 0, Listener([this](Event&) { ++changes_; }));
  bar->set_width(100);
  bar->setSliderParams(5, 50, 20);
  Component::drawAll();
  stage()->onMouseButton(40, 5, MouseButton::Left, true);
  stage()->onMouseMove(90, 5);
  EXPECT_EQ(bar->get_value(), 5);
  stage()->onMouseButton(90, 5, MouseButton::Left, false);
}

}  // namespace scroll_bar_test
