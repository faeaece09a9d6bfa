// The scroll pane: thumb share, range and page from the content height, the wheel on its parent, the track
// press and the content drag, bad heights, and listeners that must not outlive the pane.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/app/Application.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "render/RenderTestSupport.hpp"
#include "widgets/components/ScrollBar.hpp"
#include "widgets/components/ScrollPane.hpp"
#include "widgets/components/ScrollSlider.hpp"
#include "widgets/components/Style.hpp"

namespace scroll_pane_test {

using com::corvix::components::Component;
using com::corvix::components::ScrollPane;
using com::corvix::components::Style;
using platform::display::MouseButton;
using platform::display::Sprite;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::TraceCapture;

// Opens the content drag's press surface, which the pane keeps off the display list.
class PressablePane : public ScrollPane {
 public:
  using ScrollPane::ScrollPane;
  // The event carries no position, so callers first move the stage pointer to where the drag is to
  // start.
  void pressBackground() { _background->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN)); }
};

class ScrollPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The style is static state shared by the tests in a process, so it is set anew for each one.
    Style::setStyle("zembrix");
    // The parent covers the stage's upper left, so the wheel reaches it beside the pane too.
    parent_ = std::make_shared<Sprite>();
    // The grey is also what the render test expects wherever the pane draws nothing.
    auto& g = parent_->get_graphics();
    g.beginFill(0x808080);
    g.drawRect(0, 0, 400, 280);
    g.endFill();
    // Counts the presses that get past the pane; the track press test needs this to stay 0.
    parent_->addEventListener(MouseEvent::MOUSE_DOWN, Listener([this](Event&) { ++parentPresses_; }));
    app_.stage()->addChild(parent_);
  }

  // A pane 150 x 200 at (0, 0) in the parent, drawn with the given content height.
  std::shared_ptr<PressablePane> pane(double contentHeight, bool hEnable = false) {
    // The parent goes in twice: makeWidget places the pane in it, and the pane's constructor takes
    // it again, ahead of the flag for the horizontal bar.
    auto p = com::corvix::components::makeWidget<PressablePane>(parent_, 0, 0, parent_, hEnable);
    p->setSize(150, 200);
    p->contentHeight = contentHeight;
    p->update();
    Component::drawAll();
    return p;
  }
  const std::shared_ptr<platform::display::Stage>& stage() const { return app_.stage(); }

  // Declared first and so destroyed last: the application and its stage outlive the fixture's own
  // hold on the parent.
  platform::app::Application app_{platform::app::Application::headlessConfig()};
  std::shared_ptr<Sprite> parent_;
  int parentPresses_ = 0;
};

TEST_F(ScrollPaneTest, TheContentHeightSetsShareRangeAndPage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double contentHeight;
    bool barVisible;
    double thumb;
    double maximum;
    bool traced;
  };
  // Height 500 with a page of 190 gives a share of 0.38, so a thumb of 76 on the 200 track and a
  // maximum of 500 - 190 = 310. Height 150 fits the page: full thumb, hidden bar, maximum 0. NaN
  // and -40 end up like 0 but leave a trace, and 1e300 is cut to kMaxContentHeight, where the
  // thumb stops shrinking at 18.
  for (const Case c : {Case{500, true, 76, 310, false}, Case{150, false, 200, 0, false}, Case{0, false, 200, 0, false},
                       Case{nan, false, 200, 0, true}, Case{-40, false, 200, 0, true},
                       Case{1e300, true, 18, ScrollPane::kMaxContentHeight - 190, true}}) {
    SCOPED_TRACE(testing::Message() << "content height " << c.contentHeight);
    // Has to exist before the pane is built, since pane() already draws with the height under
    // test.
    TraceCapture traces;
    const auto p = pane(c.contentHeight);
    const auto& bar = p->get_vScrollbar();
    EXPECT_EQ(bar->get_visible(), c.barVisible);
    EXPECT_EQ(bar->get_scrollSlider()->get_handle()->get_height(), c.thumb);
    EXPECT_EQ(bar->get_height(), 200);
    // 18 is the slider's width, which puts the bar flush with the pane's right edge.
    EXPECT_EQ(bar->get_x(), 150 - 18);
    EXPECT_EQ(bar->get_maximum(), c.maximum);
    EXPECT_EQ(bar->get_pageSize(), 190);
    EXPECT_EQ(p->content->get_y(), -1);  // the bar's minimum stays 1
    EXPECT_EQ(traces.contains("content height"), c.traced);
    parent_->removeChild(p);
  }
}

TEST_F(ScrollPaneTest, SizesThatAreNoSizesAreTracedAndSkipped) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double width, height;
  };
  // The pane starts with a good size and then gets the bad one. 1e12 is finite and positive, yet
  // it is traced like the others.
  for (const Case c : {Case{nan, 200}, Case{150, -50}, Case{inf, 200}, Case{1e12, 1e12}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    TraceCapture traces;
    const auto p = pane(500);
    p->setSize(c.width, c.height);
    Component::drawAll();
    EXPECT_FALSE(traces.records().empty());
    stage()->onMouseWheel(300, 250, -1);
    // A NaN or infinite size that got into the range would show up here, after a wheel step has
    // been worked out from it.
    EXPECT_TRUE(std::isfinite(p->content->get_y()));
    // Panes listen for the wheel on the parent they share, so each one is taken out before the
    // next case.
    parent_->removeChild(p);
  }
}

TEST_F(ScrollPaneTest, AutoHideOffKeepsTheBarAndOnlyAnEnabledHorizontalBarIsShown) {
  // Content of 150 is less than the page of 190, so with auto-hide on this bar would be hidden.
  const auto p = pane(150);
  p->set_autoHideScrollBar(false);
  Component::drawAll();
  EXPECT_TRUE(p->get_vScrollbar()->get_visible());
  EXPECT_FALSE(p->get_hScrollbar()->get_parent());
  const auto wide = pane(150, true);
  EXPECT_EQ(wide->get_hScrollbar()->get_parent(), wide);
}

TEST_F(ScrollPaneTest, TheWheelOverTheParentScrolls12PixelsWithinTheRange) {
  const auto p = pane(500);
  struct Step {
    int delta;
    double contentY;
  };
  // Beside the pane, over the parent: down twice, up once, a delta of 0 scrolls up.
  for (const Step s : {Step{-1, -13}, Step{-3, -25}, Step{2, -13}, Step{0, -1}, Step{1, -1}}) {
    stage()->onMouseWheel(300, 250, s.delta);
    EXPECT_EQ(p->content->get_y(), s.contentY) << "delta " << s.delta;
  }
  // One step from 305 would give 317, which is past the maximum of 310.
  p->get_vScrollbar()->set_value(305);
  stage()->onMouseWheel(300, 250, -1);
  EXPECT_EQ(p->content->get_y(), -310);  // held at the maximum

  // With the horizontal bar enabled, the wheel leaves the content where it is.
  const auto sideways = pane(500, true);
  stage()->onMouseWheel(300, 250, -1);
  EXPECT_EQ(sideways->content->get_y(), -1);
}

TEST_F(ScrollPaneTest, ATrackPressPagesTheContentAndStaysWithThePane) {
  const auto p = pane(500);
  // The thumb is 76 high at the top; the track below it.
  stage()->onMouseButton(140, 150, MouseButton::Left, true);
  stage()->onMouseButton(140, 150, MouseButton::Left, false);
  // One page on from the start: 1 + 190 = 191.
  EXPECT_EQ(p->content->get_y(), -191);
  // Pressed lower this time, because the thumb has moved to about 76..152 and would now lie under
  // y 150. A full page would reach 381, so the value stops at 310.
  stage()->onMouseButton(140, 190, MouseButton::Left, true);
  stage()->onMouseButton(140, 190, MouseButton::Left, false);
  EXPECT_EQ(p->content->get_y(), -310);  // less than a page left
  EXPECT_EQ(parentPresses_, 0);
}

TEST_F(ScrollPaneTest, DraggingTheContentCarriesTheBarWithoutChange) {
  const auto p = pane(500);
  int changes = 0;
  p->get_vScrollbar()->addEventListener(Event::CHANGE, Listener([&](Event&) { ++changes; }));
  stage()->onMouseMove(50, 100);
  p->pressBackground();
  // 60 pixels up from the start of the drag takes the content from -1 to -61, and the bar's value
  // is the same figure with the sign turned.
  stage()->onMouseMove(50, 40);
  EXPECT_EQ(p->content->get_y(), -61);
  EXPECT_EQ(p->get_vScrollbar()->get_value(), 61);
  stage()->onMouseMove(50, -900);  // held where the content's end shows
  EXPECT_EQ(p->content->get_y(), -310);
  stage()->onMouseButton(50, -900, MouseButton::Left, false);
  // The drag ended with the mouse-up, so going back to y 100 must not pull the content along.
  stage()->onMouseMove(50, 100);
  EXPECT_EQ(p->content->get_y(), -310);
  EXPECT_EQ(changes, 0);
}

TEST_F(ScrollPaneTest, RendersAClippedContentUnderA76PixelThumbAndAWheelStepMovesIt12Pixels) {
  // Fails the test instead of skipping it when no renderer can be made.
  ASSERT_NE(rendertest::renderer(), nullptr) << "no headless OpenGL (EGL surfaceless) on this machine";
  const auto p = pane(500);
  const auto block = std::make_shared<Sprite>();
  block->get_graphics().beginFill(0xFF0000);
  block->get_graphics().drawRect(10, 20, 50, 20);
  block->get_graphics().endFill();
  block->get_graphics().beginFill(0x00FF00);
  block->get_graphics().drawRect(10, 190, 200, 40);  // wider and lower than the pane: clipped
  block->get_graphics().endFill();
  p->addChild(block);
  const std::uint32_t grey = 0xFF808080, red = 0xFFFF0000, green = 0xFF00FF00;
  // The style colours have no alpha, while the picture is compared as ARGB, so full opacity is
  // added.
  const auto thumb = 0xFF000000 | static_cast<std::uint32_t>(Style::RADIO_BUTTON_FACE);
  const auto track = 0xFF000000 | static_cast<std::uint32_t>(Style::BUTTON_BACKGROUND);
  struct Pixel {
    int x, y;
    std::uint32_t argb;
  };
  const auto expect = [&](std::initializer_list<Pixel> pixels) {
    const auto picture = rendertest::renderToBitmap(*parent_, 220, 240);
    // An ASSERT in a lambda leaves only the lambda; the test itself goes on after it.
    ASSERT_TRUE(picture);
    for (const Pixel& px : pixels) EXPECT_TRUE(rendertest::pixelNear(*picture, px.x, px.y, px.argb, 8));
  };
  // Content 1 pixel up; thumb rows 0-75 on the track; nothing past the pane's edges.
  expect({{30, 21, red}, {30, 18, grey}, {141, 3, thumb}, {141, 73, thumb}, {141, 79, track}, {141, 196, track},
          {100, 195, green}, {100, 203, grey}, {155, 195, grey}, {120, 195, green}});
  // The content goes from -1 to -13, so the red block covers rows 7 to 26 and the green one starts
  // at 177. Row 182 was still grey before the step.
  stage()->onMouseWheel(300, 250, -1);
  expect({{30, 8, red}, {30, 30, grey}, {100, 182, green}});
}

TEST_F(ScrollPaneTest, APaneWithoutAParentIsTracedAndTakesNoWheel) {
  TraceCapture traces;
  // Without a parent there is nothing to listen on for the wheel; the pane still has to get
  // through a draw, with its content at the usual start.
  const auto p = ScrollPane::create(nullptr);
  p->setSize(150, 200);
  p->contentHeight = 500;
  Component::drawAll();
  EXPECT_TRUE(traces.contains("without a parent"));
  EXPECT_EQ(p->content->get_y(), -1);
}

TEST_F(ScrollPaneTest, ADestroyedPaneLeavesNoListenerBehind) {
  auto p = pane(500);
  // A held track press and a content drag: both listen on the stage.
  stage()->onMouseButton(140, 150, MouseButton::Left, true);
  // The pointer is moved before the press on the content so that the drag has a starting point;
  // the track press is still held.
  stage()->onMouseMove(50, 100);
  p->pressBackground();
  int stageUps = 0;
  // Added at the default priority, where a track press still being held would keep the mouse-up
  // from it and leave the count at 0.
  stage()->addEventListener(MouseEvent::MOUSE_UP, Listener([&](Event&) { ++stageUps; }));

  parent_->removeChild(p);
  // The draw queue can hold a widget too, so it is emptied before the last reference is dropped.
  Component::drawAll();
  const std::weak_ptr<ScrollPane> gone = p;
  p.reset();
  // With the pane still alive, the checks below would say nothing about listeners left behind, so
  // the test stops here.
  ASSERT_TRUE(gone.expired());

  // Wheel, move and mouse-up each go to a place where the pane had been listening; a callback left
  // there would run on a destroyed pane.
  stage()->onMouseWheel(300, 250, -1);
  stage()->onMouseMove(60, 50);
  stage()->onMouseButton(60, 50, MouseButton::Left, false);
  EXPECT_EQ(stageUps, 1);  // nothing of the pane took it first
  EXPECT_FALSE(parent_->hasEventListener(MouseEvent::MOUSE_WHEEL));
}

}  // namespace scroll_pane_test
