// The behaviour window and the small editor pieces around the canvas: the window's opening and closing, its
// zoom, the backdrop's fade, the trail of open levels, the block's bubbles, its settings pop-up and the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "core/Entity.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/BreadCrumbs.hpp"
#include "editor/behavior/NodeErrorPopup.hpp"
#include "editor/behavior/NodeNotesPopup.hpp"
#include "editor/behavior/NodeProperties.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/behavior/WorkbenchPanel.hpp"
#include "editor/level/Grid.hpp"
#include "editor/shell/CursorManager.hpp"
#include "editor/shell/EditorSession.hpp"
#include "editor/shell/Toolbar.hpp"
#include "editor/shell/Tutorial.hpp"
#include "input/KeyEditor.hpp"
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
#include "platform/events/KeyboardEvent.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/system/Clock.hpp"
#include "platform/system/Trace.hpp"
#include "platform/text/TextField.hpp"
#include "platform/tween/Tween.hpp"
#include "support/EntitySupport.hpp"
#include "widgets/AtlasButton.hpp"
#include "widgets/BitmapLabel.hpp"
#include "widgets/ClearPanel.hpp"
#include "widgets/IconButton.hpp"
#include "widgets/components/SlicedRect.hpp"
#include "widgets/components/Style.hpp"
#include "widgets/components/VBox.hpp"

namespace behavior_window_test {

using platform::Dynamic;
using ui::BehaviorWindow;
using ui::Workbench;

// A node with no definition data (a null Dynamic) and exactly one port each way. The single output
// matters: the half-drawn link in the undo keys test is taken from outputs.at(0), which would
// throw on a block without outputs.
struct Block : logic::Node {
  Block(const logic::EntityClassPtr& cls, const std::string& name)
      : Node(cls, Dynamic(), logic::NodeSetup{.name = name, .inputCount = 1, .outputCount = 1}) {}
};

// The tool buttons and status label the palette makes, in their first states, where the window has none yet.
void withTools(BehaviorWindow& w) {
  // Takes the window's own pointer by reference, so a button made here lands in the window's
  // field. One that is already there keeps its state, which makes a second call harmless.
  const auto give = [](std::shared_ptr<ui::IconButton>& b, bool enabled, bool toggle) {
    if (b) return;
    b = ui::IconButton::create(nullptr, ui::IconButton::Picture{});
    b->set_toggle(toggle);
    b->set_enabled(enabled);
  };
  // These first states agree with a fresh window: scale 1 is the upper zoom limit, so zooming in
  // is off; nothing is recorded yet, so undo and redo are off; nothing runs, so only play is on
  // among the three live buttons, as in the "editing" row of the live play test.
  give(w.zoomInBtn, false, false);
  give(w.zoomOutBtn, true, false);
  give(w.selectBtn, true, true);
  give(w.playBtn, true, false);
  give(w.pauseBtn, false, true);
  give(w.stopBtn, false, false);
  give(w.undo, false, false);
  give(w.redo, false, false);
  if (w.runningEntityText.empty()) w.runningEntityText = "Viewing: All 'Player' Objects";
  // The label hangs on the session, not on the window, so it may outlive one window and is made
  // only when missing. It starts hidden because it is shown in live play or while an undo message
  // lasts.
  if (!EditorSession::current()->runningEntityLabel) {
    EditorSession::current()->runningEntityLabel = ui::BitmapLabel::create(nullptr, 170, 598, w.runningEntityText);
    EditorSession::current()->runningEntityLabel->set_visible(false);
  }
}

// Calls the window's handler directly, past the session's key hooks, so these tests depend only on
// what the handler does with the code and the modifiers. Routing through the hooks is covered by
// the last two tests.
void pressKey(BehaviorWindow& w, std::uint32_t code, bool ctrl, bool shift = false) {
  platform::events::KeyboardEvent e(platform::events::KeyboardEvent::KEY_DOWN, true, false, 0, code, 0, ctrl, false,
                                    shift);
  w.onKeyDown(e);
}

// A class with a few blocks on its top level, the application's overlay, and a clock that tests move.
class BehaviorWindowTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so cls can be used here. The overlay must exist before any
  // window opens, since both the window and its drag area are parented to it.
  void SetUp() override {
    platform::system::Clock::setManual(true);
    RunState::overlay = std::make_shared<platform::display::Sprite>();
    cls->set_name("Player");
    // Called for its effect; the result is dropped. The helpers below dereference
    // behaviorComponent and its history, and a class on which this was not called, like the one
    // numbered 7303 further down, has its undo key turned away.
    cls->behaviors();
  }
  // The manual clock is a process-wide switch. Left on, time would stand still for whatever test
  // runs next in the same program.
  void TearDown() override { platform::system::Clock::setManual(false); }

  // The position is set before the node joins the graph, and recordMove later reads it as the
  // place an undo goes back to.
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
  // One call is one frame: the clock moves first, then the tweens and the due timers see the new
  // time. The order matters, because updating before advancing would leave both a step behind.
  // step(500) is therefore a single tween update, not many small ones, and step(0) is a frame in
  // which no time passes.
  static void step(double ms) {
    platform::system::Clock::advance(ms);
    platform::tween::Tween::update();
    platform::app::TimerQueue::instance().runDue();
  }
  std::vector<Dynamic> updates() const { return cls->behaviorComponent->history->get_updates(); }
  // One recorded edit: the block moved to (x, y).
  void recordMove(const std::shared_ptr<Block>& b, double x, double y) {
    // Builds the one-element list of id and position that both "nodes" and "prev" carry, so the
    // two differ only in the coordinates.
    const auto at = [&](double px, double py) {
      return Dynamic::list({Dynamic::record({{"id", b->get_id()}, {"x", px}, {"y", py}})});
    };
    // Read before moveTo, so that it holds the old position; afterwards the undo record could name
    // the new place twice.
    const Dynamic prev = at(b->evalPos.x, b->evalPos.y);
    b->moveTo(x, y);
    cls->behaviorComponent->addUpdate(Dynamic::record({{"command", static_cast<int>(model::BehaviorStateCommand::moveNodes)},
                                                       {"nodes", at(x, y)},
                                                       {"props", Dynamic()},
                                                       {"prev", prev},
                                                       {"links", Dynamic()}}));
  }
  // The number of recorded edits in effect: 1 after one recordMove, 0 once it is undone, 1 again
  // after a redo. Undone edits stay in the history but are not counted.
  std::size_t historyPosition() const { return cls->behaviorComponent->history->get_position(); }

  logic::EntityClassPtr cls = core::EntityClass::create(7302);
  platform::system::TraceCapture trace;
};

TEST_F(BehaviorWindowTest, OpensOnTheClassWorkbenchBesideTheLeftColumn) {
  block("Keyboard");
  // The returned pointer is kept because the window is examined through its public parts. Opening
  // also makes it the single instance and logs a line with the class name, which is why SetUp
  // names the class first.
  auto window = BehaviorWindow::open(cls);
  ASSERT_TRUE(window);
  EXPECT_EQ(BehaviorWindow::instance(), window);
  EXPECT_TRUE(trace.contains("New behavior window created c:Player e:null"));
  EXPECT_EQ(window->get_parent(), RunState::overlay);
  EXPECT_EQ(window->dragArea->get_parent(), RunState::overlay);
  // 960 x 640 less the 160-wide column.
  EXPECT_EQ(window->panel->get_x(), BehaviorWindow::LEFT_PANE_W);
  EXPECT_EQ(Workbench::state().widthDisplay, 800);
  EXPECT_EQ(Workbench::state().heightDisplay, 640);
  // The workbench state is shared, not per window. Its container is the panel's content, so the
  // canvas inherits the panel's offset of 160 and its own x need not allow for the left column.
  EXPECT_EQ(Workbench::state().container, window->panel->content);
  const auto wb = Workbench::of(cls->graph);
  // Compared by pointer: asking for the workbench of the same graph twice gives the same object,
  // so this is the very canvas the window put in focus.
  EXPECT_EQ(Workbench::get_inFocus(), wb);
  EXPECT_EQ(wb->get_parent(), window->panel->content);
  EXPECT_TRUE(wb->displayed);
  // Without a class there is nothing to show, and the caller gets null instead of a window.
  EXPECT_EQ(BehaviorWindow::open(nullptr), nullptr);
}

TEST_F(BehaviorWindowTest, PressesOnTheEmptyCanvasReachTheBackdropNotWhatLiesBelow) {
  auto window = BehaviorWindow::open(cls);
  // A hit may land on any child of the backdrop, so the target's parents are climbed until the
  // panel turns up. A hit on something outside the panel counts as a miss, just like no hit at
  // all.
  auto reaches = [&](double x, double y) {
    std::shared_ptr<platform::display::InteractiveObject> target;
    if (!window->hitTestPointer({x, y}, target) || !target) return false;
    for (std::shared_ptr<platform::display::DisplayObject> at = target; at; at = at->get_parent())
      if (at == window->panel) return true;
    return false;
  };
  EXPECT_TRUE(reaches(500, 300));
  // Five pixels inside the lower right corner of the 960 x 640 stage, to show that the backdrop
  // covers the canvas out to its edges.
  EXPECT_TRUE(reaches(955, 635));
  EXPECT_FALSE(reaches(80, 300));  // the left column is not the canvas
}

TEST_F(BehaviorWindowTest, ClosingEmptiesTheStackResetsLiveModeAndForgetsTheWindow) {
  auto node = block("Keyboard");
  auto window = BehaviorWindow::open(cls);
  int closes = 0;
  window->addEventListener(platform::events::Event::CLOSE,
                           platform::events::Listener([&closes](platform::events::Event&) { ++closes; }));
  // Puts something in the live list by hand, so that finding it empty after the close proves a
  // reset rather than a list that was never filled.
  logic::LiveMode::liveNodes.push_back(node);
  window->close();
  EXPECT_TRUE(Workbench::stack().empty());
  EXPECT_TRUE(logic::LiveMode::liveNodes.empty());
  EXPECT_EQ(BehaviorWindow::instance(), nullptr);
  EXPECT_EQ(window->get_parent(), nullptr);
  // The drag area is the window's sibling on the overlay, not its child, so taking the window off
  // the stage would not remove it. Close has to detach it separately.
  EXPECT_EQ(window->dragArea->get_parent(), nullptr);
  EXPECT_EQ(Workbench::state().container, nullptr);
  EXPECT_EQ(closes, 1);
  window->close();  // a second close does nothing more
  EXPECT_EQ(closes, 1);

  // A new window replaces an open one, which closes first.
  auto first = BehaviorWindow::open(cls);
  auto second = BehaviorWindow::open(cls);
  // The local pointer keeps the replaced window alive, so its closed flag can still be read. The
  // stack below must hold one level: two would mean the first window's canvas was left behind.
  EXPECT_TRUE(first->closed);
  EXPECT_EQ(BehaviorWindow::instance(), second);
  EXPECT_EQ(Workbench::stack().size(), 1u);
}

TEST_F(BehaviorWindowTest, TheWatchedEntityIsTheOneTheWindowWasOpenedFor) {
  auto mine = testsupport::entityOf(cls, -2);
  auto other = testsupport::entityOf(cls, -3);
  BehaviorWindow::open(cls, mine);
  EXPECT_TRUE(BehaviorWindow::watching(mine));
  EXPECT_FALSE(BehaviorWindow::watching(other));
  // Opened without an entity, the window watches no one in particular, and both entities pass.
  BehaviorWindow::open(cls);
  EXPECT_TRUE(BehaviorWindow::watching(mine));
  EXPECT_TRUE(BehaviorWindow::watching(other));
}

TEST_F(BehaviorWindowTest, ZoomIsClampedAndKeepsThePointUnderTheMiddle) {
  block("A");
  auto window = BehaviorWindow::open(cls);
  // The buttons are needed only for the enabled checks in the loop; the next test zooms without
  // them.
  withTools(*window);
  auto wb = Workbench::get_inFocus();
  struct Case {
    double from, factor, to;
    bool inEnabled, outEnabled;
  };
  // A positive factor multiplies the scale and a negative one divides by its size, and the result
  // is kept between 0.1 and 1. So 0.5 by -2 gives 0.25, while 0.15 by -2 would be 0.075 and stops
  // at 0.1. A button goes off when its limit is reached, including when the zoom changed nothing,
  // as in the first row.
  const Case cases[] = {
      {1.0, 2, 1.0, false, true},   {0.5, 2, 1.0, false, true},  {0.5, -2, 0.25, true, true},
      {0.15, -2, 0.1, true, false}, {0.1, -1.045, 0.1, true, false}, {0.5, 1.045, 0.5225, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.factor));
    wb->set_scaleX(c.from);
    wb->set_scaleY(c.from);
    // An uneven offset, so that a zoom which ignored the position or scaled about the corner would
    // fail.
    wb->set_x(37);
    wb->set_y(-12);
    // The workbench point under the middle of the display, found by undoing the offset and then
    // the scale. From 0.5 it is (400 - 37) / 0.5 = 726 across and (320 + 12) / 0.5 = 664 down. At
    // scale 1 the same point stays in the middle only if the workbench moves to 400 - 726 = -326
    // and 320 - 664 = -344.
    const double midX = (Workbench::state().widthDisplay / 2.0 - wb->get_x()) / c.from;
    const double midY = (Workbench::state().heightDisplay / 2.0 - wb->get_y()) / c.from;
    window->zoom(c.factor);
    EXPECT_DOUBLE_EQ(wb->get_scaleX(), c.to);
    EXPECT_DOUBLE_EQ(wb->get_scaleY(), c.to);
    EXPECT_NEAR((Workbench::state().widthDisplay / 2.0 - wb->get_x()) / c.to, midX, 1e-9);
    EXPECT_NEAR((Workbench::state().heightDisplay / 2.0 - wb->get_y()) / c.to, midY, 1e-9);
    EXPECT_EQ(window->zoomInBtn->get_enabled(), c.inEnabled);
    EXPECT_EQ(window->zoomOutBtn->get_enabled(), c.outEnabled);
    // The drag area takes the same scale as the canvas, so a block lifted into it keeps its size.
    EXPECT_DOUBLE_EQ(window->dragArea->get_scaleX(), c.to);
  }
}

TEST_F(BehaviorWindowTest, QuickZoomsShareOneHitMapRedrawTwoSecondsAfterTheFirst) {
  block("A");
  auto window = BehaviorWindow::open(cls);
  window->zoom(-2);
  // A timer id of 0 means that no redraw is waiting. Comparing against this id later shows whether
  // a further zoom left the timer alone or started a new one.
  const auto pending = window->renderClickmapTimer;
  EXPECT_NE(pending, 0u);
  step(500);
  window->zoom(-2);
  window->zoom(2);
  EXPECT_EQ(window->renderClickmapTimer, pending);
  // The later zooms came at 500 ms. 500 + 1499 = 1999 is still too early, and the next millisecond
  // completes the 2000 counted from the first zoom. Had those zooms restarted the wait, it would
  // run until 2500.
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
  // Empties the stack while the window stays open, leaving it without a canvas in focus. The zoom
  // must then give up before it starts a redraw timer.
  Workbench::popAll();
  window->zoom(2);
  EXPECT_TRUE(trace.contains("Error: unable to zoom missing Workbench"));
  EXPECT_EQ(window->renderClickmapTimer, 0u);
}

TEST_F(BehaviorWindowTest, BackdropFadesItsFaceOnlyOverHalfASecondEasingOut) {
  auto parent = std::make_shared<platform::display::Sprite>();
  auto panel = ui::WorkbenchPanel::create(parent, 160, 0, 0);
  ASSERT_TRUE(panel->slicedRect);
  // The fade works on this tilemap because alpha on the panel itself would carry over to its
  // children and dim the blocks along with the backdrop.
  const auto face = panel->slicedRect->tilemap;
  auto child = std::make_shared<platform::display::Sprite>();
  panel->addChild(child);
  EXPECT_EQ(panel->get_parent(), parent);
  EXPECT_EQ(panel->get_x(), 160);
  // Made at alpha 0: no face until setAlpha.
  EXPECT_EQ(face->get_alpha(), 0);
  step(1000);
  EXPECT_EQ(face->get_alpha(), 0);
  panel->setAlpha(1);
  step(0);  // the tween's first frame
  step(250);
  // At 250 of 500 ms the value is 1 - 0.0625 = 0.9375, where a linear fade would only be at 0.5.
  EXPECT_NEAR(face->get_alpha(), 1 - std::pow(0.5, 4), 1e-6);  // quartic ease-out halfway
  step(250);
  EXPECT_DOUBLE_EQ(face->get_alpha(), 1);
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
  // A graph's label supplies its segment's text. The top level gets no label here, since it never
  // has a named segment.
  auto inner = Workbench::of(logic::Graph::byGroupId("b1", cls));
  inner->get_graph()->label = "Jumping";
  auto deeper = Workbench::of(logic::Graph::byGroupId("b2", cls));
  deeper->get_graph()->label = "Landing";
  auto crumbs = std::make_shared<ui::BreadCrumbs>();
  EXPECT_EQ(crumbs->get_x(), 10);
  EXPECT_EQ(crumbs->get_y(), 10);

  // With the top level alone there is nowhere to go back to: update returns false and builds no
  // segments.
  EXPECT_FALSE(crumbs->update({top}));
  EXPECT_TRUE(crumbs->segments.empty());

  auto texts = [&] {
    std::vector<std::string> out;
    for (const auto& s : crumbs->segments) out.push_back(s->label->get_text());
    return out;
  };
  ASSERT_TRUE(crumbs->update({top, inner, deeper}));
  // The top level adds no name, and an empty segment closes the trail, so three levels give three
  // segments: two names and the one that sends DONE.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Jumping", "Landing", ""}));
  // Each segment starts under the previous one's tip, and lies below it.
  const auto& first = crumbs->segments[0]->sprite;
  // The overlap is 26 pixels and the position is cut to a whole number. The reference above points
  // into the segment list, so it must not be used after the next update rebuilds that list.
  EXPECT_EQ(crumbs->segments[1]->sprite->get_x(), static_cast<int>(first->get_width() - 26));
  EXPECT_EQ(crumbs->getChildAt(0), crumbs->segments[2]->sprite);

  // Rebuilt from scratch, not added to.
  ASSERT_TRUE(crumbs->update({top, inner}));
  EXPECT_EQ(texts(), (std::vector<std::string>{"Jumping", ""}));
  EXPECT_EQ(crumbs->get_numChildren(), 2);

  int done = 0;
  crumbs->addEventListener(ui::BreadCrumbs::DONE,
                           platform::events::Listener([&done](platform::events::Event&) { ++done; }));
  crumbs->segments[0]->sprite->dispatchEvent(
      std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::MOUSE_UP, true));
  // The release is sent straight to the segment's sprite. The same event on the last, empty
  // segment raises the count to 1.
  EXPECT_EQ(done, 0);  // a named segment does not go back
  crumbs->segments[1]->sprite->dispatchEvent(
      std::make_shared<platform::events::MouseEvent>(platform::events::MouseEvent::MOUSE_UP, true));
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(crumbs->update({top}));
}

TEST_F(BehaviorWindowTest, FillsTheStageWithItsContentPanelAndShowsNoFrame) {
  auto window = BehaviorWindow::open(cls);
  EXPECT_EQ(window->get_x(), 0);
  // The window begins 20 pixels above the stage and is 20 taller, while its content starts 20
  // pixels down inside it: -20 + 20 = 0, so the content meets the stage's top edge and the height
  // still reaches the bottom.
  EXPECT_EQ(window->get_y(), -20);
  EXPECT_EQ(window->get_width(), RunState::WIDTH);
  EXPECT_EQ(window->get_height(), RunState::HEIGHT + 20);
  EXPECT_FALSE(window->get_draggable());
  EXPECT_FALSE(window->get_hasCloseButton());
  EXPECT_TRUE(window->get_filters().empty());
  // The title bar and its parts exist for the base's sake, but only the content panel is on the window.
  ASSERT_TRUE(window->get_titleBar());
  EXPECT_EQ(window->get_titleBar()->get_parent(), nullptr);
  ASSERT_EQ(window->get_numChildren(), 1);
  const auto content = std::dynamic_pointer_cast<ui::ClearPanel>(window->get_panel());
  ASSERT_TRUE(content);
  EXPECT_EQ(window->getChildAt(0), content);
  EXPECT_EQ(content->localToGlobal({0, 0}).y, 0);  // the stage's top edge
  EXPECT_DOUBLE_EQ(content->a, 0.2);
  EXPECT_FALSE(content->get_mouseEnabled());
  // What is added later goes into the panel's content.
  auto later = std::make_shared<platform::display::Sprite>();
  window->addChild(later);
  // The window's addChild passes the child on to the content panel, which in turn keeps it in its
  // own inner content. That is why the window itself still has one child.
  EXPECT_EQ(later->get_parent(), content->content);
}

TEST_F(BehaviorWindowTest, PointerGoesToTheCanvasUnlessABlockIsCarriedTheWheelAlways) {
  block("A");
  auto window = BehaviorWindow::open(cls);
  auto wb = Workbench::get_inFocus();
  // Half scale leaves room to zoom in. At 1 the wheel would run into the upper limit and a working
  // wheel would look like a dead one.
  wb->set_scaleX(0.5);
  wb->set_scaleY(0.5);
  using platform::events::MouseEvent;
  const auto at = [](const char* type, int delta = 0) {
    MouseEvent e(type);
    e.set_stageX(500);
    e.set_stageY(300);
    e.set_delta(delta);
    return e;
  };
  // The session's flag is set by hand, as if a block were being carried. It holds back the press
  // but not the wheel, whose single notch multiplies the scale by 1.045.
  ui::BehaviorSession::current().blockPressed = true;
  auto press = at(MouseEvent::MOUSE_DOWN);
  window->onMouseDown(press);
  EXPECT_FALSE(Workbench::state().isDragging);
  auto wheel = at(MouseEvent::MOUSE_WHEEL, 1);
  window->onMouseWheel(wheel);
  EXPECT_DOUBLE_EQ(wb->get_scaleX(), 0.5 * 1.045);
  ui::BehaviorSession::current().blockPressed = false;
  // The same press as before; only the flag has changed, so the flag alone decides whether the
  // canvas starts to drag.
  window->onMouseDown(press);
  EXPECT_TRUE(Workbench::state().isDragging);
}

TEST_F(BehaviorWindowTest, TheSelectButtonStaysPressedUntilTheCanvasEndsTheSelection) {
  auto window = BehaviorWindow::open(cls);
  withTools(*window);
  window->selectBtn->set_selected(true);  // the toggle's own click
  window->selectMode();
  EXPECT_TRUE(Workbench::isSelecting());
  EXPECT_TRUE(window->selectBtn->get_selected());
  // The selection is ended from the canvas, without touching the window or its button. The button
  // can only come up if the window is told that the selection is over.
  Workbench::get_inFocus()->selection.cancelSelectMode();
  EXPECT_FALSE(Workbench::isSelecting());
  EXPECT_FALSE(window->selectBtn->get_selected());
}

TEST_F(BehaviorWindowTest, ControlZUndoesControlShiftZAndControlYRedoOnlyTheFormerSaysSo) {
  auto b = block("Velocity", 10, 10);
  auto window = BehaviorWindow::open(cls);
  withTools(*window);
  // Ties the undo and redo buttons to the class's history, and comes after withTools because those
  // buttons must exist. The keys work without it, as the next test shows.
  window->undoRedo.follow();
  EXPECT_FALSE(window->undo->get_enabled());
  recordMove(b, 300, 200);
  EXPECT_TRUE(window->undo->get_enabled());
  EXPECT_FALSE(window->redo->get_enabled());
  const auto& label = EditorSession::current()->runningEntityLabel;
  const std::string running = window->runningEntityText;

  struct Case {
    const char* keys;
    std::uint32_t code;
    bool ctrl, shift;
    std::size_t position;  // edits in effect afterwards
    const char* message;   // shown for a second; none: the label is left alone
  };
  // The rows run in order on one history holding a single edit, and each starts from the position
  // the row before left, so they cannot be reordered. Ctrl+Y redoes the edit silently, while
  // Ctrl+Shift+Z does the same with a message; at either end of the history the position stays
  // put.
  const Case cases[] = {
      {"Z", 90, false, false, 1, nullptr},
      {"Ctrl+Z", 90, true, false, 0, "Undo move behaviors"},
      {"Ctrl+Z again", 90, true, false, 0, "No Undo Available"},
      {"Y", 89, false, false, 0, nullptr},
      {"Ctrl+Y", 89, true, false, 1, nullptr},
      {"Ctrl+Z", 90, true, false, 0, "Undo move behaviors"},
      {"Ctrl+Shift+Z", 90, true, true, 1, "Redo move behaviors"},
      {"Ctrl+Shift+Z again", 90, true, true, 1, "No Redo available"},
      {"Ctrl+A", 65, true, false, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    pressKey(*window, c.code, c.ctrl, c.shift);
    EXPECT_EQ(historyPosition(), c.position);
    // With one edit recorded, the position alone tells which button is on: 1 leaves something to
    // undo, 0 something to redo.
    EXPECT_EQ(window->undo->get_enabled(), c.position == 1);
    EXPECT_EQ(window->redo->get_enabled(), c.position == 0);
    if (!c.message) {
      EXPECT_EQ(label->get_text(), running);
      EXPECT_FALSE(label->get_visible());
      continue;
    }
    EXPECT_EQ(label->get_text(), c.message);
    EXPECT_TRUE(label->get_visible());
    // 999 ms leaves the message up, and one more completes the second. This also clears the label
    // before the next row, so silent rows can expect the running text.
    step(999);
    EXPECT_EQ(label->get_text(), c.message);
    step(1);
    EXPECT_EQ(label->get_text(), running);
    EXPECT_FALSE(label->get_visible());  // not in live play
  }
}

TEST_F(BehaviorWindowTest, UndoKeysWaitForADraggedBlockOrAHalfDrawnLinkAndForABehaviorGraph) {
  auto b = block("Velocity", 10, 10);
  auto other = block("Keyboard");
  auto window = BehaviorWindow::open(cls);
  recordMove(b, 300, 200);
  ui::BehaviorSession::current().blockPressed = true;
  pressKey(*window, 90, true);
  EXPECT_TRUE(trace.contains("ignoring undo while a block is dragged"));
  ui::BehaviorSession::current().blockPressed = false;
  Workbench::state().pendingLink = std::make_shared<logic::Link>();
  // One end set and the other missing makes the link half drawn. Undoing now could take away the
  // very block it hangs from.
  Workbench::state().pendingLink->output = other->outputs.at(0);
  pressKey(*window, 89, true);
  EXPECT_TRUE(trace.contains("ignoring redo while a link is being drawn"));
  EXPECT_EQ(historyPosition(), 1u);
  Workbench::state().pendingLink = nullptr;
  // The same key that was refused above works once both shared flags are cleared, which shows that
  // the refusals came from them and not from the history.
  pressKey(*window, 90, true);
  EXPECT_EQ(historyPosition(), 0u);

  // A class whose graph has not arrived yet has nothing to undo.
  auto bare = core::EntityClass::create(7303);
  auto second = BehaviorWindow::open(bare);
  pressKey(*second, 90, true);
  EXPECT_TRUE(trace.contains("no behaviors yet, ignore"));
}

TEST_F(BehaviorWindowTest, LivePlayPauseAndStopFollowTheStateTable) {
  auto b = block("Velocity");
  auto window = BehaviorWindow::open(cls);
  withTools(*window);
  // The mode is global, and livePlay refuses to start unless it is the build mode, so it is set
  // here rather than taken as another test left it.
  RunState::mode = RunState::BUILD_MODE;
  ASSERT_TRUE(window->panel->slicedRect);
  const auto face = window->panel->slicedRect->tilemap;
  const auto& label = EditorSession::current()->runningEntityLabel;
  struct State {
    const char* name;
    bool play, pause, pauseSelected, stop, live;
    int mode;
    bool paused, backdrop, label, dragArea;
  };
  const auto expect = [&](const State& s) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(window->playBtn->get_enabled(), s.play);
    EXPECT_EQ(window->pauseBtn->get_enabled(), s.pause);
    EXPECT_EQ(window->pauseBtn->get_selected(), s.pauseSelected);
    EXPECT_EQ(window->stopBtn->get_enabled(), s.stop);
    EXPECT_EQ(RunState::live, s.live);
    EXPECT_EQ(RunState::mode, s.mode);
    EXPECT_EQ(logic::Node::livePaused, s.paused);
    EXPECT_EQ(face->get_visible(), s.backdrop);
    EXPECT_EQ(label->get_visible(), s.label);
    EXPECT_EQ(window->dragArea->get_mouseEnabled(), s.dragArea);
  };
  const State editing{"editing", true, false, false, false, false, 1, false, true, false, true};
  const State running{"running", false, true, false, true, true, 2, false, false, true, false};
  const State paused{"paused", false, true, true, true, true, 2, true, true, true, true};
  // Resuming does not lead back to the "running" row: the game goes on, but the backdrop stays
  // visible and the drag area keeps taking the mouse. Only the pause button and livePaused return
  // to their earlier values.
  const State resumed{"resumed", false, true, false, true, true, 2, false, true, true, true};

  auto tutorial = ui::Tutorial::get_instance();
  tutorial->currentStep = 26;  // "Click to run", after a bundle was added
  expect(editing);
  window->livePlay();
  expect(running);
  // Both trace lines print the mode as it was on entry: 1 before play starts and, further down, 2
  // before it stops.
  EXPECT_TRUE(trace.contains("+++MODE:1"));
  EXPECT_EQ(tutorial->currentStep, ui::Tutorial::STEP_TEST);
  // livePause reads the button instead of flipping a state of its own, so the button must be set
  // first, as the toggle's click would do. Called twice with the same selection, it would not
  // alternate.
  window->pauseBtn->set_selected(true);
  window->livePause();
  expect(paused);
  window->pauseBtn->set_selected(false);
  window->livePause();
  expect(resumed);

  // An undo in live play shows its message, then the running text again, still shown.
  recordMove(b, 50, 50);
  pressKey(*window, 90, true);
  step(1000);
  EXPECT_EQ(label->get_text(), window->runningEntityText);
  EXPECT_TRUE(label->get_visible());

  window->liveStop();
  expect(editing);
  EXPECT_TRUE(trace.contains("---MODE:2"));
  EXPECT_EQ(tutorial->currentStep, ui::Tutorial::STEP_CLOSE_BEH);

  // Out of step with the application: play changes nothing, stop only puts the buttons back.
  RunState::mode = RunState::PLAY_MODE;
  // The mode says play while live is false. Starting now would mix two states, so the call logs
  // the mismatch and leaves the buttons and live as they were.
  window->livePlay();
  EXPECT_TRUE(trace.contains("cannot live play - out of synch!"));
  EXPECT_TRUE(window->playBtn->get_enabled());
  EXPECT_FALSE(RunState::live);
  RunState::mode = RunState::BUILD_MODE;
  // The opposite mismatch: the buttons look as if a game were running, but the mode is build. The
  // stop is refused, yet the buttons must come back, or play would stay out of reach.
  window->playBtn->set_enabled(false);
  window->stopBtn->set_enabled(true);
  window->liveStop();
  EXPECT_TRUE(trace.contains("cannot live stop - out of synch!"));
  expect(editing);

  // Closing while paused stops the game first.
  window->livePlay();
  window->pauseBtn->set_selected(true);
  window->livePause();
  window->close();
  EXPECT_EQ(RunState::mode, RunState::BUILD_MODE);
  EXPECT_FALSE(RunState::live);
  // livePaused is static and outlasts the window; left set, it would carry the pause over into the
  // next live play.
  EXPECT_FALSE(logic::Node::livePaused);
}

TEST_F(BehaviorWindowTest, ClosingHandsBackTheKeysAndTheSidebarAndStopsFollowingTheHistory) {
  auto toolbar = std::make_shared<ui::Toolbar>();
  toolbar->sidebar = com::corvix::components::VBox::create();
  // Registered before the window opens, because opening hides this sidebar and closing shows it
  // again.
  Grid::toolbar() = toolbar;
  auto tutorial = ui::Tutorial::get_instance();
  tutorial->currentStep = ui::Tutorial::STEP_CLOSE_BEH;
  auto b = block("Velocity");
  auto window = BehaviorWindow::open(cls);
  withTools(*window);
  window->undoRedo.follow();
  EXPECT_FALSE(toolbar->sidebar->get_visible());
  int windowKeys = 0;
  // Takes the place of the key handler in use while the window is open. If close left it
  // installed, the key sent afterwards would raise the count.
  EditorSession::current()->keys.down = [&windowKeys](platform::events::KeyboardEvent&) { ++windowKeys; };

  window->close();
  EXPECT_TRUE(toolbar->sidebar->get_visible());
  ASSERT_TRUE(EditorSession::current()->keys.down);
  platform::events::KeyboardEvent key(platform::events::KeyboardEvent::KEY_DOWN, true, false, 0, 65);
  ui::KeyHooks::editor().keyDown(key);
  EXPECT_EQ(windowKeys, 0);
  EXPECT_TRUE(EditorSession::current()->keys.up);
  EXPECT_EQ(tutorial->currentStep, ui::Tutorial::STEP_CLOSE_ENT);
  // An edit recorded after the close. The trace line below shows that the class still handled it,
  // so the disabled undo button means that the window stopped following, not that nothing
  // happened.
  recordMove(b, 10, 10);
  EXPECT_FALSE(window->undo->get_enabled());
  EXPECT_TRUE(trace.contains("Solo game, just save"));
}

TEST_F(BehaviorWindowTest, TheToolbarsKeysPickToolsAgainOnceTheWindowHasClosed) {
  com::corvix::components::Style::setStyle("zembrix");
  auto grid = Grid::create(nullptr, 32);
  auto toolbar = std::make_shared<ui::Toolbar>();
  Grid::toolbar() = toolbar;
  grid->addChild(toolbar);
  toolbar->addTools();
  BehaviorWindow::open(cls)->close();
  ASSERT_TRUE(EditorSession::current()->keys.down && EditorSession::current()->keys.up);
  // Collects a letter for each selected tool, so a comparison with one letter also proves that no
  // second tool is selected.
  const auto selected = [&] {
    std::string out;
    for (const auto& [name, b] : {std::pair{'P', toolbar->pointerBtn}, std::pair{'S', toolbar->selectBtn},
                                  std::pair{'H', toolbar->handBtn}, std::pair{'Z', toolbar->zoomBtn}})
      if (b->get_selected()) out += name;
    return out;
  };
  struct Case {
    const char* keys;
    std::uint32_t code;
    bool down, ctrl;
    const char* tools;
  };
  // The rows run in order and share the toolbar's state. Ctrl+Z keeps S, so a held Ctrl stops the
  // key from picking the zoom tool. V selects the pointer before Space, so letting go ends on P;
  // the repeated press and the second release must change nothing.
  const Case cases[] = {
      {"H", 72, true, false, "H"},          {"S", 83, true, false, "S"},
      {"Ctrl+Z", 90, true, true, "S"},      {"Z", 90, true, false, "Z"},
      {"V", 86, true, false, "P"},          {"Space held", 32, true, false, "H"},
      {"Space held on", 32, true, false, "H"}, {"Space let go", 32, false, false, "P"},
      {"Space let go again", 32, false, false, "P"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    platform::events::KeyboardEvent e(c.down ? platform::events::KeyboardEvent::KEY_DOWN
                                             : platform::events::KeyboardEvent::KEY_UP,
                                      true, false, 0, c.code, 0, c.ctrl);
    // Sent through the editor's hooks rather than to the toolbar, so the test fails if closing the
    // window did not put the toolbar's handlers back.
    if (c.down)
      ui::KeyHooks::editor().keyDown(e);
    else
      ui::KeyHooks::editor().keyUp(e);
    EXPECT_EQ(selected(), c.tools);
  }
}

}  // namespace behavior_window_test
