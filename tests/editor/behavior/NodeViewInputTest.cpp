// A drawn block under the pointer: which pin a hover lights, clicks on the block and its notes marker, and
// dragging a block with its downstream chain onto the 90 x 32 grid with one undo record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RunState.hpp"
#include "core/EntityClass.hpp"
#include "editor/behavior/BehaviorSession.hpp"
#include "editor/behavior/BehaviorWindow.hpp"
#include "editor/behavior/LinkView.hpp"
#include "editor/behavior/NodeView.hpp"
#include "editor/behavior/Workbench.hpp"
#include "editor/shell/CursorManager.hpp"
#include "input/KeyHandler.hpp"
#include "logic/Graph.hpp"
#include "logic/Link.hpp"
#include "logic/LiveMode.hpp"
#include "logic/Node.hpp"
#include "logic/Port.hpp"
#include "model/BehaviorComponent.hpp"
#include "model/BehaviorHistory.hpp"
#include "platform/display/Shape.hpp"
#include "platform/display/Sprite.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/Tile.hpp"
#include "platform/events/MouseEvent.hpp"
#include "platform/events/Subscription.hpp"
#include "platform/system/Trace.hpp"
#include "support/TestPageBridge.hpp"

namespace node_input_test {

using platform::Dynamic;
using platform::display::MouseButton;
using platform::system::TraceCapture;
using ui::NodePointer;
using ui::NodeView;
using ui::Workbench;

struct Block : logic::Node {
  Block(const logic::EntityClassPtr& cls, std::int32_t ins, std::int32_t outs)
      : Node(cls, Dynamic(), logic::NodeSetup{.name = "Block", .inputCount = ins, .outputCount = outs}) {}
};

// A 960 x 640 stage with the class's workbench in focus at the origin and the behaviour window's drag layer
// above it; blocks get a picture shaped as the drawn one (hit area, pins anchored by the layout's rule) and
// the four pointer listeners the drawing puts on it.
class NodeInput : public ::testing::Test {
 protected:
  void SetUp() override {
    stage = platform::display::Stage::create(960, 640);
    cls = core::EntityClass::create(5);
    // The window pushes the class's workbench; here the canvas and the drag layer sit straight on the stage,
    // without the window's panels around them.
    window = ui::BehaviorWindow::open(cls);
    wb = Workbench::of(cls->graph);
    ASSERT_EQ(Workbench::get_inFocus(), wb);
    stage->addChild(wb);
    wb->set_x(0);
    wb->set_y(0);
    stage->addChild(window->dragArea);
    Workbench::state().widthDisplay = 960;
    Workbench::state().heightDisplay = 640;
  }
  void TearDown() override { ui::KeyHandler::shiftDown = false; }

  std::shared_ptr<Block> block(std::int32_t ins, std::int32_t outs, double x = 0, double y = 0) {
    auto b = std::make_shared<Block>(cls, ins, outs);
    cls->graph->addNode(b);
    auto view = wb->viewFor(b);
    auto sprite = std::make_shared<platform::display::Sprite>();
    const double h = b->bodyHeight + logic::Node::HEADER_H + 4;
    auto area = std::make_shared<platform::display::Shape>();
    area->get_graphics().beginFill(0);
    area->get_graphics().drawRect(-24, 0, logic::Node::FULL_WIDTH + 48, h);
    sprite->addChild(area);
    sprite->set_x(x);
    sprite->set_y(y);
    b->evalPos = math::Vector2D(x, y);
    view->sprite = sprite;
    wb->addChild(sprite);
    const auto anchor = [&](std::size_t i, double pad) {
      return logic::Node::HEADER_H + std::trunc(b->yOffset * static_cast<double>(i) + static_cast<double>(i + 1) * pad);
    };
    for (std::size_t i = 0; i < b->inputs.size(); ++i) b->inputs[i]->offset = math::Vector2D(-16.0, anchor(i, b->getInputPadding()));
    for (std::size_t i = 0; i < b->outputs.size(); ++i)
      b->outputs[i]->offset = math::Vector2D(logic::Node::FULL_WIDTH + 2.0, anchor(i, b->getOutputPadding()));
    using platform::events::MouseEvent;
    const auto listen = [&](const char* type, void (NodePointer::*fn)(platform::events::Event&)) {
      NodePointer* raw = &view->pointer;
      subs.push_back(std::make_shared<platform::events::Subscription>(
          sprite->subscribe(type, platform::events::Listener([raw, fn](platform::events::Event& e) { (raw->*fn)(e); }))));
    };
    listen(MouseEvent::ROLL_OVER, &NodePointer::onRollOver);
    listen(MouseEvent::ROLL_OUT, &NodePointer::onRollOut);
    listen(MouseEvent::MOUSE_DOWN, &NodePointer::onMouseDown);
    listen(MouseEvent::MOUSE_UP, &NodePointer::onMouseUp);
    return b;
  }

  std::shared_ptr<NodeView> view(const std::shared_ptr<Block>& b) { return wb->viewOf(*b); }

  // A pointer move over a block straight to its handler, in block coordinates.
  void hover(const std::shared_ptr<Block>& b, double x, double y) {
    platform::events::MouseEvent e(platform::events::MouseEvent::MOUSE_MOVE, true, false, x, y);
    view(b)->pointer.onMouseMove(e);
  }

  std::string activeId() const { return ui::BehaviorSession::current().activePort ? ui::BehaviorSession::current().activePort->get_id() : "none"; }

  // The real pointer: move, press, frames, release on the stage.
  void moveTo(double x, double y) {
    stage->onMouseMove(x, y);
    stage->onEnterFrame();
  }
  void drag(double x0, double y0, double x1, double y1) {
    moveTo(x0, y0);
    stage->onMouseButton(x0, y0, MouseButton::Left, true);
    stage->onEnterFrame();
    for (int i = 1; i <= 4; ++i) moveTo(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
    stage->onMouseButton(x1, y1, MouseButton::Left, false);
    stage->onEnterFrame();
  }

  std::vector<Dynamic> updates() const { return cls->behaviors()->history->get_updates(); }

  // The ids of a record list, in order.
  static std::vector<std::string> ids(const Dynamic& list) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.length(); ++i) out.push_back(list.at(i).field("id").asText());
    return out;
  }

  std::shared_ptr<platform::display::Stage> stage;
  std::shared_ptr<core::EntityClass> cls;
  std::shared_ptr<Workbench> wb;
  std::shared_ptr<ui::BehaviorWindow> window;
  std::vector<std::shared_ptr<platform::events::Subscription>> subs;
};

TEST_F(NodeInput, HoverLightsThePinOfTheZoneAndBandUnderThePointer) {
  // The cursor goes to the host page: the last name it was sent.
  const auto page = pagetest::TestPageBridge::install();
  const auto cursor = [&page]() -> std::string {
    for (auto it = page->calls.rbegin(); it != page->calls.rend(); ++it)
      if (it->name == "setCursor" && it->args.size() == 1) return it->args[0].toText();
    return "";
  };
  auto three = block(3, 3);
  auto two = block(2, 2, 300);
  auto one = block(1, 1, 600);
  ASSERT_EQ(three->inputs[2]->offset.y, 65);  // 27, 46, 65 on a 60-pixel port area
  const double split = two->bodyHeight / 2.0 + 20;
  const double h3 = three->bodyHeight + logic::Node::HEADER_H + 4;
  struct Case {
    std::shared_ptr<Block> block;
    double x, y;
    std::string lit;  // port id, or "" for none
  };
  const auto in = [](const std::shared_ptr<Block>& b, int i) { return b->inputs[i]->get_id(); };
  const auto out = [](const std::shared_ptr<Block>& b, int i) { return b->outputs[i]->get_id(); };
  const std::vector<Case> cases = {
      // The zone edges themselves belong to neither side.
      {three, 19, 27, in(three, 0)},
      {three, 20, 27, ""},
      {three, 100, 27, ""},
      {three, 101, 27, out(three, 0)},
      // Three or more: first from a - 16 to a + 8, middle a - 8 .. a + 10, last from a - 4 to the bottom.
      {three, 5, 12, in(three, 0)},
      {three, 5, 11, ""},
      {three, 5, 35, in(three, 0)},
      {three, 5, 37, ""},
      {three, 5, 39, in(three, 1)},
      {three, 5, 55, in(three, 1)},
      {three, 5, 58, ""},
      {three, 5, 62, in(three, 2)},
      {three, 110, h3 + 30, out(three, 2)},
      // Two: the band splits at bodyHeight / 2 + 20.
      {two, 5, split, in(two, 0)},
      {two, 5, split + 0.5, in(two, 1)},
      {two, 110, split, out(two, 0)},
      {two, 110, split + 0.5, out(two, 1)},
      // One: 16 pixels either side of its anchor.
      {one, 5, one->inputs[0]->offset.y + 15, in(one, 0)},
      {one, 5, one->inputs[0]->offset.y + 16, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("x " + std::to_string(c.x) + " y " + std::to_string(c.y));
    hover(c.block, c.x, c.y);
    EXPECT_EQ(activeId(), c.lit.empty() ? "none" : c.lit);
    if (c.lit.empty()) {
      // Off the pins: the body is the block under the pointer.
      EXPECT_EQ(Workbench::state().overNode, c.block);
      EXPECT_EQ(cursor(), "pointer");
    } else {
      EXPECT_EQ(Workbench::state().overNode, nullptr);
      EXPECT_EQ(cursor(), "select");
    }
  }
  // Left of the body: no block, plain cursor; leaving puts the lit pin out.
  hover(three, -5, 5);
  EXPECT_EQ(Workbench::state().overNode, nullptr);
  EXPECT_EQ(cursor(), "auto");
  hover(three, 5, 27);
  platform::events::MouseEvent out0(platform::events::MouseEvent::ROLL_OUT);
  view(three)->pointer.onRollOut(out0);
  EXPECT_EQ(ui::BehaviorSession::current().activePort, nullptr);
}

TEST_F(NodeInput, LeavingAPinLetsTheLinkBeingDrawnLetGoOfIt) {
  auto from = block(0, 1, 0, 0);
  auto to = block(1, 0, 300, 0);
  TraceCapture quiet;
  NodePointer::startLink(from->outputs[0]);
  ASSERT_TRUE(Workbench::state().pendingView);
  const double a = to->inputs[0]->offset.y;
  hover(to, 5, a);
  EXPECT_EQ(ui::BehaviorSession::current().activePort, to->inputs[0]);
  EXPECT_EQ(Workbench::state().pendingView->targetPort, to->inputs[0]);
  // Onto the body: the pin goes out and the link has no target left to show as valid.
  hover(to, 60, a);
  EXPECT_EQ(ui::BehaviorSession::current().activePort, nullptr);
  EXPECT_EQ(Workbench::state().pendingView->targetPort, nullptr);
}

TEST_F(NodeInput, TheNotesMarkerWinsOverAPinAndAClickOnItTogglesTheBubble) {
  auto b = block(1, 3, 90, 64);
  auto v = view(b);
  v->notesIcon = std::make_shared<platform::display::Tile>();
  // Over the first output pin and the marker at once: the marker dims and the pin stays out.
  hover(b, 110, 20);
  EXPECT_EQ(ui::BehaviorSession::current().activePort, nullptr);
  EXPECT_EQ(v->notesIcon->get_alpha(), 0.5);
  hover(b, 60, 50);
  EXPECT_EQ(v->notesIcon->get_alpha(), 1);

  // Clicks on the marker through the stage: open, then close; the block never leaves the canvas.
  TraceCapture cap;
  for (const std::int32_t expected : {1, 0}) {
    drag(90 + 110, 64 + 20, 90 + 110 + 3, 64 + 20 + 2);
    EXPECT_EQ(b->n_o, expected);
    EXPECT_EQ(v->notesPopup != nullptr, expected == 1);
  }
  EXPECT_TRUE(cap.contains("OPEN NOTES"));
  EXPECT_EQ(v->sprite->get_parent(), wb);
  EXPECT_TRUE(updates().empty());
}

TEST_F(NodeInput, APressThatStaysUnderTheThresholdLiftsNothingAndRecordsNothing) {
  auto b = block(1, 1, 180, 64);
  auto v = view(b);
  drag(180 + 60, 64 + 30, 180 + 60 + 12, 64 + 30 + 15);  // 19.2 px
  EXPECT_FALSE(v->pointer.poppedOut);
  EXPECT_FALSE(v->pointer.moved);
  EXPECT_FALSE(v->pointer.get_pressed());
  EXPECT_FALSE(ui::BehaviorSession::current().blockPressed);
  EXPECT_EQ(v->sprite->get_parent(), wb);
  EXPECT_EQ(v->sprite->get_x(), 180);
  EXPECT_EQ(v->sprite->get_y(), 64);
  EXPECT_TRUE(updates().empty());
}

TEST_F(NodeInput, DraggingCarriesTheDownstreamChainOnceAndLeavesOneSnappedMoveRecord) {
  // a -> b -> c -> a is a loop, and a -> c reaches c twice; d is not downstream.
  auto a = block(2, 2, 0, 0);
  auto b = block(1, 1, 180, 0);
  auto c = block(2, 1, 360, 0);
  auto d = block(1, 1, 0, 160);
  ASSERT_TRUE(logic::Link::connect(a->outputs[0], b->inputs[0]));
  ASSERT_TRUE(logic::Link::connect(b->outputs[0], c->inputs[0]));
  ASSERT_TRUE(logic::Link::connect(a->outputs[1], c->inputs[1]));
  ASSERT_TRUE(logic::Link::connect(c->outputs[0], a->inputs[0]));
  auto dToA = logic::Link::connect(d->outputs[0], a->inputs[1]);

  // Mid-drag every lifted block rides the drag layer.
  moveTo(60, 30);
  stage->onMouseButton(60, 30, MouseButton::Left, true);
  stage->onEnterFrame();
  moveTo(80, 40);  // past the threshold: lifted here, and from here on the chain follows the pointer
  moveTo(125, 56);
  for (const auto& lifted : {a, b, c}) EXPECT_EQ(view(lifted)->sprite->get_parent(), window->dragArea);
  EXPECT_EQ(view(d)->sprite->get_parent(), wb);
  EXPECT_EQ(wb->linkViewFor(dToA)->poppedOut, "input");
  stage->onMouseButton(125, 56, MouseButton::Left, false);
  stage->onEnterFrame();

  ASSERT_EQ(updates().size(), 1u);
  const Dynamic record = updates()[0];
  EXPECT_EQ(record.field("command").asInt(), 3);
  EXPECT_TRUE(record.field("props").isNull());
  EXPECT_TRUE(record.field("links").isNull());
  const std::vector<std::string> chain = {a->get_id(), b->get_id(), c->get_id()};
  EXPECT_EQ(ids(record.field("prev")), chain);
  EXPECT_EQ(ids(record.field("nodes")), chain);
  // Moved by (45, 16): halves round up onto the grid.
  EXPECT_EQ(record.field("prev").at(1).field("x").asFloat(), 180);
  EXPECT_EQ(record.field("nodes").at(1).field("x").asFloat(), 270);
  EXPECT_EQ(record.field("nodes").at(1).field("y").asFloat(), 32);
  for (const auto& moved : {a, b, c}) {
    const auto v = view(moved);
    EXPECT_EQ(v->sprite->get_parent(), wb);
    EXPECT_FALSE(v->pointer.poppedOut);
    EXPECT_EQ(moved->evalPos.x, v->sprite->get_x());
    EXPECT_EQ(moved->evalPos.y, 32);
  }
  EXPECT_EQ(window->dragArea->get_numChildren(), 0);
  EXPECT_FALSE(wb->linkViewFor(dToA)->poppedOut);
  EXPECT_EQ(stage->draggedSprite(), nullptr);

  // A release that only ends over a block it did not start on records nothing.
  moveTo(300, 40);
  stage->onMouseButton(300, 40, MouseButton::Left, false);
  EXPECT_EQ(updates().size(), 1u);
}

TEST_F(NodeInput, DropsSnapHalvesUpOntoTheGrid) {
  auto b = block(1, 1);
  auto v = view(b);
  const struct {
    double x, y, snappedX, snappedY;
  } cases[] = {{45, 16, 90, 32}, {44, 15, 0, 0}, {134.9, 47.9, 90, 32}, {-45, -16, 0, 0}, {-46, -17, -90, -32}};
  for (const auto& c : cases) {
    v->sprite->set_x(c.x);
    v->sprite->set_y(c.y);
    v->pointer.snap();
    EXPECT_EQ(v->sprite->get_x(), c.snappedX) << c.x;
    EXPECT_EQ(v->sprite->get_y(), c.snappedY) << c.y;
    EXPECT_EQ(b->evalPos.x, c.snappedX);
    EXPECT_EQ(b->evalPos.y, c.snappedY);
  }
}

TEST_F(NodeInput, ShiftMovesThePressedBlockAloneAndStretchesItsOutgoingLinks) {
  auto a = block(1, 1, 0, 0);
  auto b = block(1, 1, 180, 0);
  auto link = logic::Link::connect(a->outputs[0], b->inputs[0]);
  ui::KeyHandler::shiftDown = true;
  RunState::live = true;  // in live play the lifted links are rebuilt every frame until the drop
  moveTo(60, 30);
  stage->onMouseButton(60, 30, MouseButton::Left, true);
  moveTo(80, 40);
  moveTo(125, 56);
  EXPECT_EQ(wb->linkViewFor(link)->poppedOut, "output");
  EXPECT_EQ(view(b)->sprite->get_parent(), wb);
  EXPECT_TRUE(logic::LiveMode::forceUpdate);
  stage->onMouseButton(125, 56, MouseButton::Left, false);
  EXPECT_FALSE(logic::LiveMode::forceUpdate);

  ASSERT_EQ(updates().size(), 1u);
  EXPECT_EQ(ids(updates()[0].field("nodes")), std::vector<std::string>{a->get_id()});
  EXPECT_EQ(view(a)->sprite->get_x(), 90);
  EXPECT_EQ(view(a)->sprite->get_y(), 32);
  EXPECT_EQ(view(b)->sprite->get_x(), 180);
  EXPECT_FALSE(wb->linkViewFor(link)->poppedOut);

  // Dropped while the canvas marks a link under the pointer: the click is skipped, the drop is not.
  moveTo(150, 62);
  stage->onMouseButton(150, 62, MouseButton::Left, true);
  moveTo(170, 72);
  moveTo(260, 72);
  ASSERT_TRUE(view(a)->pointer.poppedOut);
  Workbench::state().overLink = link;
  TraceCapture cap;
  stage->onMouseButton(260, 72, MouseButton::Left, false);
  EXPECT_TRUE(cap.contains("skip clicks while deleting"));
  EXPECT_FALSE(view(a)->pointer.poppedOut);
  EXPECT_EQ(view(a)->sprite->get_parent(), wb);
  EXPECT_EQ(view(a)->sprite->get_x(), 180);
  EXPECT_EQ(updates().size(), 2u);
}

TEST_F(NodeInput, ABlockCleanedMidDragEndsTheDragAndRecordsNothing) {
  for (const bool lifted : {true, false}) {
    SCOPED_TRACE(lifted ? "lifted" : "pressed");
    auto a = block(1, 1, 0, 0);
    auto b = block(1, 1, 180, 0);
    ASSERT_TRUE(logic::Link::connect(a->outputs[0], b->inputs[0]));
    auto v = view(a);
    moveTo(60, 30);
    stage->onMouseButton(60, 30, MouseButton::Left, true);
    moveTo(lifted ? 90 : 65, lifted ? 50 : 30);
    ASSERT_EQ(v->pointer.poppedOut, lifted);

    a->cleanup();
    EXPECT_FALSE(v->pointer.get_pressed());
    EXPECT_FALSE(ui::BehaviorSession::current().blockPressed);
    EXPECT_FALSE(v->pointer.poppedOut);
    EXPECT_EQ(v->sprite->get_parent(), nullptr);
    // The rest of the chain is back on the canvas and the drag layer has stopped.
    EXPECT_EQ(view(b)->sprite->get_parent(), wb);
    EXPECT_FALSE(view(b)->pointer.poppedOut);
    EXPECT_EQ(window->dragArea->get_numChildren(), 0);
    EXPECT_EQ(stage->draggedSprite(), nullptr);
    // Later frames and the release find nothing to do.
    moveTo(200, 80);
    stage->onMouseButton(200, 80, MouseButton::Left, false);
    EXPECT_TRUE(updates().empty());
    b->cleanup();
  }
}

TEST_F(NodeInput, PressesTheBlockMustIgnoreAreTracedAndStartNothing) {
  auto b = block(1, 1);
  b->set_group(std::string("inner"));
  auto v = view(b);
  const auto press = [&] {
    platform::events::MouseEvent e(platform::events::MouseEvent::MOUSE_DOWN, true, false, 60, 30);
    v->pointer.onMouseDown(e);
  };
  struct Case {
    std::function<void()> arrange;
    std::string trace;
  };
  auto link = std::make_shared<logic::Link>();
  auto outer = logic::Graph::byGroupId("outer", cls);
  outer->groupId = "outer";
  auto bundleLevel = Workbench::of(outer);
  const std::vector<Case> cases = {
      {[&] { Workbench::state().overLink = link; }, "skip clicks while deleting"},
      {[&] { Workbench::enableSelectMode(); }, "skip clicks while selecting"},
      {[&] { Workbench::push(bundleLevel); }, "skip click for wrong groupid: 'outer' vs 'inner'"},
  };
  for (const auto& c : cases) {
    c.arrange();
    TraceCapture cap;
    press();
    EXPECT_TRUE(cap.contains(c.trace)) << c.trace;
    EXPECT_FALSE(v->pointer.get_pressed());
    EXPECT_FALSE(ui::BehaviorSession::current().blockPressed);
    Workbench::state().overLink = nullptr;
    Workbench::state().selectMode = false;
  }
}

TEST_F(NodeInput, CenterAndFocusPlacesANewBlockMidCanvasOnTheGrid) {
  auto b = std::make_shared<Block>(cls, 1, 1);
  cls->graph->addNode(b);
  auto v = wb->viewFor(b);
  v->sprite = std::make_shared<platform::display::Sprite>();  // nothing drawn yet: 0 high, taken as 40
  wb->addChild(v->sprite);
  const struct {
    double parentX, parentY, x, y;
  } cases[] = {{0, 0, 450, 288}, {30, -20, 360, 320}};
  for (const auto& c : cases) {
    wb->set_x(c.parentX);
    wb->set_y(c.parentY);
    v->centerAndFocus();
    EXPECT_EQ(v->sprite->get_x(), c.x);
    EXPECT_EQ(v->sprite->get_y(), c.y);
    EXPECT_EQ(b->evalPos.x, c.x);
    EXPECT_EQ(b->evalPos.y, c.y);
  }
}

}  // namespace node_input_test
