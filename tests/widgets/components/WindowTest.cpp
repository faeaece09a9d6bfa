// Windows: title bar over a body panel, minimising to the title bar, dragging by the title bar, and the
// title bar's hover look.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/components/Panel.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"
#include "widgets/components/WindowComponent.hpp"

namespace window_test {

using com::corvix::components::Component;
using com::corvix::components::Panel;
using com::corvix::components::Style;
using com::corvix::components::VBox;
using com::corvix::components::WindowComponent;
using platform::display::Stage;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;

using WindowTest = testsupport::WidgetKitTest;

TEST_F(WindowTest, DrawsTitleBarOverBodyAndPutsChildrenIntoTheBody) {
  const auto window = WindowComponent::create(nullptr, 0, 0, std::string("BLOCKS"), 300, 200);
  // The positions and sizes below are read after this call, which runs the pending draws and with
  // them the layout.
  Component::drawAll();
  const auto& bar = window->get_titleBar();
  const auto& body = window->get_panel();
  ASSERT_TRUE(bar && body);
  EXPECT_EQ(window->getChildAt(0), body);  // body below the title bar
  EXPECT_EQ(window->getChildAt(1), bar);
  EXPECT_EQ(bar->get_x(), 0);
  EXPECT_EQ(bar->get_y(), 0);
  EXPECT_EQ(bar->get_width(), 300);
  EXPECT_EQ(bar->get_height(), 20);
  EXPECT_EQ(body->get_x(), 0);
  EXPECT_EQ(body->get_y(), 20);
  EXPECT_EQ(body->get_width(), 300);
  // The body gets what the title bar leaves of the window: 200 − 20 = 180.
  EXPECT_EQ(body->get_height(), 180);
  const auto& title = window->get_titleLabel();
  ASSERT_TRUE(title);
  EXPECT_EQ(title->get_parent(), bar->content);
  EXPECT_EQ(title->get_x(), 5);
  EXPECT_EQ(title->get_y(), 2);
  EXPECT_EQ(title->get_text(), "BLOCKS");
  EXPECT_EQ(bar->slicedRect->corners.topLeft, com::corvix::components::CornerStyle::Square);

  // A widget made with the window as parent goes into the body, which clips it to its rectangle.
  const auto inner = Panel::create(window, 10, 10, 500, 500);
  // The panel asks for 500 x 500, but the clip rectangle checked next stays at the body's own 300
  // x 180, so a large child cannot widen it.
  EXPECT_EQ(inner->get_parent(), body->content);
  ASSERT_TRUE(body->get_scrollRect());
  EXPECT_EQ(body->get_scrollRect()->width, 300);
  EXPECT_EQ(body->get_scrollRect()->height, 180);

  // No drawAll follows, so the new title has to reach the label at once.
  window->set_title("SOUNDS");
  EXPECT_EQ(title->get_text(), "SOUNDS");
}

TEST_F(WindowTest, MinimisingSendsResizeEveryTimeAndBoxesSeeTheTitleBar) {
  const auto box = VBox::create(nullptr, 0, 0);
  const auto window = WindowComponent::create(box, 0, 0, std::string("A"), 100, 150);
  const auto next = Panel::create(box, 0, 0, 10, 10);
  int resizes = 0;
  window->addEventListener(WindowComponent::RESIZE, Listener([&](Event&) { ++resizes; }));
  Component::drawAll();
  EXPECT_EQ(next->get_y(), 150 + box->get_spacing());

  window->set_minimized(true);
  // Setting the value it already has still sends RESIZE, hence a count of two. A listener must not
  // take the event as proof that the state changed.
  window->set_minimized(true);
  EXPECT_EQ(resizes, 2);
  EXPECT_TRUE(window->get_minimized());
  // The body is taken out of the display list, not just hidden. The height already reads 20 before
  // the next draw, while the box moves its next child only in drawAll.
  EXPECT_EQ(window->get_panel()->get_parent(), nullptr);
  EXPECT_EQ(window->get_height(), 20);
  Component::drawAll();
  EXPECT_EQ(next->get_y(), 20 + box->get_spacing());

  // Restored: the body is back on top of the window's children; the stored height never changed.
  const auto raw = std::make_shared<platform::display::Sprite>();
  // This child joins the window itself, beside the title bar, while the body is detached.
  // Restoring then appends the body after it, so the body is last here although a new window has
  // it at index 0.
  window->addRawChild(raw);
  window->set_minimized(false);
  EXPECT_EQ(resizes, 3);
  EXPECT_EQ(window->getChildAt(window->get_numChildren() - 1), window->get_panel());
  EXPECT_EQ(window->get_height(), 150);

  // The handler is called directly, without a button. From the restored state it minimises the
  // window.
  window->onMinimize(*std::make_shared<Event>("click"));
  EXPECT_TRUE(window->get_minimized());
}

TEST_F(WindowTest, TitleBarPressDragsWhenDraggableAndAlwaysSelects) {
  const auto stage = Stage::create(400, 300);
  const auto window = WindowComponent::create(stage, 50, 50, std::string("DRAG"), 100, 80);
  // The second window gives the first a sibling to come in front of: the dragged window starts at
  // index 0 and must reach index 1.
  const auto other = WindowComponent::create(stage, 0, 0, std::string("OTHER"), 50, 50);
  int selects = 0;
  window->addEventListener(WindowComponent::SELECT, Listener([&](Event&) { ++selects; }));
  Component::drawAll();

  window->set_draggable(false);
  // The press goes straight to the title bar and not through the stage, so the drag depends on the
  // mouse position the stage was last told.
  window->get_titleBar()->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN));
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(stage->getChildIndex(window), 0);  // not brought forward
  stage->onMouseMove(200, 200);
  EXPECT_EQ(window->get_x(), 50);

  window->set_draggable(true);
  // This fixes the grip before the press: (60, 55) lies 10 right of and 5 below the window's
  // corner at (50, 50). The later move to (-40, 75) therefore puts the corner at (-50, 70).
  stage->onMouseMove(60, 55);
  window->get_titleBar()->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN));
  EXPECT_EQ(selects, 2);
  EXPECT_EQ(stage->getChildIndex(window), 1);  // in front of its sibling
  stage->onMouseMove(-40, 75);                  // off the stage is allowed
  EXPECT_EQ(window->get_x(), -50);
  EXPECT_EQ(window->get_y(), 70);
  stage->onMouseButton(-40, 75, platform::display::MouseButton::Left, false);
  // Were the drag still running, this move would put x at 100 − 10 = 90.
  stage->onMouseMove(100, 100);
  EXPECT_EQ(window->get_x(), -50);  // the mouse-up ended the drag
  (void)other;
}

TEST_F(WindowTest, HoverSwapsTheTitleBarSlicesWhateverTheColour) {
  const auto window = WindowComponent::create(nullptr, 0, 0, std::string("HOVER"), 100, 80);
  window->set_color(0xFF0000);
  Component::drawAll();
  const auto& face = window->get_titleBar()->slicedRect;
  // The window has no stage, so the hover events are dispatched to the title bar by hand. They
  // swap only the slices, and the red set earlier must survive both.
  window->get_titleBar()->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_OVER, false));
  EXPECT_EQ(face->get_slices(), Style::buttonSlices);
  window->get_titleBar()->dispatchEvent(std::make_shared<MouseEvent>(MouseEvent::MOUSE_OUT, false));
  EXPECT_EQ(face->get_slices(), Style::medSlices);
  EXPECT_EQ(window->get_titleBar()->get_color(), 0xFF0000);
}

TEST_F(WindowTest, ButtonsTheWindowDoesNotMakeAndCloseEvent) {
  const auto window = WindowComponent::create(nullptr, 0, 0, std::string("W"), 100, 80);
  // The setter may return either value as long as the getter stays false. The next line checks the
  // getter alone.
  EXPECT_FALSE(window->set_hasMinimizeButton(true) && window->get_hasMinimizeButton());
  EXPECT_FALSE(window->get_hasMinimizeButton());
  // No close button made by a subclass: switching it on shows nothing and does not fail.
  window->set_hasCloseButton(true);
  // The flag reads true even though no button exists, so it cannot be used to tell whether one is
  // there.
  EXPECT_TRUE(window->get_hasCloseButton());
  EXPECT_EQ(window->get_titleBar()->content->get_numChildren(), 2);  // face and title only
  int closes = 0;
  window->addEventListener(WindowComponent::CLOSE, Listener([&](Event&) { ++closes; }));
  window->onClose(*std::make_shared<Event>("click"));
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(window->get_parent() == nullptr);

  // Without a title there is no title bar, and the close-button switch changes nothing.
  const auto bare = WindowComponent::create(nullptr, 0, 0, std::nullopt, 60, 40);
  EXPECT_FALSE(bare->get_titleBar());
  bare->set_hasCloseButton(true);
  EXPECT_FALSE(bare->get_hasCloseButton());
  Component::drawAll();
  // Even with no title bar the body is 20 shorter than the window: 40 − 20 = 20.
  EXPECT_EQ(bare->get_panel()->get_height(), 20);
}

TEST_F(WindowTest, SizesThatAreNotNumbersOrOutOfRangeAreTracedAndDrawNothingBroken) {
  const auto window = WindowComponent::create(nullptr, 0, 0, std::string("W"), 100, 80);
  Component::drawAll();
  // Capturing starts after the first draw, so only messages from the sizes below are collected.
  platform::system::TraceCapture traces;
  // One window takes the sizes in turn. The 50 x 5 pair has to stay last, because the check after
  // the loop reads the body it leaves: 5 − 20 is negative, and the height must end at 0.
  for (const auto& [w, h] : std::vector<std::pair<double, double>>{
           {std::nan(""), 50}, {50, std::nan("")}, {-20, -30}, {1e300, 1e300}, {50, 5}}) {
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    window->setSize(w, h);
    Component::drawAll();
    const auto& face = window->get_panel()->slicedRect;
    // A comparison with NaN is false, so these checks also fail if a NaN reaches the face.
    EXPECT_GE(face->width, 0);
    EXPECT_GE(face->height, 0);
    EXPECT_LE(face->height, com::corvix::components::SlicedRect::kMaxSize);
  }
  // One matching message from the whole loop is enough; the test does not ask for one per size.
  EXPECT_TRUE(traces.contains("ignored"));
  // Shorter than its title bar: an empty body, not a refused one.
  EXPECT_EQ(window->get_panel()->slicedRect->height, 0);
}

}  // namespace window_test
