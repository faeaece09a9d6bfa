// Wheel menus: the ring's geometry and labels, choosing by releasing the mouse over a wedge, closing on any
// release, the colours handed to the wedges, and counts of wedges that make no ring.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/app/Application.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/EventDispatcher.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Trace.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/components/Label.hpp"
#include "widgets/components/WheelMenu.hpp"

namespace wheel_menu_test {

using com::corvix::components::ArcButton;
using com::corvix::components::Component;
using com::corvix::components::Label;
using com::corvix::components::WheelMenu;
using platform::display::MouseButton;
using platform::display::Sprite;
using platform::dynamic::Dynamic;
using platform::events::Event;
using platform::events::Listener;
using platform::events::MouseEvent;
using platform::system::TraceCapture;

class WheelMenuTest : public testsupport::WidgetKitTest {
 protected:
  // A menu of `wedges` with the editor's radii in a holder on the stage that counts the presses reaching it.
  std::shared_ptr<WheelMenu> menuOnStage(int wedges) {
    holder_ = std::make_shared<Sprite>();
    app_.stage()->addChild(holder_);
    // Something under the menu to press on.
    holder_->get_graphics().beginFill(0x808080);
    holder_->get_graphics().drawRect(0, 0, 500, 280);
    holder_->get_graphics().endFill();
    holder_->addEventListener(MouseEvent::MOUSE_DOWN, Listener([this](Event&) { ++holderPresses_; }));
    auto menu = WheelMenu::create(holder_, wedges, 80, 44, 10, Listener([this](Event& e) {
      ++selects_;
      visibleAtSelect_ = e.get_currentTarget() && std::static_pointer_cast<WheelMenu>(e.get_currentTarget())->get_visible();
    }));
    for (int i = 0; i < wedges; ++i) menu->setItem(i, std::string("W") + std::to_string(i), Dynamic(i * 10));
    return menu;
  }
  void release(double x, double y) {
    app_.stage()->onMouseMove(x, y);
    app_.stage()->onMouseButton(x, y, MouseButton::Left, false);
  }
  void press(double x, double y) {
    app_.stage()->onMouseMove(x, y);
    app_.stage()->onMouseButton(x, y, MouseButton::Left, true);
  }

  platform::app::Application app_{platform::app::Application::headlessConfig()};
  std::shared_ptr<Sprite> holder_;
  int holderPresses_ = 0;
  int selects_ = 0;
  bool visibleAtSelect_ = true;
};

TEST_F(WheelMenuTest, FourWedgesTurnAQuarterEachWithUprightLabelsInTheirMiddles) {
  const auto menu = menuOnStage(4);
  const auto& buttons = menu->get_buttons();
  ASSERT_EQ(buttons.size(), 4u);
  struct Want {
    double rotation, holderX, holderY;
  };
  // cos(−45°) × 44 = 31.1, and so on round the ring.
  const Want want[] = {{-90, 31, -31}, {0, 31, 31}, {90, -31, 31}, {180, -31, -31}};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto& b = buttons[i];
    EXPECT_EQ(b->id, static_cast<int>(i));
    EXPECT_EQ(menu->getChildAt(static_cast<int>(i)), b);
    EXPECT_DOUBLE_EQ(b->get_rotation(), want[i].rotation);
    EXPECT_EQ(b->get_bg()->get_rotation(), want[i].rotation);
    EXPECT_EQ(b->get_iconHolder()->get_rotation(), 0);
    EXPECT_EQ(b->get_iconHolder()->get_x(), want[i].holderX);
    EXPECT_EQ(b->get_iconHolder()->get_y(), want[i].holderY);
    const auto label = std::dynamic_pointer_cast<Label>(b->get_icon());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->get_text(), "W" + std::to_string(i));
    EXPECT_GT(label->get_width(), 0);
    EXPECT_EQ(label->get_x(), std::floor(-label->get_width() / 2 + 0.5));  // centred on the holder
  }
  // Turning a wedge turns its shape only; the label keeps its place.
  buttons[0]->set_rotation(30);
  EXPECT_EQ(buttons[0]->get_bg()->get_rotation(), 30);
  EXPECT_EQ(buttons[0]->get_iconHolder()->get_x(), 31);
}

TEST_F(WheelMenuTest, ReleaseOverAWedgeChoosesItOnceAndAnyReleaseCloses) {
  const auto menu = menuOnStage(4);
  EXPECT_FALSE(menu->get_visible());  // hidden once on the stage
  menu->show(200, 150);
  EXPECT_TRUE(menu->get_visible());
  EXPECT_EQ(menu->get_x(), 200);
  EXPECT_EQ(menu->get_y(), 150);
  press(200 - 35, 150 + 30);  // wedge 2, lower left
  EXPECT_EQ(holderPresses_, 0);  // a press on a wedge stays there
  release(200 - 35, 150 + 30);
  EXPECT_EQ(menu->get_selectedIndex(), 2);
  EXPECT_EQ(menu->get_selectedItem(), Dynamic(20));
  EXPECT_EQ(selects_, 1);
  EXPECT_FALSE(visibleAtSelect_);  // the stage's capture listener hid it before the wedge saw the release
  EXPECT_FALSE(menu->get_visible());
  EXPECT_FALSE(menu->isListeningToStage());

  // Shown again: no choice yet; a release outside the ring closes it and chooses nothing.
  menu->show(200, 150);
  EXPECT_EQ(menu->get_selectedIndex(), -1);
  release(450, 20);
  EXPECT_FALSE(menu->get_visible());
  EXPECT_EQ(menu->get_selectedIndex(), -1);
  EXPECT_EQ(selects_, 1);
  // A release on the bare stage closes it too.
  holder_->get_graphics().clear();
  menu->show(200, 150);
  release(450, 20);
  EXPECT_FALSE(menu->get_visible());
  EXPECT_FALSE(menu->isListeningToStage());
}

TEST_F(WheelMenuTest, AMenuOpenedByAReleaseBelowTheStageStaysUntilTheNextRelease) {
  // Opened by a listener of what lay under the release (as the behaviour canvas opens its menus), or by one on
  // the stage itself (as the level grid does).
  for (const bool onStage : {false, true}) {
    SCOPED_TRACE(onStage ? "opened from the stage" : "opened from below the stage");
    const auto menu = menuOnStage(2);
    platform::events::EventDispatcher& opener = onStage ? static_cast<platform::events::EventDispatcher&>(*app_.stage())
                                                        : static_cast<platform::events::EventDispatcher&>(*holder_);
    const Listener open([&menu](Event&) { menu->show(); });
    opener.addEventListener(MouseEvent::MOUSE_UP, open);
    press(200, 150);
    release(200, 150);
    opener.removeEventListener(MouseEvent::MOUSE_UP, open);
    EXPECT_TRUE(menu->get_visible());
    EXPECT_TRUE(menu->isListeningToStage());
    release(230, 150);  // over wedge 0
    EXPECT_FALSE(menu->get_visible());
    EXPECT_EQ(menu->get_selectedIndex(), 0);
    app_.stage()->removeChild(holder_);
  }
}

TEST_F(WheelMenuTest, WedgesCoverTheirShareOfTheRingClockwiseFromStraightUp) {
  struct Case {
    int wedges;
    double dx, dy;
    int chosen;
  };
  for (const Case c : {Case{2, 40, -20, 0}, Case{2, 40, 20, 0}, Case{2, -40, 20, 1}, Case{2, -40, -20, 1},
                       Case{4, 30, -30, 0}, Case{4, 30, 30, 1}, Case{4, -30, -30, 3}, Case{3, 0, 40, 1},
                       Case{4, 3, 3, -1}, Case{4, 90, 0, -1}}) {  // in the hole, outside the ring
    SCOPED_TRACE(testing::Message() << c.wedges << " wedges at " << c.dx << ", " << c.dy);
    const auto menu = menuOnStage(c.wedges);
    menu->show(200, 140);
    release(200 + c.dx, 140 + c.dy);
    EXPECT_EQ(menu->get_selectedIndex(), c.chosen);
    app_.stage()->removeChild(holder_);
  }
}

TEST_F(WheelMenuTest, ShowWithoutAPointOpensAtTheMouse) {
  const auto menu = menuOnStage(4);
  app_.stage()->onMouseMove(120.4, 77.6);
  menu->show(300);  // one coordinate is not a point
  EXPECT_EQ(menu->get_x(), 120);
  EXPECT_EQ(menu->get_y(), 78);
}

TEST_F(WheelMenuTest, ColoursReachTheWedgesFaceAtOnceAndHighlightOnTheNextHover) {
  const auto menu = menuOnStage(4);
  menu->set_color(0x112233);
  for (const auto& b : menu->get_buttons()) EXPECT_EQ(b->get_faceShown(), 0x112233);
  menu->set_highlightColor(0x445566);
  for (const auto& b : menu->get_buttons()) EXPECT_EQ(b->get_faceShown(), 0x112233);
  menu->show(200, 150);
  app_.stage()->onMouseMove(230, 120);  // over wedge 0
  EXPECT_EQ(menu->get_buttons()[0]->get_faceShown(), 0x445566);
  app_.stage()->onMouseMove(230, 180);  // on to wedge 1
  EXPECT_EQ(menu->get_buttons()[0]->get_faceShown(), 0x112233);
  EXPECT_EQ(menu->get_buttons()[1]->get_faceShown(), 0x445566);
}

TEST_F(WheelMenuTest, WedgeCountsAndIndicesOutsideTheRingAreTracedAndSkipped) {
  struct Case {
    int asked;
    std::size_t made;
  };
  for (const Case c : {Case{0, 0}, Case{-3, 0}, Case{100000, 64}}) {
    TraceCapture traces;
    const auto menu = WheelMenu::create(nullptr, c.asked);
    EXPECT_EQ(menu->get_buttons().size(), c.made);
    EXPECT_TRUE(traces.contains("wedges"));
    traces.clear();
    menu->setItem(static_cast<int>(c.made), std::string("x"), Dynamic(1));
    EXPECT_TRUE(traces.contains("no wedge"));
    EXPECT_TRUE(menu->get_selectedItem().isNull());
  }
  TraceCapture traces;
  const auto orphan = WheelMenu::create(nullptr, 3);
  orphan->show(10, 10);
  EXPECT_TRUE(traces.contains("without a parent"));
  EXPECT_FALSE(orphan->isListeningToStage());
}

TEST_F(WheelMenuTest, NoIconKeepsTheCurrentOneAndAMakerMakesANewOne) {
  const auto menu = menuOnStage(3);
  const auto& wedge = menu->get_buttons()[1];
  const auto before = wedge->get_icon();
  menu->setItem(1, {}, Dynamic("data"));
  EXPECT_EQ(wedge->get_icon(), before);
  menu->setItem(1, std::function<std::shared_ptr<platform::display::DisplayObject>()>([] {
                  auto icon = std::make_shared<Sprite>();
                  icon->get_graphics().beginFill(0);
                  icon->get_graphics().drawRect(0, 0, 10, 6);
                  return icon;
                }));
  ASSERT_NE(wedge->get_icon(), before);
  EXPECT_EQ(wedge->get_icon()->get_x(), -5);
  EXPECT_EQ(wedge->get_icon()->get_y(), -3);
  EXPECT_EQ(wedge->get_iconHolder()->get_numChildren(), 1);
}

}  // namespace wheel_menu_test
