// The hover tips: the rest the pointer needs before a tip shows, what hides it, help keys and their hide
// delay, clearing, and where the box goes beside its object.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/RunState.hpp"
#include "platform/app/Application.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "support/WidgetKitTest.hpp"
#include "widgets/ToolTip.hpp"

namespace tooltip_test {

using platform::events::MouseEvent;
using ui::TipPos;
using ui::ToolTip;

class ToolTipTest : public testsupport::WidgetKitTest {
 protected:
  void SetUp() override {
    WidgetKitTest::SetUp();
    platform::system::Clock::setManual(true);
    root = std::make_shared<platform::display::Sprite>();
    root->addChild(ToolTip::get_tip());
  }
  void TearDown() override {
    platform::system::Clock::setManual(false);
    WidgetKitTest::TearDown();
  }
  // A 40 x 20 object at (x, y) of the root.
  std::shared_ptr<platform::display::Sprite> object(double x = 200, double y = 100) {
    auto o = std::make_shared<platform::display::Sprite>();
    o->get_graphics().beginFill(0xFF0000);
    o->get_graphics().drawRect(0, 0, 40, 20);
    o->get_graphics().endFill();
    o->set_x(x);
    o->set_y(y);
    root->addChild(o);
    return o;
  }
  static void step(double ms) {
    platform::system::Clock::advance(ms);
    platform::app::TimerQueue::instance().runDue();
  }
  static void send(const std::shared_ptr<platform::display::Sprite>& target, const char* type) {
    target->dispatchEvent(std::make_shared<MouseEvent>(type));
  }
  static bool shown() { return ToolTip::get_tip()->get_visible(); }

  std::shared_ptr<platform::display::Sprite> root;
  platform::system::TraceCapture trace;
};

TEST_F(ToolTipTest, ATipShowsOnlyAfterThePointerHasRestedHalfASecond) {
  const auto o = object();
  ToolTip::addTip(o, "all game objects");
  send(o, MouseEvent::ROLL_OVER);
  EXPECT_FALSE(shown()) << "configured but waiting";
  EXPECT_EQ(ToolTip::get_field()->get_text(), "all game objects");
  step(499);
  EXPECT_FALSE(shown());
  // Every move over the object starts the wait again.
  send(o, MouseEvent::MOUSE_MOVE);
  step(499);
  EXPECT_FALSE(shown());
  step(1);
  EXPECT_TRUE(shown());
  EXPECT_EQ(root->getChildIndex(ToolTip::get_tip()), root->get_numChildren() - 1) << "above what came later";
  // Without a help key, leaving hides it at once and the box never takes the mouse.
  EXPECT_FALSE(ToolTip::get_tip()->get_mouseEnabled());
  send(o, MouseEvent::ROLL_OUT);
  EXPECT_FALSE(shown());
  EXPECT_FALSE(ToolTip::get_activeObj());
}

TEST_F(ToolTipTest, AClickHidesTheTipUntilThePointerEntersAgain) {
  const auto o = object();
  ToolTip::addTip(o, "play test this game", TipPos::Top, true);
  send(o, MouseEvent::ROLL_OVER);
  step(500);
  ASSERT_TRUE(shown());
  send(o, MouseEvent::CLICK);
  EXPECT_FALSE(shown());
  send(o, MouseEvent::MOUSE_MOVE);
  step(1000);
  EXPECT_FALSE(shown()) << "moves after the click re-arm nothing";
  send(o, MouseEvent::ROLL_OUT);
  send(o, MouseEvent::ROLL_OVER);
  step(500);
  EXPECT_TRUE(shown());
}

// The stage's own hover rules, with something drawn over the still pointer for a frame after the click (a window's
// caption before its first layout): the pointer never left the object's box, so its tip stays away.
TEST_F(ToolTipTest, AfterAClickOnlyAPointerThatLeavesTheObjectsBoxBringsTheTipBack) {
  platform::app::Application app(platform::app::Application::headlessConfig());
  const auto stage = app.stage();
  stage->addChild(root);
  const auto o = object(200, 100);
  o->set_buttonMode(true);
  ToolTip::addTip(o, "edit a different layer", TipPos::Top, true);
  stage->onMouseMove(220, 110);
  step(500);
  ASSERT_TRUE(shown());
  stage->onMouseButton(220, 110, platform::display::MouseButton::Left, true);
  stage->onMouseButton(220, 110, platform::display::MouseButton::Left, false);
  EXPECT_FALSE(shown());

  const auto cover = object(150, 50);
  cover->set_width(200);
  cover->set_height(100);
  stage->onEnterFrame();
  root->removeChild(cover);
  stage->onEnterFrame();
  step(1000);
  EXPECT_FALSE(shown()) << "uncovered, the pointer is where it was clicked";

  // Out of its box and back: the wait starts again, and so it does for the next click.
  stage->onMouseMove(220, 300);
  stage->onMouseMove(220, 110);
  step(500);
  EXPECT_TRUE(shown());
  stage->onMouseButton(220, 110, platform::display::MouseButton::Left, true);
  stage->onMouseButton(220, 110, platform::display::MouseButton::Left, false);
  EXPECT_FALSE(shown());
  stage->onMouseMove(220, 300);
  stage->onMouseMove(220, 110);
  step(500);
  EXPECT_TRUE(shown());
}

TEST_F(ToolTipTest, ATipWithAHelpKeyStaysHalfASecondAndWhileThePointerIsOnTheBox) {
  const auto o = object();
  ToolTip::addTip(o, "Activates once", TipPos::Right, false, std::string("Once"));
  send(o, MouseEvent::ROLL_OVER);
  step(500);
  send(o, MouseEvent::ROLL_OUT);
  EXPECT_TRUE(shown());
  step(499);
  EXPECT_TRUE(shown());
  step(1);
  EXPECT_FALSE(shown());

  // Reaching the box in time keeps it until the pointer leaves the box.
  send(o, MouseEvent::ROLL_OVER);
  step(500);
  send(o, MouseEvent::ROLL_OUT);
  step(200);
  ToolTip::onTipRollOver();
  step(1000);
  EXPECT_TRUE(shown());
  ToolTip::onTipRollOut();
  EXPECT_FALSE(shown());

  // Without the page's bridge the help button only hides the tip.
  send(o, MouseEvent::ROLL_OVER);
  step(500);
  ToolTip::help();
  EXPECT_FALSE(shown());
  ToolTip::help();
  EXPECT_TRUE(trace.contains("ERROR - can't show help for null object"));
}

TEST_F(ToolTipTest, GoingStraightToAnotherObjectEndsTheFirstTipAndWaitsForTheSecond) {
  const auto a = object(100, 100);
  const auto b = object(300, 100);
  ToolTip::addTip(a, "first");
  ToolTip::addTip(b, "second");
  send(a, MouseEvent::ROLL_OVER);
  step(500);
  send(a, MouseEvent::ROLL_OUT);
  send(b, MouseEvent::ROLL_OVER);
  EXPECT_FALSE(shown());
  EXPECT_EQ(ToolTip::get_activeObj(), b);
  step(500);
  EXPECT_TRUE(shown());
  EXPECT_EQ(ToolTip::get_field()->get_text(), "second");
}

TEST_F(ToolTipTest, ASecondTipReplacesTheFirstAndClearingKeepsTheKeptOnes) {
  const auto kept = object(100, 100);
  const auto passing = object(300, 100);
  ToolTip::addTip(kept, "first", TipPos::Left, false, std::string("Keep"));
  ToolTip::addTip(kept, "second", TipPos::Top, true);
  ToolTip::addTip(passing, "passing");
  EXPECT_FALSE(kept->hasEventListener(MouseEvent::ROLL_OUT)) << "leaving matters only once its tip is configured";
  EXPECT_EQ(*ToolTip::messageOf(*kept), "second");
  EXPECT_EQ(*ToolTip::helpOf(*kept), "");
  EXPECT_EQ(ToolTip::positionOf(*kept), TipPos::Top);
  EXPECT_EQ(ToolTip::positionOf(*passing), TipPos::Center) << "no position is Center";

  send(passing, MouseEvent::ROLL_OVER);
  step(500);
  ToolTip::clearTips();
  EXPECT_TRUE(shown()) << "clearing hides nothing";
  EXPECT_FALSE(ToolTip::messageOf(*passing));
  EXPECT_TRUE(ToolTip::messageOf(*kept));
  send(passing, MouseEvent::ROLL_OUT);
  EXPECT_TRUE(trace.contains("ToolTip error! try to close anyway..."));
  EXPECT_FALSE(shown());

  // Its next roll-over finds no tip and takes its listener away; nothing listens for its leaving or clicks.
  send(passing, MouseEvent::ROLL_OVER);
  EXPECT_TRUE(trace.contains("no tooltip found for object:"));
  EXPECT_FALSE(passing->hasEventListener(MouseEvent::ROLL_OVER));
  EXPECT_FALSE(passing->hasEventListener(MouseEvent::ROLL_OUT));
  EXPECT_FALSE(passing->hasEventListener(MouseEvent::CLICK));
  // Registered twice, the kept object still has one listener of each: one removal takes it.
  ToolTip::removeListeners(*kept);
  EXPECT_FALSE(kept->hasEventListener(MouseEvent::ROLL_OVER));
}

TEST_F(ToolTipTest, TheBoxSitsBesideItsObjectAsItsPlacementSays) {
  const auto o = object(200, 100);  // 40 x 20
  struct Case {
    TipPos pos;
    const char* name;
  };
  for (const auto& c : {Case{TipPos::Center, "center"}, Case{TipPos::Top, "top"}, Case{TipPos::Left, "left"},
                        Case{TipPos::Right, "right"}}) {
    SCOPED_TRACE(c.name);
    ToolTip::addTip(o, "word", c.pos);
    ToolTip::configureTip(o);
    const auto& tip = ToolTip::get_tip();
    const auto& tf = ToolTip::get_field();
    const double w = std::trunc(tf->get_textWidth()) + 20;
    const double h = std::trunc(tf->get_textHeight()) + 20;
    const double x = std::trunc((150 - w) / 2);  // the box is centred on the 150-wide field
    const double th = tf->get_textHeight();
    const double tw = tip->get_width();
    switch (c.pos) {
      case TipPos::Center:
        EXPECT_EQ(tip->get_x(), std::trunc(200 + 20 - std::trunc(tw / 2)));
        EXPECT_EQ(tip->get_y(), std::trunc(100 - (th + 10)));
        break;
      case TipPos::Top:
        EXPECT_EQ(tip->get_y(), std::trunc(100 - (th + 10) - 10));
        break;
      case TipPos::Left:
        EXPECT_EQ(tip->get_x() + x + w, 200 - 10) << "the box ends 10 left of the object";
        EXPECT_EQ(tip->get_y(), std::trunc(100 + (20 - h) / 2));
        break;
      case TipPos::Right:
        EXPECT_EQ(tip->get_x() + x, 240 + 10) << "the box starts 10 right of the object";
        break;
      default: break;
    }
    EXPECT_FALSE(shown()) << "configured hidden";
  }
  // A packaged run never asks for the help icon: a help key gives no button and no wider box.
  RunState::bundled = true;
  ToolTip::addTip(o, "word", TipPos::Top, false, std::string("Help"));
  ToolTip::configureTip(o);
  EXPECT_FALSE(ToolTip::get_helpButton());
  EXPECT_FALSE(ToolTip::get_tip()->get_mouseEnabled());
}

TEST_F(ToolTipTest, BadCallsAreTracedAndHide) {
  ToolTip::addTip(nullptr, "nothing");
  EXPECT_TRUE(trace.contains("ToolTip: no object to give a tip to"));
  auto e = std::make_shared<MouseEvent>(MouseEvent::ROLL_OUT);
  ToolTip::hideTip(*e);
  EXPECT_TRUE(trace.contains("null obj in hideTip"));
  const auto o = object();
  ToolTip::configureTip(o);
  EXPECT_TRUE(trace.contains("Cannot configure tooltip for null def!"));
  EXPECT_FALSE(shown());
  ToolTip::dumpTips();
  EXPECT_TRUE(trace.contains("==== 0 tips ===="));
}

}  // namespace tooltip_test
