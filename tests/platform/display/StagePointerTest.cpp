#include <gtest/gtest.h>

#include "platform/display/DisplayTestSupport.hpp"
#include "platform/display/Bitmap.hpp"
#include "platform/display/BitmapData.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"

using namespace platform::display;
using platform::events::Event;
using platform::events::MouseEvent;
using platform::geom::Rectangle;
using displaytest::on;
using displaytest::Recorder;

namespace {

std::shared_ptr<Sprite> box(const std::string& name, double x, double y, double w, double h) {
  auto s = std::make_shared<Sprite>();
  s->set_name(name);
  s->set_x(x);
  s->set_y(y);
  s->get_graphics().beginFill(0x808080);
  s->get_graphics().drawRect(0, 0, w, h);
  s->get_graphics().endFill();
  return s;
}

std::shared_ptr<Shape> shape(double w, double h) {
  auto s = std::make_shared<Shape>();
  s->get_graphics().beginFill(0);
  s->get_graphics().drawRect(0, 0, w, h);
  return s;
}

void click(Stage& stage, double x, double y, MouseButton b = MouseButton::Left) {
  stage.onMouseButton(x, y, b, true);
  stage.onMouseButton(x, y, b, false);
}

const std::vector<std::string> kButtons = {"mouseDown", "mouseUp", "click", "rightMouseDown", "rightMouseUp",
                                           "rightClick", "middleMouseDown", "middleMouseUp", "releaseOutside"};

class StagePointer : public ::testing::Test {
 protected:
  std::shared_ptr<Stage> stage = Stage::create(400, 300);
};

}  // namespace

TEST_F(StagePointer, TargetSelection) {
  auto back = box("back", 0, 0, 100, 100);
  auto front = box("front", 50, 50, 100, 100);
  stage->addChild(back);
  stage->addChild(front);

  EXPECT_EQ(stage->hitTarget(75, 75), front);  // topmost
  EXPECT_EQ(stage->hitTarget(25, 25), back);
  EXPECT_EQ(stage->hitTarget(300, 250), stage);  // nothing: the stage

  front->set_alpha(0);  // still hit
  EXPECT_EQ(stage->hitTarget(75, 75), front);
  front->set_visible(false);  // not hit
  EXPECT_EQ(stage->hitTarget(75, 75), back);
  front->set_visible(true);

  // mouseEnabled false skips the object's own content but not its children.
  auto kid = box("kid", 0, 0, 10, 10);
  front->addChild(kid);
  front->set_mouseEnabled(false);
  EXPECT_EQ(stage->hitTarget(75, 75), back);
  EXPECT_EQ(stage->hitTarget(55, 55), kid);
  // Plain content of a container that skips itself is see-through as well.
  auto deco = shape(100, 100);
  front->addChildAt(deco, 0);
  EXPECT_EQ(stage->hitTarget(75, 75), back);
  front->set_mouseEnabled(true);

  // A plain shape's hit goes to its nearest interactive ancestor.
  EXPECT_EQ(stage->hitTarget(75, 75), front);

  // mouseChildren false: the container takes hits on its children, even on ones that skip the mouse.
  front->set_mouseChildren(false);
  kid->set_mouseEnabled(false);
  EXPECT_EQ(stage->hitTarget(55, 55), front);
  front->set_mouseEnabled(false);  // both off: transparent
  EXPECT_EQ(stage->hitTarget(55, 55), back);
}

TEST_F(StagePointer, BitmapsHitByRectangleAndHitAreaReplacesContent) {
  auto holder = std::make_shared<Sprite>();
  holder->addChild(std::make_shared<Bitmap>(std::make_shared<BitmapData>(20, 10, true, 0)));  // fully transparent
  stage->addChild(holder);
  EXPECT_EQ(stage->hitTarget(19, 9), holder);
  EXPECT_EQ(stage->hitTarget(21, 5), stage);

  auto button = box("button", 100, 0, 50, 50);
  auto area = box("area", 0, 0, 5, 5);
  area->set_visible(false);
  area->set_mouseEnabled(false);
  button->addChild(area);
  button->set_hitArea(area);
  stage->addChild(button);
  EXPECT_EQ(stage->hitTarget(102, 2), button);
  EXPECT_EQ(stage->hitTarget(140, 40), stage);

  // A hit area anywhere else takes hits for its sprite, however far away, and follows its moves.
  stage->addChild(area);
  area->set_x(300);
  area->set_y(250);
  EXPECT_EQ(stage->hitTarget(302, 252), button);
  EXPECT_EQ(stage->hitTarget(102, 2), stage);
  area->set_x(100);
  area->set_y(0);
  EXPECT_EQ(stage->hitTarget(102, 2), button);
}

// The pointer walk caches matrices and bounds; every change that moves what can be hit drops them.
TEST_F(StagePointer, HitTestsFollowChangesAboveAndBelow) {
  auto outer = std::make_shared<Sprite>();
  auto inner = std::make_shared<Sprite>();
  auto b = box("b", 0, 0, 10, 10);
  stage->addChild(outer);
  outer->addChild(inner);
  inner->addChild(b);
  EXPECT_EQ(stage->hitTarget(5, 5), b);

  outer->set_x(100);  // an ancestor moves
  EXPECT_EQ(stage->hitTarget(5, 5), stage);
  EXPECT_EQ(stage->hitTarget(105, 5), b);
  EXPECT_DOUBLE_EQ(b->globalToLocal({105, 5}).x, 5);

  inner->set_rotation(90);  // b now covers x 90 … 100 on the stage
  EXPECT_EQ(stage->hitTarget(95, 5), b);
  EXPECT_EQ(stage->hitTarget(105, 5), stage);
  inner->set_rotation(0);

  b->get_graphics().beginFill(0);  // the drawing grows, and its bounds with it
  b->get_graphics().drawRect(50, 0, 10, 10);
  EXPECT_EQ(stage->hitTarget(155, 5), b);
  inner->set_scrollRect(Rectangle(0, 0, 20, 20));  // a window cuts the far part off
  EXPECT_EQ(stage->hitTarget(155, 5), stage);
  inner->set_scrollRect(std::nullopt);

  auto other = std::make_shared<Sprite>();
  other->set_y(200);
  stage->addChild(other);
  other->addChild(inner);  // moved to another parent
  EXPECT_EQ(stage->hitTarget(5, 205), b);
  EXPECT_EQ(stage->hitTarget(105, 5), stage);
  EXPECT_DOUBLE_EQ(b->localToGlobal({0, 0}).y, 200);

  inner->set_scaleX(0);  // flat: nothing of it can be hit
  EXPECT_EQ(stage->hitTarget(0, 205), stage);
}

TEST_F(StagePointer, MouseUpReachesTheStageBeforeClick) {
  auto b = box("b", 0, 0, 50, 50);
  stage->addChild(b);
  Recorder rec;
  rec.watch(b, "b", kButtons);
  rec.watch(stage, "stage", kButtons);
  click(*stage, 10, 10);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"b:mouseDown", "stage:mouseDown", "b:mouseUp", "stage:mouseUp",
                                               "b:click", "stage:click"}));
  rec.log.clear();
  click(*stage, 10, 10, MouseButton::Right);
  stage->onMouseButton(10, 10, MouseButton::Middle, true);
  stage->onMouseButton(10, 10, MouseButton::Middle, false);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"b:rightMouseDown", "stage:rightMouseDown", "b:rightMouseUp",
                                               "stage:rightMouseUp", "b:rightClick", "stage:rightClick",
                                               "b:middleMouseDown", "stage:middleMouseDown", "b:middleMouseUp",
                                               "stage:middleMouseUp"}));
}

TEST_F(StagePointer, ClickNeedsPressAndReleaseOnTheSameObject) {
  auto a = box("a", 0, 0, 50, 50), b = box("b", 100, 0, 50, 50);
  stage->addChild(a);
  stage->addChild(b);
  Recorder rec;
  rec.watch(a, "a", {"click", "releaseOutside"});
  rec.watch(b, "b", {"click"});

  // Leave and come back before releasing: still a click.
  stage->onMouseButton(10, 10, MouseButton::Left, true);
  stage->onMouseMove(200, 200);
  stage->onMouseMove(20, 20);
  stage->onMouseButton(20, 20, MouseButton::Left, false);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"a:click"}));

  // Released over another object: neither gets a click.
  rec.log.clear();
  stage->onMouseButton(10, 10, MouseButton::Left, true);
  stage->onMouseButton(110, 10, MouseButton::Left, false);
  // Released over nothing: no click either.
  stage->onMouseButton(10, 10, MouseButton::Left, true);
  stage->onMouseButton(300, 200, MouseButton::Left, false);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"a:releaseOutside", "a:releaseOutside"}));
}

TEST_F(StagePointer, OverOutAndRollEvents) {
  auto parent = box("parent", 0, 0, 200, 100);
  auto left = box("left", 0, 0, 50, 50), right = box("right", 100, 0, 50, 50);
  parent->addChild(left);
  parent->addChild(right);
  stage->addChild(parent);
  Recorder rec;
  const std::vector<std::string> kinds = {"mouseOver", "mouseOut", "rollOver", "rollOut"};
  rec.watch(parent, "parent", kinds);
  rec.watch(left, "left", kinds);
  rec.watch(right, "right", kinds);

  stage->onMouseMove(10, 10);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"left:mouseOver", "parent:mouseOver", "parent:rollOver",
                                               "left:rollOver"}));
  rec.log.clear();
  stage->onMouseMove(20, 20);  // same object: nothing
  EXPECT_TRUE(rec.log.empty());

  // Across to a sibling: the parent sees the bubbling out/over but no roll events.
  std::shared_ptr<InteractiveObject> related;
  right->addEventListener("mouseOver", on([&](Event& e) { related = static_cast<MouseEvent&>(e).get_relatedObject(); }));
  stage->onMouseMove(110, 10);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"left:mouseOut", "parent:mouseOut", "left:rollOut",
                                               "right:mouseOver", "parent:mouseOver", "right:rollOver"}));
  EXPECT_EQ(related, left);

  // Out of everything, then out of the window.
  rec.log.clear();
  stage->onMouseMove(300, 250);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"right:mouseOut", "parent:mouseOut", "right:rollOut",
                                               "parent:rollOut"}));
  rec.log.clear();
  stage->onMouseMove(10, 10);
  bool left_ = false;
  stage->addEventListener(Event::MOUSE_LEAVE, on([&](Event&) { left_ = true; }));
  rec.log.clear();
  stage->onMouseLeave();
  EXPECT_TRUE(left_);
  EXPECT_EQ(rec.log, (std::vector<std::string>{"left:mouseOut", "parent:mouseOut", "left:rollOut",
                                               "parent:rollOut"}));
}

TEST_F(StagePointer, HoverFollowsObjectsMovingUnderAStillPointer) {
  auto b = box("b", 0, 0, 50, 50);
  stage->addChild(b);
  stage->onMouseMove(100, 100);
  Recorder rec;
  rec.watch(b, "b", {"rollOver", "rollOut"});
  b->set_x(80);
  b->set_y(80);
  stage->onEnterFrame();
  EXPECT_EQ(rec.log, (std::vector<std::string>{"b:rollOver"}));
}

TEST_F(StagePointer, EventFieldsAreInTargetSpace) {
  auto parent = std::make_shared<Sprite>();
  parent->set_x(100);
  parent->set_scaleX(2);
  auto b = box("b", 10, 10, 50, 50);
  parent->addChild(b);
  stage->addChild(parent);
  std::vector<std::tuple<std::string, double, double, double, int, bool>> seen;
  auto record = on([&](Event& e) {
    auto& m = static_cast<MouseEvent&>(e);
    seen.emplace_back(e.get_type(), m.get_localX(), m.get_localY(), m.get_stageX(), m.get_delta(), m.get_buttonDown());
  });
  parent->addEventListener("mouseDown", record);  // bubbling: still in the target's space
  b->addEventListener("mouseWheel", record);
  stage->onMouseButton(140, 20, MouseButton::Left, true);
  stage->onMouseWheel(140, 20, -3);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_tuple(std::string("mouseDown"), 10.0, 10.0, 140.0, 0, true));
  EXPECT_EQ(seen[1], std::make_tuple(std::string("mouseWheel"), 10.0, 10.0, 140.0, -3, true));
  EXPECT_DOUBLE_EQ(b->get_mouseX(), 10);
  EXPECT_DOUBLE_EQ(stage->get_mouseX(), 140);

  // Modifier keys held on the keyboard show on pointer events.
  bool shift = false;
  b->addEventListener("click", on([&](Event& e) { shift = static_cast<MouseEvent&>(e).get_shiftKey(); }));
  stage->onKey(true, 16, 0, 1, false, false, false);
  stage->onMouseButton(140, 20, MouseButton::Left, false);
  EXPECT_TRUE(shift);
}

// The stage hands its listeners the same event objects again and again: a handler that moves the pointer
// (out, over and move sent meanwhile) still reads its own event's fields afterwards, and so does every
// listener further up the way.
TEST_F(StagePointer, PointerEventsSentFromAHandlerLeaveItsOwnEventAsItWas) {
  auto parent = std::make_shared<Sprite>();
  auto a = box("a", 0, 0, 50, 50);
  auto b = box("b", 100, 0, 50, 50);
  parent->addChild(a);
  parent->addChild(b);
  stage->addChild(parent);
  std::vector<std::string> seen;
  const auto fields = [](const Event& e) {
    const auto& m = static_cast<const MouseEvent&>(e);
    return e.get_type() + " " + std::to_string(static_cast<int>(m.get_localX())) + " " +
           std::to_string(m.get_delta()) + " " + (e.get_target() ? e.targetAs<Sprite>()->get_name() : "none");
  };
  int nested = 0;
  a->addEventListener("mouseWheel", on([&](Event& e) {
    seen.push_back("a before: " + fields(e));
    if (nested++ == 0) stage->onMouseMove(120, 10);  // onto b, with mouseOut, mouseOver and mouseMove
    seen.push_back("a after: " + fields(e));
  }));
  b->addEventListener("mouseOver", on([&](Event& e) { seen.push_back("b: " + fields(e)); }));
  parent->addEventListener("mouseWheel", on([&](Event& e) { seen.push_back("parent: " + fields(e)); }));
  stage->onMouseMove(10, 10);
  stage->onMouseWheel(10, 10, -3);
  EXPECT_EQ(seen, (std::vector<std::string>{"a before: mouseWheel 10 -3 a", "b: mouseOver 20 0 b",
                                            "a after: mouseWheel 10 -3 a", "parent: mouseWheel 10 -3 a"}));
}

TEST_F(StagePointer, HandlersMayRemoveTheTargetMidEvent) {
  auto b = box("b", 0, 0, 50, 50);
  stage->addChild(b);
  std::weak_ptr<Sprite> weak = b;
  b->addEventListener("mouseDown", on([this, weak](Event&) {
    if (auto s = weak.lock()) stage->removeChild(s);
  }));
  Recorder rec;
  rec.watch(stage, "stage", {"mouseDown", "mouseUp", "click"});
  b.reset();  // only the display list holds it now
  stage->onMouseButton(10, 10, MouseButton::Left, true);
  EXPECT_TRUE(weak.expired());
  stage->onMouseButton(10, 10, MouseButton::Left, false);
  // The press still bubbled along the path taken at dispatch; the release finds the stage, and the
  // dead object gets no click.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"stage:mouseDown", "stage:mouseUp"}));
}

TEST_F(StagePointer, DragFollowsThePointer) {
  auto parent = std::make_shared<Sprite>();
  parent->set_x(100);
  stage->addChild(parent);
  auto s = box("s", 10, 10, 20, 20);
  parent->addChild(s);

  stage->onMouseButton(115, 15, MouseButton::Left, true);
  s->startDrag();
  stage->onMouseMove(135, 45);  // keeps the offset
  EXPECT_DOUBLE_EQ(s->get_x(), 30);
  EXPECT_DOUBLE_EQ(s->get_y(), 40);
  s->stopDrag();
  stage->onMouseMove(200, 200);
  EXPECT_DOUBLE_EQ(s->get_x(), 30);

  s->startDrag(true);  // origin under the pointer, in the parent's space
  EXPECT_DOUBLE_EQ(s->get_x(), 100);
  EXPECT_DOUBLE_EQ(s->get_y(), 200);

  // Bounds: zero width locks x, y stays within its range.
  s->startDrag(true, Rectangle(50, 0, 0, 100));
  stage->onMouseMove(300, 50);
  EXPECT_DOUBLE_EQ(s->get_x(), 50);
  EXPECT_DOUBLE_EQ(s->get_y(), 50);
  stage->onMouseMove(0, 250);
  EXPECT_DOUBLE_EQ(s->get_x(), 50);
  EXPECT_DOUBLE_EQ(s->get_y(), 100);

  // A second drag ends the first.
  auto other = box("o", 0, 0, 5, 5);
  stage->addChild(other);
  other->startDrag(true);
  stage->onMouseMove(10, 20);
  EXPECT_DOUBLE_EQ(s->get_y(), 100);
  EXPECT_DOUBLE_EQ(other->get_x(), 10);
  EXPECT_EQ(stage->draggedSprite(), other);
  stage->removeChild(other);
  other->stopDrag();  // off the stage now, still stops
  EXPECT_EQ(stage->draggedSprite(), nullptr);
}

TEST_F(StagePointer, DoubleClickNeedsTheFlagAndTwoQuickClicks) {
  using platform::system::Clock;
  bool wasManual = Clock::isManual();
  Clock::setManual(true);
  auto b = box("b", 0, 0, 50, 50);
  stage->addChild(b);
  int doubles = 0;
  b->addEventListener("doubleClick", on([&](Event&) { ++doubles; }));
  click(*stage, 10, 10);
  click(*stage, 10, 10);
  EXPECT_EQ(doubles, 0);  // not enabled
  b->set_doubleClickEnabled(true);
  click(*stage, 10, 10);
  Clock::advance(100);
  click(*stage, 10, 10);
  EXPECT_EQ(doubles, 1);
  Clock::advance(600);
  click(*stage, 10, 10);  // too late: starts a new pair
  EXPECT_EQ(doubles, 1);
  Clock::setManual(wasManual);
}
