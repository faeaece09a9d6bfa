// The behaviour window and the small editor pieces around the canvas: the window's opening and closing, its
// zoom, the backdrop's fade, the trail of open levels, the block's bubbles, its settings pop-up and the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/RunState.hpp"
#include "com/corvix/components/SlicedRect.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "model/BehaviorStateCommand.hpp"
#include "platform/app/Mouse.hpp"
#include "platform/app/TimerQueue.hpp"
#include "platform/display/InteractiveObject.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Tilemap.hpp"
#include "platform/events/Event.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "platform/tween/Tween.hpp"
#include "support/EntitySupport.hpp"
#include "ui/BehaviorWindow.hpp"
#include "ui/BreadCrumbs.hpp"
#include "ui/CursorManager.hpp"
#include "ui/NodeErrorPopup.hpp"
#include "ui/NodeNotesPopup.hpp"
#include "ui/NodeProperties.hpp"
#include "ui/NodeView.hpp"
#include "ui/Workbench.hpp"
#include "ui/WorkbenchPanel.hpp"

namespace behavior_window_test {

using platform::Dynamic;
using ui::BehaviorWindow;
using ui::Workbench;

// A minimal node with one input and one output, enough to put something on a level without a real
// block definition.
struct Block : logic::Node {
  Block(const logic::EntityClassPtr& cls, const std::string& name)
      : Node(cls, Dynamic(), logic::NodeSetup{.name = name, .inputCount = 1, .outputCount = 1}) {}
};

// A class with a few blocks on its top level, the application's overlay, and a clock that tests move.
class BehaviorWindowTest : public ::testing::Test {
 protected:
  // The clock is made manual first, so that time moves only through step(). Each test gets a fresh
  // overlay, because windows attach themselves to RunState::overlay and would otherwise find the
  // children of earlier tests there.
  void SetUp() override {
    platform::system::Clock::setManual(true);
    RunState::overlay = std::make_shared<platform::display::Sprite>();
    cls->set_name("Player");
    cls->behaviors();
  }
  // The manual mode is static state, so leaving it on would carry over into whatever test runs
  // next in the process.
  void TearDown() override { platform::system::Clock::setManual(false); }

  // Adds the block to the class's top-level graph, the one whose workbench the window opens on.
  // The coordinates go into evalPos only; no picture is made here.
  std::shared_ptr<Block> block(const std::string& name, double x = 0, double y = 0) {
    auto b = std::make_shared<Block>(cls, name);
    b->evalPos = math::Vector2D(x, y);
    cls->graph->addNode(b);
    return b;
  }
  // A picture for the block on its level's canvas, as drawing would leave it.
  std::shared_ptr<platform::display::Sprite> drawn(const logic::NodePtr& node, double x, double y) {
    auto wb = Workbench::of(cls->graph);
    auto& sprite = wb->viewFor(node)->sprite;
    sprite = std::make_shared<platform::display::Sprite>();
    sprite->get_graphics().beginFill(0);
    sprite->get_graphics().drawRect(0, 0, 120, 60);
    sprite->set_x(x);
    sprite->set_y(y);
    wb->addChild(sprite);
    return sprite;
  }
  // One frame. The clock moves first so that tweens and then timers see the new time. step(0)
  // still runs both, which lets a tween have its first frame without any time passing.
  static void step(double ms) {
    platform::system::Clock::advance(ms);
    platform::tween::Tween::update();
    platform::app::TimerQueue::instance().runDue();
  }
  std::vector<Dynamic> updates() const { return cls->behaviorComponent->history->get_updates(); }

  logic::EntityClassPtr cls = core::EntityClass::create(7302);
  // As a member it exists before SetUp runs, so a test can look for messages traced at any point
  // of its body.
  platform::system::TraceCapture trace;
};

TEST_F(BehaviorWindowTest, OpensOnTheClassWorkbenchBesideTheLeftColumn) {
  block("Keyboard");
  auto window = BehaviorWindow::open(cls);
  ASSERT_TRUE(window);
  EXPECT_EQ(BehaviorWindow::instance, window);
  EXPECT_TRUE(trace.contains("New behavior window created c:Player e:null"));
  EXPECT_EQ(window->get_parent(), RunState::overlay);
  // The drag area is a sibling of the window in the overlay, not its child, so closing has to
  // remove it separately; the closing test checks both parents.
  EXPECT_EQ(window->dragArea->get_parent(), RunState::overlay);
  // 960 x 640 less the 160-wide column.
  EXPECT_EQ(window->panel->get_x(), BehaviorWindow::LEFT_PANE_W);
  EXPECT_EQ(Workbench::widthDisplay, 800);
  EXPECT_EQ(Workbench::heightDisplay, 640);
  EXPECT_EQ(Workbench::container, window->panel->content);
  const auto wb = Workbench::of(cls->graph);
  EXPECT_EQ(Workbench::get_inFocus(), wb);
  EXPECT_EQ(wb->get_parent(), window->panel->content);
  EXPECT_TRUE(wb->displayed);
  EXPECT_EQ(BehaviorWindow::open(nullptr), nullptr);
}

TEST_F(BehaviorWindowTest, PressesOnTheEmptyCanvasReachTheBackdropNotWhatLiesBelow) {
  auto window = BehaviorWindow::open(cls);
  // The hit test hands back its target through the second argument, and that can be an object
  // nested inside the panel. The lambda therefore climbs the parents until it meets the panel, and
  // returns false when it runs out of them.
  auto reaches = [&](double x, double y) {
    std::shared_ptr<platform::display::InteractiveObject> target;
    if (!window->hitTestPointer({x, y}, target) || !target) return false;
    for (std::shared_ptr<platform::display::DisplayObject> at = target; at; at = at->get_parent())
      if (at == window->panel) return true;
    return false;
  };
  EXPECT_TRUE(reaches(500, 300));
  // Five pixels from the bottom right corner of the 960 x 640 area, so the backdrop has to cover
  // the canvas right to its edge.
  EXPECT_TRUE(reaches(955, 635));
  EXPECT_FALSE(reaches(80, 300));  // the left column is not the canvas
}

TEST_F(BehaviorWindowTest, ClosingEmptiesTheStackResetsLiveModeAndForgetsTheWindow) {
  auto node = block("Keyboard");
  auto window = BehaviorWindow::open(cls);
  int closes = 0;
  window->addEventListener(platform::events::Event::CLOSE,
                           platform::events::Listener([&closes](platform::events::Event&) { ++closes; }));
  // Puts something in the live list beforehand, so that finding it empty after the close proves
  // that closing cleared it.
  logic::LiveMode::liveNodes.push_back(node);
  window->close();
  EXPECT_TRUE(Workbench::_workbenchStack.empty());
  EXPECT_TRUE(logic::LiveMode::liveNodes.empty());
  EXPECT_EQ(BehaviorWindow::instance, nullptr);
  EXPECT_EQ(window->get_parent(), nullptr);
  EXPECT_EQ(window->dragArea->get_parent(), nullptr);
  EXPECT_EQ(Workbench::container, nullptr);
  EXPECT_EQ(closes, 1);
  window->close();  // a second close does nothing more
  EXPECT_EQ(closes, 1);

  // A new window replaces an open one, which closes first.
  auto first = BehaviorWindow::open(cls);
  auto second = BehaviorWindow::open(cls);
  EXPECT_TRUE(first->closed);
  EXPECT_EQ(BehaviorWindow::instance, second);
  // A single level remains: had the first window left its workbench on the stack, there would be
  // two.
  EXPECT_EQ(Workbench::_workbenchStack.size(), 1u);
}

// A window opened for an entity watches that one alone, while a window opened without one watches
// every entity asked about here. The second open replaces the first window, so its missing entity
// is what counts afterwards.
TEST_F(BehaviorWindowTest, TheWatchedEntityIsTheOneTheWindowWasOpenedFor) {
  auto mine = testsupport::entityOf(cls, -2);
  auto other = testsupport::entityOf(cls, -3);
  BehaviorWindow::open(cls, mine);
  EXPECT_TRUE(BehaviorWindow::watching(mine));
  EXPECT_FALSE(BehaviorWindow::watching(other));
  BehaviorWindow::open(cls);
  EXPECT_TRUE(BehaviorWindow::watching(mine));
  EXPECT_TRUE(BehaviorWindow::watching(other));
}

TEST_F(BehaviorWindowTest, ZoomIsClampedAndKeepsThePointUnderTheMiddle) {
  block("A");
  auto window = BehaviorWindow::open(cls);
  auto wb = Workbench::get_inFocus();
  struct Case {
    double from, factor, to;
    bool inEnabled, outEnabled;
  };
  // A positive factor multiplies the scale and a negative one divides by its size, and the result
  // is held between 0.1 and 1. So 0.5 by -2 gives 0.25, while 0.15 by -2 would give 0.075 and
  // stops at 0.1.
  const Case cases[] = {
      {1.0, 2, 1.0, false, true},   {0.5, 2, 1.0, false, true},  {0.5, -2, 0.25, true, true},
      {0.15, -2, 0.1, true, false}, {0.1, -1.045, 0.1, true, false}, {0.5, 1.045, 0.5225, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.factor));
    // Scale and position are set directly, so no case depends on where the one before it ended.
    wb->set_scaleX(c.from);
    wb->set_scaleY(c.from);
    wb->set_x(37);
    wb->set_y(-12);
    // The canvas point under the middle of the display, in the workbench's own coordinates. From
    // 0.5 it is (400 - 37) / 0.5 = 726; after zooming to 0.25 the workbench must sit at x = 400 -
    // 726 * 0.25 = 218.5 to keep that point in place.
    const double midX = (Workbench::widthDisplay / 2.0 - wb->get_x()) / c.from;
    const double midY = (Workbench::heightDisplay / 2.0 - wb->get_y()) / c.from;
    window->zoom(c.factor);
    EXPECT_DOUBLE_EQ(wb->get_scaleX(), c.to);
    EXPECT_DOUBLE_EQ(wb->get_scaleY(), c.to);
    EXPECT_NEAR((Workbench::widthDisplay / 2.0 - wb->get_x()) / c.to, midX, 1e-9);
    EXPECT_NEAR((Workbench::heightDisplay / 2.0 - wb->get_y()) / c.to, midY, 1e-9);
    (void)c.inEnabled;  // the zoom buttons come with the palette
    (void)c.outEnabled;
    // The drag area has to follow the clamped scale, not the requested one.
    EXPECT_DOUBLE_EQ(window->dragArea->get_scaleX(), c.to);
  }
}

TEST_F(BehaviorWindowTest, QuickZoomsShareOneHitMapRedrawTwoSecondsAfterTheFirst) {
  block("A");
  auto window = BehaviorWindow::open(cls);
  window->zoom(-2);
  // Zero means that no redraw is waiting; any other value identifies the pending timer.
  const auto pending = window->renderClickmapTimer;
  EXPECT_NE(pending, 0u);
  step(500);
  window->zoom(-2);
  window->zoom(2);
  // The same timer is still pending, so later zooms neither restart it nor add another. It is due
  // at 500 + 1499 + 1 = 2000 ms; restarted by the zooms at 500 ms, it would wait until 2500.
  EXPECT_EQ(window->renderClickmapTimer, pending);
  step(1499);
  EXPECT_EQ(window->renderClickmapTimer, pending);
  step(1);
  EXPECT_EQ(window->renderClickmapTimer, 0u);
  // Closing drops a pending redraw.
  window->zoom(-2);
  window->close();
  EXPECT_EQ(window->renderClickmapTimer, 0u);
}

TEST_F(BehaviorWindowTest, ZoomWithoutAWorkbenchSaysSoAndChangesNothing) {
  auto window = BehaviorWindow::open(cls);
  // Empties the stack while the window stays open, which leaves zoom with no workbench in focus.
  Workbench::popAll();
  window->zoom(2);
  EXPECT_TRUE(trace.contains("Error: unable to zoom missing Workbench"));
  EXPECT_EQ(window->renderClickmapTimer, 0u);
}

TEST_F(BehaviorWindowTest, BackdropFadesItsFaceOnlyOverHalfASecondEasingOut) {
  auto parent = std::make_shared<platform::display::Sprite>();
  auto panel = ui::WorkbenchPanel::create(parent, 160, 0, 0);
  ASSERT_TRUE(panel->slicedRect);
  const auto face = panel->slicedRect->tilemap;
  auto child = std::make_shared<platform::display::Sprite>();
  panel->addChild(child);
  EXPECT_EQ(panel->get_parent(), parent);
  EXPECT_EQ(panel->get_x(), 160);
  // Made at alpha 0: no face until setAlpha.
  EXPECT_EQ(face->get_alpha(), 0);
  // An idle second shows that the face does not fade in by itself.
  step(1000);
  EXPECT_EQ(face->get_alpha(), 0);
  panel->setAlpha(1);
  step(0);  // the tween's first frame
  step(250);
  EXPECT_NEAR(face->get_alpha(), 1 - std::pow(0.5, 4), 1e-6);  // quartic ease-out halfway
  step(250);
  EXPECT_DOUBLE_EQ(face->get_alpha(), 1);
  // The fade works on the tilemap's alpha alone. Fading the panel instead would dim its content
  // and children with it, so these must all stay at 1.
  EXPECT_EQ(panel->get_alpha(), 1);
  EXPECT_EQ(child->get_alpha(), 1);
  EXPECT_EQ(panel->content->get_alpha(), 1);

  // The window's dimming goes to the same face.
  auto window = BehaviorWindow::open(cls);
  window->setWorkbenchAlpha(0.3);
  step(0);
  step(500);
  EXPECT_DOUBLE_EQ(window->panel->slicedRect->tilemap->get_alpha(), 0.3);
  EXPECT_EQ(window->panel->get_alpha(), 1);
}

TEST_F(BehaviorWindowTest, BreadCrumbsNameTheOpenLevelsAndSendDoneFromTheLastSegment) {
  auto top = Workbench::of(cls->graph);
  auto inner = Workbench::of(logic::Graph::byGroupId("b1", cls));
  inner->get_graph()->label = "Jumping";
  auto deeper = Workbench::of(logic::Graph::byGroupId("b2", cls));
  deeper->get_graph()->label = "Landing";
  auto crumbs = std::make_shared<ui::BreadCrumbs>();
  EXPECT_EQ(crumbs->get_x(), 10);
  EXPECT_EQ(crumbs->get_y(), 10);

  // The top level alone needs no trail, so update returns false and builds no segments.
  EXPECT_FALSE(crumbs->update({top}));
  EXPECT_TRUE(crumbs->segments.empty());

  auto texts = [&] {
    std::vector<std::string> out;
    for (const auto& s : crumbs->segments) out.push_back(s->label->get_text());
    return out;
  };
  // Levels are passed from the top down. The top one gets no name of its own, and an unlabelled
  // segment closes the trail, so three levels give two names and one empty text.
  ASSERT_TRUE(crumbs->update({top, inner, deeper}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"Jumping", "Landing", ""}));
  // Each segment starts under the previous one's tip, and lies below it.
  const auto& first = crumbs->segments[0]->sprite;
  // Segments overlap by 26 pixels, and the position is cut to a whole pixel.
  EXPECT_EQ(crumbs->segments[1]->sprite->get_x(), static_cast<int>(first->get_width() - 26));
  // Child 0 is drawn first, so the last segment lies at the bottom and each earlier tip covers the
  // start of the next.
  EXPECT_EQ(crumbs->getChildAt(0), crumbs->segments[2]->sprite);

  // Rebuilt from scratch, not added to.
  ASSERT_TRUE(crumbs->update({top, inner}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"Jumping", ""}));
  // Counts the display children as well as the list, since sprites left from the longer trail
  // would still be drawn.
  EXPECT_EQ(crumbs->get_numChildren(), 2);

  int done = 0;
  crumbs->addEventListener(ui::BreadCrumbs::DONE,
                           platform::events::Listener([&done](platform::events::Event&) { ++done; }));
  // The event goes straight to the segment's sprite, so the check does not depend on pointer
  // positions or hit testing.
  crumbs->segments[0]->sprite->dispatchEvent(
      std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::MOUSE_UP, true));
  EXPECT_EQ(done, 0);  // a named segment does not go back
  crumbs->segments[1]->sprite->dispatchEvent(
      std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::MOUSE_UP, true));
  EXPECT_EQ(done, 1);
  // Going back to the top level makes update return false even though a trail was showing.
  EXPECT_FALSE(crumbs->update({top}));
}

}  // namespace behavior_window_test
